#pragma once

#include "platform/core/exceptions.h"

#include <QFlags>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QFileDevice;

namespace tarn {

// File-name and folder helpers shared by the workstation and the migration wizard. Paths use
// "/". None keeps state; all are safe on any thread as far as the file system is.

// A failed or empty search of GetFileList() when the caller asked for an exception. The code is
// the system's errno value (ENOENT when nothing matched).
class EGetFileListInDirError : public Exception
{
public:
    EGetFileListInDirError(QString message, int errorCode,
                           std::source_location where = std::source_location::current());

    int ErrorCode() const { return m_errorCode; }
    QString ClassName() const override;

private:
    int m_errorCode = 0;
};

// Which entries GetFileList() takes besides plain visible files (always taken).
enum class FileListAttr : unsigned {
    Hidden = 0x02,    // names beginning with "."
    System = 0x04,    // sockets, pipes, devices
    Directory = 0x10, // sub-folders ("." and ".." never)
};
Q_DECLARE_FLAGS(FileListAttrs, FileListAttr)
Q_DECLARE_OPERATORS_FOR_FLAGS(FileListAttrs)
inline constexpr FileListAttrs kAnyFile =
    FileListAttrs(FileListAttr::Hidden) | FileListAttr::System | FileListAttr::Directory;

// A name that does not exist yet (neither file, folder nor link). A file name: the name
// itself, else base + "-1" + extension, base + "-2" + extension ... (the extension starts at
// the last "." of the file part; a leading "." starts none). A folder name (ending in "/" or
// naming an existing folder): folder + "/", else folder + "-1/", folder + "-2/" ...
// The name is only free when checked: another process may take it before the caller creates
// it. Callers that must not lose that race create the file exclusively (QIODevice::NewOnly,
// mkdir that fails on an existing folder) and retry with a new name. An empty name throws
// EArgumentError.
QString GetUniqueFileName(const QString &name);

// Moves source to GetUniqueFileName(target): a rename, or where that is impossible (another
// file system) a copy and the removal of the source; a failed copy leaves the source as it
// was. False when the source could not be moved.
bool MoveFileUnique(const QString &source, const QString &target);

// Full names (the mask's folder + found name) of the entries of the mask's folder whose names
// match the mask's file part ("*" and "?", case ignored; "*.*" matches every name) and whose
// kind attrs admits, sorted by name with case ignored. Nothing found or a failed search
// (missing or unreadable folder): an empty list, or with raiseOnError EGetFileListInDirError
// with the errno of the failure (ENOENT when nothing matched).
QStringList GetFileList(const QString &mask, FileListAttrs attrs, bool raiseOnError);

// A name from outside (a stored name, a package entry, a mail attachment) reduced to a plain
// file name before anyone makes a path of it: the last part of a "/" or "\" path, trimmed,
// without NUL; '' for ".", ".." or a name with a drive (":").
QString PlainFileName(const QString &name);
// A title (a window's, a document's number) as the name a save dialog proposes: the characters
// no file name holds on either system become "_"; '' when nothing is left.
QString FileNameOfTitle(const QString &title);

// Opens file as QFile::open does; a file it creates is readable and writable by its owner
// alone (0600), and an existing one that others may read is narrowed to that first. For the
// program's logs and protocols, which hold what the clerk works on.
bool OpenOwnerOnly(QFile &file, QIODevice::OpenMode mode);

// Renames from over to (replacing it) in one step; false when the system refused.
bool RenameFileReplacing(const QString &from, const QString &to);

// A file written under a name of its own beside target and put over target by Commit (a
// rename), so that no reader sees part of it and a failure leaves target as it was; the file
// is removed unless committed. Unlike QSaveFile it does not sync the file to disk: it is for
// copies of data kept elsewhere (a body taken from the database, an archive's entry), where a
// sync would wait on every other writer of the disk for nothing. What it writes is received or
// stored content, so target is its owner's alone (0600) wherever it lies, an existing target
// replaced by a file of those permissions; a link at target is replaced, not followed. Every
// step throws EFileError naming target. Thread of its user.
class TReplacingFile final
{
public:
    // Creates the file beside target.
    explicit TReplacingFile(const QString &target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile &) = delete;
    TReplacingFile &operator=(const TReplacingFile &) = delete;

    void Write(const char *data, qint64 size);
    void Write(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
    // Closes the file and renames it over target.
    void Commit();

private:
    [[noreturn]] void fail(const QString &what) const;

    QString m_target;
    std::unique_ptr<QFile> m_file;
    bool m_committed = false;
};

// A file written as target inside the program's temporary folders (IsInProgramTemp) is made
// readable by its owner alone: what is decrypted, unpacked or taken out of the database for
// viewing is written there. file: open, its handle the file being written.
void KeepTempFilePrivate(QFileDevice &file, const QString &target);
// The open file is made readable and writable by its owner alone (0600), wherever it lies: a
// file written with received or stored content (a body, a package, a saved copy of either).
void KeepFileOwnerOnly(QFileDevice &file);
// The same for a file by name (one moved or copied into place); false, with the file left as it
// was, when the system refused (a file of another user).
bool NarrowToOwnerOnly(const QString &fileName);

// Removes the file (or link) when there is one; a folder of that name is left alone. False
// when a file was there and could not be removed.
bool DeleteFileIfExists(const QString &name);

// Total size in bytes of every file beneath folder, hidden ones and sub-folders included;
// 0 for a missing folder. Links are not followed (so nothing is counted twice and no cycle
// is walked). Sizes are the files' lengths, not the blocks they take.
qint64 GetFolderSize(const QString &folder);
// Adds the size of every file beneath folder to total.
void AddFolderSize(const QString &folder, qint64 &total);

} // namespace tarn
