/*
 * Runs the built tarn-certmgr as a separate process and checks its exit codes, listings, prompts
 * and the stores it leaves behind. Most calls go through TestPki::CertMgr; where the error text
 * matters the process is run directly, and CertMgrTerminal puts the tool on a pseudo-terminal,
 * where it asks for passwords. The tests read the shared PKI and write only into temporary
 * directories of their own, so they can run in any order.
 */
#include <tests/support/peer_process.h>
#include <tests/support/test_pki.h>
#include <tests/support/build_paths.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Reads one value with the crudini command. Its exit code is not looked at: a missing key, or a
// crudini that cannot start, gives an empty string, which equals none of the values expected
// below.
static QString CertMgrTestCrudini(const QString &ini, const QString &section, const QString &key)
{
    QProcess process;
    process.start(u"crudini"_s, {u"--get"_s, ini, section, key});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(CertMgr, CreatesProfilesInTheIniFileWithAnEmptyLocalStore)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"mpki.ini"_s);
    ASSERT_EQ(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Основной"_s,
                                u"--base"_s, dir.filePath(u"main"_s)},
                               {}),
              0);
    ASSERT_EQ(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Second"_s,
                                u"--base"_s, dir.filePath(u"second"_s)},
                               {}),
              0);
    // A profile name already taken is refused, and the count of 2 read below shows that the
    // refused call added nothing.
    EXPECT_NE(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Second"_s,
                                u"--base"_s, dir.filePath(u"third"_s)},
                               {}),
              0);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profiles"_s, u"count"_s), u"2"_s);
    // Creating the second profile leaves the first one selected.
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profiles"_s, u"CurSel"_s), u"0"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profile0"_s, u"ProfileName"_s), u"Основной"_s);
    // The base path is stored with a closing slash although --base was given without one.
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profile1"_s, u"BasePath"_s), dir.filePath(u"second/"_s));
    // Named identifiers beside the profiles; registering one again renames it.
    for (const QString &name : {u"Old name"_s, u"ЭДО с ЖВТ"_s}) {
        ASSERT_EQ(TestPki::CertMgr({u"register-oid"_s, u"--ini"_s, ini, u"--oid"_s,
                                    u"1.3.6.1.4.1.32473.1.1"_s, u"--ln"_s, name},
                                   {}),
                  0);
    }
    EXPECT_EQ(CertMgrTestCrudini(ini, u"OIDs"_s, u"count"_s), u"1"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"OID0"_s, u"LN"_s), u"ЭДО с ЖВТ"_s);
    // create-profile makes the local store itself, under the base path. Listing it while empty
    // succeeds and prints nothing.
    EXPECT_TRUE(QFile::exists(dir.filePath(u"second/local.gdbm"_s)));
    QByteArray listing;
    EXPECT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, dir.filePath(u"second/local.gdbm"_s)}, {},
                               &listing),
              0);
    EXPECT_TRUE(listing.isEmpty());
}

TEST(CertMgr, ListsTheTrustedRootTheCertificatesAndTheCrl)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, pki.File(u"local.gdbm"_s)}, {}, &listing),
              0);
    // Trimming drops the last newline, which would otherwise give the split an empty ninth
    // element.
    const QList<QByteArray> lines = listing.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith("root\tTest Depository Root\t"));
    // The first line has no newline before it, so this counts roots among the other seven lines
    // only.
    EXPECT_EQ(listing.count("\nroot\t"), 0) << "only the imported root is a trust anchor";
    EXPECT_TRUE(lines[2].startsWith("cert\tOwn Participant\t"));
    EXPECT_TRUE(lines[7].startsWith("crl\t"));
    EXPECT_TRUE(lines[7].endsWith("\t1"));
}

// The password never sits in the store in the clear, the store is its owner's only, and a
// wrong password is refused without being echoed.
TEST(CertMgr, KeepsThePersonalStoreSecret)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    const QString pse = pki.File(u"own.pse"_s);
    EXPECT_EQ(QFileInfo(pse).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    QFile file(pse);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(TestPki::Password()));

    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--pse"_s, pse}, TestPki::Password() + '\n', &listing),
              0);
    EXPECT_TRUE(listing.startsWith("key\tOwn Participant\t"));

    // A QProcess gives both output streams, so the search for the password covers the error text
    // as well as the normal output.
    QProcess process;
    process.start(BuiltFile(TBuiltFile::Certmgr), {u"list"_s, u"--pse"_s, pse});
    process.write("not-the-password-42\n");
    // End of input after the one line: the tool cannot sit waiting for a second attempt.
    process.closeWriteChannel();
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray said = process.readAllStandardError() + process.readAllStandardOutput();
    EXPECT_FALSE(said.contains("not-the-password-42"));
}

// The personal store opens with the password and holds the own key pair.
static void CertMgrTestOpensWith(const QString &pse, const QByteArray &password)
{
    QByteArray listing;
    EXPECT_EQ(TestPki::CertMgr({u"list"_s, u"--pse"_s, pse}, password + '\n', &listing), 0);
    EXPECT_TRUE(listing.startsWith("key\tOwn Participant\t")) << listing.toStdString();
}

// tarn-certmgr on a pseudo-terminal, answered as a user answers: each prompt awaited before
// its line is typed. Everything the terminal showed is kept.
class CertMgrTerminal
{
public:
    // Starts the tool in a child whose standard streams are all the new terminal, with m_master as
    // the test's end of it. When the fork fails m_pid is -1, which Started() reports.
    explicit CertMgrTerminal(const QStringList &arguments)
    {
        // Made before the fork: the child only executes.
        std::vector<std::string> texts{
            BuiltFile(TBuiltFile::Certmgr).toStdString()};
        for (const QString &argument : arguments)
            texts.push_back(argument.toStdString());
        // These pointers lead into the strings of texts, so they are taken only after its last
        // push_back; a vector that grew later would move the strings and leave them dangling.
        std::vector<char *> argv;
        for (std::string &text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and buffered output the child inherited from the test
            // program. Finish() would return this 127, which no case expects.
            _exit(127);
        }
    }
    // Ends a tool that Finish() has not collected, as when an ASSERT leaves the test early, and
    // waits for it so that no zombie stays. After Finish() m_pid is -1 and only the descriptor is
    // left to close.
    ~CertMgrTerminal()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            close(m_master);
    }
    CertMgrTerminal(const CertMgrTerminal &) = delete;
    CertMgrTerminal &operator=(const CertMgrTerminal &) = delete;

    bool Started() const { return m_pid > 0; }
    // Reads until the terminal shows text after what was awaited before; false when the tool
    // ended (or showed nothing for long) first.
    bool Await(const QByteArray &text)
    {
        for (;;) {
            // Searched before reading, because one read may already have brought the awaited text
            // along with an earlier one. The search covers everything since the last match, so a
            // prompt split over two reads is found too.
            const qsizetype at = m_shown.indexOf(text, m_awaited);
            if (at >= 0) {
                m_awaited = at + text.size();
                return true;
            }
            if (!ReadSome())
                return false;
        }
    }
    // The newline stands for the Enter key. A failed ASSERT returns from this method only: the
    // test is marked as failed but its dialogue goes on.
    void Type(const QByteArray &line)
    {
        const QByteArray bytes = line + '\n';
        ASSERT_EQ(write(m_master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Reads to the end; the exit code, -1 when the tool did not end by itself.
    int Finish()
    {
        // The output is drained before the wait; a tool blocked on a full terminal buffer would
        // otherwise never end.
        while (ReadSome()) {
        }
        int status = 0;
        const pid_t pid = m_pid;
        // Cleared before the wait, so that the destructor does not signal a process number that
        // has been collected and may belong to another process by then.
        m_pid = -1;
        // A tool killed by a signal has no exit code and counts as -1.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }
    const QByteArray &Shown() const { return m_shown; }

private:
    // false at the end of the output.
    bool ReadSome()
    {
        pollfd fd{m_master, POLLIN, 0};
        // Only a bound on a hung tool: it answers at once.
        if (poll(&fd, 1, 30000) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        // An interrupted read returns true although nothing was added, so the callers simply try
        // again; end of file and other errors end the output.
        if (n <= 0)
            return n < 0 && errno == EINTR; // EIO: the tool closed the terminal
        m_shown.append(buffer, n);
        return true;
    }

    // The child still to be waited for, or -1.
    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_shown;
    // Offset in m_shown just after the last text Await() found. It only moves forward, so one
    // occurrence cannot answer two waits.
    qsizetype m_awaited = 0;
};

// On a terminal every password is asked for by a prompt and typed without echo; a new store's
// password is asked twice; a wrong password names the file it does not open.
TEST(CertMgr, AsksForPasswordsOnATerminalWithoutEchoingThem)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QTemporaryDir dir;
    const QString p12 = pki.File(u"own.p12"_s);
    const QString pse = dir.filePath(u"new.pse"_s);
    const QString own = pki.File(u"own.pse"_s);
    const QByteArray filePrompt = (u"Пароль файла "_s + p12 + u": "_s).toUtf8();
    const QByteArray newPrompt = "Пароль нового хранилища: ";
    const QByteArray againPrompt = "Повторите пароль нового хранилища: ";
    struct Exchange
    {
        QByteArray prompt;
        QByteArray typed;
    };
    // One run of the tool: the dialogue typed, the text that must appear somewhere on the
    // terminal, and whether the new store's file exists afterwards.
    struct Case
    {
        const char *what;
        QStringList arguments;
        QList<Exchange> dialogue;
        int exitCode;
        QByteArray said;
        bool storeMade;
    };
    const QStringList import = {u"import-pkcs12"_s, u"--p12"_s, p12, u"--pse"_s, pse};
    // The order matters: the import cases share one store path, and the case that creates it
    // stands last. Placed earlier, its file would still be there when the following cases expect
    // none.
    const Case cases[] = {
        {"a wrong password of the file",
         import,
         {{filePrompt, "wrong-p12-pass"}},
         1,
         (u"tarn-certmgr: Неверный пароль файла "_s + p12 + u"."_s).toUtf8(),
         false},
        {"the new password typed differently the second time",
         import,
         {{filePrompt, TestPki::Password()},
          {newPrompt, "new-store-pass"},
          {againPrompt, "other-store-pass"}},
         1,
         "tarn-certmgr: Пароли не совпадают; хранилище не создано.",
         false},
        {"an existing store listed",
         {u"list"_s, u"--pse"_s, own},
         {{(u"Пароль хранилища "_s + own + u": "_s).toUtf8(), TestPki::Password()}},
         0,
         "key\tOwn Participant\t",
         false},
        {"a new store",
         import,
         {{filePrompt, TestPki::Password()},
          {newPrompt, "new-store-pass"},
          {againPrompt, "new-store-pass"}},
         0,
         "key pair Own Participant",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CertMgrTerminal terminal(c.arguments);
        ASSERT_TRUE(terminal.Started());
        for (const Exchange &exchange : c.dialogue) {
            ASSERT_TRUE(terminal.Await(exchange.prompt)) << terminal.Shown().toStdString();
            terminal.Type(exchange.typed);
        }
        EXPECT_EQ(terminal.Finish(), c.exitCode) << terminal.Shown().toStdString();
        EXPECT_TRUE(terminal.Shown().contains(c.said)) << terminal.Shown().toStdString();
        // A terminal shows typed input in its own output unless echo is switched off, so a
        // password the tool did not hide would be found here. Finish() has read everything by this
        // point.
        for (const Exchange &exchange : c.dialogue)
            EXPECT_FALSE(terminal.Shown().contains(exchange.typed))
                << "echoed: " << terminal.Shown().toStdString();
        EXPECT_EQ(QFile::exists(pse), c.storeMade);
    }
    // The store made opens with the password typed for it.
    CertMgrTestOpensWith(pse, "new-store-pass");
}

// From a pipe the passwords are the lines as they come, with no prompt in the output; a new
// store's empty password is the file's; a wrong one is named in a sentence.
TEST(CertMgr, ReadsPasswordsFromAPipeWithoutPrompts)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QTemporaryDir dir;
    const QString p12 = pki.File(u"own.p12"_s);
    const QString pse = dir.filePath(u"new.pse"_s);
    // Hands back the error output alone. The checks below compare it whole, so a prompt written
    // there would fail them as surely as a wrong message.
    const auto run = [](const QStringList &arguments, const QByteArray &input, QByteArray &said) {
        const TPeerRun done = RunPeerProcess(u"tarn-certmgr"_s, BuiltFile(TBuiltFile::Certmgr),
                                             arguments, 120000, input);
        said = done.ErrorOutput;
        return done.ExitCode;
    };
    const QStringList import = {u"import-pkcs12"_s, u"--p12"_s, p12, u"--pse"_s, pse};
    QByteArray said;
    EXPECT_EQ(run(import, "wrong-p12-pass\n", said), 1);
    EXPECT_EQ(said, (u"tarn-certmgr: Неверный пароль файла "_s + p12 + u".\n"_s).toUtf8());
    EXPECT_FALSE(QFile::exists(pse));

    // Two lines: the file's password ended by "\r\n", then an empty one for the new store. The
    // carriage return must not become part of the password, and the empty answer takes over the
    // file's password, as the last check confirms.
    EXPECT_EQ(run(import, TestPki::Password() + "\r\n\n", said), 0);
    EXPECT_EQ(said, QByteArray()) << "no prompt";
    EXPECT_EQ(run({u"list"_s, u"--pse"_s, pse}, "wrong-store-pass\n", said), 1);
    EXPECT_EQ(said, (u"tarn-certmgr: Неверный пароль хранилища "_s + pse + u".\n"_s).toUtf8());
    CertMgrTestOpensWith(pse, TestPki::Password());
}

TEST(CertMgr, TrustsOnlySelfSignedRoots)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QTemporaryDir dir;
    const QString store = dir.filePath(u"local.gdbm"_s);
    EXPECT_NE(
        TestPki::CertMgr(
            {u"import-root"_s, u"--cert"_s, pki.File(u"depo.pem"_s), u"--store"_s, store}, {}),
        0);
    // The same kind of certificate import-root would accept comes in through import-cert and is
    // listed as "cert", not "root": trust comes from the command used, not from being self-signed.
    ASSERT_EQ(TestPki::CertMgr({u"import-cert"_s, u"--cert"_s, pki.File(u"strangerroot.pem"_s),
                                u"--store"_s, store},
                               {}),
              0);
    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, store}, {}, &listing), 0);
    EXPECT_TRUE(listing.startsWith("cert\tStranger Root\t"));
}

} // namespace tarn::test
