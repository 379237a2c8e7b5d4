#pragma once

#include <exchange/importers/doc_importer.h>

#include <xml/xml_doc_helper.h>

#include <QDateTime>

namespace tarn {

// The depository's list of erroneous orders: an XML document "information" with "line"
// elements, each logged (as an error when its severity is "ERROR"); kept in OrdersImportDir.
class TBadOrderNoticeImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// The answer to an order-state request: each line's answer is stored as document information
// "COE" on the one order of that registration number, date and depositor, which becomes
// unread; a line that matches no single order is a warning.
class TRequestImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

private:
    void importAnswer(TXMLNode line);

    QDateTime m_answerDate;
    TXMLDocHelper m_answer;
};

// The report on a consent notice ("p….xml"): the notice becomes "EXECUTE", or "NEXECUTE" with
// the reason; any other state changes nothing.
class TAsAdviceImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;
};

} // namespace tarn
