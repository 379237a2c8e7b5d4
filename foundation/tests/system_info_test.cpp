/*
 * Compares the system helpers with independent sources: the id and date tools, Qt's host name, a
 * forked child and fixed calendar dates. The RunProgram tests judge by effects instead, namely
 * elapsed time, files that appear in a temporary directory, and the returned flag. The time zone
 * test changes TZ for the whole process and puts it back at its end.
 */
#include <foundation/system/system_info.h>

#include <tests/support/peer_tools.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Standard output of a peer tool, trimmed; a failure fails the test.
static QString systemInfoPeerOutput(const QString &program, const QStringList &args)
{
    return QString::fromLocal8Bit(test::RunPeer(program, args)).trimmed();
}

TEST(SystemInfo, UserNameIsTheProcessUser)
{
    EXPECT_EQ(GetWindowsUserName(), systemInfoPeerOutput(u"id"_s, {u"-un"_s}));
}

// A process that ended and was not yet collected by its parent runs no more: its session's
// folders are a killed session's, and no running program is found in its place.
TEST(SystemInfo, AProcessThatEndedIsNotRunningBeforeItsParentCollectsIt)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit leaves at once, without running the exit handlers or flushing the buffers the child
    // copied from the test program.
    if (child == 0)
        ::_exit(0);
    // Until waitpid the ended child keeps its process entry, and a probe with signal 0 would still
    // find it. The wait polls because the child may not have ended yet.
    EXPECT_TRUE(QTest::qWaitFor([child] { return !IsProcessRunning(child); }, 5000));
    int status = 0;
    // Getting the child's own id back shows that nothing had collected it before the check above.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(IsProcessRunning(::getpid()));
}

TEST(SystemInfo, ComputerNameIsTheShortHostName)
{
    const QString name = GetComputerNameStr();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_LE(name.size(), 15);
    EXPECT_FALSE(name.contains(u'.'));
    // A prefix is enough, since the domain and anything past 15 characters are cut off.
    EXPECT_TRUE(QSysInfo::machineHostName().startsWith(name));
}

TEST(SystemInfo, GuidTextIsLowerCaseWithoutBraces)
{
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    const QString first = CreateGUIDString();
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    // A second call must give a new value, not a stored one.
    EXPECT_NE(CreateGUIDString(), first);
}

// The bias must agree with date(1) in the same zone: "+0300" is a bias of -180.
TEST(SystemInfo, LocalTimeBiasIsUtcMinusLocal)
{
    const QByteArray oldTz = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset and for an empty TZ, so whether it was set is
    // kept apart.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    for (const char *zone : {"Europe/Moscow", "Asia/Kolkata", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zone);
        // The date tool inherits this environment, so both sides see the same zone.
        qputenv("TZ", zone);
        const QString offset = systemInfoPeerOutput(u"date"_s, {u"+%z"_s});
        ASSERT_EQ(offset.size(), 5);
        const int minutes = offset.mid(1, 2).toInt() * 60 + offset.mid(3, 2).toInt();
        // "+0530" gives 5 * 60 + 30 = 330 and a bias of -330; "-0500" gives 300 and stays
        // positive.
        EXPECT_EQ(GetLocalTimeBias(), offset.startsWith(u'-') ? minutes : -minutes);
    }
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
}

TEST(SystemInfo, IncMinutesAddsAcrossMidnight)
{
    const QDateTime start(QDate(2024, 2, 28), QTime(23, 30), Qt::UTC);
    // 2024 is a leap year, so the day after 28 February is the 29th.
    EXPECT_EQ(IncMinutes(start, 90), QDateTime(QDate(2024, 2, 29), QTime(1, 0), Qt::UTC));
    EXPECT_EQ(IncMinutes(start, -1440), QDateTime(QDate(2024, 2, 27), QTime(23, 30), Qt::UTC));
}

class RunProgramTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(RunProgramTest, WaitsForTheEndWhenAsked)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(RunProgram(u"sleep 1"_s, true));
    // The bound is a little under the second slept, to leave room for timer slack.
    EXPECT_GE(timer.elapsed(), 900);

    // Quoted words stay one argument.
    EXPECT_TRUE(RunProgram(u"touch \"%1\""_s.arg(path(u"a b.txt"_s)), true));
    // The file itself is checked because touch would also succeed on two split words.
    EXPECT_TRUE(QFile::exists(path(u"a b.txt"_s)));
}

TEST_F(RunProgramTest, ReturnsOnceStartedWhenNotWaiting)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(RunProgram(u"sleep 4"_s, false));
    // A call that waited would take at least 4 seconds.
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(RunProgramTest, RunsNoShell)
{
    const QString out = path(u"out"_s);
    // Without a shell, everything after echo is plain arguments and the run succeeds. A shell
    // would create the file twice over, by the redirection and by touch.
    EXPECT_TRUE(RunProgram(u"echo shell-words > %1 ; touch %1"_s.arg(out), true));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(RunProgramTest, FailsWhenNothingCanBeStarted)
{
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait);
        EXPECT_FALSE(RunProgram(path(u"no-such-program"_s), wait));
        EXPECT_FALSE(RunProgram(u"  "_s, wait));
        // A directory exists but cannot be executed.
        EXPECT_FALSE(RunProgram(m_dir.path(), wait));
    }
}

} // namespace tarn
