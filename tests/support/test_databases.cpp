#include "test_databases.h"

#include <schema/schema.h>

#include <foundation/dm/sql_dialect.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

static QString uniqueSuffix()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString ExecSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) ? QString() : query.lastError().text();
}

QVariant QueryValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return u"<no row>"_s;
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!query.exec() || !query.next())
        return u"<no row>"_s;
    return query.value(0);
}

TempSqliteDatabase::TempSqliteDatabase()
    : m_fileName(m_dir.filePath(u"DataQvt.db"_s))
    , m_connection(u"test-sqlite-"_s + uniqueSuffix())
{
    CreateSqliteDatabaseFile(m_fileName);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(m_fileName);
    if (!db.open())
        throw std::runtime_error("cannot open the test database: " +
                                 db.lastError().text().toStdString());
    // As the program's connections do: upper() and lower() that know Cyrillic.
    RegisterSqliteFunctions(db);
}

TempSqliteDatabase::~TempSqliteDatabase()
{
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
    for (const QString &item : connectionText.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0);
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

// Runs one statement on the server's maintenance database.
static void execOnServer(const QString &statement)
{
    const QString connection = u"test-pg-admin-"_s + uniqueSuffix();
    QString error;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        configurePg(admin, u"postgres"_s);
        if (!admin.open()) {
            error = u"PostgreSQL at TARN_TEST_PG does not answer: "_s + admin.lastError().text();
        } else {
            QSqlQuery query(admin);
            if (!query.exec(statement))
                error = statement + u": "_s + query.lastError().text();
            admin.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

QString PgTestDatabase::SkipReason()
{
    if (qEnvironmentVariableIsEmpty("TARN_TEST_PG"))
        return u"PostgreSQL tests skipped: TARN_TEST_PG is not set (scripts/test sets it)"_s;
    return {};
}

PgTestDatabase::PgTestDatabase()
    : m_name(u"tarn_test_"_s + uniqueSuffix().toLower())
    , m_connection(u"test-pg-"_s + m_name)
{
    execOnServer(u"create database "_s + m_name + u" encoding 'UTF8' template template0"_s);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connection);
    configurePg(db, m_name);
    if (!db.open())
        throw std::runtime_error("cannot open " + m_name.toStdString() + ": " +
                                 db.lastError().text().toStdString());
    CreatePostgresSchema(db);
}

PgTestDatabase::~PgTestDatabase()
{
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    try {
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
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    configurePg(db, m_name);
    if (!db.open())
        throw std::runtime_error("cannot open another session on " + m_name.toStdString());
    return db;
}

std::unique_ptr<PgTestDatabase> &PostgresSuite::suiteDatabase()
{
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
    suiteError().clear();
    if (!PgTestDatabase::SkipReason().isEmpty())
        return;
    try {
        suiteDatabase() = std::make_unique<PgTestDatabase>();
    } catch (const std::exception &e) {
        suiteError() = QString::fromUtf8(e.what());
    }
}

void PostgresSuite::TearDownTestSuite()
{
    suiteDatabase().reset();
}

void PostgresSuite::SetUp()
{
    if (const QString reason = PgTestDatabase::SkipReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (!suiteDatabase())
        FAIL() << suiteError().toStdString();
}

QSqlDatabase PostgresSuite::pgDb()
{
    return suiteDatabase()->db();
}

const PgTestDatabase &PostgresSuite::pg()
{
    return *suiteDatabase();
}

} // namespace tarn::test

namespace tarn::test {

namespace {

class SqliteAnyDatabase final : public AnyTestDatabase
{
public:
    QSqlDatabase db() const override { return m_db.db(); }
    QString connectionName() const override { return m_db.connectionName(); }

private:
    TempSqliteDatabase m_db;
};

class PostgresAnyDatabase final : public AnyTestDatabase
{
public:
    QSqlDatabase db() const override { return m_db.db(); }
    QString connectionName() const override { return m_db.connectionName(); }

private:
    PgTestDatabase m_db;
};

} // namespace

std::unique_ptr<AnyTestDatabase> MakeTestDatabase(TestDbKind kind)
{
    if (kind == TestDbKind::SQLite)
        return std::make_unique<SqliteAnyDatabase>();
    if (!PgTestDatabase::SkipReason().isEmpty())
        return nullptr;
    return std::make_unique<PostgresAnyDatabase>();
}

std::string TestDbKindName(const ::testing::TestParamInfo<TestDbKind> &info)
{
    return info.param == TestDbKind::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace tarn::test

namespace tarn::test {

void OnBothDatabases::SetUp()
{
    m_db = MakeTestDatabase(GetParam());
    if (!m_db)
        GTEST_SKIP() << PgTestDatabase::SkipReason().toStdString();
}

void OnBothDatabases::exec(const QString &sql) const
{
    ASSERT_EQ(ExecSql(m_db->db(), sql), QString()) << sql.toStdString();
}

QVariant OnBothDatabases::value(const QString &sql, const QVariantMap &binds) const
{
    return QueryValue(m_db->db(), sql, binds);
}

} // namespace tarn::test
