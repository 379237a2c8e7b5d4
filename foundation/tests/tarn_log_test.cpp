/*
 * Writes through the program log and the per-thread log, then reads the files back from disk to
 * see what was really stored. The program log is one object shared by all threads, so it is freed
 * around each test; the thread log belongs to the thread that asks for it. A new file begins with
 * four heading lines and freeing a log that has written adds four closing ones, which explains the
 * fours in the line counts. The file is made by the first line written, not by naming the log.
 */
#include "foundation/log/tarn_log.h"

#include "foundation/core/program_dir.h"

#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// Whole lines of a log file, without their CR LF.
QStringList TarnLogLines(const QString &path)
{
    // A file that cannot be opened gives an empty list, the same as no lines at all, so callers
    // check the size before they index.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the pair CR LF ends a line. A lone LF inside a message stays in its line, which the
    // multi-line test depends on. The empty piece after the last pair is dropped.
    QStringList lines = FromWin1251(file.readAll()).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each test gets its own program folder and a fresh program log.
class TarnLog : public ::testing::Test
{
protected:
    // Freed before the test in case something earlier in the process left a log, and after it so
    // that the file is closed before the temporary folder is removed with the fixture.
    void SetUp() override { FreeTarnLogFile(); }
    void TearDown() override { FreeTarnLogFile(); }

    const test::TempProgramDir m_dir;
};

TEST_F(TarnLog, IsNamedAfterTheProgramAndStartsAtLevelOne)
{
    EXPECT_EQ(GetLogFileName(), ProgramFileWithExt(u".log"_s));
    EXPECT_TRUE(GetLogFileName().startsWith(m_dir.path() + u'/'));
    EXPECT_TRUE(GetLogFileName().endsWith(u".log"_s));
    EXPECT_EQ(GetTarnLogFile().LogLevel(), 1);
    EXPECT_EQ(&GetTarnLogFile(), &GetTarnLogFile());
    // Asking for the suggested file name does not give it to the log; that takes SetFileName.
    EXPECT_TRUE(GetTarnLogFile().FileName().isEmpty());
}

// A log beside a program in a folder nobody may write to: every writer carries on. A file in
// the place of the log's folder stops even a process that ignores permission bits. Once the
// folder can be written again, the next line goes to the log, after the count of those lost;
// "clear log" starts over whether the file can be opened or not.
TEST_F(TarnLog, LogThatCannotBeWrittenDropsLinesQuietlyAndWritesAgainOnceItCan)
{
    // The path leads through an ordinary file as if it were a folder, so neither the folder nor
    // the log can be created.
    const QString blocker = m_dir.writeFile(u"blocker"_s, "x");
    const QString path = blocker + u"/tarn.log"_s;
    TTarnLogFile &log = GetTarnLogFile();
    log.SetFileName(path);
    EXPECT_NO_THROW(WriteLog(u"Вход в систему"_s));
    EXPECT_TRUE(log.Unwritable());
    EXPECT_TRUE(log.Clear()) << "there was no file to delete";
    EXPECT_TRUE(log.Unwritable());
    // These two lines are the ones counted as lost. The earlier "Вход в систему" is not among
    // them, because Clear started the count again.
    EXPECT_NO_THROW(log.WriteLine(u"SQL trace"_s));
    EXPECT_NO_THROW(log.LogException(u"DataModuleCreate"_s, std::runtime_error("x")));

    // With the blocking file gone, the next write has to create the folder of that name as well as
    // the log. The file then holds four heading lines, the count of lost lines at index 4 and the
    // new message at index 5.
    ASSERT_TRUE(QFile::remove(blocker));
    WriteLog(u"снова пишется"_s);
    EXPECT_FALSE(log.Unwritable());
    QStringList lines = TarnLogLines(path);
    ASSERT_GE(lines.size(), 6);
    EXPECT_TRUE(lines[2].endsWith(u"\tНачато ведение лог-журнала"_s)) << lines[2].toStdString();
    static const QRegularExpression lost(u"\\tЖурнал не записывался с \\d\\d\\.\\d\\d\\.\\d{4} "
                                         "\\d\\d:\\d\\d:\\d\\d: потеряно строк: 2$"_s);
    EXPECT_TRUE(lost.match(lines[4]).hasMatch()) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].endsWith(u"\tснова пишется"_s)) << lines[5].toStdString();

    EXPECT_TRUE(log.Clear());
    WriteLog(u"после очистки"_s);
    lines = TarnLogLines(path);
    // Four heading lines and one message: the old content is gone and no lines are reported as
    // lost.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[4].endsWith(u"\tпосле очистки"_s));
    EXPECT_NO_THROW(FreeTarnLogFile());
}

TEST_F(TarnLog, MessagesBeforeTheLogIsNamedAreDroppedNotRaised)
{
    EXPECT_NO_THROW(WriteLog(u"early message"_s));
    // The dropped message must not create a file under the suggested name either.
    EXPECT_FALSE(QFile::exists(GetLogFileName()));

    GetTarnLogFile().SetFileName(GetLogFileName());
    WriteLog(u"named"_s);
    const QStringList lines = TarnLogLines(GetLogFileName());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(u"\tnamed"_s));
    EXPECT_FALSE(lines.join(u'\n').contains(u"early message"_s));
}

TEST_F(TarnLog, LevelZeroWritesNothingAndCreatesNoFile)
{
    TTarnLogFile &log = GetTarnLogFile();
    log.SetFileName(GetLogFileName());
    // Set before anything is written, since a first accepted line would create the file with its
    // heading.
    log.SetLogLevel(0);
    WriteLog(u"hidden"_s);
    WriteLogFmt(u"hidden %1"_s, 1);
    log.WriteFmt(u"hidden %1"_s, 2);
    // Freed before the check, so that closing lines written at this point would be noticed too.
    FreeTarnLogFile();
    EXPECT_FALSE(QFileInfo::exists(GetLogFileName()));
}

TEST_F(TarnLog, WritesAMultiLineMessageAsOneStampedLine)
{
    GetTarnLogFile().SetFileName(GetLogFileName());
    // Either order of CR and LF, each of them alone, and the run CR LF CR must all become a single
    // LF.
    const QString inputs[] = {u"a\r\nb"_s, u"a\n\rb"_s, u"a\rb"_s, u"a\nb"_s, u"a\r\n\rb"_s};
    static const QRegularExpression stamped(
        u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\ta\\nb$"_s);
    for (const QString &input : inputs) {
        // Percent encoding makes the invisible CR and LF readable in a failure message.
        SCOPED_TRACE(input.toUtf8().toPercentEncoding().toStdString());
        WriteLog(input);
        const QString last = TarnLogLines(GetLogFileName()).last();
        EXPECT_TRUE(stamped.match(last).hasMatch()) << last.toUtf8().toPercentEncoding().data();
    }
    // Here the line break comes in with an argument, so cleaning only the format text would not be
    // enough.
    WriteLogFmt(u"%1 of %2"_s, u"x\r\ny"_s, 3);
    EXPECT_TRUE(TarnLogLines(GetLogFileName()).last().endsWith(u"\tx\ny of 3"_s));
}

// Writers on several threads, through the program log's own calls and, as the SQL trace
// does, through the plain log's WriteFmt: every entry arrives once and whole.
TEST_F(TarnLog, KeepsEveryLineWholeUnderConcurrentWriters)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 2000;
    GetTarnLogFile().SetFileName(GetLogFileName());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The length of the filler follows from the thread number, for example 30 letters for
            // thread 3. An entry that was cut or mixed with another thread's then fails the length
            // check.
            const QString filler(t * 10, u'ж');
            for (int i = 0; i < kEntries; ++i) {
                if (t % 2 == 0) {
                    WriteLogFmt(u"T%1 E%2 %3"_s, t, i, filler);
                } else {
                    TLogFile &plain = GetTarnLogFile();
                    plain.WriteFmt(u"T%1 E%2 %3"_s, t, i, filler);
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Freeing writes the closing lines, so it must come after the joins and before the file is
    // read. The total is 4 + 16000 + 4 lines.
    FreeTarnLogFile();

    const QStringList lines = TarnLogLines(GetLogFileName());
    ASSERT_EQ(lines.size(), 4 + kThreads * kEntries + 4);
    static const QRegularExpression entry(
        u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\tT(\\d) E(\\d+) (ж*)$"_s);
    QSet<QString> seen;
    for (const QString &line : lines.mid(4, kThreads * kEntries)) {
        const QRegularExpressionMatch m = entry.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.capturedLength(3), m.captured(1).toInt() * 10) << line.toStdString();
        // Repeated pairs of thread and entry number fall together in the set, so a size of 16000
        // proves that none is doubled or missing.
        seen.insert(m.captured(1) + u'/' + m.captured(2));
    }
    EXPECT_EQ(seen.size(), kThreads * kEntries);
    EXPECT_TRUE(lines.last().endsWith(u'\t'));
    EXPECT_TRUE(lines[lines.size() - 3].endsWith(u"\tЗакончено ведение лог-журнала"_s));
}

// The thread's default log is per thread; each test frees the one it made.
class ThreadLog : public ::testing::Test
{
protected:
    void SetUp() override { FreeThreadLog(); }
    void TearDown() override { FreeThreadLog(); }

    const test::TempProgramDir m_dir;
};

TEST_F(ThreadLog, WritesOnlyANamedLogUpToLevelTen)
{
    // The three writes up to the naming of the log must neither fail nor be kept for later: the
    // final count leaves no room for them. The third one meets a log object that exists but has no
    // name.
    WriteThreadLog(1, u"no log yet"_s);
    WriteThreadLog(1, u"still no name"_s);
    GetThreadLog();
    WriteThreadLog(1, u"unnamed log"_s);

    const QString path = m_dir.filePath(u"Query.log"_s);
    GetThreadLog().SetFileName(path);
    // Level 15 is above the limit, so not even the file appears. Then 11 and 10 test both sides of
    // the limit, and level 0 is written like any other low level.
    WriteThreadLog(15, u"step"_s);
    EXPECT_FALSE(QFileInfo::exists(path));
    WriteThreadLog(11, u"step"_s);
    WriteThreadLog(10, u"ten"_s);
    WriteThreadLog(1, u"error"_s);
    WriteThreadLog(0, u"zero"_s);

    const QStringList lines = TarnLogLines(path).mid(4);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(u"\tten"_s));
    EXPECT_TRUE(lines[1].endsWith(u"\terror"_s));
    EXPECT_TRUE(lines[2].endsWith(u"\tzero"_s));

    // Freeing closes the file with its final lines, the last of which has a stamp and no text. The
    // next request on this thread gives a new log without a name.
    FreeThreadLog();
    EXPECT_TRUE(TarnLogLines(path).last().endsWith(u'\t'));
    EXPECT_TRUE(GetThreadLog().FileName().isEmpty());
}

TEST_F(ThreadLog, EveryThreadStartsWithItsOwnUnnamedLog)
{
    GetThreadLog().SetFileName(m_dir.filePath(u"main.log"_s));
    QString otherName = u"unset"_s;
    const TLogFile *otherLog = nullptr;
    std::thread other([&] {
        WriteThreadLog(1, u"not written"_s);
        // Only the address is kept for comparison. It must not be followed after the join, as the
        // log belongs to the other thread.
        otherLog = &GetThreadLog();
        otherName = GetThreadLog().FileName();
    });
    other.join();
    EXPECT_TRUE(otherName.isEmpty());
    EXPECT_NE(otherLog, &GetThreadLog());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"main.log"_s)));
}

} // namespace
} // namespace tarn
