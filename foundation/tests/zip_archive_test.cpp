/*
 * Tests packing, listing and unpacking of zip archives, checked against the program's own
 * functions and against outside tools: zip, unzip and Python's zipfile. Inputs, archives and
 * unpacked files live in a temporary folder owned by the fixture, whose helpers can also build
 * archives with raw entry names. Outcomes arrive either as a status, negative for a damaged or
 * incomplete archive, or as an exception. Several tests then look into the target folder as well,
 * to see that a refused or failed run left nothing behind.
 */
#include <foundation/zip/zip_archive.h>

#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Prints how many entries have bit 0x800 set in their flags, which is the zip format's mark for a
// name stored in UTF-8.
constexpr char kZipTestPythonUtf8Flags[] = R"(
import sys, zipfile
print(sum(1 for i in zipfile.ZipFile(sys.argv[1]).infolist() if i.flag_bits & 0x800))
)";

// Each test works in a new temporary folder, and the path, write and read helpers take names
// relative to it.
class ZipArchiveTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Returns the path of the new file, so a call can stand directly in a list of files to pack.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        return m_dir.writeFile(name, bytes);
    }
    QByteArray read(const QString &name) const { return m_dir.readFile(name); }

    // An archive with entries named by exactly these bytes, each holding "content of "
    // followed by its name bytes; with utf8, every entry carries the UTF-8 flag.
    QString pythonZip(const QString &name, const QList<QByteArray> &rawNames,
                      bool utf8 = false) const
    {
        QList<tarn::test::TestZipEntry> entries;
        for (const QByteArray &raw : rawNames)
            entries.append({raw, "content of " + raw, false, utf8});
        tarn::test::WriteTestZip(path(name), entries);
        return path(name);
    }

    // Gives the full names, folder entries included. GetZipFullNames returns 0 on success, unlike
    // GetZipFileNames, which returns the number of files.
    QStringList entries(const QString &zipName) const
    {
        QStringList list;
        EXPECT_EQ(tarn::GetZipFullNames(zipName, list), 0);
        return list;
    }

    // Hidden and system entries are included, so a leftover temporary file cannot go unnoticed. A
    // folder that does not exist gives an empty list, just like an empty one.
    static QStringList folderContents(const QString &folder)
    {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }

    tarn::test::TempProgramDir m_dir;
};

TEST_F(ZipArchiveTest, UnzipToolReadsOurArchiveWithWin1251NamesUnflagged)
{
    // "Д№5" in Windows-1251 (C4 B9 35) is also valid UTF-8: it must not be flagged as such.
    const QStringList names{u"plain.txt"_s, u"Отчёт.txt"_s, u"Д№5.txt"_s};
    QStringList files;
    QByteArray expectedList;
    QByteArray expectedContent;
    for (const QString &name : names) {
        // The names are expected in Windows-1251, as they are stored, while the contents are plain
        // data and stay in UTF-8.
        files << write(u"src/"_s + name, "data of " + name.toUtf8());
        expectedList += tarn::ToWin1251(name) + '\n';
        expectedContent += "data of " + name.toUtf8();
    }
    const QString zip = path(u"out.zip"_s);

    ASSERT_EQ(tarn::ZipFiles(files, zip), 0);

    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-Z1"_s, zip}), expectedList);
    // The -p option writes the entries to standard output one after another, so the joined
    // contents also show the order of packing.
    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-p"_s, zip}), expectedContent);
    EXPECT_EQ(tarn::test::RunPeer(u"/usr/bin/python3"_s,
                                  {u"-c"_s, QString::fromUtf8(kZipTestPythonUtf8Flags), zip})
                  .trimmed(),
              "0");
    // Our own listing must turn the unflagged bytes back into the original names, in the order
    // they were packed.
    EXPECT_EQ(entries(zip), names);
}

TEST_F(ZipArchiveTest, StoredPathsAreRelativeAndWithoutDotDot)
{
    const QString a = write(u"src/a.txt"_s, "A");
    write(u"src/sub/b.txt"_s, "B");
    const QString zip = path(u"paths.zip"_s);

    // The last argument keeps the folders in the entry names. The first input reaches a.txt
    // through sub/.., which must be resolved before the name is stored.
    ASSERT_EQ(tarn::ZipFiles({path(u"src/sub/../a.txt"_s), path(u"src/sub/b.txt"_s)}, zip, true),
              0);

    const QString base = QFileInfo(a).absolutePath().mid(1); // without the leading "/"
    const QByteArray expected = QFile::encodeName(base + u"/a.txt\n"_s + base + u"/sub/b.txt\n"_s);
    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-Z1"_s, zip}), expected);
    // The stored path has no leading slash, so the whole tree is rebuilt under out and not at its
    // original place.
    ASSERT_EQ(tarn::UnzipAll(zip, path(u"out"_s)), 0);
    EXPECT_EQ(read(u"out/"_s + base + u"/sub/b.txt"_s), "B");
}

TEST_F(ZipArchiveTest, ReadsArchiveOfZipToolWithFolders)
{
    write(u"src/a.txt"_s, "A");
    write(u"src/sub/b.txt"_s, "B");
    const QString zip = path(u"peer.zip"_s);
    // zip runs inside src, so the names are relative to it, and -r also stores an entry for the
    // folder sub itself.
    tarn::test::RunPeer(u"zip"_s, {u"-q"_s, u"-r"_s, zip, u"a.txt"_s, u"sub"_s}, path(u"src"_s));

    EXPECT_EQ(entries(zip), (QStringList{u"a.txt"_s, u"sub/"_s, u"sub/b.txt"_s}));
    QStringList fileNames;
    // Folder entries are left out and paths are cut off, so three entries give two names, and the
    // return value is that number.
    EXPECT_EQ(tarn::GetZipFileNames(zip, fileNames), 2);
    EXPECT_EQ(fileNames, (QStringList{u"a.txt"_s, u"b.txt"_s}));

    // Neither new nor deeper exists yet, so UnzipAll has to create the whole chain of folders.
    ASSERT_EQ(tarn::UnzipAll(zip, path(u"new/deeper"_s)), 0);
    EXPECT_EQ(read(u"new/deeper/a.txt"_s), "A");
    EXPECT_EQ(read(u"new/deeper/sub/b.txt"_s), "B");
}

TEST_F(ZipArchiveTest, DecodesWin1251NamesAndUtf8FlaggedNames)
{
    const QByteArray cp1251 = tarn::ToWin1251(u"Отчёт.txt"_s);
    const QByteArray utf8 = u"Привет.txt"_s.toUtf8();
    // Without the flag the name bytes are to be read as Windows-1251, with it as UTF-8. The
    // contents repeat the raw name bytes, so below they are compared with each encoding and not
    // with the decoded name.
    const QString win = pythonZip(u"win.zip"_s, {cp1251});
    const QString uni = pythonZip(u"uni.zip"_s, {utf8}, true);

    EXPECT_EQ(entries(win), QStringList{u"Отчёт.txt"_s});
    EXPECT_EQ(entries(uni), QStringList{u"Привет.txt"_s});
    ASSERT_EQ(tarn::UnzipAll(win, path(u"out"_s)), 0);
    ASSERT_EQ(tarn::UnzipAll(uni, path(u"out"_s)), 0);
    EXPECT_EQ(read(u"out/Отчёт.txt"_s), "content of " + cp1251);
    EXPECT_EQ(read(u"out/Привет.txt"_s), "content of " + utf8);
}

TEST_F(ZipArchiveTest, ListingTellsEntriesDamagedAndIncompleteArchives)
{
    const QString three = path(u"three.zip"_s);
    ASSERT_EQ(tarn::ZipFiles(
                  {write(u"1.txt"_s, "1"), write(u"2.txt"_s, "2"), write(u"3.txt"_s, "3")}, three),
              0);
    QFile full(three);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    // A zip archive keeps its directory at the end, so the first half starts like an archive but
    // has lost the end of that directory. This must be told apart from a text that is no archive
    // at all.
    write(u"cut.zip"_s, bytes.left(bytes.size() / 2));
    write(u"notzip.zip"_s, "this is not an archive at all");

    // Random bytes hardly compress, so 200 KB cannot fit into one volume of 64 KB and zip has to
    // split the archive; split.zip is then the last volume, without the data of the earlier ones.
    // The fixed seed gives the same bytes on each run.
    QByteArray noise(200 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    write(u"noise.bin"_s, noise);
    tarn::test::RunPeer(
        u"zip"_s, {u"-q"_s, u"-s"_s, u"64k"_s, path(u"split.zip"_s), u"noise.bin"_s}, m_dir.path());

    const struct
    {
        QString file;
        int expected;
    } cases[] = {
        {u"three.zip"_s, 3},
        {u"notzip.zip"_s, tarn::kZipDamaged},
        {u"cut.zip"_s, tarn::kZipIncomplete},
        {u"split.zip"_s, tarn::kZipIncomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The stale item must be gone even when the call fails: the list ends with 3 names for the
        // good archive and with 0 for the others.
        QStringList list{u"stale"_s};
        EXPECT_EQ(tarn::GetZipFileNames(path(c.file), list), c.expected);
        EXPECT_EQ(list.size(), std::max(c.expected, 0));
        // The unreadable archives go on to unpacking. UnzipAll returns the same code as the
        // listing, whereas UnzipFile throws a message that names the archive.
        if (c.expected >= 0)
            continue;
        EXPECT_EQ(tarn::UnzipAll(path(c.file), path(u"out"_s)), c.expected);
        try {
            tarn::UnzipFile(path(c.file), u"1.txt"_s, path(u"out"_s));
            // Reached only when nothing was thrown; without this the test would pass in silence.
            ADD_FAILURE() << "UnzipFile did not throw";
        } catch (const tarn::EZipError &e) {
            EXPECT_TRUE(e.Message().contains(c.file)) << e.what();
        }
    }
}

TEST_F(ZipArchiveTest, ZipFileReplacesExistingArchiveAndLeavesNoTemporaryFile)
{
    // The archive gets a folder of its own, so any leftover file beside it shows up in the folder
    // listing.
    QDir().mkpath(path(u"out"_s));
    const QString zip = path(u"out/pack.zip"_s);
    ASSERT_EQ(tarn::ZipFiles(
                  {write(u"1.txt"_s, "1"), write(u"2.txt"_s, "2"), write(u"3.txt"_s, "3")}, zip),
              0);

    // ZipFile starts the archive anew instead of adding to it, so none of the three old entries
    // may remain.
    ASSERT_EQ(tarn::ZipFile(write(u"one.txt"_s, "one"), zip), 0);

    EXPECT_EQ(entries(zip), QStringList{u"one.txt"_s});
    EXPECT_EQ(folderContents(path(u"out"_s)), QStringList{u"pack.zip"_s});
}

TEST_F(ZipArchiveTest, MissingInputFileThrowsNamingIt)
{
    QDir().mkpath(path(u"out"_s));
    const QString zip = path(u"out/pack.zip"_s);
    ASSERT_EQ(tarn::ZipFile(write(u"one.txt"_s, "one"), zip), 0);
    const QString missing = path(u"missing.txt"_s);

    // One absent input fails the whole run, and it does so with an exception rather than a status;
    // the message must contain the full path.
    try {
        tarn::ZipFiles({path(u"one.txt"_s), missing}, zip);
        ADD_FAILURE() << "ZipFiles did not throw";
    } catch (const tarn::EFileError &e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.what();
    }
    // The old archive is gone, and no half archive took its place.
    EXPECT_EQ(folderContents(path(u"out"_s)), QStringList());
}

TEST_F(ZipArchiveTest, UnzipAllOverwritesAndUnzipFileExtractsOnlyTheNamedEntry)
{
    const QString first = path(u"first.zip"_s);
    ASSERT_EQ(tarn::ZipFiles({write(u"a/1.txt"_s, "new"), write(u"a/2.txt"_s, "2")}, first), 0);
    // The old text is longer than the new one on purpose: overwriting it without truncation would
    // leave "new content" in the file.
    write(u"dest/1.txt"_s, "old content");
    const QString second = pythonZip(u"second.zip"_s, {"top.txt", "docs/inner.txt", "other.txt"});

    ASSERT_EQ(tarn::UnzipAll(first, path(u"dest"_s)), 0);
    EXPECT_EQ(read(u"dest/1.txt"_s), "new");

    // The entry is found by its name without the folder: inner.txt matches docs/inner.txt and is
    // written directly into the target. An absent name is no error and gives false.
    EXPECT_TRUE(tarn::UnzipFile(second, u"inner.txt"_s, path(u"single"_s)));
    EXPECT_EQ(folderContents(path(u"single"_s)), QStringList{u"inner.txt"_s});
    EXPECT_EQ(read(u"single/inner.txt"_s), "content of docs/inner.txt");
    EXPECT_FALSE(tarn::UnzipFile(second, u"absent.txt"_s, path(u"single"_s)));
}

TEST_F(ZipArchiveTest, RefusesEntriesThatWouldLeaveTheTargetFolder)
{
    QDir().mkpath(path(u"outside"_s));
    QDir().mkpath(path(u"linked"_s));
    // Through this link the entry escape/evil.txt would land in outside, although its name
    // contains no "..".
    ASSERT_TRUE(QFile::link(path(u"outside"_s), path(u"linked/escape"_s)));

    const QByteArray absolute = QFile::encodeName(path(u"outside/abs.txt"_s));
    // UnzipFile writes the one file flat into the target, so a link on the way is no matter there.
    const struct
    {
        QByteArray entry;
        QString dest;
        bool refusedSingly;
    } cases[] = {
        {"../evil.txt", u"dest"_s, true}, {"sub/../../evil.txt", u"dest"_s, true},
        {absolute, u"dest"_s, true},      {"..\\evil.txt", u"dest"_s, true},
        {"C:/evil.txt", u"dest"_s, true}, {"escape/evil.txt", u"linked"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // good.txt comes first, yet the target must stay unchanged, so a bad name has to be
        // noticed before the first entry is written.
        const QString zip = pythonZip(u"bad.zip"_s, {"good.txt", c.entry});
        // The folder linked already holds the link, so the check compares with this snapshot and
        // not with an empty list.
        const QStringList destBefore = folderContents(path(c.dest));

        for (const bool single : {false, true}) {
            if (single && !c.refusedSingly)
                continue;
            try {
                if (single)
                    tarn::UnzipFile(zip, QString::fromUtf8(c.entry), path(c.dest));
                else
                    tarn::UnzipAll(zip, path(c.dest));
                ADD_FAILURE() << "no exception, single " << single;
            } catch (const tarn::EZipError &e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.entry))) << e.what();
                EXPECT_TRUE(e.Message().contains(zip)) << e.what();
            }
        }
        EXPECT_EQ(folderContents(path(c.dest)), destBefore);
        EXPECT_EQ(folderContents(path(u"outside"_s)), QStringList());
        // From dest, both ../evil.txt and sub/../../evil.txt would end up here.
        EXPECT_FALSE(QFileInfo::exists(path(u"evil.txt"_s)));
    }
}

// Caps on what an archive from outside may unpack to: too many entries or too many declared
// bytes refuse it before anything is written; an archive that understates its sizes is
// stopped while writing and leaves no file under the entry's name.
TEST_F(ZipArchiveTest, LimitedUnzipRefusesBombsDeclaredOrHidden)
{
    // At most 4000 bytes and 3 entries. big.zip breaks the first limit with 5000 bytes, many.zip
    // the second with four entries of one byte, and fits.zip stays below both with 3000 bytes.
    const tarn::TUnzipLimits limits{4000, 3};
    tarn::test::WriteTestZip(path(u"big.zip"_s), {{"big.txt", QByteArray(5000, 'a')}});
    tarn::test::WriteTestZip(path(u"many.zip"_s),
                             {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    QByteArray lying =
        tarn::test::WriteTestZip(path(u"lying.zip"_s), {{"big.txt", QByteArray(50000, 'a')}});
    // The unpacked size is stored twice, at offset 22 of the local header and at offset 24 of the
    // directory entry. Setting both to 100 gets the declared size past the limit of 4000 while
    // 50000 bytes are still packed inside. With a single entry, the first match of each signature
    // is the right one.
    qToLittleEndian<quint32>(100, lying.data() + lying.indexOf("PK\x03\x04") + 22);
    qToLittleEndian<quint32>(100, lying.data() + lying.indexOf("PK\x01\x02") + 24);
    write(u"lying.zip"_s, lying);
    tarn::test::WriteTestZip(path(u"fits.zip"_s), {{"small.txt", QByteArray(3000, 'a')}});

    for (const QString &name : {u"big"_s, u"many"_s, u"lying"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QString dest = path(name + u"-out"_s);
        int status = 0;
        try {
            status = tarn::UnzipAllLimited(path(name + u".zip"_s), dest, {}, limits);
        } catch (const tarn::EZipError &) {
            // A refusal may come as a status or as an exception; both are brought to a nonzero
            // status, since only the refusal and the empty folder count here.
            status = tarn::kZipDamaged;
        }
        EXPECT_NE(status, 0);
        EXPECT_EQ(folderContents(dest), QStringList());
    }
    EXPECT_EQ(tarn::UnzipAllLimited(path(u"fits.zip"_s), path(u"fits-out"_s), {}, limits), 0);
    EXPECT_EQ(QFileInfo(path(u"fits-out/small.txt"_s)).size(), 3000);
}

TEST_F(ZipArchiveTest, PasswordProtectedArchivesRoundTripWithPeers)
{
    const QString file = write(u"secret.txt"_s, "classified");
    const QString ours = path(u"ours.zip"_s);
    // The Cyrillic password is used only between our own functions. The outside tools below get an
    // ASCII one, whose bytes are the same in Windows-1251 and UTF-8.
    ASSERT_EQ(tarn::ZipFile(file, ours, false, u"пароль"_s), 0);

    EXPECT_EQ(tarn::UnzipAll(ours, path(u"right"_s), u"пароль"_s), 0);
    EXPECT_EQ(read(u"right/secret.txt"_s), "classified");
    // A wrong password is reported with the same code as a damaged archive, and no half-decrypted
    // file may stay in the target.
    EXPECT_EQ(tarn::UnzipAll(ours, path(u"wrong"_s), u"другой"_s), tarn::kZipDamaged);
    EXPECT_EQ(folderContents(path(u"wrong"_s)), QStringList());
    try {
        tarn::UnzipFile(ours, u"secret.txt"_s, path(u"wrong"_s), u"другой"_s);
        ADD_FAILURE() << "UnzipFile did not throw";
    } catch (const tarn::EZipError &e) {
        // The error text must not repeat the password that was tried.
        EXPECT_FALSE(e.Message().contains(u"другой"_s)) << e.what();
    }

    // Info-ZIP reads what we encrypt, and we read what it encrypts.
    const QString forPeer = path(u"for_peer.zip"_s);
    ASSERT_EQ(tarn::ZipFile(file, forPeer, false, u"secret"_s), 0);
    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-P"_s, u"secret"_s, u"-p"_s, forPeer}),
              "classified");
    const QString fromPeer = path(u"from_peer.zip"_s);
    tarn::test::RunPeer(u"zip"_s, {u"-q"_s, u"-P"_s, u"secret"_s, fromPeer, u"secret.txt"_s},
                        m_dir.path());
    EXPECT_EQ(tarn::UnzipAll(fromPeer, path(u"peer"_s), u"secret"_s), 0);
    EXPECT_EQ(read(u"peer/secret.txt"_s), "classified");
}

} // namespace
