#pragma once

#include <QString>
#include <QVariant>

namespace tarn {

class TDataSet;
class TReportImporter;

// The depository's reports on a corporate action, read after the report is filed: the owners'
// register header ("IS062"), the registered list's requisites and rests ("GS610"), the check of
// the depositor's owner list ("GS062"), the cancelled list ("GS070") and the registered owner
// list attached as "shareholders.xml". Each works on one report importer during its Import,
// with its extracted tables, and writes into the corporate action the report's reference
// names. A report older than the newest one of its corporate action leaves the action's list
// and rests alone and says so; a reference no corporate action has only warns. Every DBF text
// goes into the statements bound.
class TCorpActionReportForms final
{
public:
    explicit TCorpActionReportForms(TReportImporter &importer);

    // The form steps. IS062, GS610 and GS062 log their own failure as an error line and undo
    // what they wrote, and the report's import goes on; a failure of GS070 ends the package.
    void ImportIS062();
    void ImportGS610();
    void ImportGS062();
    void ImportGS070();
    // The register attached as "shareholders.xml" (name's case ignored) into the corporate
    // action of the reference found by the form step, when the report is its newest; a file
    // above the maximum owner-list size is only marked for a later load ("Обновить зарег.
    // список"). A failed load is logged and the import goes on.
    void LoadXmlRegister();
    // Rests at additional places of safekeeping ("outshrda.dbf") and current rests
    // ("outshrcr.dbf") of the owners of the corporate action's registered list.
    void LoadBlockedRests();
    void LoadCurrentRests();

    // The reference of the table's first record; empty for an empty or missing table.
    QString ReadDBFReference(const QString &dbfName) const;
    // The security codes of the table joined by ", " (at most 50 characters: 47 and "...")
    // into the report's row.
    void StoreReportSecurityCodes(const QString &dbfName);

private:
    // Reference and the report's row, the corporate action and the report's standing for it;
    // false with the warning when no corporate action has the reference.
    bool findCorpAction(const QString &reference);
    void setReportReference(const QString &reference);
    void storeIssuerShortName(const TDataSet &table);
    void warn(const QString &text) const;
    void line(const QString &text) const;
    // Runs step under a savepoint: a failure is logged as an error line and undone.
    template <class Step> void guarded(Step step);

    TReportImporter &m_importer;
};

// A text of a DBF field as a number: the last "," or "." is the decimal separator, blanks and
// other separators are dropped ("1 234,50" and "1.234,50" are 1234.50); a numeric field gives its
// exact value. Null for blank; EConvertError for a text that is no number.
QVariant DbfDecimal(const TDataSet &table, const QString &fieldName);

// Sets the corporate-action steps of TReportImporter: the four forms and the XML register.
// Called once by the program entry.
void RegisterCorpActionReportForms();

} // namespace tarn
