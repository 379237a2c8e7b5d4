#pragma once

#include <QString>

namespace tarn {

// Where the disk archive of file bodies lies, and whether bodies are kept there. Paths use "/".
// The path functions read settings only; GetArhiveHDDMode reads the calling thread's data
// module (system parameter ArhiveHDD).

// The folder "Files" beside the database file.
QString GetFilesFolder(const QString &databaseFile);
// The file database: GetFilesFolder of setting DatabaseFile. The server: setting
// DBFileFolder, or the file database's rule when that is empty.
QString GetArchiveRootFolder();
// The root and the id div 100 in decimal, padded with "0" to 7 digits: files 0 to 99 share
// "<root>/0000000".
QString GetArchiveFolderOfId(qint64 fileId);
QString GetArchiveFolderOfId(const QString &root, qint64 fileId);
// That folder and "<id>.ufd".
QString GetArchiveFilePath(qint64 fileId);
QString GetArchiveFilePath(const QString &root, qint64 fileId);

// 2 when system parameter ArhiveHDD is "YES" (bodies kept on disk), 1 for any other value,
// 0 when the calling thread has no open connection. A missing parameter row is created with
// "NO". Database failures throw EDatabaseError.
int GetArhiveHDDMode();

// The system parameter and its description, for the writers of the mode.
QString ArhiveHDDVarName();
QString ArhiveHDDDescription();

} // namespace tarn
