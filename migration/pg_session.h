#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>

class QSqlDatabase;
struct pg_conn;

namespace tarn {

struct TPgConnectionParams;

// Every session the wizard opens on a server runs with more rights than the users of the
// databases it fills (it may create roles), while those users may create functions, operators
// and policies in the workstation's schema. So each session is pinned from its first statement:
// it searches pg_catalog, then its own temporary schema (never searched for functions or
// operators), and applies no row security (a table whose forced policy would apply makes the
// server refuse the read instead of running the policy). Both are connection options, above any
// setting of the database or of a role. The workstation's objects are named with their schema
// (WorkstationName).

// Sets db (driver QPSQL, not yet open) to log in as params says, pinned as above, the session
// named applicationName on the server. Throws EArgumentError for another driver.
void ApplyWizardSession(QSqlDatabase &db, const TPgConnectionParams &params,
                        const QString &applicationName = QStringLiteral("sorvel"));

// Empty when the server of the open connection db is at least kMinimumPgServerVersion; otherwise
// the refusal in words, naming its version and the one needed.
QString ServerVersionRefusal(const QSqlDatabase &db);

// The schema of the workstation's objects: "public", where its users' sessions find them.
QString WorkstationSchema();
// name (a table, view, sequence or routine of the workstation) quoted and named with that
// schema: "public"."s_users".
QString WorkstationName(const QString &name);

// While it lives, the transaction open on db searches the workstation's schema after pg_catalog,
// for statements that name its objects as its own script does, unqualified, and run nothing of
// the users': keys and indexes on plain columns (their operators come from operator classes,
// which only a superuser makes) and stored statements that are only parsed. Tables and views are
// made elsewhere (TDefinitionSchema): a function or operator of a user's there that fits an
// argument better than the catalog's would be bound into them. Then the pinned path is back.
class TWorkstationDefinitions final
{
public:
    explicit TWorkstationDefinitions(QSqlDatabase &db);
    ~TWorkstationDefinitions();
    Q_DISABLE_COPY_MOVE(TWorkstationDefinitions)

private:
    QSqlDatabase &m_db;
};

// libpq's connection under an open QPSQL connection (the driver links the same libpq). Throws
// EArgumentError for another driver or a closed connection.
pg_conn *PgHandle(const QSqlDatabase &db);

// Whether db's server connection is gone (the server ended it, the network failed); false for a
// connection that is not an open PostgreSQL one.
bool PgConnectionLost(const QSqlDatabase &db);

// Whether the server connection is inside a transaction block (idle or aborted in one).
bool PgInTransaction(const QSqlDatabase &db);

// A savepoint on db while a transaction is open; nothing outside one. Left without Release,
// the work since it is rolled back. The server otherwise refuses every later statement of a
// transaction in which one statement failed.
class TPgSavepoint final
{
public:
    explicit TPgSavepoint(QSqlDatabase &db);
    ~TPgSavepoint();
    Q_DISABLE_COPY_MOVE(TPgSavepoint)

    void Release();
    void Rollback();

private:
    QSqlDatabase &m_db;
    QString m_name; // empty: nothing set, or already ended
};

// Rows streamed into one table by COPY ... FROM STDIN in text format on db's connection, inside
// whatever transaction is open there. Values are given as COPY texts (AppendValue escapes
// them); a row ends with EndRow. Finish ends the copy and throws EDatabaseError with the
// server's message and SQLSTATE when it refused a row.
class TPgCopyIn final
{
public:
    // table (of the workstation's schema) and columns are identifiers from the catalog, quoted
    // and named with the schema here.
    TPgCopyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~TPgCopyIn();
    Q_DISABLE_COPY_MOVE(TPgCopyIn)

    void AppendNull();
    // A text value as it is (escaped for the copy format).
    void AppendText(const QString &value);
    // The same for a text already in UTF-8, which the caller has checked.
    void AppendUtf8(const char *data, qsizetype size);
    // A bytea value in hex form.
    void AppendBytes(const QByteArray &value);
    void EndRow();
    void Finish();

private:
    void separate();
    void flush();

    pg_conn *m_conn;
    QString m_table;
    QByteArray m_buffer;
    bool m_rowStarted = false;
    bool m_open = false;
};

// The rows a statement answers on db's connection, read through libpq all at once (the driver
// reads a result row by row): each value as its text, null as an invalid QVariant. For reading
// a cursor a batch at a time. Throws EDatabaseError with the server's message.
QList<QList<QVariant>> PgRows(const QSqlDatabase &db, const QString &statement);

// The SCRAM-SHA-256 verifier of password for role, made by libpq on the client, so the password
// itself never reaches the server or its statement log. Throws Exception when libpq refuses.
QString PgScramVerifier(const QSqlDatabase &db, const QString &role, const QString &password);

// Runs statements (without parameters) on db's connection in one round trip, in order; the
// server stops at the first that fails, and the transaction open there is then aborted (a
// caller that goes on sets a savepoint first). Throws EDatabaseError with the server's
// message. Hundreds of statements sent one by one wait hundreds of times for both processes
// to be scheduled, which a busy machine makes long.
void PgExecStatements(const QSqlDatabase &db, const QStringList &statements);

// Whether statement parses and plans on db's connection as one statement with its parameters
// (":name" or "?"): prepared by the protocol's own Parse, which takes no second statement and
// runs nothing, then released. The server's reason in reason when it does not.
bool PgStatementParses(const QSqlDatabase &db, const QString &statement, QString &reason);

// The first column of the statement's first row on db; null when it returns no row. Throws
// EDatabaseError with the server's message.
QVariant PgValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {});

// An identifier quoted for the server ("order" -> "\"order\"").
QString PgIdentifier(const QString &name);
// A text literal for the server ('it''s'); only for statements that take no parameters.
QString PgLiteral(const QString &text);

} // namespace tarn
