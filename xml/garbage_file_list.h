#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace tarn {

// Files and folders an operation makes on its way (an order's XML and signature while it is
// signed, files unpacked for a viewer), kept by group so that the operation removes them all
// when it ends, whether it succeeded or not. Group names are matched ignoring case; an empty
// group name means the default group "~~!!~~". Destroying the list deletes nothing: what is
// still registered then stays on disk. Safe to use from several threads.
class TGarbageFileList final
{
public:
    static constexpr char16_t kDefaultGroup[] = u"~~!!~~";

    TGarbageFileList() = default;
    TGarbageFileList(const TGarbageFileList &) = delete;
    TGarbageFileList &operator=(const TGarbageFileList &) = delete;

    // Adds the path to the group (created when new); returns the group's line index. The same
    // path may be added twice.
    int AddFile(const QString &fileName, const QString &group);
    // Deletes every file and folder (with all it holds) of the group, passing over what no
    // longer exists, and forgets the group; an empty name cleans every group, the last first.
    // Never throws: what cannot be deleted stays on disk and is forgotten all the same.
    void CleanGroup(const QString &group);

    // One line per group, "name=path|path|...", in the order the groups were made.
    QStringList Lines() const;
    // The paths of a group, in the order they were added; empty for an unknown group.
    QStringList GroupFiles(const QString &group) const;

private:
    struct TGroup
    {
        QString Name;
        // Kept apart: a path may itself hold "|".
        QStringList Files;
    };
    qsizetype indexOf(const QString &group) const;

    mutable QMutex m_mutex;
    QList<TGroup> m_groups;
};

// The program's registry; lives until the program ends.
TGarbageFileList &GarbageFiles();

// Adds the path to a group of the program's registry.
void AddGarbageFile(const QString &fileName, const QString &group = {});
// Deletes the file at once when it exists (a leftover of an earlier run under the same name),
// then adds it to the group.
void RegisterGarbageFile(const QString &fileName, const QString &group = {});
// Cleans a group of the program's registry; an empty name cleans every group.
void CleanGarbageFiles(const QString &group = {});
// Deletes a file when there is one, whatever its permissions; errors are ignored.
void DeleteFileQuietly(const QString &fileName);

} // namespace tarn
