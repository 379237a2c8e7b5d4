#include <app/composition.h>
#include <documents/manager/document_manager.h>
#include <shell/main_window.h>
#include <shell/program_entry.h>
#include <shell/shutdown.h>

#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/db/pg_connection_params.h>
#include <foundation/db/udl_file.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <xml/garbage_file_list.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(ShellStart, OpensSettingsShowsTitledWindowAndCleansUpAtTheEnd)
{
    test::TempProgramDir home;
    test::ScopedScriptedMessages messages;
    const QString othersFile = home.writeFile(u"Tmp/sub/leftover.xml"_s, "x");
    home.writeFile(u"foundation.keep"_s, "z");

    OpenSettingsAndLog();
    ASSERT_NE(SettingsStore(), nullptr);
    EXPECT_EQ(SettingsStore()->GetStr(u"TempDir"_s), home.filePath(u"Tmp"_s));
    EXPECT_EQ(GetTarnLogFile().FileName(), home.filePath(u"shell_tests.log"_s));
    const QString own = CreateProgramTempDir(SettingsStore()->GetStr(u"TempDir"_s));
    EXPECT_TRUE(own.startsWith(home.filePath(u"Tmp/tarn-"_s))) << own.toStdString();
    EXPECT_EQ(ProgramTempDir(), own);
    ASSERT_TRUE(QDir().mkpath(own + u"/unpacked"_s));
    const QString registered = home.writeFile(u"Import/view.xml"_s, "v");
    AddGarbageFile(registered);

    {
        TfrmMain window;
        window.show();
        EXPECT_EQ(window.windowTitle(), u"ПО \"Тивер\""_s);
        EXPECT_EQ(window.centralWidget(), window.findChild<QMdiArea *>(u"mdiArea"_s));
        EXPECT_TRUE(window.EndRequested()) << "without a connection the start-up ends";
    }

    ShutdownCleanup();
    EXPECT_EQ(SettingsStore(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(registered));
    EXPECT_TRUE(QFile::exists(othersFile)) << "someone else's file in TempDir";
    EXPECT_TRUE(QFile::exists(home.filePath(u"foundation.keep"_s)));
    const QString ini = FromWin1251(home.readFile(u"shell_tests.ini"_s));
    EXPECT_TRUE(ini.contains(u"[Params]\r\n"_s));
    EXPECT_TRUE(
        ini.contains(u"UnknownFilesDir="_s + home.path() + u"/Import/Неизвестные файлы\r\n"_s));
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST(ShellStart, NeverEmptiesTheProgramFolderNamedAsTempDir)
{
    test::TempProgramDir home;
    home.writeFile(u"shell_tests.ini"_s, "[Params]\r\nTempDir=" + home.path().toUtf8() + "\r\n");
    home.writeFile(u"DataQvt.db"_s, "data");

    OpenSettingsAndLog();
    const QString own = CreateProgramTempDir(SettingsStore()->GetStr(u"TempDir"_s));
    EXPECT_EQ(QFileInfo(own).path(), home.path());
    ShutdownCleanup();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_EQ(home.readFile(u"DataQvt.db"_s), QByteArray("data"));
}

namespace {

// Plays the user of a whole run of the program entry: answers the login dialog as the new
// database's administrator (noting its caption), sets the password the administrator of a new
// database is asked for, and closes the main window once it shows. A run that neither asks
// nor ends is ended with exit code 2, so the suite never hangs.
class ShellUser
{
public:
    ShellUser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { step(); });
        m_poll.start(20);
        QTimer::singleShot(120000, &m_poll, [] { QApplication::exit(2); });
    }

    QStringList loginCaptions;
    bool sawMainWindow = false;
    // Typed into the login dialog.
    QString loginPassword;
    // Set when asked for a new password; an empty one cancels the question.
    QString newPassword = u"Пароль-1"_s;
    int passwordQuestions = 0;
    // Set at the login, as the switch "-log" would: every step after it writes the log.
    int logLevelAtLogin = -1;

private:
    void step()
    {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            auto *name = dialog->findChild<QLineEdit *>(u"UserNameEdit"_s);
            auto *ok = dialog->findChild<QPushButton *>(u"OkBtn"_s);
            if (name && ok) {
                loginCaptions.append(dialog->windowTitle());
                if (logLevelAtLogin >= 0)
                    GetTarnLogFile().SetLogLevel(logLevelAtLogin);
                name->setText(u"admin"_s);
                dialog->findChild<QLineEdit *>(u"PasswordEdit"_s)->setText(loginPassword);
                ok->click();
            } else if (dialog->objectName() == u"frmEditUser") {
                answerPasswordQuestion(*dialog);
            }
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && qobject_cast<TfrmMain *>(widget)) {
                sawMainWindow = true;
                widget->close();
            }
        }
    }

    void answerPasswordQuestion(QWidget &dialog)
    {
        ++passwordQuestions;
        if (newPassword.isEmpty()) {
            dialog.findChild<QPushButton *>(u"btnCancel"_s)->click();
            return;
        }
        for (const QString &edit : {u"edNewPassword"_s, u"edConfirmPassword"_s})
            dialog.findChild<QLineEdit *>(edit)->insert(newPassword);
        dialog.findChild<QPushButton *>(u"btnOk"_s)->click();
    }

    QTimer m_poll;
};

// A TCP listener on 127.0.0.1 that nobody serves: the kernel completes the connections it is
// offered, and not a byte is ever read or sent back.
class SilentServer
{
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_socket, 4) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    Q_DISABLE_COPY_MOVE(SilentServer)

    // 0 when the listener could not be set up.
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Runs the code of its scope as user "nobody" when the tests run as root, for whom permission
// bits stop no write; as anybody else it changes nothing.
class RunAsNobody
{
public:
    RunAsNobody()
    {
        // As the program does at its start: a process that changed its effective user can no
        // longer read its own executable's link.
        ProgramFilePath();
        if (geteuid() == 0)
            m_switched = seteuid(kNobody) == 0;
    }
    ~RunAsNobody()
    {
        if (m_switched) [[maybe_unused]]
            const int back = seteuid(0);
    }
    Q_DISABLE_COPY_MOVE(RunAsNobody)

    static constexpr uid_t kNobody = 65534;

private:
    bool m_switched = false;
};

} // namespace

// The whole road of a start on a new file database: the login dialog appears, naming the
// database file, the administrator logs in with the empty initial password, and the main
// window opens. The database, copied as the build or a clerk copies files (readable by all),
// is its owner's alone once the program has started on it.
TEST(ShellStart, AdministratorLogsInToANewDatabaseAndReachesTheMainWindow)
{
    test::TempProgramDir home;
    const QString database = home.filePath(u"DataQvt.db"_s);
    test::MakeTestDatabaseFile(database);
    ASSERT_TRUE(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    ShellUser user;

    EXPECT_EQ(RunWorkstationGuarded(&InstallWorkstationServices), 0);
    // The viewers the document manager calls are the program's own, not only the tests'.
    EXPECT_TRUE(DocumentManager().Parts().Presenter.ShowDocumentInMainView);
    EXPECT_TRUE(DocumentManager().Parts().Presenter.ShowFile);
    EXPECT_EQ(user.loginCaptions,
              QStringList{u"Подключение к БД "_s + home.filePath(u"DataQvt.db"_s)});
    EXPECT_EQ(user.passwordQuestions, 1);
    EXPECT_TRUE(user.sawMainWindow);
    EXPECT_TRUE(QFile::exists(home.filePath(u"shell_tests.ini"_s)))
        << "settings written at the end";
    EXPECT_EQ(QFile::permissions(database) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

// Every file below folder, read as bytes; empty when none holds text in either code page.
static QStringList filesHolding(const QString &folder, const QString &text)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(text.toUtf8()) || bytes.contains(ToWin1251(text)))
            holding.append(file.fileName());
    }
    return holding;
}

// The administrator of a new file database has no password: the first login asks for one
// before the main window opens (a cancel ends the program as a cancelled login does); from
// then on only the new password lets him in, and it is written to no file.
TEST(ShellStart, FirstLoginToANewDatabaseSetsTheAdministratorsPassword)
{
    test::TempProgramDir home;
    test::ScopedScriptedMessages messages;
    test::MakeTestDatabaseFile(home.filePath(u"DataQvt.db"_s));
    const QString password = u"Тайна'42"_s;
    struct Run
    {
        const char *what;
        QString loginPassword;
        QString newPassword; // empty: the question is cancelled
        int exitCode;
        int passwordQuestions;
        bool mainWindow;
    };
    const Run runs[] = {
        {"the question cancelled", {}, {}, 1, 1, false},
        {"the password set", {}, password, 0, 1, true},
        {"the empty password refused", {}, password, 1, 0, false},
        {"the new password accepted", password, password, 0, 0, true},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.what);
        ShellUser user;
        user.logLevelAtLogin = 2;
        user.loginPassword = run.loginPassword;
        user.newPassword = run.newPassword;
        EXPECT_EQ(RunWorkstationGuarded(&InstallWorkstationServices), run.exitCode);
        EXPECT_EQ(user.passwordQuestions, run.passwordQuestions);
        EXPECT_EQ(user.sawMainWindow, run.mainWindow);
    }
    EXPECT_EQ(messages->Shown(),
              QStringList{u"Неправильно указано имя пользователя или пароль."_s});
    EXPECT_EQ(filesHolding(home.path(), password), QStringList());
}

// A program folder whose name has letters Windows-1251 lacks: the settings written at the end
// keep its path whole (as UTF-8 with a byte-order mark), so the next start finds the database.
TEST(ShellStart, ProgramFolderOutsideTheCodePageStartsTwice)
{
    test::TempProgramDir home(u"café-Straße"_s);
    test::ScopedScriptedMessages messages;
    const QString database = home.filePath(u"DataQvt.db"_s);
    test::MakeTestDatabaseFile(database);
    const QString password = u"Пароль-1"_s;

    for (const QString &loginPassword : {QString(), password}) {
        SCOPED_TRACE(loginPassword.isEmpty() ? "first start" : "second start");
        ShellUser user;
        user.loginPassword = loginPassword;
        user.newPassword = password;
        EXPECT_EQ(RunWorkstationGuarded(&InstallWorkstationServices), 0);
        EXPECT_EQ(user.loginCaptions, QStringList{u"Подключение к БД "_s + database});
        EXPECT_TRUE(user.sawMainWindow);
    }
    EXPECT_TRUE(messages->Shown().isEmpty()) << messages->Shown().join(u" / "_s).toStdString();
    const QByteArray ini = home.readFile(u"shell_tests.ini"_s);
    EXPECT_TRUE(ini.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(ini.contains((u"TempDir="_s + home.filePath(u"Tmp"_s) + u"\r\n"_s).toUtf8()));
}

// A program folder nobody may write to (the database elsewhere): the log that cannot be opened
// and the settings that cannot be saved end nothing; the user works and the program ends
// cleanly, telling only that the settings were not saved.
TEST(ShellStart, ReadOnlyProgramFolderEndsCleanly)
{
    test::TempProgramDir home;
    test::ScopedScriptedMessages messages;
    QTemporaryDir data;
    const QString database = data.filePath(u"DataQvt.db"_s);
    test::MakeTestDatabaseFile(database);
    home.writeFile(u"shell_tests.ini"_s, "[Params]\r\nDatabaseFile=" + database.toUtf8() + "\r\n");
    // The database's folder stays open to the user the program runs as.
    QFile::setPermissions(data.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(database, QFileDevice::Permissions(0x6666));
    QFile::setPermissions(home.path(), QFileDevice::Permissions(0x5555));
    const QStringList before = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ShellUser user;
    user.logLevelAtLogin = 1;

    int exitCode = -1;
    {
        const RunAsNobody nobody;
        exitCode = RunWorkstationGuarded(&InstallWorkstationServices);
    }
    QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7700));

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(user.sawMainWindow);
    ASSERT_EQ(messages->Shown().size(), 1) << messages->Shown().join(u" / "_s).toStdString();
    EXPECT_TRUE(
        messages->Shown().front().startsWith(u"Не удалось сохранить настройки программы"_s));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A server that takes the connection and never answers: the connection gives up after the
// configured time and the message names the server; the login dialog named it too.
TEST(ShellStart, ServerThatNeverAnswersEndsTheStartWithItsName)
{
    test::TempProgramDir home;
    test::ScopedScriptedMessages messages;
    const SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    home.writeFile(u"shell_tests.ini"_s, "[Params]\r\nCurrentDB=SQLSERVER\r\nConnectTimeout=2\r\n");
    UDLFileFromPgConnectionParams(
        {u"127.0.0.1"_s, silent.port(), u"depo"_s, u"ivanov"_s, QString(), false})
        .SaveToFile(home.filePath(u"shell_tests.udl"_s));
    const QString server = u"\"depo\" на сервере 127.0.0.1:"_s + QString::number(silent.port());
    ShellUser user;

    EXPECT_EQ(RunWorkstationGuarded(&InstallWorkstationServices), 1);
    EXPECT_EQ(user.loginCaptions, QStringList{u"Подключение к БД "_s + server});
    EXPECT_FALSE(user.sawMainWindow);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().front().contains(server))
        << messages->Shown().front().toStdString();
}

} // namespace tarn
