#include <foundation/connection/dm.h>

#include <foundation/connection/file_database_share.h>

#include <foundation/connection/connection_collection.h>
#include <foundation/connection/login.h>
#include <foundation/connection/schema_version_check.h>
#include <foundation/connection/sql_trace.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>

#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A program folder whose settings point at a file database built from the schema, the GUI
// thread's data module without a connection, scripted message boxes and a login dialog that
// answers "admin" with the empty password (the new database's administrator).
class ConnectionDm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeTarnLogFile();
        CreateSettingsStore();
        SettingsStore()->SetStr(u"CurrentDB"_s, u"ACCESS"_s);
        SettingsStore()->SetStr(u"DatabaseFile"_s, m_db.fileName());
        InitThreadDU();
        m_previousPrompt =
            SetLoginPrompt([this](const QString &database, const QString &proposed, bool remember) {
                m_promptDatabases.append(database);
                m_prompts.append(proposed + (remember ? u" +"_s : u" -"_s));
                return m_answer;
            });
    }
    void TearDown() override
    {
        m_dm.reset();
        SetLoginPrompt(std::move(m_previousPrompt));
        ShellServices().StopUpdateDocReadThread = {};
        FreeThreadDU();
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
        FreeTarnLogFile();
    }

    TDm &startDm()
    {
        m_dm = std::make_unique<TDm>();
        m_started = m_dm->DataModuleCreate();
        return *m_dm;
    }
    QVariant value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return test::QueryValue(m_db.db(), sql, binds);
    }
    QString logText()
    {
        FreeTarnLogFile();
        QFile file(GetLogFileName());
        return file.open(QIODevice::ReadOnly) ? FromWin1251(file.readAll()) : QString();
    }

    const test::TempProgramDir m_dir;
    const test::TempSqliteDatabase m_db;
    test::ScopedScriptedMessages m_messages;
    std::optional<TLoginAnswer> m_answer = TLoginAnswer{u"admin"_s, QString(), false};
    QStringList m_prompts;
    QStringList m_promptDatabases;
    TLoginPrompt m_previousPrompt;
    std::unique_ptr<TDm> m_dm;
    bool m_started = false;
};

TEST_F(ConnectionDm, StartsOnTheFileDatabaseWithTheSessionLockAndCounters)
{
    TDm &dm = startDm();
    ASSERT_TRUE(m_started) << m_messages->Shown().join(u" / "_s).toStdString();
    EXPECT_EQ(Dm(), &dm);
    EXPECT_TRUE(dm.Connected());
    EXPECT_EQ(DU()->Connection(), TDm::PriorConnectionName());
    EXPECT_EQ(CurrentDBKind(), TDBKind::SQLite);
    EXPECT_EQ(m_prompts, QStringList{u"admin -"_s});
    EXPECT_EQ(m_promptDatabases, QStringList{m_db.fileName()});
    EXPECT_EQ(dm.ConnectionString(),
              u"Data Source="_s + m_db.fileName() + u";Mode=Share Deny None;"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"UserID"_s), u"1"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"TryLogin"_s), u"yes"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"NTAuthentication"_s), u"no"_s);
    EXPECT_EQ(value(u"select count(*) from locks where lock_type = 'CONNECT' and user_id = 1 "
                    "and pc_name = :pc"_s,
                    {{u"pc"_s, GetComputerNameStr()}}),
              QVariant(1));
    EXPECT_FALSE(GetCounterList(QString()).NextValue(u"ORDER_NUM"_s).isEmpty());
    EXPECT_EQ(m_messages->Shown(), QStringList());

    m_dm.reset();
    EXPECT_EQ(Dm(), nullptr);
    EXPECT_EQ(value(u"select count(*) from locks"_s), QVariant(0));
    EXPECT_FALSE(QSqlDatabase::contains(TDm::PriorConnectionName()));
}

struct TDmRefusal
{
    const char *what;
    std::function<void(test::TempProgramDir &, std::optional<TLoginAnswer> &)> arrange;
    QString warning; // the start of the one message shown; empty: none
    QString tryLogin;
};

// The start-up stops before the login, with the main connection closed.
TEST_F(ConnectionDm, StopsWhenTheDatabaseCannotBeOpened)
{
    const TDmRefusal cases[] = {
        {"missing file database",
         [](test::TempProgramDir &dir, std::optional<TLoginAnswer> &) {
             SettingsStore()->SetStr(u"DatabaseFile"_s, dir.filePath(u"Нет.db"_s));
         },
         u"Отсутствует доступ к источнику данных. Обратитесь к администратору\rФайл базы "
         u"данных"_s,
         u"yes"_s},
        {"empty setting: the program folder's file",
         [](test::TempProgramDir &, std::optional<TLoginAnswer> &) {
             SettingsStore()->SetStr(u"DatabaseFile"_s, QString());
         },
         u"Отсутствует доступ к источнику данных. Обратитесь к администратору\rФайл базы "
         u"данных \""_s +
             m_dir.filePath(u"DataQvt.db"_s) + u"\" не найден."_s,
         u"yes"_s},
        {"not a database",
         [](test::TempProgramDir &dir, std::optional<TLoginAnswer> &) {
             SettingsStore()->SetStr(u"DatabaseFile"_s,
                                     dir.writeFile(u"text.db"_s, QByteArray(4096, 'x')));
         },
         u"Отсутствует доступ к источнику данных. Обратитесь к администратору\r"_s, u"yes"_s},
        {"login cancelled",
         [](test::TempProgramDir &, std::optional<TLoginAnswer> &answer) { answer.reset(); },
         QString(), u"no"_s},
        {"server without a connection file",
         [](test::TempProgramDir &, std::optional<TLoginAnswer> &) {
             SettingsStore()->SetStr(u"CurrentDB"_s, u"SQLSERVER"_s);
         },
         u"Неизвестны параметры подключения к PostgreSQL"_s, u"yes"_s},
    };
    for (const TDmRefusal &c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore()->SetStr(u"CurrentDB"_s, u"ACCESS"_s);
        SettingsStore()->SetStr(u"DatabaseFile"_s, m_db.fileName());
        m_answer = TLoginAnswer{u"admin"_s, QString(), false};
        c.arrange(const_cast<test::TempProgramDir &>(m_dir), m_answer);
        const qsizetype shownBefore = m_messages->Shown().size();

        TDm &dm = startDm();
        EXPECT_FALSE(m_started);
        EXPECT_FALSE(dm.Connected());
        EXPECT_EQ(SettingsStore()->GetStr(u"TryLogin"_s), c.tryLogin);
        const QStringList shown = m_messages->Shown().mid(shownBefore);
        if (c.warning.isEmpty()) {
            EXPECT_EQ(shown, QStringList());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.front().startsWith(c.warning)) << shown.front().toStdString();
        }
        m_dm.reset();
    }
    // Refused, not created in passing.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"Нет.db"_s)));
}

// A second copy for the same user on this computer: refused while the first one's process
// runs, its session and lock untouched; once that process has ended, its leftovers are taken
// over as stale. The first copy is a process under this program's own name; a recorded id
// that now belongs to another program does not count.
TEST_F(ConnectionDm, ASecondCopyIsRefusedWhileTheFirstRuns)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString copy = m_dir.filePath(self);
    ASSERT_TRUE(QFile::link(u"/bin/sleep"_s, copy));
    QProcess first;
    first.start(copy, {u"600"_s});
    ASSERT_TRUE(first.waitForStarted());
    QProcess other;
    other.start(u"sleep"_s, {u"600"_s});
    ASSERT_TRUE(other.waitForStarted());
    const auto stopOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    EXPECT_FALSE(IsRunningCopyOfThisProgram(other.processId()));
    EXPECT_TRUE(IsRunningCopyOfThisProgram(first.processId()));
    const QVariantMap row{{u"pc"_s, GetComputerNameStr()}, {u"pid"_s, first.processId()}};
    ASSERT_EQ(test::QueryValue(m_db.db(),
                               u"insert into user_activity (user_id, mashine_name, login_time, "
                               "process_id) values (1, :pc, '2024-01-09 10:00:00', :pid) "
                               "returning activity_id"_s,
                               row),
              QVariant(1));
    ASSERT_EQ(test::QueryValue(m_db.db(),
                               u"insert into locks (lock_id, lock_type, user_id, pc_name, "
                               "create_date) values ('first', 'CONNECT', 1, :pc, "
                               "'2024-01-09 10:00:00') returning lock_no"_s,
                               {{u"pc"_s, row.value(u"pc"_s)}}),
              QVariant(1));

    startDm();
    EXPECT_FALSE(m_started);
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().front().startsWith(
        u"Программа уже запущена на этом компьютере пользователем \"admin\""_s))
        << m_messages->Shown().front().toStdString();
    m_dm.reset();
    EXPECT_EQ(value(u"select count(*) from user_activity where logout_time is null"_s),
              QVariant(1));
    EXPECT_EQ(value(u"select count(*) from locks where lock_id = 'first'"_s), QVariant(1));

    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    startDm();
    EXPECT_TRUE(m_started);
    EXPECT_FALSE(value(u"select logout_time from user_activity where activity_id = 1"_s).isNull());
    EXPECT_EQ(value(u"select count(*) from locks where lock_id = 'first'"_s), QVariant(0));
}

// A background thread takes a connection of its own, works on it through its own data module
// and gives it back; numbers count up and are traced under "$<number>".
TEST_F(ConnectionDm, HandsOutNumberedAdditionalConnectionsToThreads)
{
    TDm &dm = startDm();
    ASSERT_TRUE(m_started);
    GetTarnLogFile().SetLogLevel(1);
    TConnectionCollection &connections = dm.GetAdditionalConnections();
    const QString first = connections.GetConnection();
    QString second;
    QVariant users;
    QString tag;
    std::thread worker([&] {
        second = connections.GetConnection();
        InitThreadDU(second);
        users = GetSQLValue(u"select count(*) from s_users"_s);
        tag = SqlTraceTag(second).value_or(u"<none>"_s);
        FreeThreadDU();
        connections.FreeConnection(second);
    });
    worker.join();
    EXPECT_EQ(users, QVariant(1));
    EXPECT_EQ(tag, u"$1"_s);
    EXPECT_EQ(dm.ConnectionTag(first), u"$0"_s);
    EXPECT_EQ(dm.ConnectionTag(TDm::PriorConnectionName()), QString());
    EXPECT_EQ(connections.NumberOf(second), 0);
    EXPECT_EQ(connections.Count(), 1);
    EXPECT_TRUE(QSqlDatabase::database(first, false).isOpen());
    connections.FreeConnection(first);
    EXPECT_FALSE(QSqlDatabase::contains(first));

    const QString text = logText();
    for (const QString &line : {u"Get additional connection ($0): total 1"_s,
                                u"Get additional connection ($1): total 2"_s,
                                u"Free additional connection ($1): total 1"_s,
                                u"Free additional connection ($0): total 0"_s}) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    }
}

TEST_F(ConnectionDm, AnAdditionalConnectionThatCannotOpenIsRaised)
{
    TDm &dm = startDm();
    ASSERT_TRUE(m_started);
    // The clone is made from the main connection's settings: a file that went away.
    QSqlDatabase::database(TDm::PriorConnectionName(), false)
        .setDatabaseName(m_dir.filePath(u"missing/none.db"_s));
    try {
        dm.GetAdditionalConnections().GetConnection();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Не удалось создать дополнительный connection"_s);
    }
    EXPECT_EQ(dm.GetAdditionalConnections().Count(), 0);
}

TEST_F(ConnectionDm, KeepsOneUserPropertyPerNameWhateverItsCase)
{
    TDm &dm = startDm();
    ASSERT_TRUE(m_started);
    ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into user_props (user_id, prop_name, prop_value) "
                                       "values (2, 'AUTOSAVEGRIDLAYOUT', 'NO')"_s),
              QString());
    EXPECT_EQ(dm.GetUserProp(u"AutoSaveGridLayout"_s), QString());
    dm.SetUserProp(u"AutoSaveGridLayout"_s, u"YES"_s);
    dm.SetUserProp(u"autosavegridlayout"_s, u"NO'; drop table user_props; --"_s);
    EXPECT_EQ(dm.GetUserProp(u"AUTOSAVEGRIDLAYOUT"_s), u"NO'; drop table user_props; --"_s);
    EXPECT_EQ(value(u"select count(*) from user_props where user_id = 1"_s), QVariant(1));
    EXPECT_EQ(value(u"select prop_name from user_props where user_id = 1"_s),
              QVariant(u"AUTOSAVEGRIDLAYOUT"_s));
    EXPECT_EQ(value(u"select prop_value from user_props where user_id = 2"_s), QVariant(u"NO"_s));
}

// Another program that has the file database open, as every program's main connection has it:
// a process of its own holding the lock on the file beside the database (a Python program here),
// shared or, while it compacts the file, exclusive. The lock is released by the process's end,
// whatever ends it.
class TOtherProgram
{
public:
    TOtherProgram(const QString &databaseFile, bool exclusive)
    {
        m_process.start(u"/usr/bin/python3"_s,
                        {u"-c"_s,
                         u"import fcntl, sys, time\n"
                         "f = open(sys.argv[1], 'a')\n"
                         "fcntl.flock(f, fcntl.LOCK_EX if sys.argv[2] == 'x' else fcntl.LOCK_SH)\n"
                         "print('held', flush=True)\n"
                         "time.sleep(120)\n"_s,
                         TFileDatabaseShare::SideFileOf(databaseFile),
                         exclusive ? u"x"_s : u"s"_s});
        while (m_process.state() != QProcess::NotRunning &&
               !m_process.readAllStandardOutput().contains("held"))
            m_process.waitForReadyRead(10000);
        EXPECT_EQ(m_process.state(), QProcess::Running) << "the other program holds nothing";
    }
    ~TOtherProgram() { KillHard(); }
    Q_DISABLE_COPY_MOVE(TOtherProgram)

    // kill -9: no clean-up of its own.
    void KillHard()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// Exclusive: no other connection reads the file until the database is shared again; the session
// lock is taken again each time. While another program has the file open the exclusive mode is
// not granted: the database is opened shared again and the answer is false; once that program
// has ended (killed here), the mode is granted.
TEST_F(ConnectionDm, ReopensTheFileDatabaseExclusiveAndSharedAgain)
{
    TDm &dm = startDm();
    ASSERT_TRUE(m_started);
    GetTarnLogFile().SetLogLevel(1);
    int stops = 0;
    ShellServices().StopUpdateDocReadThread = [&stops] { ++stops; };
    const QString other = u"dm-test-other"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, other);
        db.setDatabaseName(m_db.fileName());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        ASSERT_TRUE(db.open());
    }
    const auto otherReads = [&] {
        QSqlQuery query(QSqlDatabase::database(other, false));
        return query.exec(u"select count(*) from locks"_s) && query.next();
    };
    const auto connects = [] {
        return GetSQLValue(u"select count(*) from locks where lock_type = 'CONNECT'"_s);
    };

    EXPECT_TRUE(dm.ReopenDatabase(1));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(dm.Connected());
    EXPECT_TRUE(dm.ConnectionString().endsWith(u";Mode=Share Exclusive;"_s));
    EXPECT_FALSE(otherReads());
    EXPECT_EQ(connects(), QVariant(1));
    EXPECT_EQ(GetSQLValue(u"select upper('ё')"_s), QVariant(u"Ё"_s));

    EXPECT_TRUE(dm.ReopenDatabase(0));
    EXPECT_TRUE(otherReads());
    EXPECT_EQ(value(u"select count(*) from locks where lock_type = 'CONNECT'"_s), QVariant(1));
    QSqlDatabase::database(other, false).close();
    QSqlDatabase::removeDatabase(other);

    {
        TOtherProgram sharing(m_db.fileName(), false);
        EXPECT_FALSE(dm.ReopenDatabase(1));
        EXPECT_TRUE(dm.Connected());
        EXPECT_TRUE(dm.ConnectionString().endsWith(u";Mode=Share Deny None;"_s))
            << dm.ConnectionString().toStdString();
        EXPECT_EQ(connects(), QVariant(1));
        EXPECT_EQ(value(u"select count(*) from locks"_s), QVariant(1))
            << "the file is shared: another connection reads it";
        sharing.KillHard();
        EXPECT_TRUE(dm.ReopenDatabase(1));
        EXPECT_TRUE(dm.ConnectionString().endsWith(u";Mode=Share Exclusive;"_s));
    }
    EXPECT_TRUE(dm.ReopenDatabase(0));
    EXPECT_TRUE(logText().contains(u"ReopenDatabase: Файл базы данных \""_s + m_db.fileName() +
                                   u"\" открыт другой программой."_s));
}

// A file database brought to the new schema version during the start is compacted before the
// start goes on (the question after the update): the compaction has the file alone and then
// shares it again under the login, and the start keeps its session lock and goes on sharing
// the file.
TEST_F(ConnectionDm, ACompactionAfterTheSchemaUpdateLetsTheStartGoOn)
{
    ASSERT_EQ(test::ExecSql(m_db.db(), u"update control set varvalue = '85' where systemid = "
                                       u"'SYS' and varname = 'SCHEMA_VERSION'"_s),
              QString());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() +
                                u"/update_lib/libtarn_test_update.so"_s,
                            m_dir.filePath(u"updateDll.dll"_s)));
    bool reopened = false;
    TSchemaCheckHooks hooks;
    // What the compaction does to the program's connection around its copy of the file.
    hooks.CompactDatabase = [&reopened] {
        reopened = Dm()->ReopenDatabase(1) && Dm()->ReopenDatabase(0);
    };
    SetSchemaCheckHooks(std::move(hooks));
    const auto noHooks = qScopeGuard([] { SetSchemaCheckHooks({}); });
    m_messages->QueueAnswer(IDYES);
    m_messages->QueueAnswer(IDYES);

    TDm &dm = startDm();

    EXPECT_TRUE(m_started) << m_messages->Shown().join(u" / "_s).toStdString();
    EXPECT_TRUE(reopened);
    ASSERT_EQ(m_messages->Shown().size(), 3);
    EXPECT_TRUE(m_messages->Shown()[1].startsWith(u"Для окончания обновления"_s));
    EXPECT_EQ(m_messages->Shown()[2], u"База данных успешно обновлена."_s);
    EXPECT_TRUE(dm.ConnectionString().endsWith(u";Mode=Share Deny None;"_s));
    EXPECT_EQ(value(u"select count(*) from locks where lock_type = 'CONNECT'"_s), QVariant(1));
    EXPECT_EQ(value(u"select count(*) from locks"_s), QVariant(1));
    EXPECT_EQ(value(u"select varvalue from control where systemid = 'SYS' and "
                    "varname = 'SCHEMA_VERSION'"_s),
              QVariant(u"86"_s));
}

// The clerk of a start during a compaction: each box he is shown runs OnShow, which answers.
class TWaitingClerk final : public TMessageService
{
public:
    int Show(const QString &text, unsigned) override
    {
        Shown << text;
        return OnShow();
    }
    int ShowYesNoToAll(const QString &) override { return mrCancel; }

    std::function<int()> OnShow;
    QStringList Shown;
};

// A program that has the file database to itself (compacting it) keeps others out until it
// shares the file again: their start asks the clerk to wait and try again, and goes on once the
// compaction has ended; a clerk who gives up ends the start with nothing else said. A side file
// that cannot be used (a pipe left in the shared folder) tells nothing and stops nothing: the
// database works as it did without it.
TEST_F(ConnectionDm, StartWaitsForAProgramThatHasTheFileToItself)
{
    const QString asked =
        u"Файл базы данных \"%1\" сейчас сжимает другая копия программы.\r"
        u"Дождитесь окончания сжатия и повторите попытку.\rПовторить?"_s.arg(m_db.fileName());
    {
        TOtherProgram compacting(m_db.fileName(), true);
        m_messages->QueueAnswer(IDYES);
        m_messages->QueueAnswer(IDNO);
        startDm();
        EXPECT_FALSE(m_started);
        EXPECT_EQ(m_messages->Shown(), (QStringList{asked, asked}));
        m_dm.reset();
    }
    {
        auto compacting = std::make_unique<TOtherProgram>(m_db.fileName(), true);
        auto clerk = std::make_unique<TWaitingClerk>();
        TWaitingClerk &waiting = *clerk;
        waiting.OnShow = [&compacting] {
            compacting.reset();
            return IDYES;
        };
        std::unique_ptr<TMessageService> scripted = SetMessageService(std::move(clerk));
        const auto restore = qScopeGuard([&scripted] { SetMessageService(std::move(scripted)); });
        startDm();
        EXPECT_TRUE(m_started);
        EXPECT_EQ(waiting.Shown, QStringList{asked});
        m_dm.reset();
    }
    TDm &dm = startDm();
    EXPECT_TRUE(m_started);
    EXPECT_TRUE(dm.ReopenDatabase(1));
    m_dm.reset();

    const QString side = TFileDatabaseShare::SideFileOf(m_db.fileName());
    ASSERT_TRUE(QFile::remove(side));
    ASSERT_EQ(QProcess::execute(u"mkfifo"_s, {side}), 0);
    TDm &unchecked = startDm();
    EXPECT_TRUE(m_started);
    GetTarnLogFile().SetLogLevel(1);
    EXPECT_TRUE(unchecked.ReopenDatabase(1));
    EXPECT_TRUE(logText().contains(u"Занятость файла базы данных другими программами не "
                                   u"проверяется ("_s +
                                   side + u')'));
}

} // namespace tarn
