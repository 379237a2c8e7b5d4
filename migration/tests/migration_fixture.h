#pragma once

#include <foundation/db/pg_connection_params.h>

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace tarn::test {

// Fills every table of a file database made from the schema with three rows of its own besides
// the seeded ones: keys with gaps (900001, 900005, 900100), Cyrillic texts with quotes, tabs,
// line breaks and backslashes cut to their column's width, decimals with every digit their
// column takes, dates to the second, blobs with zero bytes; the second row null wherever a
// column may be, the third an empty text in every text column. Stored SQL columns get a
// statement that runs. ASSERTs inside: call through ASSERT_NO_FATAL_FAILURE.
void FillEveryTable(const QSqlDatabase &db);

// An empty PostgreSQL database of its own on the server of TARN_TEST_PG, dropped with the
// object (with the owner role a run made for it, "<name>_owner", or the one it named next,
// "<name>_owner_2", when that name was taken).
class EmptyPgDatabase
{
public:
    EmptyPgDatabase();
    ~EmptyPgDatabase();
    Q_DISABLE_COPY_MOVE(EmptyPgDatabase)

    const QString &name() const { return m_name; }
    // Where the run connects: the test server's superuser, no password.
    TPgConnectionParams params() const;
    // A connection of the test's own to the database (opened on first use).
    QSqlDatabase db();
    // The number of tables and views in its public schema.
    int objectCount();

private:
    QString m_name;
    QString m_connection;
};

// Leaves a role of db's owner role's name ("<name>_owner") on the server, as a dropped database
// of another customer leaves it, granted to member. The error text, empty on success.
QString PlantLeftoverOwnerRole(const EmptyPgDatabase &db, const QString &member);

// Per-table row counts, as the command-line tools sqlite3 and psql give them (not the code under
// test), by table name.
QMap<QString, QString> SqliteTableCounts(const QString &file, const QStringList &tables);
QMap<QString, QString> PsqlTableCounts(const EmptyPgDatabase &db, const QStringList &tables);
// The first value a query answers in database, as psql gives it to the test server's user.
QString PsqlValue(const QString &database, const QString &sql);
// A field of the move's record on the owner role of database, as psql reads the server's
// catalog (not the code under test): "owner" for the role's name, else the record's key ("run",
// "schema", "users" as JSON); empty when no role's record names the database's oid.
QString MoveRecordField(const QString &database, const QString &field);
// The base tables of the database's public schema.
QStringList PgBaseTables(EmptyPgDatabase &db);

// A table as the canonical export reads it: its columns as the server names them, each column's
// kind for canonical_digest.py ("integer", "numeric:<scale>", "double", "timestamp", "date",
// "boolean", "bytea", "bpchar", "text") and the primary key's positions among them.
struct ExportTable
{
    QString name;
    QStringList columns;
    QStringList kinds;
    QList<int> key;
};
// Every base table of the database's public schema, from the server's catalog.
QList<ExportTable> PgExportTables(EmptyPgDatabase &db);
// Per-table digests of a canonical export, by table name: the rows exported by the command-line
// tools sqlite3 and psql (not the code under test), canonicalised and hashed by
// canonical_digest.py, so equal data give equal texts ("<rows> <sha256>"). Empty on a tool's
// failure, which is printed.
QMap<QString, QString> SqliteTableDigests(const QString &file, const QList<ExportTable> &tables);
QMap<QString, QString> PsqlTableDigests(const EmptyPgDatabase &db, const QList<ExportTable> &tables);

// The value of a key of TARN_TEST_PG ("host", "port", "user").
QString TestPgSetting(const QString &key);
// Runs a statement on the test server's maintenance database; the error text, empty on success.
QString ExecOnPgServer(const QString &statement);

// A login role of the test's own ("create role <name> login <attributes>"), dropped with the
// object: drop the databases it owns first.
class TestLogin
{
public:
    explicit TestLogin(const QString &attributes);
    ~TestLogin();
    Q_DISABLE_COPY_MOVE(TestLogin)

    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// Makes role log in with its password: the test server asks members of tarn_password_roles for
// one and trusts everyone else. The error text, empty on success.
QString RequirePasswordOf(const QString &role);

// A TCP port on 127.0.0.1 nothing listens on (bound and released again).
int UnusedLocalPort();

// A session of one role of the server, as a user with psql has it (the test servers trust their
// logins).
class RoleSession
{
public:
    RoleSession(TPgConnectionParams params, const QString &role);
    ~RoleSession();
    Q_DISABLE_COPY_MOVE(RoleSession)

    // The server's refusal (or why the session did not open, "<no login> ..."), else the first
    // value answered (empty for none or null).
    QString Run(const QString &statement);

private:
    QString m_name;
    QString m_error;
};

// What a user with psql plants to see his code run as someone else: public.tarn_probe(), a
// function that every run as a role other than user counts in the sequence
// public.tarn_probe_foreign (a rollback keeps the count) and that tries to give user CREATEROLE,
// CREATEDB and membership of grantRole. Run in user's session.
QStringList ProbeStatements(const QString &user, const QString &grantRole);
// Whether the probe of database ran as another role than its maker's.
bool ProbeRanAsAnother(const QString &database);

// A PostgreSQL server of the test's own (scripts/pg_cluster) for the life of the object, named by
// TARN_TEST_PG meanwhile, for what the shared test server cannot show: there every login may
// connect to the other tests' databases. Error() says why it did not start.
class PrivatePgServer
{
public:
    PrivatePgServer();
    ~PrivatePgServer();
    Q_DISABLE_COPY_MOVE(PrivatePgServer)

    const QString &Error() const { return m_error; }
    // The server's own log (its standard error).
    QString LogFile() const { return m_folder + u"/server.log"; }

private:
    QString m_folder;
    QByteArray m_sharedServer;
    QString m_error;
};

} // namespace tarn::test
