/*
 * Drives TLogFile against files in a temporary program folder and compares what lands on disk with
 * what was written. The bytes of a log are cut into lines, each line is split into its prefix kind
 * and text, and the resulting lists are compared with expected blocks. Reading happens mostly
 * while the log is still open, so the tests also require a written line to be in the file when
 * WriteLine returns. The truncation tests share a fixture that first fills a log past 100 kB and
 * keeps its bytes as the reference for what a cut leaves.
 */
#include "foundation/log/log_file.h"

#include "platform/core/exceptions.h"
#include "foundation/core/program_dir.h"

#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// The opening block: empty line, program path, start text, empty line.
constexpr int kOpeningLines = 4;

// The piece after the final line feed is empty and is dropped, so "a\r\n\r\n" gives "a" and ""
// while an empty file gives no lines. A line without its carriage return fails the test but still
// loses its last character, so later mismatches may follow from the first one.
QList<QByteArray> SplitLogBytes(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        line.chop(1);
    }
    return lines;
}

// One written line, split into its prefix kind and the text after the TAB.
struct LoggedLine
{
    bool continuation = false;
    QString text;
    bool operator==(const LoggedLine &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoggedLine. Without it a failed list comparison would not print the texts readably.
void PrintTo(const LoggedLine &line, std::ostream *os)
{
    *os << (line.continuation ? "cont:" : "line:") << '"' << line.text.toStdString() << '"';
}

// Both prefixes are 20 characters long: a stamp such as "05.03.2024 10:00:00" takes 19 and the TAB
// one, and a continuation has 19 blanks in place of the stamp. That is why the text starts at
// position 20 in either case.
LoggedLine ParseLoggedLine(const QByteArray &bytes)
{
    // Checks just the positions of digits and separators, so 99.99.0000 would match too.
    static const QRegularExpression stamp(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\t"_s);
    const QString line = FromWin1251(bytes);
    if (line.startsWith(QString(19, u' ') + u'\t'))
        return {true, line.mid(20)};
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    return {false, line.mid(20)};
}

// Opens its own handle to the file, so it sees only what the log has already passed on to the
// system.
QList<LoggedLine> ReadLoggedLines(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<LoggedLine> result;
    for (const QByteArray &line : SplitLogBytes(file.readAll()))
        result.append(ParseLoggedLine(line));
    return result;
}

// A file that cannot be opened and an empty one give the same empty result, so a test for
// emptiness does not prove that the file exists.
QByteArray ReadLogFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The blank lines carry a time stamp like the others. The number of entries has to agree with
// kOpeningLines, which other tests use to skip this block.
QList<LoggedLine> OpeningBlock()
{
    return {{false, {}},
            {false, ProgramFilePath()},
            {false, u"Начато ведение лог-журнала"_s},
            {false, {}}};
}

// The order is turned round against the opening: here the text comes before the program path.
QList<LoggedLine> ClosingBlock()
{
    return {{false, {}},
            {false, u"Закончено ведение лог-журнала"_s},
            {false, ProgramFilePath()},
            {false, {}}};
}

// Only a dot in the last path part counts as an extension, so "/tmp/dir.d/app" still gets ".log".
// An empty name stays empty instead of becoming ".log", and setting a name does not open the file.
TEST(LogFile, AddsLogExtensionOnlyWhenLastPartHasNone)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {u""_s, u""_s},
        {u"/tmp/x/app"_s, u"/tmp/x/app.log"_s},
        {u"/tmp/x/app.txt"_s, u"/tmp/x/app.txt"_s},
        {u"/tmp/dir.d/app"_s, u"/tmp/dir.d/app.log"_s},
        {u"app"_s, u"app.log"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TLogFile log;
        log.SetFileName(c.name);
        EXPECT_EQ(log.FileName(), c.expected);
        EXPECT_FALSE(log.Active());
    }
}

TEST(LogFile, WritesOpeningAndClosingBlocksAroundItsLines)
{
    const test::TempProgramDir dir;
    // Nothing here creates "sub/deeper", so opening the log has to make the missing folders.
    const QString first = dir.filePath(u"sub/deeper/first.log"_s);
    const QString second = dir.filePath(u"second.log"_s);
    const QList<LoggedLine> one = {{false, u"one"_s}};
    const QList<LoggedLine> two = {{false, u"two"_s}};
    {
        TLogFile log;
        log.SetFileName(first);
        // No Open call comes first: writing to a named but inactive log opens it, which puts the
        // opening block ahead of the line.
        log.WriteLine(u"one"_s);
        EXPECT_TRUE(log.Active());
        EXPECT_EQ(ReadLoggedLines(first), OpeningBlock() + one);

        // A new name closes the old file and opens the new one at once.
        log.SetFileName(second);
        EXPECT_EQ(ReadLoggedLines(first),
                  OpeningBlock() + one + ClosingBlock());
        EXPECT_EQ(ReadLoggedLines(second), OpeningBlock());
        log.WriteLine(u"two"_s);
    }
    // The log was not closed by hand; leaving the scope destroyed it, and that wrote the closing
    // block.
    EXPECT_EQ(ReadLoggedLines(second),
              OpeningBlock() + two + ClosingBlock());

    // Reopening appends to what is there.
    TLogFile again;
    again.SetFileName(second);
    again.SetActive(true);
    again.SetActive(false);
    // The first session left 4 + 1 + 4 = 9 lines, and the second, without a line of its own, adds
    // 4 + 4 = 8, which makes 17. A log that overwrote the file would give 8.
    EXPECT_EQ(ReadLoggedLines(second).size(), 2 * (kOpeningLines + 4) + 1);
}

// The marker "^-^" counts only when complete and at the very start of the text; it is then removed
// and blanks after it are kept. Elsewhere or cut short it is ordinary text and the line gets its
// stamp.
TEST(LogFile, WritesContinuationLinesWithoutTimeStamp)
{
    struct Case
    {
        QString text;
        LoggedLine expected;
    };
    const Case cases[] = {
        {u"^-^abc"_s, {true, u"abc"_s}},
        {u"^-^"_s, {true, u""_s}},
        {u"^-^    x"_s, {true, u"    x"_s}},
        {u"^-"_s, {false, u"^-"_s}},
        {u"a^-^b"_s, {false, u"a^-^b"_s}},
    };
    const test::TempProgramDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    TLogFile log;
    log.SetFileName(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        log.WriteLine(c.text);
        EXPECT_EQ(ReadLoggedLines(path).last(), c.expected);
    }
}

TEST(LogFile, WritesWindows1251WithCrLf)
{
    const test::TempProgramDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    {
        // The scope ends before the file is read, so that the closing text is there for the
        // decoder check below.
        TLogFile log;
        log.SetFileName(path);
        log.WriteLine(u"Привет, ёж"_s);
    }
    const QByteArray bytes = ReadLogFileBytes(path);
    EXPECT_TRUE(bytes.contains("\t\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xE6\r\n"));

    // An independent decoder reads the whole file as the peers will.
    QProcess iconv;
    // Needs the iconv program on the test machine. It exits with an error on bytes it cannot
    // convert, so the exit code is part of the check.
    iconv.start(u"iconv"_s, {u"-f"_s, u"CP1251"_s, u"-t"_s, u"UTF-8"_s, path});
    ASSERT_TRUE(iconv.waitForFinished());
    ASSERT_EQ(iconv.exitCode(), 0);
    const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
    EXPECT_TRUE(text.contains(u"\tНачато ведение лог-журнала\r\n"_s));
    EXPECT_TRUE(text.contains(u"\tПривет, ёж\r\n"_s));
    EXPECT_TRUE(text.contains(u"\tЗакончено ведение лог-журнала\r\n"_s));
}

TEST(LogFile, RefusesMissingNameUnwritableFileAndBadPercent)
{
    TLogFile unnamed;
    try {
        unnamed.WriteLine(u"x"_s);
        ADD_FAILURE() << "no exception";
    } catch (const EFileError &e) {
        EXPECT_EQ(e.Message(), u"Не указано имя лог-файла"_s);
    }
    // The failed write must not leave the log half open.
    EXPECT_FALSE(unnamed.Active());

    const test::TempProgramDir dir;
    // A folder in the place of the log file makes opening fail whatever rights the test runs with,
    // which a read-only file would not do for root.
    const QString folder = dir.filePath(u"busy.log"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    TLogFile onFolder;
    onFolder.SetFileName(folder);
    try {
        onFolder.Open();
        ADD_FAILURE() << "no exception";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(folder)) << e.what();
    }

    TLogFile log;
    // 100 is still inside the range and 101 is the first value refused; the refusal must leave the
    // earlier 100 in place, as checked at the end.
    log.SetPercentsPreservedWhenTruncate(100);
    EXPECT_EQ(log.PercentsPreservedWhenTruncate(), 100);
    try {
        log.SetPercentsPreservedWhenTruncate(101);
        ADD_FAILURE() << "no exception";
    } catch (const EArgumentError &e) {
        EXPECT_EQ(e.Message(),
                  u"Value of PercentsPreservedWhenTruncate must be between 0 and 100"_s);
    }
    EXPECT_EQ(log.PercentsPreservedWhenTruncate(), 100);
}

TEST(LogFile, LogsExceptionsWithTheirClassNames)
{
    const test::TempProgramDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    TLogFile log;
    log.SetFileName(path);

    log.LogException(u"Ошибка"_s, EFileError(u"нет файла"_s));
    EXPECT_EQ(ReadLoggedLines(path).last().text, u"Ошибка EFileError: нет файла"_s);

    const EZipError zip(u"архив повреждён"_s);
    // The static type is now just std::exception, so the name EZipError in the line can come only
    // from the object itself.
    log.LogException(u"Сбой"_s, static_cast<const std::exception &>(zip));
    EXPECT_EQ(ReadLoggedLines(path).last().text, u"Сбой EZipError: архив повреждён"_s);

    log.LogException(u"Сбой"_s, std::runtime_error("boom"));
    EXPECT_EQ(ReadLoggedLines(path).last().text, u"Сбой std::runtime_error: boom"_s);
}

TEST(LogFile, FormatsArgumentsInOnePass)
{
    // The first argument contains "%2" and must come out unchanged. Chained QString::arg calls
    // would scan the inserted text again and put 42 there as well.
    EXPECT_EQ(LogFormat(u"%1 %2 %3 %4"_s, u"%2"_s, 42, 1.5, u'я'), u"%2 42 1.5 я"_s);
    EXPECT_EQ(LogFormat(u"no args %1"_s), u"no args %1"_s);

    const test::TempProgramDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    TLogFile log;
    log.SetFileName(path);
    log.WriteFmt(u"%1: %2 rows"_s, u"SELECT"_s, qint64(7));
    EXPECT_EQ(ReadLoggedLines(path).last().text, u"SELECT: 7 rows"_s);
}

// A piece holds at most 110 characters, and the break falls after the last blank or comma among
// them, which stays at the end of its line. Later pieces are continuations with four blanks in
// front, and those blanks do not count towards the 110. So 250 characters without a break become
// 110, 110 and 30, while "a," plus 98 letters plus a comma breaks after character 101.
TEST(LogFile, WrapsLongTextsAtBlanksAndCommas)
{
    const QString x110(110, u'x');
    struct Case
    {
        const char *name;
        QString text;
        bool wrap;
        QList<LoggedLine> expected;
    };
    const Case cases[] = {
        {"no break character", QString(250, u'x'), true,
         {{false, x110}, {true, u"    "_s + x110}, {true, u"    "_s + QString(30, u'x')}}},
        {"blank stays at the end", QString(60, u'a') + u' ' + QString(60, u'b'), true,
         {{false, QString(60, u'a') + u' '}, {true, u"    "_s + QString(60, u'b')}}},
        {"last comma wins", u"a,"_s + QString(98, u'c') + u',' + QString(29, u'd'), true,
         {{false, u"a,"_s + QString(98, u'c') + u','}, {true, u"    "_s + QString(29, u'd')}}},
        {"blank at the first position is no break", u' ' + QString(120, u'x'), true,
         {{false, u' ' + QString(109, u'x')}, {true, u"    "_s + QString(11, u'x')}}},
        {"blank as the 111th character is not looked at", x110 + u" yy"_s, true,
         {{false, x110}, {true, u"     yy"_s}}},
        {"exactly 110 ending in a blank", QString(109, u'x') + u' ', true,
         {{false, QString(109, u'x') + u' '}}},
        {"shorter than 110", u"short, text"_s, true, {{false, u"short, text"_s}}},
        {"wrap off", QString(250, u'x'), false, {{false, QString(250, u'x')}}},
        {"empty", QString(), true, {{false, QString()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempProgramDir dir;
        const QString path = dir.filePath(u"app.log"_s);
        TLogFile log;
        log.SetFileName(path);
        // Opening first makes the opening block complete before the text, so skipping
        // kOpeningLines leaves just the wrapped lines, even for the empty text.
        log.Open();
        WriteWrapped(log, c.text, c.wrap);
        EXPECT_EQ(ReadLoggedLines(path).mid(kOpeningLines), c.expected);
    }
}

// The list's first string gets the time stamp and the others become continuations. The
// 115-character string breaks after 107, not 110, because the three characters of its "^-^" marker
// use up part of the width; the remaining 8 follow with the usual indent.
TEST(LogFile, LogsStringListAsOneEntryWithContinuations)
{
    const test::TempProgramDir dir;
    const QString path = dir.filePath(u"app.log"_s);
    TLogFile log;
    log.SetFileName(path);
    log.Open();
    LogStrings(log, {u"first"_s, u"second"_s, QString(115, u'z')}, true);
    const QList<LoggedLine> expected = {{false, u"first"_s},
                                        {true, u"second"_s},
                                        {true, QString(107, u'z')},
                                        {true, u"    "_s + QString(8, u'z')}};
    EXPECT_EQ(ReadLoggedLines(path).mid(kOpeningLines), expected);
}

// A log of about 103 kB with no limit yet; the cases then set a limit and write one more line.
class LogFileTruncate : public ::testing::Test
{
protected:
    // Fills the log to at least 105472 bytes, which is over a limit of 100 kB (102400 bytes) and
    // well under one of 200 kB. The serial number makes the lines differ, so a tail taken from the
    // wrong offset would not compare equal. The log stays open for the test.
    void SetUp() override
    {
        m_log.SetFileName(m_path);
        while (QFileInfo(m_path).size() < 103 * 1024)
            m_log.WriteLine(QString(1000, u'x') + u'.' + QString::number(m_serial++));
        m_before = Bytes();
    }
    QByteArray Bytes() const { return ReadLogFileBytes(m_path); }

    // The order of these members matters: the path is built from the folder, and the log, declared
    // after both, is destroyed first and can still write its closing block there.
    const test::TempProgramDir m_dir;
    const QString m_path = m_dir.filePath(u"app.log"_s);
    TLogFile m_log;
    QByteArray m_before;
    int m_serial = 0;
};

// The share is worked out per kB in whole bytes and then multiplied by the limit, so 33 percent of
// 100 kB is 33700 and not 33792. The cut comes after the new line is written, so that line is part
// of the share.
TEST_F(LogFileTruncate, KeepsMarkerAndTailOfTheLimitShare)
{
    struct Case
    {
        int limit;
        int percent;
        qint64 keep; // -1: no cut
    };
    // 33 percent: 33 * 1024 / 100 = 337 bytes per kB.
    const Case cases[] = {{100, 50, 51200}, {100, 33, 33700}, {100, 0, 0}, {0, 50, -1}};
    const QByteArray tail = "\tlast\r\n";
    // The time stamp's 19 characters and the 7 bytes of the tail make 26.
    const qsizetype lastLength = 19 + tail.size();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " kB, " << c.percent << "%");
        // Puts the full log back under the open TLogFile, so that the cases do not depend on one
        // another's cuts.
        m_dir.writeFile(u"app.log"_s, m_before);
        // Going through 0, which means no limit, keeps the next call from cutting at once with the
        // previous case's percentage; the cut then waits for the write below.
        m_log.SetMaxLogSize(0);
        m_log.SetMaxLogSize(c.limit);
        m_log.SetPercentsPreservedWhenTruncate(c.percent);
        m_log.WriteLine(u"last"_s);
        const QByteArray after = Bytes();
        if (c.keep < 0) {
            EXPECT_EQ(after.size(), m_before.size() + lastLength);
            EXPECT_TRUE(after.startsWith(m_before));
        } else if (c.keep == 0) {
            // With nothing to preserve, not even the marker is written.
            EXPECT_TRUE(after.isEmpty());
        } else {
            // The marker with its line end is 14 bytes and comes on top of the share. At 50
            // percent that is 14 + 51200 bytes, of which 51174 are old text and 26 the new line.
            // The cut may fall in the middle of a line.
            ASSERT_EQ(after.size(), 14 + c.keep);
            EXPECT_TRUE(after.endsWith(tail));
            EXPECT_EQ(after.left(after.size() - lastLength),
                      "Truncated...\r\n" + m_before.right(c.keep - lastLength));
        }
    }
}

TEST_F(LogFileTruncate, LoweringTheLimitOfAnOpenLogCutsAtOnce)
{
    m_log.SetMaxLogSize(200);
    m_log.SetPercentsPreservedWhenTruncate(50);
    EXPECT_EQ(Bytes(), m_before);
    m_log.SetMaxLogSize(100);
    // No line was written in between, so the whole share of 51200 bytes comes from the old text.
    EXPECT_EQ(Bytes(), "Truncated...\r\n" + m_before.right(51200));
    EXPECT_EQ(m_log.MaxLogSize(), 100);
}

TEST_F(LogFileTruncate, HundredPercentMovesTheLogToANewDatedCopy)
{
    // Copies already there for this second and the next must survive a cut in either.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList taken = {
        u"app"_s + now.toString(u"_dd-MM-yyyy_hh-mm-ss"_s) + u".log"_s,
        u"app"_s + now.addSecs(1).toString(u"_dd-MM-yyyy_hh-mm-ss"_s) + u".log"_s,
    };
    for (const QString &name : taken)
        m_dir.writeFile(name, "earlier copy");

    m_log.SetMaxLogSize(100);
    m_log.SetPercentsPreservedWhenTruncate(100);
    m_log.WriteLine(u"last"_s);
    EXPECT_TRUE(Bytes().isEmpty());

    for (const QString &name : taken)
        EXPECT_EQ(m_dir.readFile(name), "earlier copy");
    // The optional number at the end of the name lets through a copy that had to step aside for
    // one already there.
    const QStringList copies =
        QDir(m_dir.path()).entryList({u"app_*.log"_s}, QDir::Files).filter(
            QRegularExpression(u"^app_\\d\\d-\\d\\d-\\d{4}_\\d\\d-\\d\\d-\\d\\d(_\\d+)?\\.log$"_s));
    ASSERT_EQ(copies.size(), taken.size() + 1) << copies.join(u' ').toStdString();
    QByteArray copied;
    for (const QString &name : copies)
        if (!taken.contains(name))
            copied = m_dir.readFile(name);
    // The copy is the complete log, including the line whose writing set off the move.
    EXPECT_TRUE(copied.startsWith(m_before));
    EXPECT_TRUE(copied.endsWith("\tlast\r\n"));
}

// Compression replaces the cut: although 50 percent is set, the log ends up empty and the archive
// holds all of it, with the last line.
TEST_F(LogFileTruncate, CompressZipsTheWholeLogBesideIt)
{
    m_log.SetCompressOnTruncate(true);
    m_log.SetMaxLogSize(100);
    m_log.SetPercentsPreservedWhenTruncate(50);
    m_log.WriteLine(u"last"_s);
    EXPECT_TRUE(Bytes().isEmpty());

    const QStringList zips = QDir(m_dir.path()).entryList({u"app_*.zip"_s}, QDir::Files);
    ASSERT_EQ(zips.size(), 1);
    EXPECT_TRUE(QRegularExpression(u"^app_\\d\\d-\\d\\d-\\d{4}_\\d\\d-\\d\\d-\\d\\d\\.zip$"_s)
                    .match(zips.first())
                    .hasMatch())
        << zips.first().toStdString();

    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-Z1"_s, m_dir.filePath(zips.first())});
    ASSERT_TRUE(unzip.waitForFinished());
    // The entry is the bare file name, without folders.
    EXPECT_EQ(unzip.readAllStandardOutput(), "app.log\n");
    unzip.start(u"unzip"_s, {u"-p"_s, m_dir.filePath(zips.first()), u"app.log"_s});
    ASSERT_TRUE(unzip.waitForFinished());
    const QByteArray unpacked = unzip.readAllStandardOutput();
    EXPECT_TRUE(unpacked.startsWith(m_before));
    EXPECT_TRUE(unpacked.endsWith("\tlast\r\n"));
}

} // namespace
} // namespace tarn
