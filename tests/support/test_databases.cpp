/*
 * Makes throwaway SQLite and PostgreSQL databases from the schema and gives tests the fixtures and
 * SQL helpers to work on them. A SQLite database is a file copy where the build left one; a
 * PostgreSQL one is usually a server-side copy of a template, built under a lock by the first
 * program to need it. Connections live by name in Qt's registry and db() fetches them again, so
 * handles must be gone before a name is removed. MakeTestDatabase hides the kind behind one
 * interface, and the fixtures turn an unconfigured server into a skip.
 */
#include "test_databases.h"

#include <schema/schema.h>
#include <schema/schema_renderer.h>
#include <schema/sql_script.h>

#include <foundation/data/db_kind.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>
#include <tests/support/build_paths.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <stdexcept>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

static QString uniqueSuffix()
{
    // Twelve hex digits of a random UUID keep names apart between tests and programs running at
    // once, and need no quoting inside an SQL name.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString ExecSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) ? QString() : query.lastError().text();
}

QString EndServerSession(const QString &connectionName)
{
    QString backend;
    {
        // The false argument keeps Qt from reopening a closed connection, so a closed one is
        // reported as having no session instead of quietly getting a new one.
        QSqlQuery pid(QSqlDatabase::database(connectionName, false));
        if (!pid.exec(u"select pg_backend_pid()"_s) || !pid.next())
            return u"no session: "_s + pid.lastError().text();
        backend = pid.value(0).toString();
    }
    const QString administrator = u"end-session-"_s + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    {
        // The clone has a session of its own, which outlives the one being ended and can watch it
        // go. The inner scope destroys the handle before removeDatabase, which needs the
        // connection to be out of use.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName, administrator);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            error = ExecSql(db, u"select pg_terminate_backend("_s + backend + u')');
            bool ended = false;
            // pg_terminate_backend only signals the backend and returns before it has gone, so the
            // activity view is polled: up to 1000 rounds with 10 ms pauses, about 10 s plus the
            // time of the queries.
            for (int i = 0; error.isEmpty() && !ended && i < 1000; ++i) {
                ended = QueryValue(db, u"select count(*) from pg_stat_activity where pid = "_s +
                                           backend)
                            .toInt() == 0;
                if (!ended)
                    QThread::msleep(10);
            }
            if (error.isEmpty() && !ended)
                error = u"the session %1 did not end"_s.arg(backend);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(administrator);
    return error;
}

QString EndEverySession(const QString &connectionName)
{
    const QString administrator = u"end-every-session-"_s + uniqueSuffix();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(connectionName, administrator);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            // The same condition picks the sessions to end and counts those left, so the two
            // cannot drift apart. It spares the server's background processes and the
            // administrator's own session, which would otherwise keep the count above 0.
            const QString others =
                u"from pg_stat_activity where datname = current_database() "
                "and backend_type = 'client backend' and pid <> pg_backend_pid()"_s;
            error = ExecSql(db, u"select pg_terminate_backend(pid) "_s + others);
            bool ended = false;
            for (int i = 0; error.isEmpty() && !ended && i < 1000; ++i) {
                ended = QueryValue(db, u"select count(*) "_s + others).toInt() == 0;
                if (!ended)
                    QThread::msleep(10);
            }
            if (error.isEmpty() && !ended)
                error = u"the sessions did not end"_s;
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(administrator);
    return error;
}

QString CutSessionAt(const QString &connectionName, const QString &event, int nth)
{
    // The event is pasted into SQL below, so its whole text must fit this pattern: lower-case
    // names and at most one column. "update of depo_acc_code on orders" passes and gives "orders"
    // as the third capture.
    static const QRegularExpression kEvent(
        u"^(insert|update|delete)( of [a-z_]+)? on ([a-z_0-9]+)$"_s);
    const QRegularExpressionMatch match = kEvent.match(event);
    if (!match.hasMatch())
        return u"not an event: "_s + event;
    // The trigger lowers the count before testing it, so 0 would cut at the first statement just
    // as 1 does; such numbers are refused instead.
    if (nth < 1)
        return u"not a statement's number: "_s + QString::number(nth);
    const QString table = match.captured(3);
    // One trigger name per table, so arming the same table again replaces its earlier trigger.
    // With nth = 2 the first matching statement lowers the count to 1 and passes; the second
    // lowers it to 0 and ends the session, before it has changed a row, since the trigger is a
    // "before" one.
    const QString trigger = u"tarn_test_cut_"_s + table;
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // The count lives in the session, like the arming: a session opened again has neither.
    for (const QString &statement : QStringList{
             u"create or replace function tarn_test_cut_session() returns trigger language plpgsql "
             "as $$ declare left_ int; begin "
             "if current_setting('tarn.test_cut', true) = 'on' then "
             "left_ := coalesce(nullif(current_setting('tarn.test_cut_left', true), ''), '1')::int "
             "- 1; perform set_config('tarn.test_cut_left', left_::text, false); "
             "if left_ <= 0 then perform pg_terminate_backend(pg_backend_pid()); end if; "
             "end if; return null; end $$"_s,
             u"drop trigger if exists "_s + trigger + u" on "_s + table,
             u"create trigger "_s + trigger + u" before "_s + event +
                 u" for each statement execute function tarn_test_cut_session()"_s,
             u"select set_config('tarn.test_cut_left', '%1', false)"_s.arg(nth),
             u"select set_config('tarn.test_cut', 'on', false)"_s}) {
        // The order matters: the function must exist before the trigger names it, and the switch
        // goes on last, when the count is already set.
        if (const QString error = ExecSql(db, statement); !error.isEmpty())
            return error;
    }
    return {};
}

QString RunSchemaScript(const QSqlDatabase &db, const QString &fileName)
{
    TSchemaScript script;
    // The schema code reports by exception; it is turned into text here so that callers have a
    // single kind of failure to check.
    try {
        script = SchemaScript(TSchemaRenderer(DbKindOf(db)), fileName);
    } catch (const Exception &e) {
        return e.Message();
    }
    // Execution stops at the first failing statement. No transaction is opened here, so what ran
    // before it stays unless the script or the caller holds one.
    for (const QString &statement : SplitSqlScript(script.sql)) {
        if (const QString error = ExecSql(db, statement); !error.isEmpty())
            return error;
    }
    return {};
}

// See the header: the catalog the schema seeds is the product's, not the tests'.
static void emptyOrderCatalog(const QSqlDatabase &db, TestCatalog catalog)
{
    if (catalog == TestCatalog::AsShipped)
        return;
    for (const QString &table : {u"order_views"_s, u"order_descriptors"_s, u"order_codes"_s,
                                 u"sql_descriptors"_s, u"sqls"_s, u"xml_templates"_s,
                                 u"rpt_rel_od"_s, u"rpt_templates"_s}) {
        // This throws instead of returning the text because it is called from constructors and
        // from the template's maker, which have no result to carry an error.
        if (const QString error = ExecSql(db, u"delete from "_s + table); !error.isEmpty())
            throw std::runtime_error("cannot empty " + table.toStdString() + ": " +
                                     error.toStdString());
    }
}

QVariant QueryValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return u"<no row>"_s;
    // Keys come without the colon: a bind named "id" fills the placeholder ":id".
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    // An SQL null in the first column still comes back as a null value, so a caller can tell it
    // from the "<no row>" text.
    if (!query.exec() || !query.next())
        return u"<no row>"_s;
    return query.value(0);
}

QString OsUserRoleStatement()
{
    // Superuser: the migration wizard's tests create databases and roles as this user.
    QString quoted = GetWindowsUserName();
    // Inside a quoted SQL name a double quote is written twice: a"b becomes "a""b".
    quoted.replace(u'"', u"\"\""_s);
    // PostgreSQL has no "if not exists" for create role, so the block swallows the duplicate error
    // and the statement can be run again on the same cluster.
    return u"do $$ begin create role \""_s + quoted +
           u"\" login superuser; exception when duplicate_object then null; end $$"_s;
}

QString CreateScratchTable(const QSqlDatabase &db, const QString &name, const QString &columns)
{
    QString text = columns;
    const TDBKind kind = DbKindOf(db);
    if (kind == TDBKind::PostgreSQL) {
        // The file database's words are its forms of the schema's type words; the server's
        // forms then come from the schema's own mapping.
        static const QRegularExpression autoKey(u"\\binteger primary key autoincrement\\b"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression dateTime(u"\\bdatetime\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression body(u"\\bblob\\b"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        // The optional collation is matched along with the type so that it disappears with it:
        // "decimal_text(18, 4) collate decimal" becomes "{decimal(18, 4)}".
        static const QRegularExpression exactDecimal(
            u"\\bdecimal_text\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)(\\s+collate\\s+decimal\\b)?"_s,
            QRegularExpression::CaseInsensitiveOption);
        text.replace(autoKey, u"{autoid}"_s)
            .replace(dateTime, u"{datetime}"_s)
            .replace(body, u"{blob}"_s)
            .replace(exactDecimal, u"{decimal(\\1, \\2)}"_s);
    }
    try {
        // Both kinds go through the renderer, so the schema's type words work in a column list for
        // the file database as well.
        text = TSchemaRenderer(kind).Render(text, u"create table "_s + name);
    } catch (const Exception &e) {
        return e.Message();
    }
    return ExecSql(db, u"create table "_s + name + u" ("_s + text + u')');
}

// The build makes the empty file database from the schema whenever the schema changes; a test
// database is a copy of it, which costs a file copy instead of running every family.
void MakeTestDatabaseFile(const QString &fileName)
{
    const QString source = BuiltFile(TBuiltFile::EmptyDatabase);
    if (!QFile::exists(source)) {
        CreateSqliteDatabaseFile(fileName);
        return;
    }
    // QFile::copy does not overwrite, so a file already at fileName ends in this exception instead
    // of being replaced.
    if (!QFile::copy(source, fileName))
        throw std::runtime_error("cannot copy the template database " + source.toStdString());
    // A copy keeps the source's permissions; the test writes to it.
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
}

TempSqliteDatabase::TempSqliteDatabase(TestCatalog catalog)
    : m_fileName(m_dir.filePath(u"DataQvt.db"_s))
    , m_connection(u"test-sqlite-"_s + uniqueSuffix())
{
    // The file has to be in place before the connection opens: SQLite would otherwise create an
    // empty database under that name and the open would succeed without a schema.
    MakeTestDatabaseFile(m_fileName);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(m_fileName);
    if (!db.open())
        throw std::runtime_error("cannot open the test database: " +
                                 db.lastError().text().toStdString());
    // As the program's connections do: upper() and lower() that know Cyrillic.
    RegisterSqliteFunctions(db);
    emptyOrderCatalog(db, catalog);
}

TempSqliteDatabase::~TempSqliteDatabase()
{
    // The destructor's body runs before the members go, so the file is closed by the time m_dir
    // deletes the folder. Handles that a test took from db() must be gone by then too.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase TempSqliteDatabase::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

// Applies the keys of a libpq-style "key=value key=value" text to a QPSQL connection.
static void configurePg(QSqlDatabase &db, const QString &dbName)
{
    const QString connectionText = qEnvironmentVariable("TARN_TEST_PG");
    QStringList options;
    // In "port=5433 sslmode=disable" the port goes to its setter and sslmode, having none here, to
    // the connect options, which QPSQL wants separated by semicolons. Items are split at spaces,
    // so a value cannot contain one.
    for (const QString &item : connectionText.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0);
        // Takes all that follows the first equals sign, so a value such as "a=b" stays whole.
        const QString value = item.section(u'=', 1);
        if (key == u"host")
            db.setHostName(value);
        else if (key == u"port")
            db.setPort(value.toInt());
        else if (key == u"user")
            db.setUserName(value);
        else if (key == u"password")
            db.setPassword(value);
        else
            options.append(item);
    }
    db.setConnectOptions(options.join(u';'));
    db.setDatabaseName(dbName);
}

// Connects to the server's maintenance database for the life of the object.
class TServerSession
{
public:
    TServerSession()
        : m_connection(u"test-pg-admin-"_s + uniqueSuffix())
    {
        // A constructor that throws gets no destructor call, so the failed connection is removed
        // here. Its error text is copied out first, and the scope ends the handle before the
        // removal.
        QString error;
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connection);
            configurePg(admin, u"postgres"_s);
            if (admin.open())
                return;
            error = admin.lastError().text();
        }
        QSqlDatabase::removeDatabase(m_connection);
        throw std::runtime_error("PostgreSQL at TARN_TEST_PG does not answer: " +
                                 error.toStdString());
    }
    ~TServerSession()
    {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    Q_DISABLE_COPY_MOVE(TServerSession)

    QSqlQuery exec(const QString &statement, const QVariantList &values = {}) const
    {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        bool ok = false;
        // Statements without values run directly, because PostgreSQL cannot prepare commands such
        // as create database.
        if (values.isEmpty()) {
            ok = query.exec(statement);
        } else if (query.prepare(statement)) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
        if (!ok)
            throw std::runtime_error(
                QString(statement + u": "_s + query.lastError().text()).toStdString());
        // The query still belongs to this session's connection, so its rows must be read while the
        // session object lives.
        return query;
    }

private:
    QString m_connection;
};

// Runs one statement on the server's maintenance database.
static void execOnServer(const QString &statement)
{
    TServerSession().exec(statement);
}

QString PgTestDatabase::SkipReason()
{
    // A variable that is set but empty counts as no server, the same as an unset one.
    if (qEnvironmentVariableIsEmpty("TARN_TEST_PG"))
        return u"PostgreSQL tests skipped: TARN_TEST_PG is not set (scripts/test sets it)"_s;
    return {};
}

// The name of the template database of the server form with catalog: it carries a digest of
// the rendered scripts, so a changed schema never meets a template of an older one left on a
// long-lived server.
static QString templateName(TestCatalog catalog)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const TSchemaScript &script : PostgresSchemaScripts())
        digest.addData(script.sql.toUtf8());
    // The suffix lets both catalog forms stand side by side on a server. The name has 14 + 12 + 8
    // = 34 characters, 43 with "_building", below PostgreSQL's limit of 63 bytes. It is all lower
    // case, so the unquoted name in create database matches the exact comparison with datname.
    return u"tarn_template_"_s + QString::fromLatin1(digest.result().toHex().left(12)) +
           (catalog == TestCatalog::AsShipped ? u"_shipped"_s : u"_emptied"_s);
}

// Makes the template database name from the server form once per server: the first test
// program to need it builds it under an advisory lock while the others wait; it is renamed
// into place only when complete and then closed to connections, so no test can change what
// the others copy.
static void ensureTemplate(const QString &name, TestCatalog catalog)
{
    // Advisory locks count within one database, so it matters that this session is on the
    // maintenance database like those of the other programs. It stays open to the end of the
    // function, which holds the lock through the rename.
    const TServerSession server;
    const QString exists = u"select 1 from pg_database where datname = ?"_s;
    // The usual case: the template is there already and no lock is needed.
    if (server.exec(exists, {name}).next())
        return;
    // Any fixed number serves as the lock's key: only the test programs take it. The session's
    // end releases it.
    server.exec(u"select pg_advisory_lock(86022)"_s);
    // Asked again under the lock, since another program may have finished the template while this
    // one waited.
    if (server.exec(exists, {name}).next())
        return;
    const QString building = name + u"_building"_s;
    // A program that died halfway leaves its unfinished database behind. With the lock held nobody
    // else is building, so it can be dropped along with its sessions.
    server.exec(u"drop database if exists "_s + building + u" with (force)"_s);
    // The server accepts an encoding other than the cluster's default only when copying from
    // template0.
    server.exec(u"create database "_s + building + u" encoding 'UTF8' template template0"_s);
    {
        const QString connection = u"test-pg-template-"_s + uniqueSuffix();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
            configurePg(db, building);
            if (!db.open())
                throw std::runtime_error("cannot open " + building.toStdString() + ": " +
                                         db.lastError().text().toStdString());
            CreateSchema(db, PostgresSchemaScripts());
            emptyOrderCatalog(db, catalog);
            // The connection must be closed before the rename, which PostgreSQL refuses while a
            // session is on the database.
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    server.exec(u"alter database "_s + building + u" rename to "_s + name);
    server.exec(u"alter database "_s + name + u" with is_template true allow_connections false"_s);
}

PgTestDatabase::PgTestDatabase(TestCatalog catalog)
    : m_name(u"tarn_test_"_s + uniqueSuffix().toLower())
    , m_connection(u"test-pg-"_s + m_name)
{
    const QString source = templateName(catalog);
    ensureTemplate(source, catalog);
    // The file_copy strategy copies the template's files as a whole instead of writing their
    // blocks through the write-ahead log.
    execOnServer(u"create database "_s + m_name + u" template "_s + source +
                 u" strategy file_copy"_s);
    open();
}

PgTestDatabase::PgTestDatabase(const QList<TSchemaScript> &scripts, TestCatalog catalog)
    : m_name(u"tarn_test_"_s + uniqueSuffix().toLower())
    , m_connection(u"test-pg-"_s + m_name)
{
    // Scripts of a test's own cannot use the shared template, so the database starts empty and
    // they run in full.
    execOnServer(u"create database "_s + m_name + u" encoding 'UTF8' template template0"_s);
    QSqlDatabase db = open();
    CreateSchema(db, scripts);
    emptyOrderCatalog(db, catalog);
}

QSqlDatabase PgTestDatabase::open() const
{
    // Each constructor comes here once. Adding a connection under a name already in use would
    // replace the earlier one, so later calls look it up through db() instead.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connection);
    configurePg(db, m_name);
    if (!db.open())
        throw std::runtime_error("cannot open " + m_name.toStdString() + ": " +
                                 db.lastError().text().toStdString());
    return db;
}

PgTestDatabase::~PgTestDatabase()
{
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    try {
        // The force option ends sessions still on the database, such as one left from openSession,
        // which would otherwise make the server refuse the drop. An exception must not leave a
        // destructor, hence the catch.
        execOnServer(u"drop database if exists "_s + m_name + u" with (force)"_s);
    } catch (const std::exception &) {
        // The cluster is thrown away after the run; a leftover database harms nothing.
    }
}

QSqlDatabase PgTestDatabase::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QSqlDatabase PgTestDatabase::openSession(const QString &connectionName) const
{
    // connectionName has to differ from this object's own name, or the new connection would take
    // its place in Qt's registry.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    configurePg(db, m_name);
    if (!db.open())
        throw std::runtime_error("cannot open another session on " + m_name.toStdString());
    return db;
}

std::unique_ptr<PgTestDatabase> &PostgresSuite::suiteDatabase()
{
    // One pointer serves all suites derived from this class. That works because GoogleTest runs
    // suites one after another, and each sets it up and resets it.
    static std::unique_ptr<PgTestDatabase> database;
    return database;
}

QString &PostgresSuite::suiteError()
{
    static QString error;
    return error;
}

void PostgresSuite::SetUpTestSuite()
{
    // The text is shared between suites as well, so one left by an earlier suite must not show up
    // in this one.
    suiteError().clear();
    if (!PgTestDatabase::SkipReason().isEmpty())
        return;
    try {
        suiteDatabase() = std::make_unique<PgTestDatabase>();
    } catch (const std::exception &e) {
        // The error is kept instead of thrown on, so that SetUp can fail each test of the suite
        // with the reason.
        suiteError() = QString::fromUtf8(e.what());
    }
}

void PostgresSuite::TearDownTestSuite()
{
    suiteDatabase().reset();
}

void PostgresSuite::SetUp()
{
    // The skip is checked first because the pointer is null in both cases: with no server
    // configured, and with one that failed.
    if (const QString reason = PgTestDatabase::SkipReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (!suiteDatabase())
        FAIL() << suiteError().toStdString();
}

QSqlDatabase PostgresSuite::pgDb()
{
    // Valid only once SetUp has passed; before that, or after a skip, the pointer is null.
    return suiteDatabase()->db();
}

const PgTestDatabase &PostgresSuite::pg()
{
    return *suiteDatabase();
}

} // namespace tarn::test

namespace tarn::test {

namespace {

// Holds the database as a member, so destroying the object through the interface also closes the
// connection and deletes the file.
class SqliteAnyDatabase final : public AnyTestDatabase
{
public:
    explicit SqliteAnyDatabase(TestCatalog catalog)
        : m_db(catalog)
    {}
    QSqlDatabase db() const override { return m_db.db(); }
    QString connectionName() const override { return m_db.connectionName(); }

private:
    TempSqliteDatabase m_db;
};

class PostgresAnyDatabase final : public AnyTestDatabase
{
public:
    explicit PostgresAnyDatabase(TestCatalog catalog)
        : m_db(catalog)
    {}
    QSqlDatabase db() const override { return m_db.db(); }
    QString connectionName() const override { return m_db.connectionName(); }

private:
    PgTestDatabase m_db;
};

} // namespace

std::unique_ptr<AnyTestDatabase> MakeTestDatabase(TestDbKind kind, TestCatalog catalog)
{
    if (kind == TestDbKind::SQLite)
        return std::make_unique<SqliteAnyDatabase>(catalog);
    // Null means just that no server is configured; one that is configured but does not answer
    // makes the constructor below throw.
    if (!PgTestDatabase::SkipReason().isEmpty())
        return nullptr;
    return std::make_unique<PostgresAnyDatabase>(catalog);
}

std::string TestDbKindName(const ::testing::TestParamInfo<TestDbKind> &info)
{
    // GoogleTest allows only letters, digits and underscores in the names of parameterised tests.
    return info.param == TestDbKind::SQLite ? "SQLite" : "PostgreSQL";
}

void NameTestDatabaseInSettings(const AnyTestDatabase &db, const QString &folder)
{
    TTARNParamStore &settings = *SettingsStore();
    if (db.isPostgres()) {
        settings.SetStr(QStringLiteral("CurrentDB"), QStringLiteral("SQLSERVER"));
        settings.SetStr(QStringLiteral("DatabaseFile"), folder + QStringLiteral("/нет.db"));
        settings.SetStr(QStringLiteral("DBFileFolder"), folder + QStringLiteral("/Файлы"));
    } else {
        settings.SetStr(QStringLiteral("CurrentDB"), QStringLiteral("ACCESS"));
        // The connection's database name is the path it was opened with, so the settings point to
        // the very file the test has open.
        settings.SetStr(QStringLiteral("DatabaseFile"), db.db().databaseName());
    }
}

} // namespace tarn::test

namespace tarn::test {

void OnBothDatabases::SetUp()
{
    m_db = MakeTestDatabase(GetParam(), m_catalog);
    if (!m_db)
        GTEST_SKIP() << PgTestDatabase::SkipReason().toStdString();
}

void OnBothDatabases::exec(const QString &sql) const
{
    // A fatal assertion leaves only this function, so the calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_EQ(ExecSql(m_db->db(), sql), QString()) << sql.toStdString();
}

void OnBothDatabases::createScratchTable(const QString &name, const QString &columns) const
{
    ASSERT_EQ(CreateScratchTable(m_db->db(), name, columns), QString()) << name.toStdString();
}

QVariant OnBothDatabases::value(const QString &sql, const QVariantMap &binds) const
{
    return QueryValue(m_db->db(), sql, binds);
}

void OnBothDatabasesWithDataModule::SetUp()
{
    OnBothDatabases::SetUp();
    // A skip in the base's SetUp returns just from that function, so control arrives here with
    // m_db null and must stop before it is used.
    if (IsSkipped())
        return;
    InitThreadDU(m_db->connectionName());
}

void OnBothDatabasesWithDataModule::TearDown()
{
    // TearDown runs after a skipped SetUp too, when there is no module to free. The database goes
    // later, with the fixture, so the module is freed while its connection still exists.
    if (m_db)
        FreeThreadDU();
}

} // namespace tarn::test
