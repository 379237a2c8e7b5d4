#pragma once

#include <exchange/importers/doc_importer.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace tarn {

class TDataSet;
class TDbfDataSet;
class TInfoLetterImporter;

// The columns of a table named in code, in lower case, from the catalog.
QStringList DbTableColumns(const QString &tableName);
// The current record's values of the DBF fields named like columns (names without regard to
// case; blank texts as null); a column without such a field is left out.
QVariantMap DbfRecordValues(const TDataSet &dbf, const QStringList &columns);
// Inserts the current DBF record into tableName (columns: DbTableColumns of it): the like-named
// fields, with fixed (lower-case column names) over them; every value bound.
void InsertDbfRecord(const TDataSet &dbf, const QString &tableName, const QStringList &columns,
                     const QVariantMap &fixed);

// The first record of a report's header table "reporth.dbf", every value as the depository
// wrote it (texts Windows-1251 whatever the table's header says).
struct TReportHeader
{
    QString OutForm;         // out_form: the report form ("GS001", "GS036" ...)
    QString InstructionType; // instruct_t; '' when the table has no such field
    qint64 ReportId = 0;     // report_id
    QString RegNo;           // reg_no: the report's number
    QDate RegDate;           // reg_date
    QString RegTimeText;     // treg_date: "hh:mm:ss"
    QString MakerCode;       // maker_code: the depository that made it
    QString RecivCode;       // reciv_code
    QString PersonCode;      // person_cod: the depositor it is about
    QString InRegNo;         // in_reg_no: the depository's number of the answered order
    QDate InRegDate;         // in_reg_dat
    QString ReplToNo;        // repl_to_no: the depositor's number of the answered order
    QDate ReplToDate;        // repl_to_da
    QString OrderTypeId;     // ord_type_i
    QString OrderTypeName;   // ord_type_n

    // reg_date with the time of treg_date (characters 1-2 hours, 4-5 minutes, 7-8 seconds);
    // nullopt when either cannot be read.
    std::optional<QDateTime> ReportTime() const;
};

// Reads the header table; throws EDbfError or EConvertError (a report_id that is no integer)
// for a header that cannot be read.
TReportHeader ReadReportHeader(const QString &headerFile);

// The depository's report: every file of the package a zip archive of DBF tables with the
// header "reporth.dbf". Each archive becomes a received "REPORT" document numbered and dated
// as the report, with its reports row; a second delivery of the same report archives the
// first. A list of electronic documents records its period; any other report finds the
// order it answers and moves it to "NEXECUTE" (the refusal form, setting DEN_REP_CODE) or to
// "EXECUTE" (a form terminal for the order's type, table terminal_reports), with its
// agreement; a "GS036" report keeps the depository's messages as the order's "REP"
// information. The corporate-action forms are handed to steps set by the owner-list module.
//
// Each archive is unpacked, with the receive run's caps, into a folder of its own inside the
// package's folder, removed when the archive is done; an entry that would leave it refuses
// the package. The steps of Import are virtual so that an importer of another document built
// on a report (the corporate-action notice) can take the same road.
class TReportImporter : public TDocImporter
{
public:
    using TFormStep = std::function<void(TReportImporter &importer)>;

    TReportImporter();
    ~TReportImporter() override;

    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    // The steps of the corporate-action forms by out_form, compared exactly ("GS062", "GS070",
    // "GS610", "IS062"); an empty step: the report is filed and the log says the form's
    // content was not read. Set once at start-up by the module that owns corporate actions.
    static void SetFormStep(const QString &outForm, TFormStep step);
    static TFormStep FormStep(const QString &outForm);
    // The loader of the XML owner register the forms "GS062", "IS062" and "GS070" carry; empty
    // until the owner-list module sets it.
    static void SetLoadXmlRegister(TFormStep step);

    // What the steps read, valid during Import.
    const TReportHeader &Header() const { return m_header; }
    // The archive's entry names as stored, filled by CanImport.
    const QStringList &ZipNames() const { return m_zipNames; }
    // The archive's folder of extracted files, with a trailing "/".
    QString UnzipDir() const;
    // The extracted table of that name found ignoring case; empty when the archive has none.
    QString ExtractedFile(const QString &name) const;
    int NewDocId() const { return m_newDocId; }
    // The archive is a list of electronic documents: table1.dbf, table2.dbf, table3.dbf and
    // ReportP.dbf (case ignored).
    bool IsEDList() const;

    // The order the header answers: by the depository's registration number, else by the
    // depositor's number and date, initiator and order type; -1 when none. The two depository
    // codes "QVT000000000" and "QVT000CLI000" stand for each other.
    int FindReportOrder() const;
    // The period of a list of electronic documents from PeriodStr of "ReportP.dbf" (words 4-5
    // the start, 7-8 the end: "dd.mm.yyyy hh:mm:ss"); an unreadable one stays unset.
    void ReadReportPeriod(std::optional<QDateTime> &start, std::optional<QDateTime> &end) const;
    // The message fields of "messages.dbf" joined by blanks, trimmed, at most 255 characters;
    // empty when the table is missing or unreadable.
    QString ReadReportMessages() const;
    // Appends every record of the extracted table dbfName to tableName (a name from code):
    // keyField := keyValue when given, doc_id := NewDocId, idField := the next id of the
    // counter idField when given, every other column the same-named DBF field's value (empty
    // numbers and texts as null). Nothing for a missing or empty table.
    void CopyDBFToTable(const QString &dbfName, const QString &tableName,
                        const QVariant &keyValue = {}, const QString &keyField = {},
                        const QString &idField = {});
    // The extracted table of that name opened in Windows-1251, positioned on its first record;
    // null when the archive has no such table.
    std::unique_ptr<TDbfDataSet> OpenExtractedDbf(const QString &dbfName) const;

    // What the corporate-action steps found, cleared for every archive: the reference the
    // report names, its corporate action (-1 when unknown) and the report's standing among that
    // action's reports (2 the newest or the first, 0 received before, 1 older).
    QString Reference;
    int CorpActionId = -1;
    int Standing = 2;

protected:
    // One archive of the package, in the steps below.
    virtual void ImportArchive(TFileList &files, int index);
    // Extracts the archive, with the receive run's caps, into a new folder of its own inside
    // the archive's folder (UnzipDir); DropUnpacked removes that folder and every file in it.
    void UnpackArchive(const QString &zipName);
    void DropUnpacked();
    // The report document, its file link and reports row; archives an earlier copy.
    virtual void FileReport(qint64 fileId);
    virtual void ImportEDList();
    virtual void ImportOrderAnswer();
    virtual void RunFormSteps();

private:
    bool readZipNames(const QString &zipName);

    QStringList m_zipNames;
    std::unique_ptr<QTemporaryDir> m_unzipDir;
    TReportHeader m_header;
    int m_newDocId = 0;
    QString m_caption;
};

// A registrar's report on accrued securities: one "r….zip" holding "issues.dbf" and
// "owners.dbf" (full entry names, case ignored), filed as a received "RESTREP" document with
// its restr_reports row naming the issuer.
class TReestrReportImporter final : public TDocImporter
{
public:
    TReestrReportImporter();
    ~TReestrReportImporter() override;

    bool CanImport(const TFileList &files) override;
    void Import(TFileList &files) override;
    QString GetCaption() override;

    int LastDocId() const;

private:
    std::unique_ptr<TInfoLetterImporter> m_filer;
};

} // namespace tarn
