#include "garbage_file_list.h"

#include <foundation/system/file_utils.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString garbageGroupName(const QString &group)
{
    return group.isEmpty() ? QString::fromUtf16(TGarbageFileList::kDefaultGroup) : group;
}

// Owner read, write and search on a folder, so that what it holds can be deleted: the folders
// of a read-only tree would otherwise keep their files.
static void garbageMakeFolderWritable(const QString &folder)
{
    const QFile::Permissions needed = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const QFile::Permissions current = QFile::permissions(folder);
    if ((current & needed) != needed)
        QFile::setPermissions(folder, current | needed);
}

// Empties and removes a folder. Links are removed, never followed, so nothing outside the folder
// is touched. True when the folder is gone.
static bool garbageRemoveFolder(const QString &folder)
{
    garbageMakeFolderWritable(folder);
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool emptied = true;
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        if (info.isDir() && !info.isSymLink())
            emptied = garbageRemoveFolder(path) && emptied;
        else
            emptied = QFile::remove(path) && emptied;
    }
    return emptied && QDir().rmdir(folder);
}

static void garbageRemoveItem(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return;
    if (info.isDir() && !info.isSymLink()) {
        // Never the root of the file system, whatever was registered.
        if (info.canonicalFilePath() != u"/")
            garbageRemoveFolder(info.absoluteFilePath());
        return;
    }
    DeleteFileQuietly(path);
}

qsizetype TGarbageFileList::indexOf(const QString &group) const
{
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (m_groups.at(i).Name.compare(group, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TGarbageFileList::AddFile(const QString &fileName, const QString &group)
{
    const QString name = garbageGroupName(group);
    QMutexLocker lock(&m_mutex);
    qsizetype index = indexOf(name);
    if (index < 0) {
        m_groups.append({name, {}});
        index = m_groups.size() - 1;
    }
    m_groups[index].Files.append(fileName);
    return int(index);
}

void TGarbageFileList::CleanGroup(const QString &group)
{
    // The paths are taken out under the lock and deleted after it, so that another thread
    // registering files meanwhile does not wait for the disk.
    QStringList paths;
    {
        QMutexLocker lock(&m_mutex);
        if (group.isEmpty()) {
            for (qsizetype i = m_groups.size() - 1; i >= 0; --i)
                paths += m_groups.at(i).Files;
            m_groups.clear();
        } else {
            const qsizetype index = indexOf(group);
            if (index < 0)
                return;
            paths = m_groups.takeAt(index).Files;
        }
    }
    for (const QString &path : std::as_const(paths))
        garbageRemoveItem(path);
}

QStringList TGarbageFileList::Lines() const
{
    QMutexLocker lock(&m_mutex);
    QStringList lines;
    for (const TGroup &group : m_groups)
        lines.append(group.Name + u'=' + group.Files.join(u'|'));
    return lines;
}

QStringList TGarbageFileList::GroupFiles(const QString &group) const
{
    QMutexLocker lock(&m_mutex);
    const qsizetype index = indexOf(garbageGroupName(group));
    return index < 0 ? QStringList() : m_groups.at(index).Files;
}

TGarbageFileList &GarbageFiles()
{
    static TGarbageFileList list;
    return list;
}

void AddGarbageFile(const QString &fileName, const QString &group)
{
    GarbageFiles().AddFile(fileName, group);
}

void RegisterGarbageFile(const QString &fileName, const QString &group)
{
    DeleteFileQuietly(fileName);
    GarbageFiles().AddFile(fileName, group);
}

void CleanGarbageFiles(const QString &group)
{
    GarbageFiles().CleanGroup(group);
}

void DeleteFileQuietly(const QString &fileName)
{
    // On this file system a file's own permissions do not stop its removal; the folder's do,
    // and a folder that is not ours is left as it is. Every failure is ignored.
    DeleteFileIfExists(fileName);
}

} // namespace tarn
