#pragma once

#include <exchange/importers/doc_importer.h>

namespace tarn {

struct TInfoLetterRow;

// The kinds of letters the depository sends, in the order their importers are registered.
enum class TInfoLetterKind : quint8 {
    NPTI,             // a notice of income payments: an "i….htm" file of kind "NPTI"
    OwnerListRequest, // a request to disclose an owner list: an "r…" file that is an RTF text
    InfoLetter,       // the information letter: an "i…" file, ".RTF" or ".HTM"
    Uved,             // a registrar's notice as a picture
    OwnerListNotice,  // a notice that an owner list was (not) accepted: "d….rtf" or "d….dbf"
    RPOrdersReestr,   // a register of orders on money claims: a "g…" file that opens as a DBF
    RestrReport,      // a registrar's report: an "r….zip" holding "issues.dbf" and "owners.dbf"
};

// A single received file filed as a received document ("RCVD", unread, dated today) of its
// kind's type, numbered from the kind's counter, its stored file linked as 'DOC_BINARY', the
// file kept in the kind's folder. What a kind takes, where it keeps it and what it is called
// is a row of one table (info_letter_importers.cpp); an owner-list notice table (".dbf") is
// only kept, without a document, and a register is left where it is while RPOrdersReestrDir is
// empty. A file a test must read and cannot open throws EFileError from CanImport.
class TInfoLetterImporter final : public TDocImporter
{
public:
    explicit TInfoLetterImporter(TInfoLetterKind kind);

    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetTargetDir() override;
    QString GetCaption() override;

    // documents.doc_type as stored ("PRRSTR" for a register, which is no TDocType).
    QString DocType() const;
    // The document made last; 0 before the first.
    int LastDocId() const { return m_lastDocId; }

private:
    const TInfoLetterRow &m_row;
    int m_lastDocId = 0;
};

} // namespace tarn
