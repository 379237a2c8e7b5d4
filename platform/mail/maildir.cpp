/*
 * Stores mail messages as single files whose directory and name carry their state, so there is no
 * index to keep in step. New content is written and synced in tmp/, then renamed to its final
 * path; a change of flags or folder is a rename alone. The key chosen at delivery stays in the
 * name through those renames, which lets a message be found again after its path has changed. An
 * entry is a snapshot of one path: after a move, go on with the returned entry, since the old one
 * may name a file that is gone.
 */
#include "maildir.h"

#include <platform/core/exceptions.h>

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &maildirInfoSeparator()
{
    static const QString separator = u":2,"_s;
    return separator;
}

// Sorting comes first because std::unique drops only neighbouring repeats: "SFS" becomes "FSS",
// then "FS".
static QString maildirSortedFlags(const QString &flags)
{
    QString sorted = flags;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// The file is on disk before its name appears in new/ or cur/: a crash leaves at most a file
// in tmp/, never half a message where readers look.
static void maildirWriteSynced(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly makes the open fail when the name exists, so a clash of keys cannot overwrite
    // another message being written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EFileError(u"Не удалось создать файл «%1»: %2"_s.arg(path, file.errorString()));
    // flush() hands Qt's buffer to the system before fsync() forces it to disk; without it fsync()
    // could miss the last bytes. A short write counts as a failure too.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        // Read before remove(), which resets the file's error.
        const QString reason = file.errorString();
        file.remove();
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(path, reason));
    }
}

static void maildirRename(const QString &from, const QString &to)
{
    // rename() replaces an existing target in one step, which Replace() depends on;
    // QFile::rename() would refuse it.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw EFileError(u"Не удалось переместить файл «%1» в «%2»: %3"_s.arg(
            from, to, QString::fromLocal8Bit(strerror(errno))));
}

// Written under temp in tmp/, then renamed to target: readers see the whole file or none.
static void maildirWriteInPlace(const QString &temp, const QString &target, const QByteArray &bytes)
{
    maildirWriteSynced(temp, bytes);
    try {
        maildirRename(temp, target);
    } catch (...) {
        // A failed rename leaves nothing behind in tmp/; the caller gets the original exception.
        QFile::remove(temp);
        throw;
    }
}

TMaildir::TMaildir(QString root)
    : m_root(std::move(root))
{
    // Paths are built by appending "/...", so "/srv/mail//" is cut to "/srv/mail". The size check
    // keeps a lone "/".
    while (m_root.size() > 1 && m_root.endsWith(u'/'))
        m_root.chop(1);
}

QString TMaildir::FolderPath(const QString &folder) const
{
    return folder.isEmpty() ? m_root : m_root + u"/."_s + folder;
}

bool TMaildir::FolderExists(const QString &folder) const
{
    const QString path = FolderPath(folder);
    return QFileInfo(path + u"/cur"_s).isDir() && QFileInfo(path + u"/new"_s).isDir() &&
           QFileInfo(path + u"/tmp"_s).isDir();
}

void TMaildir::CreateFolder(const QString &folder) const
{
    const QString path = FolderPath(folder);
    // mkpath() also succeeds for a directory that exists, so calling this again is harmless and
    // fills in a missing subdirectory.
    for (const char *sub : {"cur", "new", "tmp"}) {
        if (!QDir().mkpath(path + u'/' + QLatin1StringView(sub)))
            throw EFileError(u"Не удалось создать папку «%1»"_s.arg(path));
    }
    // A Maildir++ folder marks itself for servers that look for it.
    if (!folder.isEmpty()) {
        QFile marker(path + u"/maildirfolder"_s);
        if (!marker.exists() && !marker.open(QIODevice::WriteOnly))
            throw EFileError(u"Не удалось создать файл «%1»"_s.arg(marker.fileName()));
    }
}

// Time, microseconds, process and a per-process sequence: unique on this host, and the host
// name keeps it unique on a shared folder.
QString TMaildir::uniqueKey() const
{
    // Shared by all TMaildir objects of the process. Relaxed order is enough, as the numbers only
    // have to differ.
    static QAtomicInteger<quint64> sequence;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QString host = QSysInfo::machineHostName();
    // A "/" would split the path and a ":" starts the flag part of the name, so both are written
    // as octal escapes.
    host.replace(u'/', u"\\057"_s).replace(u':', u"\\072"_s);
    // At 1700000000123 ms, process 42, first call: "1700000000.M123000P42Q1.host". DeliveryTime()
    // reads the seconds back from the first part, so they must stay in front.
    return u"%1.M%2P%3Q%4.%5"_s.arg(now / 1000)
        .arg((now % 1000) * 1000)
        .arg(::getpid())
        .arg(sequence.fetchAndAddRelaxed(1) + 1)
        .arg(host);
}

// Only works out where a message belongs and touches no file. Key K with flags "SF" gives
// cur/K:2,FS; without flags it gives new/K.
TMaildirEntry TMaildir::placeIn(const QString &folder, const QString &key,
                                const QString &flags) const
{
    TMaildirEntry entry;
    entry.Folder = folder;
    entry.Key = key;
    entry.Flags = maildirSortedFlags(flags);
    const QString path = FolderPath(folder);
    entry.Path = flags.isEmpty()
                     ? QString(path + u"/new/"_s + key)
                     : QString(path + u"/cur/"_s + key + maildirInfoSeparator() + entry.Flags);
    return entry;
}

QList<TMaildirEntry> TMaildir::List(const QString &folder) const
{
    QList<TMaildirEntry> result;
    const QString path = FolderPath(folder);
    for (const char *sub : {"new", "cur"}) {
        const QDir dir(path + u'/' + QLatin1StringView(sub));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (name.startsWith(u'.'))
                continue;
            TMaildirEntry entry;
            entry.Folder = folder;
            entry.Path = dir.filePath(name);
            // "K:2,FS" splits into key "K" and flags "FS"; a name without the separator is all key
            // and has no flags.
            const qsizetype info = name.indexOf(maildirInfoSeparator());
            entry.Key = info < 0 ? name : name.left(info);
            if (info >= 0)
                entry.Flags = name.mid(info + maildirInfoSeparator().size());
            result << entry;
        }
    }
    // Keys count whole seconds, so ties are common; the stable sort keeps them with new/ before
    // cur/ and by name within each.
    std::stable_sort(result.begin(), result.end(),
                     [](const TMaildirEntry &a, const TMaildirEntry &b) {
                         return DeliveryTime(a) < DeliveryTime(b);
                     });
    return result;
}

std::optional<TMaildirEntry> TMaildir::Find(const QString &folder, const QString &key) const
{
    // Reads and sorts the whole folder on every call, so in a loop over many keys it is cheaper to
    // call List() once.
    for (const TMaildirEntry &entry : List(folder)) {
        if (entry.Key == key)
            return entry;
    }
    return std::nullopt;
}

TMaildirEntry TMaildir::Add(const QString &folder, const QByteArray &bytes,
                            const QString &flags) const
{
    const QString key = uniqueKey();
    const TMaildirEntry entry = placeIn(folder, key, flags);
    maildirWriteInPlace(FolderPath(folder) + u"/tmp/"_s + key, entry.Path, bytes);
    return entry;
}

TMaildirEntry TMaildir::Replace(const TMaildirEntry &entry, const QByteArray &bytes) const
{
    // The temporary file gets a fresh key while the target keeps the entry's own, so key and flags
    // survive. The entry must be current: if its file has been renamed since, this creates a
    // second file under the old name.
    maildirWriteInPlace(FolderPath(entry.Folder) + u"/tmp/"_s + uniqueKey(), entry.Path, bytes);
    return entry;
}

TMaildirEntry TMaildir::SetFlags(const TMaildirEntry &entry, const QString &flags) const
{
    return Move(entry, entry.Folder, flags);
}

// A message always lands in cur/ once it has been looked at, even with no flag left.
TMaildirEntry TMaildir::Move(const TMaildirEntry &entry, const QString &folder,
                             const QString &flags) const
{
    TMaildirEntry moved = placeIn(folder, entry.Key, flags);
    // placeIn() would choose new/ for empty flags, so the path is overridden with cur/K:2, and
    // nothing after the comma.
    if (flags.isEmpty())
        moved.Path = FolderPath(folder) + u"/cur/"_s + entry.Key + maildirInfoSeparator();
    if (moved.Path != entry.Path)
        maildirRename(entry.Path, moved.Path);
    return moved;
}

void TMaildir::Remove(const TMaildirEntry &entry) const
{
    QFile file(entry.Path);
    // A file already gone counts as removed.
    if (file.exists() && !file.remove())
        throw EFileError(u"Не удалось удалить файл «%1»: %2"_s.arg(entry.Path, file.errorString()));
}

QDateTime TMaildir::DeliveryTime(const TMaildirEntry &entry)
{
    bool ok = false;
    // Names given by other programs may not start with a number; zero and negative values are
    // rejected as well.
    const qint64 seconds = entry.Key.section(u'.', 0, 0).toLongLong(&ok);
    if (ok && seconds > 0)
        return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    return QFileInfo(entry.Path).lastModified();
}

} // namespace tarn
