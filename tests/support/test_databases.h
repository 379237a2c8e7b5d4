#pragma once

#include <tests/support/qt_printers.h>

#include <schema/schema.h>

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace tarn::test {

// The test databases below are built from the schema, except that the order catalog the schema
// seeds (order_codes, order_descriptors, order_views, and the XML templates and stored
// statements and print forms of its order types: xml_templates, sqls, sql_descriptors,
// rpt_templates, rpt_rel_od) is emptied: tests
// describe the order types they use. RunSchemaScript brings a seed script's rows back. A test
// of what an installation ships asks for the catalog as shipped instead.
enum class TestCatalog { Emptied, AsShipped };

// Makes a new file database at fileName as the build makes DataQvt.db from the schema (a copy
// of that file, or the schema run when it is missing), with the order catalog as shipped.
void MakeTestDatabaseFile(const QString &fileName);

// A temporary SQLite file database as the schema makes it (a copy of the file the build makes
// from the schema), open on a connection of its own.
// Removed with the object. For the thread that made it.
class TempSqliteDatabase
{
public:
    explicit TempSqliteDatabase(TestCatalog catalog = TestCatalog::Emptied);
    ~TempSqliteDatabase();
    Q_DISABLE_COPY_MOVE(TempSqliteDatabase)

    QSqlDatabase db() const;
    QString fileName() const { return m_fileName; }
    QString connectionName() const { return m_connection; }

private:
    QTemporaryDir m_dir;
    QString m_fileName;
    QString m_connection;
};

// Runs the statements of the schema family fileName ("201_transfer_order_types.sql") rendered
// for the connection's kind; the first statement's error text, empty on success.
QString RunSchemaScript(const QSqlDatabase &db, const QString &fileName);

// Ends the server session of the named connection (PostgreSQL) as an administrator would, or a
// server restart: pg_terminate_backend from a session of its own, cloned from the connection
// (the test role may end any session), then waits until the server has ended it. The
// connection itself learns of it at its next statement. The error text, empty on success.
QString EndServerSession(const QString &connectionName);

// Ends every session of the named connection's database, as a restart of the server does to
// the program's connections (its own, its workers', its counters'), from a session of its own
// cloned from the connection, and waits until the server has ended them. The error text, empty
// on success.
QString EndEverySession(const QString &connectionName);

// Arms one cut of the named connection's server session (PostgreSQL) in the middle of a piece of
// work, where a restart would meet it: the nth statement from now that fires event ("insert on
// order_sec", "update of depo_acc_code on orders") ends its own session from a trigger of the
// test. The session that is cut carries the arming; a session opened again does not, so the
// work after it runs normally. The error text, empty on success.
QString CutSessionAt(const QString &connectionName, const QString &event, int nth = 1);

// Runs a statement straight on the connection; the driver's error text, empty on success.
// For a test's setup: ASSERT_EQ(ExecSql(db, "..."), QString()).
QString ExecSql(const QSqlDatabase &db, const QString &sql);
// The first column of the first row of a statement with bound values, read past any dataset;
// "<no row>" when there is none or the statement fails.
QVariant QueryValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {});

// Creates a table that exists only for a test (the schema's tables come from the schema) from
// its name and column list, written once for both kinds in the schema's type words
// ("{datetime}", see TSchemaRenderer) or in the file database's words: on PostgreSQL
// "integer primary key autoincrement", "datetime", "blob" and "decimal_text(p, s) [collate
// decimal]" become what the schema's mapping makes of them there. The driver's error text (or
// the renderer's), empty on success.
QString CreateScratchTable(const QSqlDatabase &db, const QString &name, const QString &columns);

// Makes sure a test cluster has a login role named after the operating-system user (what
// peer authentication logs in as). Made once per cluster, tolerating a concurrent test program
// making it at the same moment, and never dropped: tests that run at once on one server share it,
// so none may remove it under another. The statement that makes it, to run on any connection to
// the cluster.
QString OsUserRoleStatement();

// A PostgreSQL database of its own on the server named by TARN_TEST_PG (a libpq-style
// "host=... port=... user=..." text), dropped when destroyed. It is a copy of a template
// database of the schema's server form, made once per server and schema by the first test that
// needs it; one built from scripts of a test's own runs them instead.
class PgTestDatabase
{
public:
    // Throws std::runtime_error when the server does not answer or refuses the database, and
    // the schema's Exception when a script fails.
    explicit PgTestDatabase(TestCatalog catalog = TestCatalog::Emptied);
    // The same, built from scripts instead (a form rendered by a renderer of a test's own).
    explicit PgTestDatabase(const QList<TSchemaScript> &scripts,
                            TestCatalog catalog = TestCatalog::Emptied);
    ~PgTestDatabase();
    Q_DISABLE_COPY_MOVE(PgTestDatabase)

    // Empty when a server is configured; otherwise why PostgreSQL tests are skipped.
    static QString SkipReason();

    QSqlDatabase db() const;
    QString databaseName() const { return m_name; }
    QString connectionName() const { return m_connection; }
    // A further connection to the same database (another session), under a new name; the
    // caller removes it with QSqlDatabase::removeDatabase.
    QSqlDatabase openSession(const QString &connectionName) const;

private:
    QSqlDatabase open() const;

    QString m_name;
    QString m_connection;
};

// Base of test suites that run on PostgreSQL: one database per suite, made before its first
// test and dropped after its last. Skips every test with a clear message when TARN_TEST_PG is
// unset, and fails them when it is set but the server does not answer.
class PostgresSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static QSqlDatabase pgDb();
    static const PgTestDatabase &pg();

private:
    static std::unique_ptr<PgTestDatabase> &suiteDatabase();
    static QString &suiteError();
};

} // namespace tarn::test

namespace tarn::test {

// A fresh database of either kind for tests that run the same table on both: the SQLite file
// database built from the schema, or a PostgreSQL database of its own (null when TARN_TEST_PG
// is unset: the caller skips).
class AnyTestDatabase
{
public:
    virtual ~AnyTestDatabase() = default;
    virtual QSqlDatabase db() const = 0;
    virtual QString connectionName() const = 0;
    bool isPostgres() const { return db().driverName() == QStringLiteral("QPSQL"); }
};

enum class TestDbKind { SQLite, PostgreSQL };

std::unique_ptr<AnyTestDatabase> MakeTestDatabase(TestDbKind kind,
                                                  TestCatalog catalog = TestCatalog::Emptied);
// "SQLite" / "PostgreSQL", for parameterised test names.
std::string TestDbKindName(const ::testing::TestParamInfo<TestDbKind> &info);

// Names the database in the settings store as an installation's settings name its own
// (CurrentDB, DatabaseFile; for the server, a missing file and the disk store of file bodies
// in folder), so that what checks them (the settings dialog's OK) finds it.
void NameTestDatabaseInSettings(const AnyTestDatabase &db, const QString &folder);

} // namespace tarn::test

namespace tarn::test {

// Base of tests that run the same table on both databases (instantiate with
// ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL) and TestDbKindName). SetUp
// makes the database or skips when PostgreSQL is not configured; a subclass's SetUp calls it
// first and returns when IsSkipped(). A subclass that needs the order catalog as shipped sets
// m_catalog in its constructor.
class OnBothDatabases : public ::testing::TestWithParam<TestDbKind>
{
protected:
    void SetUp() override;

    // Runs a statement straight on the test database; fails the test on an error.
    void exec(const QString &sql) const;
    // CreateScratchTable on the test database; fails the test on an error.
    void createScratchTable(const QString &name, const QString &columns) const;
    // QueryValue on the test database.
    QVariant value(const QString &sql, const QVariantMap &binds = {}) const;

    TestCatalog m_catalog = TestCatalog::Emptied;
    std::unique_ptr<AnyTestDatabase> m_db;
};

// OnBothDatabases with the calling thread's data module on the test database: SetUp makes the
// database (or skips) and then the module; TearDown frees the module when one was made.
class OnBothDatabasesWithDataModule : public OnBothDatabases
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace tarn::test
