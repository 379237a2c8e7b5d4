#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// A received report's package as the file store keeps it: the zip archive of its tables and
// report file, itself zipped once more when the store row says "compressed".

// Writes the stored package fileId under workDir and unpacks every entry into targetDir with
// the caps of a received package (a name leading out of targetDir refuses the whole package).
// Returns the entries' names. An unknown id throws Exception; a damaged archive EZipError.
QStringList UnpackStoredReport(qint64 fileId, const QString &workDir, const QString &targetDir);

// The layout file of the package unpacked in folder: the entry named name (any case) when
// given, else the first ".rpt" entry. A package without one still has its tables to show: an
// empty stand-in "~tables.rpt" is written into folder, which the report loader shows as the
// folder's tables. Throws EFileError when the stand-in cannot be written.
QString ReportLayoutFile(const QString &folder, const QString &name = {});

} // namespace tarn
