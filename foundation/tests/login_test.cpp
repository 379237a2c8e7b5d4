#include <foundation/connection/login.h>

#include <foundation/connection/dm.h>
#include <foundation/connection/password.h>
#include <foundation/connection/sql_trace.h>
#include <foundation/db/pg_connection_params.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>

#include <platform/codec/text_codec.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/tcp_relay.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <ostream>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// What every login test needs beside its database: a program folder with settings, the GUI
// thread's data module, scripted message boxes and a login dialog that gives m_answer.
class LoginBase
{
protected:
    void setUpLogin(const QString &currentDb)
    {
        FreeTarnLogFile();
        CreateSettingsStore();
        SettingsStore()->SetStr(u"CurrentDB"_s, currentDb);
        InitThreadDU();
        m_previousPrompt = SetLoginPrompt([this](const QString &, const QString &, bool) {
            ++m_promptCount;
            return m_answer;
        });
    }
    void tearDownLogin()
    {
        m_dm.reset();
        SetLoginPrompt(std::move(m_previousPrompt));
        SetStartedForAutomation(false);
        FreeThreadDU();
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
        FreeTarnLogFile();
    }

    bool start(const QString &name, const QString &password)
    {
        m_answer = TLoginAnswer{name, password, false};
        m_dm = std::make_unique<TDm>();
        return m_dm->DataModuleCreate();
    }
    QStringList shown() const { return m_messages->Shown(); }

    const test::TempProgramDir m_dir;
    test::ScopedScriptedMessages m_messages;
    std::optional<TLoginAnswer> m_answer;
    int m_promptCount = 0;
    TLoginPrompt m_previousPrompt;
    std::unique_ptr<TDm> m_dm;
};

static QString loginRefusalText()
{
    return u"Неправильно указано имя пользователя или пароль."_s;
}

// ---- the file database
// ---------------------------------------------------------------------------

// The new database's administrator (empty password) and a user "ivanov" with a password; a
// deleted user "petrov" with the same password.
class LoginSqlite : public ::testing::Test, protected LoginBase
{
protected:
    void SetUp() override
    {
        setUpLogin(u"ACCESS"_s);
        SettingsStore()->SetStr(u"DatabaseFile"_s, m_db.fileName());
        QSqlQuery insert(m_db.db());
        ASSERT_TRUE(insert.prepare(u"insert into s_users (user_code, user_name, user_status, "
                                   "user_password) values (:code, :name, :status, :hash)"_s));
        const QString hash = HashUserPassword(u"Секрет-1"_s);
        for (const auto &[code, status] : {std::pair{u"ivanov"_s, u"A"_s}, {u"petrov"_s, u"D"_s}}) {
            insert.bindValue(u":code"_s, code);
            insert.bindValue(u":name"_s, code);
            insert.bindValue(u":status"_s, status);
            insert.bindValue(u":hash"_s, hash);
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        m_ivanov = test::QueryValue(m_db.db(), u"select user_id from s_users where user_code = "
                                               "'ivanov'"_s)
                       .toInt();
    }
    void TearDown() override { tearDownLogin(); }

    QVariant value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return test::QueryValue(m_db.db(), sql, binds);
    }

    const test::TempSqliteDatabase m_db;
    int m_ivanov = 0;
};

struct TLoginCase
{
    QString name;
    QString password;
    int userId; // 0: refused
};

TEST_F(LoginSqlite, AcceptsTheRightPasswordAndRefusesEverythingElse)
{
    const TLoginCase cases[] = {
        {u"admin"_s, u""_s, 1},           {u"ADMIN"_s, u""_s, 1},
        {u"admin"_s, u"admin"_s, 0},      {u"ivanov"_s, u"Секрет-1"_s, -1},
        {u"Ivanov"_s, u"Секрет-1"_s, -1}, {u"ivanov"_s, u"секрет-1"_s, 0},
        {u"ivanov"_s, u""_s, 0},          {u"petrov"_s, u"Секрет-1"_s, 0},
        {u"' or '1'='1"_s, u""_s, 0},     {u"' or '1'='1"_s, u"' or '1'='1"_s, 0},
        {u"admin' --"_s, u""_s, 0},
    };
    for (const TLoginCase &c : cases) {
        SCOPED_TRACE(QString(c.name + u" / "_s + c.password).toStdString());
        const qsizetype shownBefore = shown().size();
        const bool accepted = start(c.name, c.password);
        const QStringList messages = shown().mid(shownBefore);
        if (c.userId != 0) {
            EXPECT_TRUE(accepted) << messages.join(u" / "_s).toStdString();
            EXPECT_EQ(SettingsStore()->GetInt(u"UserID"_s), c.userId < 0 ? m_ivanov : c.userId);
            EXPECT_TRUE(m_dm->Connected());
            EXPECT_EQ(messages, QStringList());
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_FALSE(m_dm->Connected());
            EXPECT_EQ(messages, QStringList{loginRefusalText()});
        }
        m_dm.reset();
        SettingsStore()->SetStr(u"UserID"_s, QString());
    }
    // Only the accepted logins wrote sessions, and they are all closed.
    EXPECT_EQ(value(u"select count(*) from user_activity"_s), QVariant(4));
    EXPECT_EQ(value(u"select count(*) from user_activity where logout_time is null"_s),
              QVariant(0));
}

// The session row's id comes from its own insert; at exit its logout time is written. A second
// run closes the session of the first that was never closed, on this computer only.
TEST_F(LoginSqlite, RecordsTheSessionAndClosesOnesLeftOpen)
{
    const QString computer = GetComputerNameStr();
    ASSERT_EQ(
        test::ExecSql(m_db.db(),
                      u"insert into user_activity (activity_id, user_id, mashine_name, "
                      "login_time) values (40, 1, '"_s +
                          computer +
                          u"', '2024-01-09 "
                          "10:00:00'), (41, 1, 'OTHER-PC', '2024-01-09 10:00:00'), (42, 2, '"_s +
                          computer + u"', '2024-01-09 10:00:00')"_s),
        QString());
    ASSERT_TRUE(start(u"admin"_s, QString()));
    const int activity = SettingsStore()->GetInt(u"ActivityID"_s);
    EXPECT_EQ(activity, 43);
    EXPECT_EQ(SettingsStore()->GetStr(u"ComputerName"_s), computer);
    EXPECT_EQ(value(u"select user_id from user_activity where activity_id = 43 and "
                    "mashine_name = :pc and login_time is not null and logout_time is null"_s,
                    {{u"pc"_s, computer}}),
              QVariant(1));
    EXPECT_EQ(value(u"select count(*) from user_activity where logout_time is null"_s),
              QVariant(3));
    EXPECT_FALSE(value(u"select logout_time from user_activity where activity_id = 40"_s).isNull());

    m_dm.reset();
    EXPECT_FALSE(value(u"select logout_time from user_activity where activity_id = 43"_s).isNull());
    EXPECT_EQ(value(u"select count(*) from user_activity where logout_time is null"_s),
              QVariant(2));
}

// Under automation nobody is asked: the configured user logs in without a password, never just
// the first user of the table.
TEST_F(LoginSqlite, UnderAutomationLogsInAsTheConfiguredUser)
{
    SetStartedForAutomation(true);
    ASSERT_TRUE(start(u"nobody"_s, u"wrong"_s));
    EXPECT_EQ(m_promptCount, 0);
    EXPECT_EQ(SettingsStore()->GetInt(u"UserID"_s), 1);
    m_dm.reset();

    SettingsStore()->SetStr(u"AutomationUser"_s, u"Ivanov"_s);
    ASSERT_TRUE(start(u"admin"_s, QString()));
    EXPECT_EQ(SettingsStore()->GetInt(u"UserID"_s), m_ivanov);
    m_dm.reset();

    SettingsStore()->SetStr(u"AutomationUser"_s, u"petrov"_s);
    EXPECT_FALSE(start(u"admin"_s, QString()));
    EXPECT_EQ(shown(), QStringList{loginRefusalText()});
    EXPECT_EQ(m_promptCount, 0);
}

// The road of the switch "-lu" (the schema taken as one version older) when the update is
// declined: the start ends, and the session the login opened is closed again.
TEST_F(LoginSqlite, AnOlderSchemaIsRefusedAndTheSessionClosed)
{
    ASSERT_EQ(test::ExecSql(m_db.db(), u"update control set varvalue = '85' where systemid = "
                                       "'SYS' and varname = 'SCHEMA_VERSION'"_s),
              QString());
    EXPECT_FALSE(start(u"admin"_s, QString()));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().contains(u"с версии 85 до версии 86"_s))
        << shown().front().toStdString();
    EXPECT_FALSE(m_dm->Connected());
    EXPECT_EQ(value(u"select count(*) from user_activity"_s), QVariant(1));
    EXPECT_EQ(value(u"select count(*) from user_activity where logout_time is null"_s),
              QVariant(0));
}

TEST_F(LoginSqlite, RemembersTheNameOnlyWhenAsked)
{
    QStringList proposals;
    SetLoginPrompt([&](const QString &, const QString &name, bool remember) {
        proposals.append(name + (remember ? u" +"_s : u" -"_s));
        return std::optional<TLoginAnswer>(TLoginAnswer{u"ivanov"_s, u"Секрет-1"_s, true});
    });
    m_dm = std::make_unique<TDm>();
    ASSERT_TRUE(m_dm->DataModuleCreate());
    m_dm.reset();
    SettingsStore()->WriteBack();
    const QString ini =
        FromWin1251(m_dir.readFile(QFileInfo(SettingsStore()->FileName()).fileName()));
    EXPECT_TRUE(ini.contains(u"UserName=ivanov"_s)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(u"Password"_s)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(u"ActivityID"_s)) << ini.toStdString();

    m_dm = std::make_unique<TDm>();
    m_dm->DataModuleCreate();
    EXPECT_EQ(proposals, (QStringList{u"admin -"_s, u"ivanov +"_s}));
}

// Whatever the trace writes, the password and the stored hashes stay out of the program log.
TEST_F(LoginSqlite, TheTraceOfALoginHoldsNeitherPasswordNorHash)
{
    m_answer = TLoginAnswer{u"ivanov"_s, u"Секрет-1"_s, false};
    m_dm = std::make_unique<TDm>();
    GetTarnLogFile().SetFileName(GetLogFileName());
    GetTarnLogFile().SetLogLevel(2);
    ASSERT_TRUE(m_dm->OpenConnection(TDm::PriorConnectionName(), true));
    DU()->SetConnection(TDm::PriorConnectionName());
    BindSqlTrace(TDm::PriorConnectionName(), QString());
    ASSERT_TRUE(LoginToDatabase());
    // Every column of the user table, traced with its rows as the query component traces the
    // statements it runs.
    TQVTQuery users;
    users.SetConnectionName(TDm::PriorConnectionName());
    users.SetSQL(u"select * from s_users"_s);
    users.Open();
    TraceSqlDone(TDm::PriorConnectionName(), users.SQL(), {}, &users);
    m_dm.reset();

    FreeTarnLogFile();
    QFile file(GetLogFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = FromWin1251(file.readAll());
    EXPECT_TRUE(text.contains(u"NTAuthentication = no: UserName = ivanov"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Секрет"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"pbkdf2"_s)) << text.toStdString();
}

// ---- the server database
// -------------------------------------------------------------------------

// Roles in this group log in with a password even where the test server trusts everyone else.
static QString loginPasswordGroup()
{
    return u"tarn_password_roles"_s;
}

// The value of a key of TARN_TEST_PG ("host=... port=... user=...").
static QString loginPgSetting(const QString &key)
{
    for (const QString &item :
         qEnvironmentVariable("TARN_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        if (item.section(u'=', 0, 0) == key)
            return item.section(u'=', 1);
    }
    return {};
}

class LoginPostgres : public test::PostgresSuite, protected LoginBase
{
protected:
    static void SetUpTestSuite()
    {
        PostgresSuite::SetUpTestSuite();
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            return;
        // Made once per cluster; several test programs may try at the same moment.
        ASSERT_EQ(test::ExecSql(pgDb(), u"do $$ begin create role "_s + loginPasswordGroup() +
                                            u" nologin; exception when duplicate_object "
                                            "then null; end $$"_s),
                  QString());
    }

    void SetUp() override
    {
        PostgresSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpLogin(u"SQLSERVER"_s);
        ASSERT_EQ(test::ExecSql(pgDb(), u"delete from user_activity"_s), QString());
        ASSERT_EQ(test::ExecSql(pgDb(), u"delete from locks"_s), QString());
        ASSERT_EQ(test::ExecSql(pgDb(), u"delete from s_users"_s), QString());
    }
    void TearDown() override
    {
        tearDownLogin();
        for (const QString &role : std::as_const(m_roles)) {
            test::ExecSql(pgDb(), u"drop owned by "_s + role);
            test::ExecSql(pgDb(), u"drop role "_s + role);
        }
    }

    // A login role of the password group, removed after the test.
    void addPasswordRole(const QString &role, const QString &password)
    {
        ASSERT_EQ(test::ExecSql(pgDb(), u"create role "_s + role + u" login password '"_s +
                                            password + u"' in role "_s + loginPasswordGroup()),
                  QString());
        m_roles.append(role);
        grantTables(role);
    }
    void grantTables(const QString &role)
    {
        for (const QString &grant :
             {u"grant select, insert, update, delete on all tables in schema public to "_s,
              u"grant usage, select on all sequences in schema public to "_s}) {
            ASSERT_EQ(test::ExecSql(pgDb(), grant + role), QString());
        }
    }
    void addUser(const QString &code)
    {
        ASSERT_EQ(test::ExecSql(pgDb(), u"insert into s_users (user_code, user_name, user_status) "
                                        "values ('"_s +
                                            code + u"', 'Пользователь', 'A')"_s),
                  QString());
    }
    static QString newRoleName()
    {
        return u"tarn_u_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
    }

    // The connection file beside the program, to the suite's database: on the server's own
    // host and port unless given (a TCP address).
    void writeUdl(bool osAuthentication, const QString &host = {}, int port = 0)
    {
        TPgConnectionParams params;
        params.host = host.isEmpty() ? loginPgSetting(u"host"_s) : host;
        if (port > 0)
            params.port = port;
        else if (const QString own = loginPgSetting(u"port"_s); !own.isEmpty())
            params.port = own.toInt();
        params.database = pg().databaseName();
        params.osAuthentication = osAuthentication;
        UDLFileFromPgConnectionParams(params).SaveToFile(GetUDLFileName());
    }

    QVariant value(const QString &sql, const QVariantMap &binds = {}) const
    {
        return test::QueryValue(pgDb(), sql, binds);
    }

    QStringList m_roles;
};

TEST_F(LoginPostgres, TheRolesPasswordLogsInAndTheSessionIsClosedAtLogout)
{
    const QString role = newRoleName();
    addPasswordRole(role, u"Right-pass1"_s);
    addUser(role);
    writeUdl(false);

    // The typed name in any case: the role's name is the user code in lower case.
    ASSERT_TRUE(start(role.toUpper(), u"Right-pass1"_s)) << shown().join(u" / "_s).toStdString();
    EXPECT_EQ(CurrentDBKind(), TDBKind::PostgreSQL);
    EXPECT_EQ(m_promptCount, 1);
    EXPECT_EQ(m_dm->ConnectionString(), u"FILE NAME="_s + GetUDLFileName());
    EXPECT_EQ(GetSQLValue(u"select current_user"_s), QVariant(role));
    const int userId = value(u"select user_id from s_users"_s).toInt();
    EXPECT_EQ(SettingsStore()->GetInt(u"UserID"_s), userId);
    const int activity = SettingsStore()->GetInt(u"ActivityID"_s);
    EXPECT_EQ(value(u"select user_id from user_activity where activity_id = :id and "
                    "logout_time is null"_s,
                    {{u"id"_s, activity}}),
              QVariant(userId));
    EXPECT_EQ(value(u"select count(*) from locks where lock_type = 'CONNECT'"_s), QVariant(1));

    m_dm.reset();
    EXPECT_EQ(value(u"select logout_time is not null from user_activity where activity_id = :id"_s,
                    {{u"id"_s, activity}}),
              QVariant(true));
    EXPECT_EQ(value(u"select count(*) from locks"_s), QVariant(0));
}

TEST_F(LoginPostgres, TheServerRefusesAWrongPassword)
{
    const QString role = newRoleName();
    addPasswordRole(role, u"Right-pass1"_s);
    addUser(role);
    writeUdl(false);

    EXPECT_FALSE(start(role, u"wrong-pass"_s))
        << "the test server accepted a wrong password: it must ask members of "
        << loginPasswordGroup().toStdString() << " for their password (scripts/pg_cluster)";
    EXPECT_FALSE(m_dm->Connected());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().startsWith(
        u"Отсутствуют права доступа к источнику данных. Обратитесь к администратору\r"_s))
        << shown().front().toStdString();
    EXPECT_FALSE(shown().front().contains(u"wrong-pass"_s));
    EXPECT_EQ(value(u"select count(*) from user_activity"_s), QVariant(0));
}

// Integrated Security=SSPI: the operating-system user logs in, without the dialog; it must be a
// user of s_users too.
TEST_F(LoginPostgres, TheOperatingSystemUserLogsInWithoutTheDialog)
{
    const QString osUser = GetWindowsUserName();
    const QString quotedUser = u'"' + osUser + u'"';
    ASSERT_EQ(test::ExecSql(pgDb(), test::OsUserRoleStatement()), QString());
    grantTables(quotedUser);
    writeUdl(true);

    EXPECT_FALSE(start(u"ignored"_s, u"ignored"_s));
    EXPECT_EQ(m_promptCount, 0);
    EXPECT_EQ(SettingsStore()->GetStr(u"NTAuthentication"_s), u"yes"_s);
    EXPECT_EQ(SettingsStore()->GetStr(u"UserName"_s), osUser);
    EXPECT_EQ(shown(), QStringList{loginRefusalText() + u"\rПользователь \""_s + osUser +
                                   u"\" отсутствует в базе данных Zozada."_s});
    m_dm.reset();

    addUser(osUser);
    ASSERT_TRUE(start(u"ignored"_s, u"ignored"_s)) << shown().join(u" / "_s).toStdString();
    EXPECT_EQ(m_promptCount, 0);
    EXPECT_EQ(GetSQLValue(u"select current_user"_s), QVariant(osUser));
}

// How a connection watches its network, as its socket and its server session have it.
struct TWatchedNetwork
{
    int keepAlive = 0;
    int idle = 0;
    int interval = 0;
    int count = 0;
    int userTimeoutMs = 0;
    QString serverIdle;
    QString serverInterval;
    QString serverCount;
    QString serverCheck;

    bool operator==(const TWatchedNetwork &) const = default;
};

static void PrintTo(const TWatchedNetwork &w, std::ostream *out)
{
    *out << "keepalive " << w.keepAlive << " idle " << w.idle << " interval " << w.interval
         << " count " << w.count << " user timeout " << w.userTimeoutMs << " ms; server idle "
         << w.serverIdle.toStdString() << " interval " << w.serverInterval.toStdString()
         << " count " << w.serverCount.toStdString() << " check " << w.serverCheck.toStdString();
}

static TWatchedNetwork loginWatchedNetwork(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    TWatchedNetwork watched;
    const QVariant handle = db.driver()->handle();
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    const int socket = PQsocket(connection);
    const auto option = [socket](int level, int name) {
        int value = -1;
        socklen_t length = sizeof(value);
        getsockopt(socket, level, name, &value, &length);
        return value;
    };
    watched.keepAlive = option(SOL_SOCKET, SO_KEEPALIVE);
    watched.idle = option(IPPROTO_TCP, TCP_KEEPIDLE);
    watched.interval = option(IPPROTO_TCP, TCP_KEEPINTVL);
    watched.count = option(IPPROTO_TCP, TCP_KEEPCNT);
    watched.userTimeoutMs = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
    const auto setting = [&db](const QString &name) {
        return test::QueryValue(db, u"select current_setting(:name)"_s, {{u"name"_s, name}})
            .toString();
    };
    watched.serverIdle = setting(u"tcp_keepalives_idle"_s);
    watched.serverInterval = setting(u"tcp_keepalives_interval"_s);
    watched.serverCount = setting(u"tcp_keepalives_count"_s);
    watched.serverCheck = setting(u"client_connection_check_interval"_s);
    return watched;
}

// Every server connection of the program watches its network at both ends: its socket carries
// the keep-alives and the user time-out of the settings (the program's defaults, or the
// installation's own), and its session asks the server to watch its end the same way, so that
// a session whose program is gone ends there too. An additional connection is made alike.
TEST_F(LoginPostgres, EveryServerConnectionWatchesItsNetworkAtBothEnds)
{
    const QString role = newRoleName();
    addPasswordRole(role, u"Right-pass1"_s);
    addUser(role);
    // Over TCP: the server ignores keep-alives on its local socket.
    writeUdl(false, u"127.0.0.1"_s);
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QString>> settings;
        TWatchedNetwork expected;
    };
    const Case cases[] = {
        {"defaults", {}, {1, 5, 2, 3, 10000, u"5"_s, u"2"_s, u"3"_s, u"5s"_s}},
        {"the installation's own",
         {{u"KeepAlivesIdle"_s, u"7"_s},
          {u"KeepAlivesInterval"_s, u"3"_s},
          {u"KeepAlivesCount"_s, u"4"_s},
          {u"TcpUserTimeout"_s, u"9"_s}},
         {1, 7, 3, 4, 9000, u"7"_s, u"3"_s, u"4"_s, u"7s"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[name, value] : c.settings)
            SettingsStore()->SetStr(name, value);
        ASSERT_TRUE(start(role, u"Right-pass1"_s)) << shown().join(u" / "_s).toStdString();
        EXPECT_EQ(loginWatchedNetwork(TDm::PriorConnectionName()), c.expected);
        const QString additional = m_dm->GetAdditionalConnections().GetConnection();
        EXPECT_EQ(loginWatchedNetwork(additional), c.expected);
        m_dm->GetAdditionalConnections().FreeConnection(additional);
        m_dm.reset();
    }
}

// A server that takes the connection and never answers, as behind a network gone silent: the
// login gives up after ConnectTimeout and says so in words, not in the client library's.
TEST_F(LoginPostgres, ALoginToAServerThatNeverAnswersEndsInWordsAfterTheConnectTimeout)
{
    test::TTcpRelay relay(test::TestServerPort());
    relay.SetSilent(true);
    writeUdl(false, u"127.0.0.1"_s, relay.Port());
    SettingsStore()->SetStr(u"ConnectTimeout"_s, u"2"_s);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(start(u"nobody"_s, u"secret"_s));
    EXPECT_LT(elapsed.elapsed(), 8000);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().front().contains(u"Сервер базы данных не ответил за 2 с."_s))
        << shown().front().toStdString();
    EXPECT_FALSE(shown().front().contains(u"timeout"_s)) << shown().front().toStdString();
}

} // namespace tarn
