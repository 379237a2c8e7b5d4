#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

// A received report's package as the file store keeps it: the zip archive of its tables and
// report file, itself zipped once more when the store row says "compressed".

// Writes the stored package fileId under workDir and unpacks every entry into targetDir with
// the caps of a received package (a name leading out of targetDir refuses the whole package).
// Returns the entries' names. An unknown id throws Exception; a damaged archive EZipError.
// cancelled, when set, is asked between the chunks read and written: true ends with EAbort.
// Any thread with a data module of its own.
QStringList UnpackStoredReport(qint64 fileId, const QString &workDir, const QString &targetDir,
                               const std::function<bool()> &cancelled = {});

// The layout file of the package unpacked in folder: the entry named name (any case) when
// given, else the first ".rpt" entry. A package without one still has its tables to show: an
// empty stand-in "~tables.rpt" is written into folder, which the report loader shows as the
// folder's tables. Throws EFileError when the stand-in cannot be written.
QString ReportLayoutFile(const QString &folder, const QString &name = {});

// The file named name in folder, its case ignored ("ReportH.DBF" for "reporth.dbf"); empty when
// none.
QString FindFileIgnoringCase(const QString &folder, const QString &name);

// Whether a report package is a list of electronic documents: its entry names include
// "table1.dbf", "table2.dbf", "table3.dbf" and "ReportP.dbf" (any case).
bool IsEDListPackage(const QStringList &entryNames);

// The heading of an account's statement of holdings (holdings) or of operations, from the
// first row of the header table "hdsttds.dbf" in folder: "Отчет/Выписка по счету %1 на %2" or
// "Отчет об операциях по счету %1 с %2 по %3" (account, dates as "5 января 2026г."); empty when
// the table has no row. Throws EFileError without the table, EDbfError for a damaged one.
QString AccountReportTitle(const QString &folder, bool holdings);

// The title of a received report unpacked in folder and shown from its tables: the name of its
// form. A list of electronic documents is "Опись электронных документов"; the forms of the
// report views are named as the views name them; any other form is "Отчет об
// исполнении/неисполнении поручения депо". Throws EDbfError for a damaged account header.
QString ReceivedReportTitle(const QString &folder, const QString &outForm);

} // namespace tarn
