#include <foundation/zip/zip_memory.h>

#include <platform/core/exceptions.h>
#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes an archive whose entries have exactly the given name bytes: "<method>:<flag>:<name
// hex>:<content hex>", method "d" deflated or "s" stored, flag "u" sets the UTF-8 flag.
constexpr char kZipMemTestWriter[] = R"(
import sys, zipfile
utf8 = set()
zipfile.ZipInfo._encodeFilenameFlags = lambda self: (
    self.filename.encode('latin-1'), self.flag_bits | (0x800 if self.filename in utf8 else 0))
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for arg in sys.argv[2:]:
        method, flag, name, data = arg.split(':')
        info = zipfile.ZipInfo(bytes.fromhex(name).decode('latin-1'))
        if flag == 'u':
            utf8.add(info.filename)
        info.compress_type = zipfile.ZIP_DEFLATED if method == 'd' else zipfile.ZIP_STORED
        z.writestr(info, bytes.fromhex(data))
)";

struct ZipMemTestEntry
{
    QByteArray rawName;
    QByteArray content;
    bool stored = false;
    bool utf8Flag = false;
};

class ZipMemoryTest : public ::testing::Test
{
protected:
    static QByteArray run(const QString &program, const QStringList &args)
    {
        QProcess process;
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }

    QByteArray pythonZip(const QList<ZipMemTestEntry> &entries) const
    {
        const QString path = m_dir.filePath(u"python.zip"_s);
        QStringList args{u"-c"_s, QString::fromUtf8(kZipMemTestWriter), path};
        for (const ZipMemTestEntry &e : entries) {
            args << QString::fromLatin1((e.stored ? "s:" : "d:") +
                                        QByteArray(e.utf8Flag ? "u:" : "-:") + e.rawName.toHex() +
                                        ':' + e.content.toHex());
        }
        run(u"python3"_s, args);
        return m_dir.readFile(u"python.zip"_s);
    }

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
    EXPECT_EQ(tarn::GetZipEntryCount(QByteArray()), 0);
    EXPECT_EQ(tarn::GetZipEntryCount(pythonZip({})), 0);
    EXPECT_THROW(tarn::UnzipEntryToBytes(QByteArray(), 0), tarn::EZipError);
}

TEST_F(ZipMemoryTest, DamagedDataThrows)
{
    const QByteArray content = "stored content that will be damaged";
    const QByteArray good = pythonZip({{"a.txt", content, true, false}});
    QByteArray badCrc = good;
    badCrc[badCrc.indexOf(content) + 3] = 'X';
    const QByteArray cut = good.left(good.size() - 10);

    struct Case
    {
        const char *what;
        QByteArray data;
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

TEST_F(ZipMemoryTest, ZipsAFileUnderItsOwnNameForUnzipAndUs)
{
    const QString file = m_dir.writeFile(u"sub/Договор №7.bin"_s, allByteValues());
    const QByteArray archive = tarn::ZipFileToBytes(file);
    ASSERT_EQ(tarn::GetZipEntryCount(archive), 1);
    EXPECT_EQ(tarn::GetZipEntryName(archive, 0), u"Договор №7.bin"_s) << "no folder is stored";
    EXPECT_EQ(tarn::UnzipEntryToBytes(archive, 0), allByteValues());

    const QString zipName = m_dir.writeFile(u"made.zip"_s, archive);
    EXPECT_EQ(run(u"unzip"_s, {u"-p"_s, zipName}), allByteValues());
    EXPECT_EQ(run(u"unzip"_s, {u"-Z1"_s, zipName}).trimmed(), tarn::ToWin1251(u"Договор №7.bin"_s))
        << "the name is Windows-1251 bytes";

    EXPECT_THROW(tarn::ZipFileToBytes(m_dir.filePath(u"missing.bin"_s)), tarn::EFileError);
    EXPECT_THROW(tarn::ZipFileToBytes(m_dir.filePath(u"sub"_s)), tarn::EFileError);
}

} // namespace
