/*
 * Tests the check made at login, which brings an old database up to the program's schema version
 * through a loaded library, offers to compact it, switches order formats and runs a script named
 * on the command line. Message boxes are scripted: answers are queued before the check, in the
 * order the questions will come, and the texts shown are compared afterwards. Each fixture has its
 * own temporary program folder, where the library or the script is put. The splitting and running
 * of script files is also tested by itself.
 */
#include <foundation/connection/schema_update_library.h>
#include <foundation/connection/schema_version_check.h>
#include <foundation/connection/script_file.h>

#include <foundation/cmdline/command_line.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// The test libraries, built beside the test executable.
static QString schemaTestLibrary(const QString &target)
{
    // An absolute path from the executable's folder, so the current directory does not matter.
    return QCoreApplication::applicationDirPath() + u"/update_lib/lib"_s + target + u".so"_s;
}

// Fixture for the version check on a temporary SQLite database, which starts at the current
// version, 86. A test that needs an old database sets 85 first. The folder, the database and the
// messages are members, so they outlive the data module freed in TearDown.
class SchemaUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateSettingsStore();
        SettingsStore()->SetInt(u"UserID"_s, 1);
        SettingsStore()->SetStr(u"ComputerName"_s, u"PC-1"_s);
        InitThreadDU(m_db.connectionName());
    }
    void TearDown() override
    {
        FreeThreadDU();
        // SetUp makes no log viewer, but an update may: the compaction test reads its lines.
        FreeLogViewer();
        FreeSettingsStore();
    }

    // ExecSql returns the error text, empty on success. A failed ASSERT here ends this helper
    // only, not the test that called it.
    void setVersion(const QString &version) const
    {
        ASSERT_EQ(test::ExecSql(m_db.db(), u"update control set varvalue = '"_s + version +
                                               u"' where systemid = 'SYS' and "
                                               u"varname = 'SCHEMA_VERSION'"_s),
                  QString());
    }
    QString version() const
    {
        return test::QueryValue(m_db.db(), u"select varvalue from control where systemid = "
                                           u"'SYS' and varname = 'SCHEMA_VERSION'"_s)
            .toString();
    }
    // Puts a test library into the program folder under the name the program looks for.
    void installLibrary(const QString &target, const QString &name = u"updateDll.dll"_s) const
    {
        // QFile::copy does not overwrite but returns false, so a test that installs a second
        // library must remove the first.
        ASSERT_TRUE(QFile::copy(schemaTestLibrary(target), m_home.filePath(name)))
            << schemaTestLibrary(target).toStdString();
    }
    // Each check gets a new updater without a command line, so no script is run. True means that
    // the login may go on.
    bool runCheck() const
    {
        TBaseSchemaUpdater updater;
        return updater.CheckAndUpdate();
    }

    test::TempProgramDir m_home;
    test::TempSqliteDatabase m_db;
    test::ScopedScriptedMessages m_messages;
};

TEST_F(SchemaUpdate, ACurrentDatabasePassesWithoutAQuestion)
{
    EXPECT_TRUE(CheckSchemaVersion());
    EXPECT_EQ(m_messages->Shown(), QStringList());
}

TEST_F(SchemaUpdate, AnOldDatabaseIsBroughtUpToDateThroughTheLibrary)
{
    setVersion(u"85"_s);
    installLibrary(u"tarn_test_update"_s);
    // Only the update question has a queued answer. The compaction question falls to the default,
    // no, which is why three messages come and none of them speaks of a failed compaction.
    m_messages->QueueAnswer(IDYES);

    EXPECT_TRUE(runCheck());

    EXPECT_EQ(version(), u"86"_s);
    // The library's own mark holds the version it started from, which proves that it ran.
    EXPECT_EQ(test::QueryValue(m_db.db(), u"select from_version from test_update_mark"_s).toInt(),
              85);
    // The update leaves no lock behind.
    EXPECT_EQ(test::QueryValue(m_db.db(), u"select count(*) from locks"_s).toInt(), 0);
    ASSERT_EQ(m_messages->Shown().size(), 3);
    EXPECT_TRUE(m_messages->Shown()[0].contains(u"с версии 85 до версии 86"_s));
    EXPECT_TRUE(m_messages->Shown()[1].startsWith(u"Для окончания обновления"_s));
    EXPECT_EQ(m_messages->Shown()[2], u"База данных успешно обновлена."_s);
}

// The file database is offered its compaction once the update has passed: "Да" compacts, with
// the action log window saying so; a compaction that fails, or that this program cannot do,
// is said and leaves the update done and the login going on; "Нет" leaves it for later.
TEST_F(SchemaUpdate, AnUpdatedFileDatabaseIsOfferedItsCompaction)
{
    struct Case
    {
        const char *what;
        int answer;
        // Whether the program offers the compaction hook at all.
        bool installed;
        bool fails;
        // How often the hook must have been called. A failing compaction counts as 1, because the
        // hook counts before it throws.
        int compactions;
        QString said; // what is said of the compaction, empty for nothing
    };
    const Case cases[] = {
        {"compacted", IDYES, true, false, 1, {}},
        {"the compaction fails", IDYES, true, true, 1,
         u"База данных не сжата: Файл базы данных открыт другой программой"_s},
        {"no compaction in this program", IDYES, false, false, 0,
         u"База данных не сжата: сжатие в этой программе недоступно. Сожмите базу данных позже "
         "(\"Администрирование\" > \"Оптимизация базы данных\")."_s},
        {"later", IDNO, true, false, 0, {}},
    };
    installLibrary(u"tarn_test_update"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has raised the version to 86, so each one starts again from 85.
        setVersion(u"85"_s);
        // The library's own mark of its run, made anew by each update.
        ASSERT_EQ(test::ExecSql(m_db.db(), u"drop table if exists test_update_mark"_s), QString());
        int compactions = 0;
        QString shownWhileCompacting;
        TSchemaCheckHooks hooks;
        // The hook refers to variables of this pass of the loop and must not outlive it; the guard
        // below takes it away.
        hooks.CompactDatabase = [&] {
            ++compactions;
            // The log is read during the compaction, since the line that announces it must be
            // there before the work begins.
            const TLogViewerLines *lines = GetLogViewerLines();
            if (lines && lines->Count() > 0)
                shownWhileCompacting = lines->Get(lines->Count() - 1);
            if (c.fails)
                throw Exception(u"Файл базы данных открыт другой программой"_s);
        };
        // Empty hooks stand for a program that cannot compact.
        SetSchemaCheckHooks(c.installed ? std::move(hooks) : TSchemaCheckHooks());
        // Declared after the variables the hook refers to, so it runs before they are destroyed,
        // also when an ASSERT leaves the loop.
        const auto noHooks = qScopeGuard([] { SetSchemaCheckHooks({}); });
        // The messages pile up over all the cases, so each one looks only at those added after
        // this count.
        const qsizetype before = m_messages->Shown().size();
        // The first answer is for the update, the second for the compaction.
        m_messages->QueueAnswer(IDYES);
        m_messages->QueueAnswer(c.answer);

        EXPECT_TRUE(runCheck());

        EXPECT_EQ(version(), u"86"_s);
        EXPECT_EQ(compactions, c.compactions);
        // After the update question come the compaction question, a complaint if there is one, and
        // the success message: two texts for "later", three for "the compaction fails".
        QStringList said{u"Для окончания обновления необходимо сжать базу данных.\r"
                         u"(Предварительно убедившись, что с базой никто больше не "
                         u"работает)\rСжать базу сейчас или вы это сделаете позже ?"_s};
        if (!c.said.isEmpty())
            said << c.said;
        said << u"База данных успешно обновлена."_s;
        // The + 1 steps over the update question, which is the same in each case.
        EXPECT_EQ(m_messages->Shown().mid(before + 1), said);
        if (c.compactions > 0) {
            EXPECT_EQ(shownWhileCompacting, u"Сжатие базы данных ... "_s);
        }
    }
}

TEST_F(SchemaUpdate, ARefusedOrFailedUpdateEndsTheLoginAndLeavesTheVersion)
{
    struct Case
    {
        const char *what;
        int answer;
        QString library; // target to install as updateDll.dll, empty for none
        QString message; // start of the last message shown
    };
    // Three ways to fail: the user refuses, the file is absent, or the library loads but lacks the
    // function to call. Each must return false and leave version 85.
    const Case cases[] = {
        {"user says no", IDNO, u"tarn_test_update"_s, u"Для корректной работы"_s},
        {"no library file", IDYES, QString(), u"Не нaйден файл \"updateDll.dll\""_s},
        {"library without the entry point", IDYES, u"tarn_test_update_noentry"_s,
         u"Обновление прошло неудачно."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setVersion(u"85"_s);
        // The first case leaves a working library behind. It has to go, or the second case would
        // find it and the third could not copy its own over it.
        QFile::remove(m_home.filePath(u"updateDll.dll"_s));
        if (!c.library.isEmpty())
            installLibrary(c.library);
        m_messages->QueueAnswer(c.answer);
        EXPECT_FALSE(runCheck());
        EXPECT_EQ(version(), u"85"_s);
        ASSERT_FALSE(m_messages->Shown().isEmpty());
        // The last message is the one that tells why the login ends; only its beginning is
        // compared.
        EXPECT_TRUE(m_messages->Shown().last().startsWith(c.message))
            << m_messages->Shown().last().toStdString();
    }
}

TEST_F(SchemaUpdate, TheLibraryIsLoadedOnlyByAbsolutePath)
{
    // A working library lies in the program folder under this very name, so the refusal is due to
    // the relative path.
    installLibrary(u"tarn_test_update"_s);
    TSchemaUpdateLibrary relative(u"updateDll.dll"_s);
    EXPECT_FALSE(relative.UpdateVersion(86, 85, m_db.connectionName()));
    EXPECT_EQ(relative.State(), TSchemaUpdateLibrary::TState::Failed);
    EXPECT_EQ(version(), u"86"_s);
}

TEST_F(SchemaUpdate, SwitchesOrderFormatsWhoseDateHasCome)
{
    // 17 and 18 are the old formats of the October switch-over, with 82 and 60 as their
    // successors. 66 and 117 are the old and new 16/4, and 146 waits to be activated together with
    // its order code 99.
    for (const QString &sql :
         {u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
          u"(18, '40', 'Y'), (17, '17/0', 'Y'), (82, '38', 'N'), (60, '40', 'N'), "
          u"(66, '16/4', 'Y'), (117, '16/4', 'N'), (146, '99', 'N')"_s,
          u"insert into order_codes (order_type_id, in_use) values ('99', 'N')"_s})
        ASSERT_EQ(test::ExecSql(m_db.db(), sql), QString()) << sql.toStdString();
    // October 2002: yes; 16/4: no; the activation of 146: yes. Descriptor 60 of the October
    // switch-over is then tested by the last row, which is answered no by default.
    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDNO);
    m_messages->QueueAnswer(IDYES);

    EXPECT_TRUE(runCheck());

    const QString active =
        test::QueryValue(m_db.db(),
                         u"select group_concat(order_desc_id, ',') from (select order_desc_id from "
                         u"order_descriptors where isactive = 'Y' and order_desc_id in "
                         u"(17, 18, 60, 66, 82, 117, 146) order by order_desc_id)"_s)
            .toString();
    // After yes, no, yes: 17 and 18 are off with 60 and 82 on, 66 stays with 117 still off, and
    // 146 is on.
    EXPECT_EQ(active, u"60,66,82,146"_s);
    // Activating descriptor 146 also puts its order code into use.
    EXPECT_EQ(
        test::QueryValue(m_db.db(), u"select in_use from order_codes where order_type_id = '99'"_s)
            .toString(),
        u"Y"_s);
    // One message more than the queued answers: the fourth question took the default.
    ASSERT_EQ(m_messages->Shown().size(), 4);
    EXPECT_TRUE(m_messages->Shown()[1].startsWith(u"С 19.07.2004 в ЖВТ вступают в силу новый "
                                                  u"формат 16/4 операции. "_s));
}

TEST(SchemaScriptFile, SplitsStatementsAtLinesHoldingOnlyADash)
{
    struct Case
    {
        const char *what;
        QString text;
        QStringList statements;
    };
    // Both \n and \r\n come out as \r. A lone dash ends a statement only if that statement already
    // has a line. In "a, -, -, b" the first dash closes "a", the second finds nothing to close and
    // becomes the first line of the next statement.
    const Case cases[] = {
        {"two statements",
         u"select 1\n-\nupdate t\nset a = 1\n"_s,
         {u"select 1\r"_s, u"update t\rset a = 1\r"_s}},
        {"leading dash belongs to the first", u"-\nselect 1\n"_s, {u"-\rselect 1\r"_s}},
        {"second dash of a pair starts the next", u"a\n-\n-\nb\r\n"_s, {u"a\r"_s, u"-\rb\r"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TScriptFile script;
        script.LoadFromText(c.text);
        EXPECT_EQ(script.Statements(), c.statements);
    }
}

TEST(SchemaScriptFile, AFailingStatementDoesNotStopTheScript)
{
    test::TempSqliteDatabase db;
    InitThreadDU(db.connectionName());
    TScriptFile script;
    // Four statements: the second and the third fail because the table nowhere does not exist, and
    // the third also starts with blanks. Execute must pass over both without throwing and still
    // insert the 7.
    script.LoadFromText(u"create table script_t (a integer)\n-\ninsert into nowhere values (1)\n"
                        u"-\n  select * from nowhere\n-\ninsert into script_t values (7)\n"_s);
    script.Execute();
    // The data module works on db's connection and is freed before db goes out of scope.
    FreeThreadDU();
    EXPECT_EQ(test::QueryValue(db.db(), u"select a from script_t"_s).toInt(), 7);
}

// A script named on the command line ("-es"), run at the start on either database: read by its
// code page as the program's settings are (Windows-1251, UTF-8 with or without a byte-order
// mark), its Cyrillic text stored as written; a script in none of them runs nothing and the
// warning names its line.
class SchemaScriptRun : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A fatal failure in the base SetUp, like a skip, returns only from there; without this
        // check the lines below would run on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateSettingsStore();
        SettingsStore()->SetInt(u"UserID"_s, 1);
        SettingsStore()->SetStr(u"ComputerName"_s, u"PC-1"_s);
        createScratchTable(u"script_names"_s, u"line integer, name varchar(40)"_s);
    }
    void TearDown() override
    {
        // Undone in reverse: what this class added goes before the base fixture's data module.
        FreeLogViewer();
        FreeSettingsStore();
        OnBothDatabasesWithDataModule::TearDown();
    }

    test::TempProgramDir m_home;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(SchemaScriptRun, AScriptIsReadByItsCodePageOrRefusedNamingItsLine)
{
    // These signs all exist in Windows-1251 but have other bytes in UTF-8, so a wrong guess of the
    // code page would change the stored name.
    const QString names = u"Сумма «№ 5» ёж"_s;
    // The script has three lines: an insert, the dash and a second insert. Both damaged variants
    // are spoiled in the third, so a good statement stands before the bad line.
    const QString script = u"insert into script_names values (1, '"_s + names +
                           u"')\n-\ninsert into script_names values (2, 'второй')\n"_s;
    QByteArray brokenUtf8 = script.toUtf8();
    brokenUtf8.insert(brokenUtf8.indexOf("второй"), "\xD0"); // a lead byte without its pair
    QByteArray unassigned = ToWin1251(script);
    // The search starts before the closing line break, so it finds the one after the dash; + 1 is
    // then the start of the third line.
    unassigned.insert(unassigned.lastIndexOf('\n', unassigned.size() - 2) + 1, "\x98");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        int badLine; // 0: read
    };
    const Case cases[] = {
        {"Windows-1251", ToWin1251(script), 0},
        {"UTF-8", script.toUtf8(), 0},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + script.toUtf8(), 0},
        {"UTF-8 broken on its third line", brokenUtf8, 3},
        {"Windows-1251 with its unassigned byte on the third line", unassigned, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a count of 0 below proves that a refused script ran
        // nothing.
        exec(u"delete from script_names"_s);
        const QString file = m_home.filePath(u"fix.sql"_s);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closed before the check, so that all the bytes are in the file when it is read.
        out.close();
        const qsizetype shown = m_messages->Shown().size();

        TBaseSchemaUpdater updater(TTARNCommandLine({u"tarn"_s, u"-es"_s, file}));
        // True for a refused script as well: it brings a warning but does not stop the login.
        EXPECT_TRUE(updater.CheckAndUpdate());

        if (c.badLine == 0) {
            EXPECT_EQ(value(u"select name from script_names where line = 1"_s).toString(), names);
            EXPECT_EQ(value(u"select name from script_names where line = 2"_s).toString(),
                      u"второй"_s);
            EXPECT_EQ(m_messages->Shown().size(), shown);
            continue;
        }
        // Not even the good first insert was run: the whole text is decoded before any statement
        // is executed.
        EXPECT_EQ(value(u"select count(*) from script_names"_s).toInt(), 0);
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_EQ(m_messages->Shown().last(),
                  u"Файл скрипта <%1> не прочитан: строка %2 не в кодировке Windows-1251 и не "
                  u"в UTF-8."_s.arg(file)
                      .arg(c.badLine));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, SchemaScriptRun,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
