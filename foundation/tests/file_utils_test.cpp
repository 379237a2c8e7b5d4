/*
 * Runs the file helpers on a real file system and checks the result on disk as well as the
 * returned values. The fixture gives each test a temporary directory that is removed afterwards;
 * path() places names inside it and make() builds files, folders and links there. The cases cover
 * free names, moves, listings, deletion, whole replacement and folder sizes. The PlainFileName
 * test works on strings alone and needs no directory.
 */
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class FileUtilsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // "x/" makes a folder, "@x" a link to a missing file, anything else a file of size bytes.
    void make(const QString &name, qint64 size = 0) const
    {
        if (name.startsWith(u'@')) {
            // The link's target is never created, so checks that follow the link find nothing
            // although the entry exists.
            ASSERT_TRUE(QFile::link(path(u"missing-target"_s), path(name.mid(1))));
            return;
        }
        if (name.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(path(name)));
            return;
        }
        // Creates the parent folders first, so a name such as "files/sub/twenty.bin" works in one
        // call.
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing an empty file fills it with zero bytes, which is the content later tests compare
        // with.
        ASSERT_TRUE(file.resize(size));
    }

    QTemporaryDir m_dir;
};

TEST_F(FileUtilsTest, UniqueNameNumbersTheFirstFreeVariant)
{
    struct Case
    {
        QStringList existing;
        QString name;
        QString expected;
    };
    // The number goes before the last extension, so "r.2024.01.xml" gives "r.2024.01-1.xml". A dot
    // in a folder name or at the start of the file name begins no extension. The lowest free
    // number wins: with "a.txt" and "a-2.txt" present the result is "a-1.txt". When the name is
    // taken by a folder, the number goes at the very end and a slash follows, even if the request
    // had none.
    const Case cases[] = {
        {{}, u"a.txt"_s, u"a.txt"_s},
        {{u"a.txt"_s}, u"a.txt"_s, u"a-1.txt"_s},
        {{u"a.txt"_s, u"a-1.txt"_s}, u"a.txt"_s, u"a-2.txt"_s},
        {{u"a.txt"_s, u"a-2.txt"_s}, u"a.txt"_s, u"a-1.txt"_s},
        {{u"r.2024.01.xml"_s}, u"r.2024.01.xml"_s, u"r.2024.01-1.xml"_s},
        {{u"noext"_s}, u"noext"_s, u"noext-1"_s},
        {{u"v1.0/file"_s}, u"v1.0/file"_s, u"v1.0/file-1"_s},
        {{u".profile"_s}, u".profile"_s, u".profile-1"_s},
        {{u"@link.txt"_s}, u"link.txt"_s, u"link-1.txt"_s},
        {{u"taken.txt/"_s}, u"taken.txt"_s, u"taken.txt-1/"_s},
        {{}, u"PRINT/"_s, u"PRINT/"_s},
        {{u"PRINT/"_s}, u"PRINT/"_s, u"PRINT-1/"_s},
        {{u"PRINT/"_s}, u"PRINT"_s, u"PRINT-1/"_s},
        {{u"PRINT/"_s, u"PRINT-1"_s}, u"PRINT/"_s, u"PRINT-2/"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.existing.join(u' ').toStdString() + " | " + c.name.toStdString());
        QTemporaryDir fresh;
        // Each case gets an empty directory; the previous one moves into the local variable and is
        // deleted when the iteration ends.
        m_dir.swap(fresh);
        for (const QString &name : c.existing)
            make(name);
        EXPECT_EQ(GetUniqueFileName(path(c.name)), path(c.expected));
    }
    EXPECT_THROW(GetUniqueFileName({}), EArgumentError);
}

TEST_F(FileUtilsTest, MoveFileUniqueKeepsTheExistingTarget)
{
    ASSERT_TRUE(m_dir.isValid());
    QFile source(path(u"in.txt"_s));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("new");
    source.close();
    make(u"out/doc.xml"_s, 3);

    // "doc.xml" is taken, so the file arrives as "doc-1.xml" and the 3 bytes already there stay
    // untouched.
    EXPECT_TRUE(MoveFileUnique(path(u"in.txt"_s), path(u"out/doc.xml"_s)));
    EXPECT_FALSE(QFile::exists(path(u"in.txt"_s)));
    QFile moved(path(u"out/doc-1.xml"_s));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "new");
    EXPECT_EQ(QFileInfo(path(u"out/doc.xml"_s)).size(), 3);

    // The source went with the first move. The second call must report failure and leave no empty
    // target behind.
    EXPECT_FALSE(MoveFileUnique(path(u"in.txt"_s), path(u"out/again.xml"_s)));
    EXPECT_FALSE(QFile::exists(path(u"out/again.xml"_s)));
}

TEST_F(FileUtilsTest, MoveFileUniqueCopiesAcrossFileSystems)
{
    // A plain rename cannot cross file systems, so this move has to copy the content and remove
    // the source. Different device numbers prove that the two directories really are on separate
    // file systems; otherwise the test is skipped.
    QTemporaryDir other(u"/dev/shm/tarn-move-XXXXXX"_s);
    struct stat here
    {
    };
    struct stat there
    {
    };
    if (!other.isValid() || ::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString source = other.filePath(u"body.ufd"_s);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("body");
    file.close();

    EXPECT_TRUE(MoveFileUnique(source, path(u"body.ufd"_s)));
    EXPECT_FALSE(QFile::exists(source));
    QFile moved(path(u"body.ufd"_s));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "body");
}

TEST_F(FileUtilsTest, FileListMatchesMaskAndKinds)
{
    for (const QString &name : {u"b.txt"_s, u"A.TXT"_s, u"c.log"_s, u"noext"_s, u".hidden.txt"_s,
                                u"dir.txt/"_s, u"dir.txt/inner.txt"_s})
        make(name);
    struct Case
    {
        QString pattern;
        FileListAttrs attrs;
        QStringList expected;
    };
    // Matching ignores case, and "*.*" also takes names without a dot. Hidden entries and folders
    // appear only when asked for, and "inner.txt" never does because subfolders are not searched.
    // The lists are compared whole, so the sorted order counts too.
    const Case cases[] = {
        {u"*.txt"_s, {}, {u"A.TXT"_s, u"b.txt"_s}},
        {u"*.txt"_s, FileListAttr::Hidden, {u".hidden.txt"_s, u"A.TXT"_s, u"b.txt"_s}},
        {u"*.txt"_s, FileListAttr::Directory, {u"A.TXT"_s, u"b.txt"_s, u"dir.txt"_s}},
        {u"*.*"_s, {}, {u"A.TXT"_s, u"b.txt"_s, u"c.log"_s, u"noext"_s}},
        {u"?.log"_s, kAnyFile, {u"c.log"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        QStringList expected;
        for (const QString &name : c.expected)
            expected.append(path(name));
        EXPECT_EQ(GetFileList(path(c.pattern), c.attrs, true), expected);
    }
}

TEST_F(FileUtilsTest, FileListReportsTheSystemErrorOnRequest)
{
    make(u"plain.txt"_s);
    struct Case
    {
        QString mask;
        int code;
    };
    // A mask without matches and a missing folder give the same code; a file used as a folder
    // gives ENOTDIR.
    const Case cases[] = {
        {u"*.xyz"_s, ENOENT},
        {u"missing/*.*"_s, ENOENT},
        {u"plain.txt/*.*"_s, ENOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask.toStdString());
        // The last argument decides how an empty result is reported: false returns an empty list,
        // true throws with the system's code and text.
        EXPECT_TRUE(GetFileList(path(c.mask), kAnyFile, false).isEmpty());
        try {
            GetFileList(path(c.mask), kAnyFile, true);
            ADD_FAILURE() << "no exception";
        } catch (const EGetFileListInDirError &e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(),
                      u"FindFile error: ErrorCode = %1, ErrorText = %2"_s.arg(c.code).arg(
                          qt_error_string(c.code)));
        }
    }
}

TEST_F(FileUtilsTest, DeleteFileIfExistsRemovesFilesAndLinksOnly)
{
    for (const QString &name : {u"f.txt"_s, u"d/"_s, u"@dangling"_s})
        make(name);
    EXPECT_TRUE(DeleteFileIfExists(path(u"f.txt"_s)));
    // The link points nowhere, so a check that follows it would call it absent and leave it in
    // place.
    EXPECT_TRUE(DeleteFileIfExists(path(u"dangling"_s)));
    EXPECT_TRUE(DeleteFileIfExists(path(u"never-there"_s)));
    // A folder also gives true although it is left alone, so the result does not prove that the
    // name is free.
    EXPECT_TRUE(DeleteFileIfExists(path(u"d"_s)));
    // The System filter makes Qt list broken links too, so a link left behind would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u"d"_s});
}

// The target changes only at Commit, and then whole: before it, and when the writer is dropped
// without it, the old content stays and nothing is left beside it. An existing target keeps its
// permissions; a link at the target is replaced, its own target left alone.
TEST_F(FileUtilsTest, ReplacingFileChangesTheTargetOnlyWholeAtCommit)
{
    const auto read = [](const QString &name) {
        QFile file(name);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    const auto entries = [this] {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                            QDir::NoDotAndDotDot);
    };
    const QString target = path(u"t.xml"_s);
    make(u"t.xml"_s, 3);
    // Owner-only access is set so that a replacement created with wider default permissions would
    // be noticed.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    {
        // The block ends without Commit, so the destructor has to discard what was written.
        TReplacingFile file(target);
        file.Write("new");
        EXPECT_EQ(read(target), QByteArray(3, '\0')) << "nothing seen before the commit";
    }
    EXPECT_EQ(read(target), QByteArray(3, '\0'));
    EXPECT_EQ(entries(), QStringList{u"t.xml"_s}) << "a dropped writer leaves nothing beside";
    {
        TReplacingFile file(target);
        file.Write(QByteArray("new content"));
        file.Commit();
    }
    EXPECT_EQ(read(target), QByteArray("new content"));
    const QFile::Permissions ownerGroupOther(0x7077); // without the current user's bits
    EXPECT_EQ(QFile::permissions(target) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(entries(), QStringList{u"t.xml"_s});

    make(u"kept.txt"_s, 2);
    ASSERT_TRUE(QFile::link(path(u"kept.txt"_s), path(u"link"_s)));
    TReplacingFile file(path(u"link"_s));
    file.Write(QByteArray("x"));
    file.Commit();
    EXPECT_FALSE(QFileInfo(path(u"link"_s)).isSymLink());
    EXPECT_EQ(read(path(u"link"_s)), QByteArray("x"));
    EXPECT_EQ(read(path(u"kept.txt"_s)), QByteArray(2, '\0'));

    // The constructor itself fails when the folder is missing, before anything is written.
    EXPECT_THROW(TReplacingFile(path(u"no-folder/t.xml"_s)), EFileError);
}

TEST_F(FileUtilsTest, FolderSizeAddsEveryFileBeneath)
{
    EXPECT_EQ(GetFolderSize(path(u"missing"_s)), 0);
    make(u"empty/"_s);
    EXPECT_EQ(GetFolderSize(path(u"empty"_s)), 0);

    make(u"files/ten.bin"_s, 10);
    make(u"files/sub/twenty.bin"_s, 20);
    EXPECT_EQ(GetFolderSize(path(u"files"_s)), 30);

    // Hidden entries count; links do not (no double count, no cycles).
    make(u"files/.cache/five"_s, 5);
    // Neither link adds to the size: 30 plus the hidden 5 gives 35. The second link points back to
    // its own ancestor, so following it would never end.
    ASSERT_TRUE(QFile::link(path(u"files/ten.bin"_s), path(u"files/link.bin"_s)));
    ASSERT_TRUE(QFile::link(path(u"files"_s), path(u"files/sub/loop"_s)));
    EXPECT_EQ(GetFolderSize(path(u"files"_s)), 35);

    qint64 total = 100;
    // Adds to the running total instead of replacing it: 100 + 35 = 135.
    AddFolderSize(path(u"files"_s), total);
    EXPECT_EQ(total, 135);
}

TEST_F(FileUtilsTest, FolderSizeCountsFilesBeyondFourGigabytes)
{
    // 5 GiB plus 7 bytes does not fit in 32 bits, so a size cut to that width anywhere in the sum
    // would show.
    static constexpr qint64 kBig = 5LL * 1024 * 1024 * 1024 + 7;
    make(u"big/sparse.bin"_s, kBig); // sparse: takes no blocks
    make(u"big/small.bin"_s, 10);
    EXPECT_EQ(GetFolderSize(path(u"big"_s)), kBig + 10);
}

// Names from packages and letters: whatever path they pretend to carry, only a plain name is
// left, and names that would climb or name a drive are refused.
TEST(PlainFileName, KeepsOnlyAPlainLastPart)
{
    struct Case
    {
        QString name;
        QString plain;
    };
    // Both slash kinds separate parts on any platform. A drive prefix disappears with its path,
    // but "C:evil.exe" has no separator and is refused as a whole. Blanks around ".." do not
    // disguise it, a null character is dropped from the name, and a trailing slash leaves no name
    // at all.
    const Case cases[] = {
        {u"ORDER.XML"_s, u"ORDER.XML"_s},
        {u"../../etc/passwd"_s, u"passwd"_s},
        {u"C:\\Windows\\evil.dll"_s, u"evil.dll"_s},
        {u"dir/sub\\Отчет.dbf"_s, u"Отчет.dbf"_s},
        {u"C:evil.exe"_s, QString()},
        {u".."_s, QString()},
        {u" .. "_s, QString()},
        {u"a/."_s, QString()},
        {u"bad"_s + QChar(u'\0') + u"name.txt"_s, u"badname.txt"_s},
        {u"dir/"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PlainFileName(c.name), c.plain);
    }
}

} // namespace tarn
