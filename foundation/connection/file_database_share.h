#pragma once

#include <QString>

#include <memory>

namespace tarn {

// Tells whether other programs have the file database open. Every program's main connection
// to the file holds an advisory lock for as long as it is open: shared while it shares the
// file, exclusive while it holds the file alone (compaction). An idle SQLite connection holds
// no lock of SQLite's own, so without this nothing would tell that another program has the file
// open.
//
// The lock is flock(2) on a file beside the database, named as the database with ".ldb" added
// (the old file database kept its users in such a file): not on the database itself, because
// SQLite locks the database with POSIX record locks, and on a network file system flock is
// carried out as a record lock over the whole file, which would keep SQLite from ever writing.
// Where the folder allows no such file or its file system no flock, nothing can be told: the
// lock then counts as taken, unchecked, and the file database works as it did without it.
//
// Owned by the connection data module; GUI thread. A file descriptor of this process, closed
// (and so released) when the object goes; a process that ends in any way releases it too.
class TFileDatabaseShare final
{
public:
    enum class TMode { Shared, Exclusive };

    // Takes the lock of databaseFile in mode without waiting; null when another program holds
    // it in a mode that excludes this one. The refusal of an unusable side file or file system
    // is no refusal: see Checked.
    static std::unique_ptr<TFileDatabaseShare> Take(const QString &databaseFile, TMode mode);

    ~TFileDatabaseShare();
    Q_DISABLE_COPY_MOVE(TFileDatabaseShare)

    // False when the side file or the file system could not tell (the lock counts as taken).
    bool Checked() const { return m_fd >= 0; }
    // The side file of databaseFile.
    static QString SideFileOf(const QString &databaseFile);

private:
    explicit TFileDatabaseShare(int fd)
        : m_fd(fd)
    {}

    int m_fd = -1; // owned; -1 when unchecked
};

} // namespace tarn
