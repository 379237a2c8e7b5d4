#pragma once

#include <exchange/importers/doc_importer.h>

#include <xml/xml_doc_helper.h>

#include <QDateTime>
#include <QString>

#include <memory>

namespace tarn {

class TDbfDataSet;

// One line of a registration notice: the depository's registration number and date, or its
// reason for refusing, for the order the initiator numbered ContragentDocId on CreateDate.
struct TReceiptRecord
{
    QString RegNo;
    QString ContragentDocId;
    QString RejectText;
    QString InitiatorCode;
    QDateTime RegDate;
    QDateTime CreateDate;
    QString DepositoryCode;
};

// The records of a registration notice in either of its forms: a DBF table with the notice's
// columns (its texts Windows-1251 whatever the header says), or an XML document whose Document
// element has reg_no, which holds one record.
class TReceiptReader final
{
public:
    TReceiptReader();
    ~TReceiptReader();
    Q_DISABLE_COPY_MOVE(TReceiptReader)

    // False when the file is neither form.
    bool Open(const QString &fileName);
    void Close();
    bool XmlMode() const { return m_xmlMode; }
    // The next record into the cleared record; false after the last. An XML date the
    // program cannot read as a date throws EConvertError naming its element.
    bool Next(TReceiptRecord &record);

private:
    bool nextXml(TReceiptRecord &record);
    bool nextDbf(TReceiptRecord &record);

    std::unique_ptr<TDbfDataSet> m_dbf;
    TXMLDocHelper m_xml;
    bool m_xmlMode = false;
    bool m_recordRead = false; // XML: its one record was read
};

// The depository's notice that orders were accepted for execution or refused: the number and
// date of registration (or the reason) go into the order, the order moves to "ACCEPT" or
// "NACCEPT" and links the notice as its answer, the agreement under it moves up. A notice that
// matches no order is kept in OrdersImportDir.
class TOrderImporter final : public TDocImporter
{
public:
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;

    // The order the record answers: a document "ORDER" of that number, creation date and
    // initiator; a direction order (62, 63) when the depository code is "QVT000CLI000", an
    // order of another type otherwise. -1 when none.
    static int FindOrder(const TReceiptRecord &record);
    // The order's 'ANS_ORDER' link becomes the stored notice: an order keeps its latest one.
    static void LinkAnswerFile(int orderDocId, qint64 fileId);

private:
    void applyRecord(int orderDocId, const TReceiptRecord &record, qint64 fileId);

    QString m_fileName;
    TReceiptReader m_reader;
};

} // namespace tarn
