/*
 * Exercises a list of files to be deleted later, kept in named groups, and the program-wide list
 * behind the free functions. Paths enter through AddFile, show up in Lines and GroupFiles, and
 * leave the list and the disk through CleanGroup. The tests work on real files in temporary
 * folders, so they check both the list and what is left on disk. The last test shares one list
 * between two threads.
 */
#include <xml/garbage_file_list.h>

#include "xml_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Creates the parent folders first, because opening a QFile for writing does not make them.
static QString garbageTestFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path;
}

TEST(GarbageFileList, GroupsAreLinesOfPaths)
{
    TGarbageFileList list;
    EXPECT_EQ(list.AddFile(u"/tmp/A"_s, {}), 0);
    EXPECT_EQ(list.AddFile(u"/tmp/B"_s, {}), 0);
    EXPECT_EQ(list.AddFile(u"/tmp/C"_s, u"OLDOCSVIEW"_s), 1);
    EXPECT_EQ(list.AddFile(u"/tmp/D"_s, u"oldocsview"_s), 1);
    EXPECT_EQ(list.Lines(),
              QStringList({u"~~!!~~=/tmp/A|/tmp/B"_s, u"OLDOCSVIEW=/tmp/C|/tmp/D"_s}));
}

TEST(GarbageFileList, CleaningOneGroupOrAll)
{
    QTemporaryDir dir;
    TGarbageFileList list;
    const QString a = garbageTestFile(dir, u"a.xml"_s);
    const QString b = garbageTestFile(dir, u"b.sgn"_s);
    const QString viewed = garbageTestFile(dir, u"view/c.pdf"_s);
    list.AddFile(a, {});
    list.AddFile(b, {});
    list.AddFile(a, {}); // registered twice: the second attempt finds nothing
    list.AddFile(dir.filePath(u"never-made.xml"_s), {});
    list.AddFile(viewed, u"OLDOCSVIEW"_s);

    list.CleanGroup(u"OLDOCSVIEW"_s);
    EXPECT_FALSE(QFileInfo::exists(viewed));
    EXPECT_TRUE(QFileInfo::exists(a));
    // The cleaned group loses its whole line, so just the line of the unnamed group remains.
    EXPECT_EQ(list.Lines().size(), 1);

    // The path is registered again though its file is already gone. The call with an empty name
    // must still drop it: there the empty name stands for every group, while in AddFile it means
    // the unnamed one.
    list.AddFile(viewed, u"OLDOCSVIEW"_s);
    list.CleanGroup(u"NO SUCH GROUP"_s);
    list.CleanGroup({});
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(list.Lines().isEmpty());
}

// A registered folder goes with everything in it, read-only parts included; what its links
// point at stays.
TEST(GarbageFileList, FolderIsRemovedWholeWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"unpacked"_s);
    const QString readOnlyFile = garbageTestFile(dir, u"unpacked/ro/file.txt"_s);
    garbageTestFile(dir, u"unpacked/.hidden"_s);
    const QString outside = garbageTestFile(dir, u"outside/keep.txt"_s);
    // The file is locked before its folder. On Unix an entry cannot be removed from a folder
    // without write permission, so the cleaning has to restore that permission on "ro" before it
    // can empty it.
    QFile::setPermissions(readOnlyFile, QFile::ReadOwner);
    QFile::setPermissions(dir.filePath(u"unpacked/ro"_s), QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(dir.filePath(u"outside"_s), dir.filePath(u"unpacked/link"_s)));

    TGarbageFileList list;
    list.AddFile(folder, u"G"_s);
    list.CleanGroup(u"G"_s);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

// A path may itself hold the character that separates paths in the group's line.
TEST(GarbageFileList, PathWithSeparatorIsOnePath)
{
    QTemporaryDir dir;
    // Were the line split at "|", this path would fall into "<dir>/a" and "b.xml", and cleaning
    // would delete the neighbour "a" and leave the odd file.
    const QString odd = garbageTestFile(dir, u"a|b.xml"_s);
    const QString a = garbageTestFile(dir, u"a"_s);
    TGarbageFileList list;
    list.AddFile(odd, {});
    list.CleanGroup({});
    EXPECT_FALSE(QFileInfo::exists(odd));
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST(GarbageFileList, ProgramRegistry)
{
    // The registry outlives a single test, so it is emptied first; otherwise paths left by other
    // tests could appear in GroupFiles below.
    CleanGarbageFiles();
    QTemporaryDir dir;
    const QString leftover = garbageTestFile(dir, u"request.xml"_s);
    // Registering deletes a file already lying at the path and also keeps the path in the unnamed
    // group, so the file made anew on the next line goes with the final cleaning.
    RegisterGarbageFile(leftover);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    garbageTestFile(dir, u"request.xml"_s);
    AddGarbageFile(garbageTestFile(dir, u"other.xml"_s), u"OLDOCSVIEW"_s);
    EXPECT_EQ(GarbageFiles().GroupFiles({}), QStringList{leftover});
    CleanGarbageFiles(u"oldocsview"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"other.xml"_s)));
    EXPECT_TRUE(QFileInfo::exists(leftover));
    CleanGarbageFiles();
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST(GarbageFileList, TwoThreadsRegisterAndClean)
{
    TGarbageFileList list;
    std::vector<std::thread> threads;
    // Each thread adds 2000 paths and cleans G1 four times, at i = 499, 999, 1499 and 1999. The
    // paths do not exist, so the threads compete for the list and not for files.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&list, t] {
            for (int i = 0; i < 2000; ++i) {
                list.AddFile(u"/nonexistent/%1/%2"_s.arg(t).arg(i), u"G%1"_s.arg(i % 3));
                if (i % 500 == 499)
                    list.CleanGroup(u"G1"_s);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // Counted after both joins. Of i = 0..1999, 667 give remainder 0 and 666 give remainder 2, so
    // two threads leave 2 * 1333 = 2666 paths.
    qsizetype kept = 0;
    for (const QString &group : {u"G0"_s, u"G2"_s})
        kept += list.GroupFiles(group).size();
    // G0 and G2 are never cleaned: every path of theirs must be there, none twice.
    EXPECT_EQ(kept, 2 * (667 + 666));
}

} // namespace tarn
