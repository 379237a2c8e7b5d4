#include <shell/main_window.h>
#include <shell/program_entry.h>
#include <shell/shutdown.h>

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>

#include <QDir>
#include <QFile>
#include <QMdiArea>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(ShellStart, OpensSettingsShowsTitledWindowAndCleansUpAtTheEnd)
{
    test::TempProgramDir home;
    test::ScopedScriptedMessages messages;
    home.writeFile(u"Tmp/sub/leftover.xml"_s, "x");
    home.writeFile(u"Tmp/package.zip"_s, "y");
    home.writeFile(u"foundation.keep"_s, "z");

    OpenSettingsAndLog();
    ASSERT_NE(SettingsStore(), nullptr);
    EXPECT_EQ(SettingsStore()->GetStr(u"TempDir"_s), home.filePath(u"Tmp"_s));
    EXPECT_EQ(GetTarnLogFile().FileName(), home.filePath(u"shell_tests.log"_s));

    {
        TfrmMain window;
        window.show();
        EXPECT_EQ(window.windowTitle(), u"ПО \"Тивер\""_s);
        EXPECT_EQ(window.centralWidget(), window.findChild<QMdiArea *>(u"mdiArea"_s));
    }

    ShutdownCleanup();
    EXPECT_EQ(SettingsStore(), nullptr);
    EXPECT_TRUE(QDir(home.filePath(u"Tmp"_s)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(home.filePath(u"foundation.keep"_s)));
    const QString ini = FromWin1251(home.readFile(u"shell_tests.ini"_s));
    EXPECT_TRUE(ini.contains(u"[Params]\r\n"_s));
    EXPECT_TRUE(ini.contains(u"UnknownFilesDir="_s + home.path() + u"/Import/Неизвестные файлы\r\n"_s));
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST(ShellStart, NeverEmptiesTheProgramFolderNamedAsTempDir)
{
    test::TempProgramDir home;
    home.writeFile(u"shell_tests.ini"_s, "[Params]\r\nTempDir=" + home.path().toUtf8() + "\r\n");
    home.writeFile(u"DataQvt.db"_s, "data");

    OpenSettingsAndLog();
    ShutdownCleanup();
    EXPECT_EQ(home.readFile(u"DataQvt.db"_s), QByteArray("data"));
}

} // namespace tarn

#include <schema/schema.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace tarn {

// The whole road of a start on a new file database: the login dialog appears, the
// administrator logs in with the empty initial password, and the main window opens.
TEST(ShellStart, AdministratorLogsInToANewDatabaseAndReachesTheMainWindow)
{
    test::TempProgramDir home;
    CreateSqliteDatabaseFile(home.filePath(u"DataQvt.db"_s));
    bool sawLogin = false;
    bool sawMainWindow = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            auto *name = dialog->findChild<QLineEdit *>(u"UserNameEdit"_s);
            auto *ok = dialog->findChild<QPushButton *>(u"OkBtn"_s);
            if (name && ok) {
                sawLogin = true;
                name->setText(u"admin"_s);
                ok->click();
            }
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && qobject_cast<TfrmMain *>(widget)) {
                sawMainWindow = true;
                widget->close();
            }
        }
    });
    poll.start(20);
    QTimer::singleShot(20000, qApp, [] { QApplication::exit(2); }); // never hang the suite

    EXPECT_EQ(RunWorkstation(), 0);
    EXPECT_TRUE(sawLogin);
    EXPECT_TRUE(sawMainWindow);
    EXPECT_TRUE(QFile::exists(home.filePath(u"shell_tests.ini"_s))) << "settings written at the end";
}

} // namespace tarn
