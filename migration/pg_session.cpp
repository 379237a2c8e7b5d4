/*
 * Works on the libpq connection beneath a QSqlDatabase for what the Qt driver does not offer:
 * scripts of several statements, COPY input, parse checks and password verifiers. PgHandle lends
 * the raw connection and the others build on it; failures reported by libpq become exceptions
 * through serverError. Names and texts that cannot be bound go through PgIdentifier and PgLiteral.
 * The session's settings must be applied before the connection is opened, and a copy must be
 * finished or destroyed before another statement runs on its connection.
 */
#include "pg_session.h"

#include <foundation/db/pg_connection_params.h>
#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

#include <atomic>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Must run before db is opened, since connect options are read only then; a later
// setConnectOptions call would replace them. With row_security off, a query that a row policy
// would filter fails instead of silently returning fewer rows. applicationName goes in unquoted
// and must hold no blank or semicolon.
void ApplyWizardSession(QSqlDatabase &db, const TPgConnectionParams &params,
                        const QString &applicationName)
{
    ApplyPgConnectionParams(db, params);
    // libpq's "options" go into the session's start: no setting of the database or the login
    // (ALTER DATABASE/ROLE ... SET) is applied over them. The driver turns ';' into blanks, so
    // the settings are joined by blanks and the path has none.
    db.setConnectOptions(
        u"options='-c search_path=pg_catalog,pg_temp -c row_security=off';application_name=%1"_s
            .arg(applicationName));
}

// The server's number is the major version times 10000 plus the minor one: 16.2 is 160002, and
// dividing by 10000 gives 16 for the message.
QString ServerVersionRefusal(const QSqlDatabase &db)
{
    PGconn *conn = PgHandle(db);
    if (PQserverVersion(conn) >= kMinimumPgServerVersion)
        return {};
    return u"Сервер PostgreSQL версии %1 не подходит: программе ТАРН нужен PostgreSQL %2 или "
           "новее. Перенос в базу данных на этом сервере невозможен: обновите сервер или "
           "выберите другой."_s.arg(QString::fromUtf8(PQparameterStatus(conn, "server_version")))
               .arg(kMinimumPgServerVersion / 10000);
}

// Unquoted, because it is also bound as a value against nspname; statements that name the schema
// put it through PgIdentifier.
QString WorkstationSchema()
{
    return u"public"_s;
}

// The session's search path holds only pg_catalog and pg_temp, so a workstation table has to be
// named with its schema: control becomes "public"."control".
QString WorkstationName(const QString &name)
{
    return PgIdentifier(WorkstationSchema()) + u'.' + PgIdentifier(name);
}

// "set local" lasts until the transaction ends and has no effect outside one, so the object must
// be made inside a transaction. While it lives, unqualified names in definitions resolve to the
// workstation's schema.
TWorkstationDefinitions::TWorkstationDefinitions(QSqlDatabase &db)
    : m_db(db)
{
    // pg_catalog, not named, is searched first; pg_temp last, for relations only.
    PgExecStatements(
        m_db, {u"set local search_path = %1, pg_temp"_s.arg(PgIdentifier(WorkstationSchema()))});
}

// Sets the path ApplyWizardSession starts with, not the one found by the constructor: the end of
// an inner object would also end the effect of an outer one.
TWorkstationDefinitions::~TWorkstationDefinitions()
{
    try {
        PgExecStatements(m_db, {u"set local search_path = pg_catalog, pg_temp"_s});
    } catch (...) {
        // A transaction the server aborted takes the setting with it when it is rolled back.
    }
}

// The connection stays the driver's: callers must not finish it, nor keep the pointer after db is
// closed. A closed database, another driver and a null handle all end in EArgumentError.
pg_conn *PgHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the handle after libpq's struct; older versions after its typedef.
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                             qstrcmp(handle.typeName(), "pg_conn*") == 0)) {
        // The variant stores the pointer itself, so constData is the address of a PGconn* and has
        // to be dereferenced once.
        PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
        if (conn)
            return conn;
    }
    throw EArgumentError(u"Соединение %1 не является открытым соединением с PostgreSQL"_s.arg(
        db.connectionName()));
}

// Asks libpq for the state it already knows and sends nothing, so a break shows only after some
// command has run into it.
bool PgConnectionLost(const QSqlDatabase &db)
{
    if (!db.isOpen())
        return true;
    try {
        return PQstatus(PgHandle(db)) == CONNECTION_BAD;
    } catch (const EArgumentError &) {
        return true;
    }
}

// A transaction in error counts too: it stays open, accepting little but a rollback, until it is
// rolled back.
bool PgInTransaction(const QSqlDatabase &db)
{
    const PGTransactionStatusType status = PQtransactionStatus(PgHandle(db));
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// The counter is shared by all connections of the process, so nested savepoints get different
// names and a release or rollback cannot hit another one of the same name.
static QString nextSavepointName()
{
    static std::atomic<int> counter{0};
    return u"sorvel_sp_%1"_s.arg(++counter);
}

// Outside a transaction the server accepts no savepoint; m_name then stays empty, and Release and
// Rollback do nothing.
TPgSavepoint::TPgSavepoint(QSqlDatabase &db)
    : m_db(db)
{
    if (!PgInTransaction(db))
        return;
    const QString name = nextSavepointName();
    QSqlQuery query(db);
    RunStatement(query, u"savepoint "_s + name);
    m_name = name;
}

// Leaving the scope without Release undoes the work since the constructor, so a caller has to call
// Release to keep it.
TPgSavepoint::~TPgSavepoint()
{
    try {
        Rollback();
    } catch (...) {
        // The transaction is rolled back by its owner when the connection is unusable.
    }
}

void TPgSavepoint::Release()
{
    if (m_name.isEmpty())
        return;
    QSqlQuery query(m_db);
    RunStatement(query, u"release savepoint "_s + m_name);
    // Cleared only after the server agreed: if the release throws, the name is still there and the
    // destructor rolls back.
    m_name.clear();
}

void TPgSavepoint::Rollback()
{
    if (m_name.isEmpty())
        return;
    const QString name = m_name;
    // Cleared before the statements run, so that after a failed rollback the destructor does not
    // try it a second time.
    m_name.clear();
    QSqlQuery query(m_db);
    RunStatement(query, u"rollback to savepoint "_s + name);
    // Rolling back to a savepoint leaves it in place; releasing it as well removes it from the
    // transaction.
    RunStatement(query, u"release savepoint "_s + name);
}

// Takes one name, not a dotted path: a"b becomes "a""b", while s.t would become the single name
// "s.t". Quoting also makes the server keep upper case.
QString PgIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

// Gives the first column of the first row. No row and a null value both convert to 0, false or an
// empty text, so a caller that must tell them apart needs its own query.
QVariant PgValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds)
{
    QSqlQuery query(db);
    RunStatement(query, sql, binds);
    return query.next() ? query.value(0) : QVariant();
}

// The E form is used only when there is a backslash, and it reads the same whatever
// standard_conforming_strings says: it's becomes 'it''s' and a\b becomes E'a\\b'.
QString PgLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    if (quoted.contains(u'\\'))
        return u"E'"_s + quoted.replace(u'\\', u"\\\\"_s) + u'\'';
    return u'\'' + quoted + u'\'';
}

// The server's reason: its message, detail and context. Not the whole formatted text: its
// "LINE 1:" quotes the statement, and with it a password's verifier.
static EDatabaseError serverError(PGconn *conn, PGresult *result, const QString &statement)
{
    // result may be null, as when sending data fails before there is any answer; the message then
    // comes from the connection and there is no SQLSTATE. The fields belong to result, so the
    // caller must clear it after this call, not before.
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    QString message = QString::fromUtf8(primary).trimmed();
    // The detail names dependent objects; the context a copy's row and column.
    for (const int field : {PG_DIAG_MESSAGE_DETAIL, PG_DIAG_CONTEXT}) {
        if (const char *text = result ? PQresultErrorField(result, field) : nullptr)
            message += u'\n' + QString::fromUtf8(text).trimmed();
    }
    EDatabaseError error(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                           : message,
                         statement);
    if (state)
        error.SetNativeCode(QString::fromLatin1(state));
    // A session the server ended or the network lost: nothing tolerant may go on over it.
    error.SetConnectionLost(PQstatus(conn) == CONNECTION_BAD);
    return error;
}

// Once this returns, the connection is in copy mode and takes no other statement until Finish or
// the destructor ends it. Values must then be appended in the order of columns, one for each.
TPgCopyIn::TPgCopyIn(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_conn(PgHandle(db))
    , m_table(table)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(PgIdentifier(column));
    const QString statement =
        u"copy %1 (%2) from stdin"_s.arg(WorkstationName(table), quoted.join(u", "_s));
    PGresult *result = PQexec(m_conn, statement.toUtf8().constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    if (!started) {
        // The destructor does not run for a constructor that throws, so the result is turned into
        // the error and cleared here.
        EDatabaseError error = serverError(m_conn, result, statement);
        PQclear(result);
        throw error;
    }
    PQclear(result);
    m_open = true;
    // 131072 bytes, twice the 65536 at which EndRow sends, so a row that crosses the mark seldom
    // makes the buffer grow.
    m_buffer.reserve(1 << 17);
}

TPgCopyIn::~TPgCopyIn()
{
    if (!m_open)
        return;
    // An abandoned copy fails on the server; the caller's transaction is rolled back.
    PQputCopyEnd(m_conn, "abandoned");
    // libpq accepts a new command only after the results have been read up to the null one.
    while (PGresult *result = PQgetResult(m_conn))
        PQclear(result);
}

// Puts a tab before each field but the first of a row. m_rowStarted is the only memory of the
// position; fields are not counted here, so a wrong number of them shows up as the server's error.
void TPgCopyIn::separate()
{
    if (m_rowStarted)
        m_buffer.append('\t');
    m_rowStarted = true;
}

// A bare \N is the format's null. The text \N is no clash, as AppendUtf8 doubles its backslash.
void TPgCopyIn::AppendNull()
{
    separate();
    m_buffer.append("\\N");
}

// A null QString goes in as an empty text, not as NULL; for that the caller has to use AppendNull.
void TPgCopyIn::AppendText(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    AppendUtf8(utf8.constData(), utf8.size());
}

// The four escaped characters are ASCII and never occur inside a multibyte UTF-8 sequence, so
// looking at single bytes is enough. For a, tab, b the loop writes "a", then \t as two characters,
// and the last append adds "b".
void TPgCopyIn::AppendUtf8(const char *data, qsizetype size)
{
    separate();
    // The runs between the characters the copy format escapes go in whole.
    const char *run = data;
    const char *const end = data + size;
    for (const char *p = data; p != end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        m_buffer.append(run, p - run);
        m_buffer.append('\\');
        m_buffer.append(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
        run = p + 1;
    }
    m_buffer.append(run, end - run);
}

// The bytes 01 AB are sent as \\x01ab; the copy format reads that as \x01ab, the hex input form of
// bytea. An empty array gives \\x, an empty value rather than null.
void TPgCopyIn::AppendBytes(const QByteArray &value)
{
    separate();
    // "\x..." with its backslash doubled for the copy format.
    m_buffer.append("\\\\x");
    m_buffer.append(value.toHex());
}

void TPgCopyIn::EndRow()
{
    m_buffer.append('\n');
    m_rowStarted = false;
    // Checked at row ends only, so the buffer is sent in whole rows, and one long row may go well
    // over the limit.
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void TPgCopyIn::flush()
{
    if (m_buffer.isEmpty())
        return;
    // On failure m_open stays true, so the destructor still ends the copy.
    if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
        throw serverError(m_conn, nullptr, u"copy "_s + m_table);
    // Keeps its room for the next rows.
    m_buffer.resize(0);
}

// Must be called for the rows to count; without it the destructor abandons the copy.
void TPgCopyIn::Finish()
{
    flush();
    // Set after flush and before the end is sent: if flush throws, the destructor still has a copy
    // to abandon; past this point it must not end it a second time.
    m_open = false;
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        throw serverError(m_conn, nullptr, u"copy "_s + m_table);
    // Rows are sent without waiting for an answer, so a bad value or a broken constraint in any of
    // them is reported here.
    PGresult *result = PQgetResult(m_conn);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Kept until the remaining results are read, so that the connection is ready for other
    // statements when the error is thrown.
    std::optional<EDatabaseError> error;
    if (!ok)
        error.emplace(serverError(m_conn, result, u"copy "_s + m_table));
    PQclear(result);
    while (PGresult *rest = PQgetResult(m_conn))
        PQclear(rest);
    if (error)
        throw *error;
}

// Outside an open transaction the server runs the message as a single one, so a failure undoes the
// statements before it, unless they control transactions themselves. Nothing is bound here: values
// must already be written in, as with PgLiteral.
void PgExecStatements(const QSqlDatabase &db, const QStringList &statements)
{
    if (statements.isEmpty())
        return;
    PGconn *conn = PgHandle(db);
    const QString script = statements.join(u";\n"_s);
    // The simple query protocol takes several statements in one message and answers with one
    // result each; PQexec keeps the last, or the error that stopped the rest.
    PGresult *result = PQexec(conn, script.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    // Rows returned by the last statement are no error; they are simply dropped.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        EDatabaseError error = serverError(conn, result, script);
        PQclear(result);
        throw error;
    }
    PQclear(result);
}

// Each value arrives as the server's text: 5 is "5" and a boolean is "t" or "f", where
// QVariant::toBool would take even "f" for true. NULL becomes an invalid QVariant, unlike an empty
// text. A statement that gives no row set throws; an empty set gives an empty list.
QList<QList<QVariant>> PgRows(const QSqlDatabase &db, const QString &statement)
{
    PGconn *conn = PgHandle(db);
    PGresult *result = PQexec(conn, statement.toUtf8().constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        EDatabaseError error = serverError(conn, result, statement);
        PQclear(result);
        throw error;
    }
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    QList<QList<QVariant>> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(PQgetisnull(result, r, c)
                           ? QVariant()
                           : QVariant(QString::fromUtf8(PQgetvalue(result, r, c),
                                                        PQgetlength(result, r, c))));
        rows.append(std::move(row));
    }
    PQclear(result);
    return rows;
}

// The statement with its parameters (":name", "?") written as the server numbers them ($1, $2,
// ...), the same name the same number; quoted texts, quoted names, comments and casts ("::")
// are left as they are.
static QString numberedParameters(const QString &statement)
{
    // For "a = :x and b = :y or c = :x" the result is "a = $1 and b = $2 or c = $1"; "a = ? and b
    // = ?" gives $1 and $2. Each branch leaves i on the last character it used, since the loop
    // then steps on.
    QString out;
    out.reserve(statement.size());
    QStringList names;
    int unnamed = 0;
    const qsizetype size = statement.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = statement.at(i);
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no case of its own: 'it''s' is read as two quoted pieces side
            // by side, both copied. A quote never closed takes the rest of the statement.
            const qsizetype end = statement.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? size : end + 1;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'-' && i + 1 < size && statement.at(i + 1) == u'-') {
            const qsizetype end = statement.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? size : end;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u':' && i + 1 < size && statement.at(i + 1) == u':') {
            // Both colons are taken at once; otherwise the second one in x::int would start a
            // parameter named int.
            out += u"::"_s;
            ++i;
        } else if (c == u':' && i + 1 < size &&
                   (statement.at(i + 1).isLetter() || statement.at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < size &&
                   (statement.at(end).isLetterOrNumber() || statement.at(end) == u'_'))
                ++end;
            const QString name = statement.mid(i + 1, end - i - 1);
            if (!names.contains(name))
                names.append(name);
            out += u'$' + QString::number(unnamed + names.indexOf(name) + 1);
            i = end - 1;
        } else if (c == u'?') {
            out += u'$' + QString::number(++unnamed + int(names.size()));
        } else {
            out += c;
        }
    }
    return out;
}

// Prepares the statement without running it, leaving the parameter types to the server. In an open
// transaction a failed parse puts that transaction in error, so a caller that wants to go on needs
// a TPgSavepoint around the call. reason is set only when the result is false.
bool PgStatementParses(const QSqlDatabase &db, const QString &statement, QString &reason)
{
    PGconn *conn = PgHandle(db);
    static const char kName[] = "sorvel_parse_check";
    PGresult *result =
        PQprepare(conn, kName, numberedParameters(statement).toUtf8().constData(), 0, nullptr);
    const bool parsed = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!parsed) {
        reason = serverError(conn, result, QString()).Message();
        PQclear(result);
        // A lost connection says nothing about the statement, so it is thrown rather than returned
        // as a failed parse.
        if (PQstatus(conn) == CONNECTION_BAD)
            throw serverError(conn, nullptr, statement);
        return false;
    }
    PQclear(result);
    // The name is fixed, so it has to be freed for the next check on this connection.
    PgExecStatements(db, {u"deallocate "_s + QString::fromLatin1(kName)});
    return true;
}

// The verifier is computed on the client, so the password itself need not appear in a statement.
// The salt is random: two calls with the same password give different texts, which cannot be
// compared for equality.
QString PgScramVerifier(const QSqlDatabase &db, const QString &role, const QString &password)
{
    PGconn *conn = PgHandle(db);
    char *verifier = PQencryptPasswordConn(conn, password.toUtf8().constData(),
                                           role.toUtf8().constData(), "scram-sha-256");
    if (!verifier)
        throw Exception(u"Не удалось подготовить пароль пользователя %1: %2"_s.arg(
            role, QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
    const QString text = QString::fromLatin1(verifier);
    // libpq allocated the text, so libpq has to free it, after the copy into text is made.
    PQfreemem(verifier);
    return text;
}

} // namespace tarn
