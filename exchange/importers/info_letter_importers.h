#pragma once

#include <exchange/importers/doc_importer.h>

namespace tarn {

// A single received file filed as a received document ("RCVD", unread, dated today) of the
// importer's type, numbered from its counter, its stored file linked as 'DOC_BINARY', the file
// kept in the importer's folder. The descendants differ in what they take, where they keep it
// and what they are called.
class TInfoLetterImporter : public TDocImporter
{
public:
    // The information letter: "INFOLET" numbered from "INFO_LT_NUM".
    TInfoLetterImporter();
    // A letter of another type, numbered from counterName.
    TInfoLetterImporter(QString docType, QString counterName);

    // One file whose name begins with "i", extension ".RTF" or ".HTM".
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;

    const QString &DocType() const { return m_docType; }
    // The document made last; 0 before the first.
    int LastDocId() const { return m_lastDocId; }

private:
    QString m_docType;
    QString m_counterName;
    int m_lastDocId = 0;
};

// A notice of income payments: an "i….htm" file of kind "NPTI".
class TNPTIImporter final : public TInfoLetterImporter
{
public:
    TNPTIImporter();
    bool CanImport(const TFileList &files) override;
    QString GetCaption() override;
};

// A request to disclose an owner list: an "r…" file that is an RTF text. A file that cannot be
// opened for the test throws.
class TOwnerListRequestImporter final : public TInfoLetterImporter
{
public:
    TOwnerListRequestImporter();
    bool CanImport(const TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// A registrar's notice as a picture. The extension is looked for inside ".JPG.BMP.PCX.PNG.JPEG"
// as a text, so any piece of it that begins with a dot (".JP") passes too.
class TUvedImporter final : public TInfoLetterImporter
{
public:
    TUvedImporter();
    bool CanImport(const TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// A notice that an owner list was (not) accepted: "d….rtf" becomes a document, "d….dbf" is only
// kept in the folder.
class TOwnerListNoticeImporter final : public TInfoLetterImporter
{
public:
    TOwnerListNoticeImporter();
    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

// A register of orders on money claims: a "g…" file that opens as a DBF table, stored as type
// "PRRSTR"; kept in RPOrdersReestrDir, left where it is when that is empty.
class TRPOrdersReestrImporter final : public TInfoLetterImporter
{
public:
    TRPOrdersReestrImporter();
    bool CanImport(const TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;
};

} // namespace tarn
