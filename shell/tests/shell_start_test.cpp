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
