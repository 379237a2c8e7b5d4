// Our own reader and writer against each other and against bytes written by hand: numbers,
// code pages, raw bytes, field checks, streaming and the atomic replacement of the target.

#include <platform/dbf/dbf_number.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_writer.h>

#include <platform/codec/text_codec.h>

#include <tests/support/qt_printers.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

static void PrintTo(const TDbfFieldDef &def, std::ostream *os)
{
    *os << def.ToColumnLine().toStdString();
}

static QByteArray rwReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

static void rwWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One record with one field set to value; answers the table's path.
static QString rwWriteOne(const QTemporaryDir &dir, const TDbfFieldDef &def, const QVariant &value,
                          TDbfCodePage codePage = TDbfCodePage::Windows1251)
{
    const QString path = dir.filePath(u"one.dbf"_s);
    TDbfWriter writer(path, {def}, codePage);
    writer.Append();
    writer.SetValue(0, value);
    writer.Close();
    return path;
}

TEST(DbfWriter, RoundsNumbersToTheFieldOrRefusesThem)
{
    struct Case
    {
        QVariant value;
        int width;
        int decimals;
        QByteArray stored; // empty: refused
    };
    const Case cases[] = {
        {u"12.345"_s, 10, 2, "     12.35"},
        {u"-12.345"_s, 10, 2, "    -12.35"},
        {u"-0.001"_s, 10, 2, "      0.00"},
        {u"1,5"_s, 6, 1, "   1.5"},
        {u"99.995"_s, 6, 2, "100.00"},
        {u"999.995"_s, 6, 2, {}},
        {qint64(42), 6, 2, " 42.00"},
        {qint64(123456789), 8, 0, {}},
        {-1234.5, 9, 2, " -1234.50"},
        {1e300, 20, 4, {}},
        {u"12abc"_s, 10, 2, {}},
        {u"1234567890123456.785"_s, 20, 2, " 1234567890123456.79"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        const TDbfFieldDef def{u"N1"_s, 'N', c.width, c.decimals};
        if (c.stored.isEmpty()) {
            EXPECT_THROW(rwWriteOne(dir, def, c.value), EDbfError);
            continue;
        }
        TDbfReader reader(rwWriteOne(dir, def, c.value));
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.RawBytes(0), c.stored);
        EXPECT_EQ(reader.NumberText(0), QString::fromLatin1(c.stored.trimmed()));
    }
}

// Texts other programs leave in numeric fields, read through both the typed value and the
// fast in-place parser; the doubles must equal what strtod makes of the same text.
TEST(DbfReader, ReadsNumberTextsOfOtherWriters)
{
    struct Case
    {
        QByteArray field; // 20 bytes of an N(20,0) field
        QVariant value;   // invalid: blank; a QString: refused
        const char *strtodText;
    };
    const QVariant refused = u"refused"_s;
    const Case cases[] = {
        {"                  42", qint64(42), "42"},
        {"                  +7", qint64(7), "7"},
        {"   12345678901234567", qint64(12345678901234567LL), "12345678901234567"},
        {"                 1,5", 1.5, "1.5"},
        {"0.123456789012345678", 0.123456789012345678, "0.123456789012345678"},
        {"   0.000000000000001", 1e-15, "0.000000000000001"},
        {"              1.5E+3", 1500.0, "1.5E+3"},
        // Whole and fraction digits read eight characters at a time, and the texts around
        // that form (eight digits, trailing blanks, a bare point) read a character at a time.
        {"     1234567.1234567", 1234567.1234567, "1234567.1234567"},
        {"            -9876.05", -9876.05, "-9876.05"},
        {"             +0.1000", 0.1, "0.1000"},
        {"    12345678.5      ", 12345678.5, "12345678.5"},
        {"         12.50      ", 12.5, "12.50"},
        {"             7654321", qint64(7654321), "7654321"},
        {"                  3.", 3.0, "3."},
        {"1.1234567890       0", refused, nullptr},
        {"                 .25", 0.25, ".25"},
        {"                 1.-", refused, nullptr},
        {"********************", QVariant(), nullptr},
        {"                    ", QVariant(), nullptr},
        {"                   -", refused, nullptr},
        {"               1 000", refused, nullptr},
        {"                 inf", refused, nullptr},
        {"                 +-5", refused, nullptr},
    };
    QTemporaryDir dir;
    const QString path = rwWriteOne(dir, {u"N1"_s, 'N', 20, 0}, qint64(1));
    const QByteArray good = rwReadFile(path);
    const int fieldAt = int(good.size()) - 1 - 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        QByteArray bytes = good;
        bytes.replace(fieldAt, 20, c.field);
        rwWriteFile(path, bytes);
        TDbfReader reader(path);
        ASSERT_TRUE(reader.Next());
        if (c.value == refused) {
            EXPECT_THROW(reader.Value(0), EDbfError);
            EXPECT_THROW(reader.Number(0), EDbfError);
            continue;
        }
        EXPECT_EQ(reader.Value(0), c.value);
        if (c.strtodText)
            EXPECT_EQ(reader.Number(0), std::strtod(c.strtodText, nullptr));
        else
            EXPECT_FALSE(reader.Number(0).has_value());
    }
}

TEST(DbfReader, CodePageFollowsLanguageDriverUnlessOverridden)
{
    QTemporaryDir dir;
    const QString text = u"Привет, Ёж!"_s;
    const QString path = rwWriteOne(dir, {u"T"_s, 'C', 20, 0}, text, TDbfCodePage::Cp866);
    const QByteArray cp866 = rwReadFile(path);
    {
        TDbfReader reader(path);
        EXPECT_EQ(reader.LanguageDriver(), 0x26);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.Value(0), QVariant(text));
        reader.SetCodePage(TDbfCodePage::Windows1251);
        EXPECT_EQ(reader.Text(0), FromWin1251(reader.RawBytes(0).trimmed()));
        EXPECT_NE(reader.Text(0), text);
    }
    struct Case
    {
        char languageDriver;
        TDbfCodePage fallback;
        TDbfCodePage expected;
    };
    const Case cases[] = {
        {'\x65', TDbfCodePage::Windows1251, TDbfCodePage::Cp866},
        {'\x00', TDbfCodePage::Windows1251, TDbfCodePage::Windows1251},
        {'\x00', TDbfCodePage::Cp866, TDbfCodePage::Cp866},
        {'\x57', TDbfCodePage::Windows1251, TDbfCodePage::Windows1251},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(uchar(c.languageDriver)));
        QByteArray bytes = cp866;
        bytes[29] = c.languageDriver;
        rwWriteFile(path, bytes);
        TDbfReader reader(path, c.fallback);
        EXPECT_EQ(reader.CodePage(), c.expected);
    }
}

TEST(DbfWriter, KeepsRawBytesCutsLongTextsAndRefusesTheMemoEndByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"raw.dbf"_s);
    QByteArray signature;
    for (int b = 1; b < 256; ++b)
        signature.append(char(b));
    QByteArray binaryMemo("\x00\x01\xFF\x0D\x0A", 5);
    {
        TDbfWriter writer(
            path, {{u"SIGNATUR"_s, 'C', 254, 0}, {u"SHORT"_s, 'C', 5, 0}, {u"BLOB"_s, 'M', 8, 0}});
        EXPECT_EQ(writer.Fields().at(2).Width, 10);
        writer.Append();
        writer.SetValue(0, signature.left(254));
        writer.SetValue(1, u"Длинный текст"_s);
        writer.SetValue(2, binaryMemo);
        EXPECT_THROW(writer.SetValue(2, QByteArray("a\x1A")), EDbfError);
        writer.Close();
    }
    TDbfReader reader(path);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.RawBytes(0), signature.left(254));
    EXPECT_EQ(reader.Value(1), QVariant(u"Длинн"_s));
    EXPECT_EQ(reader.MemoBytes(2), binaryMemo);
}

TEST(DbfWriter, RefusesBadFieldDefsAndFixesFixedWidths)
{
    const QList<TDbfFieldDef> bad = {
        {u"ABCDEFGHIJK"_s, 'C', 5, 0}, {u"ИМЯ"_s, 'C', 5, 0}, {u"A B"_s, 'C', 5, 0},
        {QString(), 'C', 5, 0},        {u"X"_s, 'B', 10, 0},  {u"X"_s, 'C', 0, 0},
        {u"X"_s, 'C', 255, 0},         {u"X"_s, 'N', 21, 0},  {u"X"_s, 'N', 5, 4},
        {u"X"_s, 'F', 20, 16},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bad.dbf"_s);
    for (const TDbfFieldDef &def : bad) {
        SCOPED_TRACE(def.ToColumnLine().toStdString());
        EXPECT_THROW((TDbfWriter(path, {def})), EArgumentError);
    }
    EXPECT_THROW((TDbfWriter(path, {{u"id"_s, 'N', 5, 0}, {u"ID"_s, 'C', 5, 0}})), EArgumentError);
    EXPECT_THROW((TDbfWriter(path, {})), EArgumentError);

    TDbfWriter writer(path, {{u"L"_s, 'L', 5, 2}, {u"D"_s, 'D', 0, 0}, {u"M"_s, 'M', 8, 0}});
    const QList<TDbfFieldDef> fixed = {
        {u"L"_s, 'L', 1, 0}, {u"D"_s, 'D', 8, 0}, {u"M"_s, 'M', 10, 0}};
    EXPECT_EQ(writer.Fields(), fixed);
}

TEST(DbfFieldDef, ReadsAndWritesColumnLines)
{
    EXPECT_EQ(TDbfFieldDef::FromColumnLine(u"fld3;f;20;4"_s),
              (TDbfFieldDef{u"fld3"_s, 'F', 20, 4}));
    EXPECT_EQ((TDbfFieldDef{u"SNAME"_s, 'C', 35, 0}).ToColumnLine(), u"SNAME;C;35;0"_s);
    for (const QString &line : {u"SNAME;C;35"_s, u"SNAME;CC;35;0"_s, u"SNAME;C;x;0"_s, u""_s})
        EXPECT_THROW(TDbfFieldDef::FromColumnLine(line), EArgumentError) << line.toStdString();
}

// Many read windows' worth of records: every record comes once, in order, and Rewind starts
// over.
TEST(DbfReader, StreamsAcrossReadWindowsAndRewinds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"many.dbf"_s);
    constexpr int kRecords = 20000;
    {
        TDbfWriter writer(path, {{u"ID"_s, 'N', 8, 0}, {u"NAME"_s, 'C', 40, 0}});
        for (int i = 0; i < kRecords; ++i) {
            writer.Append();
            writer.SetValue(0, i);
            writer.SetValue(1, u"Клиент %1"_s.arg(i));
            writer.SetDeleted(i % 1000 == 999);
        }
        writer.Close();
    }
    TDbfReader reader(path);
    ASSERT_EQ(reader.RecordCount(), kRecords);
    ASSERT_GT(qint64(kRecords) * reader.RecordLength(), 3 * 256 * 1024);
    int seen = 0;
    int deleted = 0;
    while (reader.Next()) {
        ASSERT_EQ(reader.RecNo(), seen);
        ASSERT_EQ(reader.Number(0), double(seen));
        ASSERT_EQ(reader.Text(1), u"Клиент %1"_s.arg(seen));
        deleted += reader.IsDeleted() ? 1 : 0;
        ++seen;
    }
    EXPECT_EQ(seen, kRecords);
    EXPECT_EQ(deleted, kRecords / 1000);
    EXPECT_THROW(reader.Value(0), EArgumentError);
    reader.Rewind();
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(u"id"_s), QVariant(qint64(0)));
    EXPECT_THROW(reader.Value(u"missing"_s), EDbfError);
}

// A table of texts in a field of width with decimals, one a record, as written by hand: N up
// to its widest, C beyond (Number reads any field's bytes), the decimals set in the header
// whatever the writer allows. After a field of lead digits when lead is not 0 (the bytes
// before a narrow field are then digits of the same record, not of the one before).
static QString rwWriteNumberTexts(const QTemporaryDir &dir, int width, int decimals, int lead,
                                  const QList<QByteArray> &texts)
{
    const QString path = dir.filePath(u"texts%1_%2_%3.dbf"_s.arg(width).arg(decimals).arg(lead));
    QList<TDbfFieldDef> fields;
    if (lead > 0)
        fields.append({u"LEAD"_s, 'C', lead, 0});
    fields.append({u"N1"_s, width <= 20 ? 'N' : 'C', width, 0});
    {
        TDbfWriter writer(path, fields);
        for (qsizetype i = 0; i < texts.size(); ++i)
            writer.Append();
        writer.Close();
    }
    QByteArray bytes = rwReadFile(path);
    constexpr int kDecimalsByte = 32 + 17;
    bytes[kDecimalsByte + (lead > 0 ? 32 : 0)] = char(decimals);
    const int length = 1 + lead + width;
    const qsizetype first = bytes.size() - 1 - texts.size() * length;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype record = first + i * length;
        bytes.replace(record + 1, lead, QByteArray("1234567890").left(lead));
        bytes.replace(record + 1 + lead, width, texts.at(i));
    }
    rwWriteFile(path, bytes);
    return path;
}

// Texts of width bytes: the forms writers leave (right-aligned, a minus, a point or comma,
// up to sixteen digits), those with exactly decimals digits after the point, what lies near
// them (trailing blanks, a plus, two points, a sign in the middle, NULs, stars, exponents)
// and random mixtures of those characters.
static QList<QByteArray> rwNumberTexts(int width, int decimals)
{
    QList<QByteArray> texts;
    const auto add = [&](QByteArray text) {
        if (text.size() <= width)
            texts.append(text.rightJustified(width, ' '));
    };
    for (const char *text :
         {"0", "7", "-7", "-0", "12.50", "-9876.05", ".25", "-.5", "5.", "3,75", "+7", "-", ".",
          "1.2.3", "--1", "1-", "1 000", "1.5E+3", "inf", "12a", "123456789012345",
          "1234567890.12345", "-12345678.1234567", "1234567890123456", "123456789012345.6",
          "0.000000000000001", "99999999.99", "-0.01"})
        add(text);
    for (const QByteArray &text : {QByteArray("42  "), QByteArray("\0\0" "42", 4),
                                   QByteArray("42\0", 3), QByteArray("  ")})
        add(text);
    texts.append(QByteArray(width, '*'));
    texts.append(QByteArray(width, ' '));
    texts.append(QByteArray(width, '9'));
    std::mt19937 random(20241 + width * 31 + decimals);
    // The field's own form: up to sixteen digits, decimals of them after the point; next to
    // it, the same digits with no point, a sign that is not first, a blank inside.
    const QByteArray digits("0123456789");
    for (int i = 0; i < 400; ++i) {
        QByteArray whole;
        for (int n = int(random() % 17u); n > 0; --n)
            whole.append(digits.at(qsizetype(random() % 10u)));
        QByteArray fraction;
        for (int n = 0; n < decimals; ++n)
            fraction.append(digits.at(qsizetype(random() % 10u)));
        const QByteArray sign = random() % 3 == 0 ? "-" : "";
        const QByteArray point = random() % 4 == 0 ? "," : ".";
        add(decimals > 0 ? QByteArray(sign + whole + point + fraction) : sign + whole);
        add(sign + whole + fraction);
        add(whole + sign + point + fraction);
        add(sign + whole.left(whole.size() / 2) + ' ' + whole.mid(whole.size() / 2) + point +
            fraction);
    }
    const QByteArray alphabet("0123456789012345678901234567890123456789 -.,+*\0", 48);
    for (int i = 0; i < 3000; ++i) {
        const int length = 1 + int(random() % unsigned(width));
        QByteArray text;
        if (random() % 4 == 0)
            text.append('-');
        while (text.size() < length)
            text.append(alphabet.at(qsizetype(random() % unsigned(alphabet.size()))));
        add(text);
    }
    return texts;
}

// Number and NumberText read the common form sixteen bytes at a time, from inside the window
// of records, where the bytes before a narrow field belong to other fields or records, with
// the point where the field's decimals put it: for every text they must give what the careful
// parser gives alone (the same double and text, blank, or refusal), whatever the decimals
// (none, a few, as many as the field or its last sixteen bytes hold, more).
TEST(DbfReader, NumbersAgreeWithTheCarefulParser)
{
    QTemporaryDir dir;
    for (const int lead : {0, 5}) {
        for (const int width : {1, 2, 7, 10, 15, 16, 17, 20, 33, 48}) {
            for (const int decimals : std::set<int>{0, 1, 2, 5, 15, 16, width - 1, width}) {
                SCOPED_TRACE(width);
                SCOPED_TRACE(decimals);
                SCOPED_TRACE(lead);
                const QList<QByteArray> texts = rwNumberTexts(width, decimals);
                TDbfReader reader(rwWriteNumberTexts(dir, width, decimals, lead, texts));
                ASSERT_EQ(reader.Field(lead > 0 ? 1 : 0).Decimals, decimals);
                const int field = lead > 0 ? 1 : 0;
                for (const QByteArray &text : texts) {
                    SCOPED_TRACE(text.toStdString());
                    ASSERT_TRUE(reader.Next());
                    double expected = 0;
                    switch (DbfParseNumber(text.constData(), width, expected)) {
                    case TDbfNumberParse::Ok: {
                        const std::optional<double> value = reader.Number(field);
                        ASSERT_TRUE(value.has_value());
                        EXPECT_EQ(*value, expected);
                        EXPECT_EQ(std::signbit(*value), std::signbit(expected));
                        QByteArray expectedText;
                        DbfNumberText(text.constData(), width, expectedText);
                        EXPECT_EQ(reader.NumberText(field), QString::fromLatin1(expectedText));
                        break;
                    }
                    case TDbfNumberParse::Blank:
                        EXPECT_FALSE(reader.Number(field).has_value());
                        EXPECT_EQ(reader.NumberText(field), QString());
                        break;
                    case TDbfNumberParse::Bad:
                        EXPECT_THROW(reader.Number(field), EDbfError);
                        EXPECT_THROW(reader.NumberText(field), EDbfError);
                        break;
                    }
                }
                EXPECT_FALSE(reader.Next());
            }
        }
    }
}

// Deleted flags are checked when a window of records is read, yet a wrong one is reported
// only when Next reaches its record, by its number, after every record before it was read;
// the record after it reads next. The wrong flag stands at each place of a run of four
// records (the check steps four at a time), at a window's last record, and first of all.
TEST(DbfReader, WrongDeletedFlagInALaterWindowStopsAtItsRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"flag.dbf"_s);
    constexpr int kRecords = 20000;
    constexpr int kLength = 49;
    {
        TDbfWriter writer(path, {{u"ID"_s, 'N', 8, 0}, {u"NAME"_s, 'C', 40, 0}});
        for (int i = 0; i < kRecords; ++i) {
            writer.Append();
            writer.SetValue(0, i);
        }
        writer.Close();
    }
    const QByteArray good = rwReadFile(path);
    const qsizetype first = good.size() - 1 - qsizetype(kRecords) * kLength;
    constexpr int kPerWindow = kDbfReadWindow / kLength;
    for (const int bad : {14999, 15000, 15001, 15002, 2 * kPerWindow - 1, 0}) {
        SCOPED_TRACE(bad);
        QByteArray bytes = good;
        bytes[first + qsizetype(bad) * kLength] = 'X';
        rwWriteFile(path, bytes);

        TDbfReader reader(path);
        ASSERT_EQ(reader.RecordLength(), kLength);
        int seen = 0;
        try {
            while (reader.Next()) {
                ASSERT_EQ(reader.Number(0), double(seen));
                ++seen;
            }
            ADD_FAILURE() << "no error for the wrong flag";
        } catch (const EDbfError &error) {
            EXPECT_TRUE(error.Message().contains(u"запись %1 "_s.arg(bad + 1)))
                << error.Message().toStdString();
        }
        EXPECT_EQ(seen, bad);
        EXPECT_EQ(reader.RecNo(), -1);
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.RecNo(), bad + 1);
        EXPECT_EQ(reader.Number(0), double(bad + 1));
    }
}

// The target is replaced only by Close(): an export that fails or is abandoned leaves the
// previous table, and no temporary file stays behind.
TEST(DbfWriter, ReplacesTargetOnlyOnClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"target.dbf"_s);
    rwWriteFile(path, "previous table");
    const QList<TDbfFieldDef> fields = {{u"N"_s, 'N', 3, 0}, {u"M"_s, 'M', 10, 0}};
    {
        TDbfWriter writer(path, fields);
        writer.Append();
        writer.SetValue(1, u"примечание"_s);
        EXPECT_THROW(writer.SetValue(0, 12345), EDbfError);
    }
    EXPECT_EQ(rwReadFile(path), QByteArray("previous table"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"target.dbf"_s});
    {
        TDbfWriter writer(path, fields);
        writer.Append();
        writer.SetValue(0, 7);
        writer.SetValue(1, u"примечание"_s);
        writer.Close();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"target.dbf"_s, u"target.dbt"_s}));
    TDbfReader reader(path);
    EXPECT_EQ(reader.LastUpdate(), QDate::currentDate());
    ASSERT_EQ(reader.RecordCount(), 1);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(0), QVariant(qint64(7)));
    EXPECT_EQ(reader.Value(1), QVariant(u"примечание"_s));
}

} // namespace tarn
