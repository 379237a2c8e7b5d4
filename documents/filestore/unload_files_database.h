#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarn {

class Exception;

// Brings the bodies of the disk archive back into the database: for every files_arh row with
// move_hdd = "Y" the disk file is read into FILE_BODY and move_hdd becomes "N" in one
// statement, so a row never claims a body it does not hold. A body whose disk file is missing
// or cannot be loaded keeps its row as it was (a later run retries it). When no row is left on
// disk at the end, system parameter ArhiveHDD becomes "NO"; otherwise it stays. Disk files are
// left in place.
//
// Owned by its caller; works on the connection named at creation, which must be the calling
// thread's data-module connection (not owned). One thread.
class TUnloadFilesDataBase final
{
public:
    using TProgressEvent = std::function<void(int position, int total, bool &stop)>;
    using TFileNotFoundEvent = std::function<void(qint64 fileId, bool &stop)>;
    using TErrorEvent = std::function<void(qint64 fileId, const Exception &error, bool &stop)>;
    using TGetFileNameEvent = std::function<void(qint64 fileId, QString &fileName)>;

    TUnloadFilesDataBase(QString connectionName, QString archiveFolder);
    Q_DISABLE_COPY_MOVE(TUnloadFilesDataBase)

    const QString &ArchiveFolder() const { return m_archiveFolder; }

    // The archive folder's total file size in MB, rounded; measured on the first call.
    int GetArchiveSizeMB();

    // False when the user declined the size warning of a size-limited server edition or an
    // event set stop; true otherwise (missing files included: they went to OnFileNotFound, or
    // without it to the program log). Throws when a size-limited server lacks disk space, and
    // a body's failure when OnError is not set.
    bool LoadFilesIntoDatabase();

    // Every 10th row, from position 0.
    TProgressEvent OnProgress;
    TFileNotFoundEvent OnFileNotFound;
    TErrorEvent OnError;
    // The disk file of a body; without it, the archive layout under ArchiveFolder.
    TGetFileNameEvent OnGetFileName;

private:
    bool checkServerSpace();
    void loadOne(qint64 fileId, bool &stop);

    QString m_connection;
    QString m_archiveFolder;
    std::optional<int> m_archiveSizeMB;
};

} // namespace tarn
