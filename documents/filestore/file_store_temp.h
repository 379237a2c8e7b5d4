#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tarn {

// Shared by the parts of the file store; not for other callers.

// A private temporary folder (setting TempDir, else the system's), removed with the object.
// Throws EFileError when it cannot be made.
std::unique_ptr<QTemporaryDir> MakeFileStoreTempDir();
// A private temporary folder beside target, so a file made there can be renamed over it.
std::unique_ptr<QTemporaryDir> MakeTempDirBeside(const QString &target);

// Where the body of a stored file lives, decided per row.
struct TStoredFileFacts
{
    bool exists = false;
    bool compressed = false;    // the body is a one-entry zip
    bool archived = false;      // body and signature in files_arh
    bool archivedKnown = false; // files.archived is not null
    bool hasArhRow = false;
    bool onDisk = false; // the body is the disk-archive file
};
TStoredFileFacts ReadStoredFileFacts(qint64 fileId);
QString MissingStoredFileText(qint64 fileId);

// The disk-archive file of the id. When it is missing, shows the warning naming it and
// throws EAbort.
QString ExistingArchiveFile(qint64 fileId);

} // namespace tarn
