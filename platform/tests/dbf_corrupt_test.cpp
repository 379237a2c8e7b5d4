// Broken tables: each bad input is made from a good table by cutting or patching bytes, and
// must give an EDbfError that names the file, never a crash or a read past the data.

#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <tests/support/qt_printers.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Layout of the table below: header 32 + 4 * 32 + 1 bytes, records of 1 + 10 + 8 + 8 + 10.
static constexpr int kCorruptHeaderLength = 161;
static constexpr int kCorruptRecordLength = 37;
static constexpr int kCorruptQtyOffset = 1 + 10;
static constexpr int kCorruptNoteOffset = 1 + 10 + 8 + 8;

class DbfCorrupt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(u"good.dbf"_s);
        TDbfWriter writer(path, {{u"NAME"_s, 'C', 10, 0},
                                 {u"QTY"_s, 'N', 8, 2},
                                 {u"BORN"_s, 'D', 8, 0},
                                 {u"NOTE"_s, 'M', 10, 0}});
        for (int i = 0; i < 3; ++i) {
            writer.Append();
            writer.SetValue(0, u"Запись %1"_s.arg(i));
            writer.SetValue(1, 10.25 * i);
            writer.SetValue(2, QDate(2024, 1, 1 + i));
            writer.SetValue(3, i == 1 ? QString() : u"Примечание %1"_s.arg(i).repeated(30));
            writer.Post();
        }
        writer.Close();
        m_table = readBytes(path);
        m_memo = readBytes(m_dir.filePath(u"good.dbt"_s));
        ASSERT_EQ(m_table.size(), kCorruptHeaderLength + 3 * kCorruptRecordLength + 1);
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes name.dbf (and name.dbt unless memo is null) and answers the table's path.
    QString writeTable(const QString &name, const QByteArray &table, const QByteArray &memo)
    {
        const QString path = m_dir.filePath(name + u".dbf"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(table);
        file.close();
        QFile::remove(m_dir.filePath(name + u".dbt"_s));
        if (!memo.isNull()) {
            QFile memoFile(m_dir.filePath(name + u".dbt"_s));
            EXPECT_TRUE(memoFile.open(QIODevice::WriteOnly));
            memoFile.write(memo);
        }
        return path;
    }

    // Opens the table and reads every value of every record, memos included.
    static void readAll(const QString &path)
    {
        TDbfReader reader(path);
        while (reader.Next()) {
            reader.IsDeleted();
            for (int field = 0; field < reader.FieldCount(); ++field)
                reader.Value(field);
        }
    }

    // The message of the EDbfError reading path gives; a test failure when there is none.
    static QString readError(const QString &path)
    {
        try {
            readAll(path);
        } catch (const EDbfError &error) {
            return error.Message();
        }
        ADD_FAILURE() << "no error reading " << path.toStdString();
        return {};
    }

    QTemporaryDir m_dir;
    QByteArray m_table;
    QByteArray m_memo;
};

static void corruptPutU16(QByteArray &bytes, int at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

TEST_F(DbfCorrupt, BrokenTableGivesErrorNamingFile)
{
    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        QString says;
    };
    const int firstRecord = kCorruptHeaderLength;
    const Case cases[] = {
        {"shorter_than_header", [](QByteArray &t) { t.truncate(20); }, u"короче заголовка"_s},
        {"cut_in_field_defs", [](QByteArray &t) { t.truncate(80); }, u"короче своего заголовка"_s},
        {"cut_in_last_record", [](QByteArray &t) { t.chop(1 + 5); }, u"помещается только 2"_s},
        {"count_too_large", [](QByteArray &t) { t[4] = char(4); }, u"в заголовке 4 записей"_s},
        {"count_huge", [](QByteArray &t) { t[7] = char(0x7F); }, u"помещается только 3"_s},
        {"record_length_lies",
         [](QByteArray &t) { corruptPutU16(t, 10, kCorruptRecordLength + 1); },
         u"длина записи в заголовке (38)"_s},
        {"no_field_defs_end", [](QByteArray &t) { t[kCorruptHeaderLength - 1] = ' '; }, u"0x0D"_s},
        {"header_length_too_small", [](QByteArray &t) { corruptPutU16(t, 8, 40); },
         u"длина заголовка 40"_s},
        {"zero_width_field", [](QByteArray &t) { t[32 + 32 + 16] = 0; }, u"нулевой ширины"_s},
        {"bad_deleted_flag", [=](QByteArray &t) { t[firstRecord + kCorruptRecordLength] = 'X'; },
         u"запись 2"_s},
        {"bad_number",
         [=](QByteArray &t) { t.replace(firstRecord + kCorruptQtyOffset, 8, "  12a.00"); },
         u"запись 1, поле QTY"_s},
        {"bad_date", [=](QByteArray &t) { t.replace(firstRecord + 19, 8, "20241340"); },
         u"поле BORN"_s},
        {"date_with_a_sign", [=](QByteArray &t) { t.replace(firstRecord + 19, 8, "-0240101"); },
         u"поле BORN"_s},
        {"memo_block_past_end",
         [=](QByteArray &t) { t.replace(firstRecord + kCorruptNoteOffset, 10, "      9999"); },
         u"блок 9999 за концом файла"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray table = m_table;
        c.damage(table);
        const QString path = writeTable(QString::fromLatin1(c.name), table, m_memo);
        const QString message = readError(path);
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
    }
    const QString absent = m_dir.filePath(u"absent.dbf"_s);
    EXPECT_TRUE(readError(absent).contains(absent));
}

// A table held in memory (a layout stored in the database) reads as its file does, and a
// damaged one is refused under the name it was given.
TEST_F(DbfCorrupt, ATableInMemoryReadsAsItsFileAndIsCheckedAlike)
{
    TDbfReader fromFile(writeTable(u"same"_s, m_table, m_memo));
    TDbfReader fromImage(m_table, u"layout 7"_s);
    EXPECT_EQ(fromImage.Fields(), fromFile.Fields());
    while (fromFile.Next()) {
        ASSERT_TRUE(fromImage.Next());
        for (const QString &field : {u"NAME"_s, u"QTY"_s, u"BORN"_s})
            EXPECT_EQ(fromImage.Value(field), fromFile.Value(field));
    }
    EXPECT_FALSE(fromImage.Next());

    QByteArray cut = m_table;
    cut.chop(1 + 5);
    try {
        TDbfReader damaged(cut, u"layout 7"_s);
        ADD_FAILURE() << "a cut image was read";
    } catch (const EDbfError &error) {
        EXPECT_TRUE(error.Message().contains(u"layout 7"_s)) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(u"помещается только 2"_s));
    }
}

// A lost memo file costs the memos only: the other fields and the records without a memo
// still read, and the memo error names the missing file.
TEST_F(DbfCorrupt, MissingMemoFileFailsOnlyWhenAMemoIsRead)
{
    const QString path = writeTable(u"nomemo"_s, m_table, QByteArray());
    TDbfReader reader(path);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(u"NAME"_s), QVariant(u"Запись 0"_s));
    try {
        reader.Value(u"NOTE"_s);
        ADD_FAILURE() << "no error for the missing memo file";
    } catch (const EDbfError &error) {
        EXPECT_TRUE(error.Message().contains(m_dir.filePath(u"nomemo.dbt"_s)))
            << error.Message().toStdString();
    }
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Value(u"NOTE"_s).isValid());
}

// dBASE IV memo blocks carry their length; one that runs past the file, or a block header cut
// short, is refused.
TEST_F(DbfCorrupt, DBase4MemoLengthIsChecked)
{
    QByteArray table = m_table;
    table[0] = char(0x8B);
    QByteArray memo = m_memo;
    const QByteArray block =
        QByteArray("\xFF\xFF\x08\x00", 4) + QByteArray("\x0D\x00\x00\x00", 4) + "hello";
    memo.replace(512, block.size(), block);
    const QString good = writeTable(u"db4"_s, table, memo);
    {
        TDbfReader reader(good);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.MemoText(3), u"hello"_s);
    }
    // A length past the end, and a file cut inside the block's header after its marker.
    QByteArray pastEnd = memo;
    pastEnd[512 + 7] = char(0x7F);
    for (const QByteArray &damaged : {pastEnd, memo.left(512 + 4), memo.left(512 + 7)}) {
        const QString bad = writeTable(u"db4bad"_s, table, damaged);
        TDbfReader reader(bad);
        ASSERT_TRUE(reader.Next());
        try {
            reader.MemoBytes(3);
            ADD_FAILURE() << "no error for a memo of " << damaged.size() << " bytes";
        } catch (const EDbfError &error) {
            EXPECT_TRUE(error.Message().contains(m_dir.filePath(u"db4bad.dbt"_s)));
        }
    }
}

// Every cut of the file and every single-byte damage of the header and the first record
// either reads or fails with EDbfError: no crash, no other exception.
TEST_F(DbfCorrupt, NoDamageCrashes)
{
    const auto survive = [&](const QByteArray &table, const QByteArray &memo) {
        const QString path = writeTable(u"damaged"_s, table, memo);
        try {
            readAll(path);
        } catch (const EDbfError &) {
        }
    };
    for (int size = 0; size < m_table.size(); ++size)
        survive(m_table.left(size), m_memo);
    for (int size = 0; size < m_memo.size(); size += 7)
        survive(m_table, m_memo.left(size));
    for (int at = 0; at < kCorruptHeaderLength + kCorruptRecordLength; ++at) {
        for (const char value : {'\x00', '\xFF', '\x0D', '9'}) {
            QByteArray table = m_table;
            table[at] = value;
            survive(table, m_memo);
        }
    }
}

} // namespace tarn
