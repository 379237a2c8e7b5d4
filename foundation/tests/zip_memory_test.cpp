/*
 * Checks listing, unpacking and packing of zip archives held in memory. The reading tests take
 * their archives from a test helper and one ready-made file, not from the packing function, so an
 * error shared by packing and unpacking cannot hide itself. The packing test reads its result back
 * with the same library and then with the unzip program. GoogleTest builds a new fixture for each
 * test, so m_dir is not shared between them.
 */
#include <foundation/zip/zip_memory.h>

#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/peer_tools.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/build_paths.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ZipMemoryTest : public ::testing::Test
{
protected:
    QByteArray pythonZip(const QList<tarn::test::TestZipEntry> &entries) const
    {
        return tarn::test::WriteTestZip(m_dir.filePath(u"python.zip"_s), entries);
    }

    // Gives 768 bytes, the values 0 to 255 three times over. Zero, CR and LF are among them, so
    // code that stops at a zero byte or translates line ends fails the comparison.
    static QByteArray allByteValues()
    {
        QByteArray bytes;
        for (int round = 0; round < 3; ++round) {
            for (int b = 0; b < 256; ++b)
                bytes.append(char(b));
        }
        return bytes;
    }

    tarn::test::TempProgramDir m_dir;
};

TEST_F(ZipMemoryTest, ReadsNamesAndContentOfEveryEntry)
{
    const QByteArray win1251Name = tarn::ToWin1251(u"Выписка №5.xml"_s);
    // The order matters: the checks below go by index, with the folder at 1 and 4 as the first
    // index past the end. The UTF-8 name goes with the last flag set, the Windows-1251 name with
    // it clear.
    const QByteArray archive = pythonZip({
        {win1251Name, "deflated body", false, false},
        {"dir/", "", true, false},
        {"dir/stored.bin", allByteValues(), true, false},
        {u"Ёлка.txt"_s.toUtf8(), "", false, true},
    });
    ASSERT_EQ(tarn::GetZipEntryCount(archive), 4);
    struct Case
    {
        QString name;
        QByteArray content;
    };
    const Case cases[] = {
        {u"Выписка №5.xml"_s, "deflated body"},
        {u"dir/"_s, {}},
        {u"dir/stored.bin"_s, allByteValues()},
        {u"Ёлка.txt"_s, ""},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tarn::GetZipEntryName(archive, i), cases[i].name);
        // A folder's name is compared but not its content, since unpacking it throws; that is
        // checked after the loop.
        if (!cases[i].name.endsWith(u'/')) {
            EXPECT_EQ(tarn::UnzipEntryToBytes(archive, i), cases[i].content);
        }
    }
    EXPECT_THROW(tarn::UnzipEntryToBytes(archive, 1), tarn::EZipError) << "a folder has no content";
    EXPECT_THROW(tarn::UnzipEntryToBytes(archive, 4), tarn::EZipError);
    EXPECT_THROW(tarn::GetZipEntryName(archive, -1), tarn::EZipError);
}

TEST_F(ZipMemoryTest, EmptyDataAndAnEmptyArchiveHaveNoEntries)
{
    // No bytes at all count as an archive without entries, while bytes that are not a zip throw,
    // as DamagedDataThrows checks.
    EXPECT_EQ(tarn::GetZipEntryCount(QByteArray()), 0);
    EXPECT_EQ(tarn::GetZipEntryCount(pythonZip({})), 0);
    EXPECT_THROW(tarn::UnzipEntryToBytes(QByteArray(), 0), tarn::EZipError);
}

TEST_F(ZipMemoryTest, DamagedDataThrows)
{
    const QByteArray content = "stored content that will be damaged";
    const QByteArray good = pythonZip({{"a.txt", content, true, false}});
    QByteArray badCrc = good;
    // Turns "stored" into "stoXed". This works because the entry is stored uncompressed, so its
    // text can be found in the archive; in a compressed one indexOf would give -1 and the write
    // would hit byte 2 instead.
    badCrc[badCrc.indexOf(content) + 3] = 'X';
    // A zip end record takes at least 22 bytes, so losing the last 10 leaves it incomplete.
    const QByteArray cut = good.left(good.size() - 10);

    struct Case
    {
        const char *what;
        QByteArray data;
        // True when the entry list is still readable: damaged content then shows only on
        // unpacking, not on counting.
        bool opens;
    };
    const Case cases[] = {
        {"not a zip at all", "just some text, not an archive", false},
        {"cut before its end record", cut, false},
        {"content that fails its checksum", badCrc, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.opens) {
            EXPECT_EQ(tarn::GetZipEntryCount(c.data), 1);
        } else {
            EXPECT_THROW(tarn::GetZipEntryCount(c.data), tarn::EZipError);
        }
        EXPECT_THROW(tarn::UnzipEntryToBytes(c.data, 0), tarn::EZipError);
    }
}

// An entry is unpacked up to the limit and refused past it, with the entry named, before more
// than the limit is held: 2,443 bytes of bzip2 in the file below unpack to 3 GiB of zeros.
TEST_F(ZipMemoryTest, EntryLargerThanTheLimitIsRefused)
{
    const QByteArray body(3000, 'z');
    const QByteArray archive = pythonZip({{"body.txt", body, false, false}});
    // The limit is inclusive: 3000 bytes pass a limit of 3000, and the first case below is refused
    // at 2999.
    EXPECT_EQ(tarn::UnzipEntryToBytes(archive, 0, body.size()), body);
    QFile bombFile(tarn::test::SourcePath(u"foundation/tests/data/zip/bzip2_zeros_3gib.zip"));
    ASSERT_TRUE(bombFile.open(QIODevice::ReadOnly));
    const QByteArray bomb = bombFile.readAll();
    const struct
    {
        const char *what;
        QByteArray data;
        qint64 limit;
    } cases[] = {
        {"one byte over", archive, body.size() - 1},
        {"a run of zeros", bomb, 1024 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_THROW would not give access to the message, which must hold the limit as plain
        // digits and the entry name.
        try {
            tarn::UnzipEntryToBytes(c.data, 0, c.limit);
            ADD_FAILURE() << "no error past the limit";
        } catch (const tarn::EZipError &error) {
            EXPECT_TRUE(error.Message().contains(QString::number(c.limit))) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(tarn::GetZipEntryName(c.data, 0)));
        }
    }
}

TEST_F(ZipMemoryTest, ZipsAFileUnderItsOwnNameForUnzipAndUs)
{
    const QString file = m_dir.writeFile(u"sub/Договор №7.bin"_s, allByteValues());
    const QByteArray archive = tarn::ZipFileToBytes(file);
    ASSERT_EQ(tarn::GetZipEntryCount(archive), 1);
    EXPECT_EQ(tarn::GetZipEntryName(archive, 0), u"Договор №7.bin"_s) << "no folder is stored";
    EXPECT_EQ(tarn::UnzipEntryToBytes(archive, 0), allByteValues());

    const QString zipName = m_dir.writeFile(u"made.zip"_s, archive);
    // With -p unzip writes the bare content to its output; -Z1 lists bare names, and trimmed()
    // drops the line end after the name.
    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-p"_s, zipName}), allByteValues());
    EXPECT_EQ(tarn::test::RunPeer(u"unzip"_s, {u"-Z1"_s, zipName}).trimmed(),
              tarn::ToWin1251(u"Договор №7.bin"_s))
        << "the name is Windows-1251 bytes";

    // A missing source and a folder are both reported as file errors, not as zip errors.
    EXPECT_THROW(tarn::ZipFileToBytes(m_dir.filePath(u"missing.bin"_s)), tarn::EFileError);
    EXPECT_THROW(tarn::ZipFileToBytes(m_dir.filePath(u"sub"_s)), tarn::EFileError);
}

} // namespace
