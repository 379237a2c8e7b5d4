#include "statement.h"

#include "db_connection.h"
#include "server_wait_bound.h"

#include <foundation/log/tarn_log.h>

#include <platform/core/exceptions.h>

#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static bool stIsPlaceholderChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QStringList StatementPlaceholders(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            ++i;
        } else if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < n && stIsPlaceholderChar(sql.at(end)))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = end - 1;
        }
    }
    return names;
}

// The server repeats offending values in its messages ("Key (code)=(...) already exists" in
// the detail line, the text of a value that is no number in the first): only the first line is
// kept, and bound texts that still show in it are masked.
static QString stDriverText(const QSqlError &error, const QVariantMap &binds)
{
    QString text = error.databaseText().section(u'\n', 0, 0).trimmed();
    if (text.isEmpty())
        text = error.driverText();
    for (const QVariant &value : binds) {
        // Shorter texts would mask words of the message itself.
        if (value.metaType().id() == QMetaType::QString && value.toString().size() >= 3)
            text.replace(value.toString(), u"***"_s);
    }
    return text;
}

// The server's code of a wait for a lock that lock_timeout ended.
static constexpr char16_t kRowWaitCode[] = u"55P03";

QString RowWaitText()
{
    return u"Данные, нужные для этого действия, сейчас заняты работой другого рабочего места: "
           "она не освободила их за %1 с. Действие не выполнено, повторите его позже."_s.arg(
               TServerWaitBound::RowWaitSeconds());
}

bool IsRowWaitEnded(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database && database->NativeCode() == QStringView(kRowWaitCode);
}

[[noreturn]] static void stFail(const QSqlError &error, const QString &sql,
                                const QVariantMap &binds, bool connectionLost)
{
    QString text = u"Ошибка базы данных: "_s + stDriverText(error, binds) + u"\nЗапрос: "_s + sql;
    if (!binds.isEmpty())
        text += u"\nПараметры: :"_s + binds.keys().join(u", :"_s);
    // A row another workstation holds is no fault: the clerk reads what it is, support the rest.
    const bool rowWait = error.nativeErrorCode() == QStringView(kRowWaitCode);
    EDatabaseError failure(rowWait ? RowWaitText() : text, sql);
    if (rowWait)
        failure.SetDetail(text);
    failure.SetNativeCode(error.nativeErrorCode());
    failure.SetConnectionLost(connectionLost);
    throw failure;
}

// The object of the server connection the query runs on, when the program made one for it;
// null for the file database, whose connections are never lost, and for connections of its
// own that a tool keeps apart (the migration wizard's).
static std::shared_ptr<TDbConnection> stServerConnection(const QSqlQuery &query)
{
    const QSqlDriver *driver = query.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return {};
    return TDbConnection::OfDriver(driver);
}

static std::chrono::milliseconds stSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started);
}

// What the functions a read calls do is not looked into: none that the program calls outside a
// transaction writes.
bool StatementMayWrite(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && (sql.at(i).isSpace() || sql.at(i) == u'('))
            ++i;
        if (sql.mid(i, 2) == u"--"_s) {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (sql.mid(i, 2) == u"/*"_s) {
            const qsizetype end = sql.indexOf(u"*/"_s, i);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < n && sql.at(end).isLetter())
        ++end;
    const QString first = sql.mid(i, end - i).toLower();
    static const QStringList reads = {u"select"_s, u"values"_s, u"table"_s, u"show"_s,
                                      u"set"_s, u"reset"_s};
    if (reads.contains(first))
        return false;
    if (first != u"with"_s)
        return true;
    // A with may hold a write of its own ("with moved as (delete ...) select ...").
    static const QRegularExpression writes(u"\\b(insert|update|delete|merge)\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return writes.match(sql).hasMatch();
}

// One attempt of a statement under the bound on the window's waits: whether the server answered.
// An attempt the bound cut ends the connection's session and throws the lost words: the statement
// may still run once the server wakes, and is never sent again (a write outside a transaction may
// have been applied: mayBeApplied, and its words say so).
template <typename Attempt, typename MayBeApplied>
static bool stBoundAttempt(QSqlQuery &query, TDbConnection &connection, bool prepareAgain,
                           const MayBeApplied &mayBeApplied, Attempt &&attempt)
{
    const auto started = std::chrono::steady_clock::now();
    bool answered = false;
    bool cut = false;
    {
        const TServerWaitBound bound(query.driver());
        answered = attempt(prepareAgain);
        cut = !answered && bound.Expired();
    }
    if (answered) {
        connection.Answered();
        return true;
    }
    const QSqlError error = query.lastError();
    connection.Failed(error, stSince(started));
    if (cut)
        connection.CutByWaitBound(error.text().trimmed(), mayBeApplied());
    return false;
}

// Runs a statement on query: attempt(prepareAgain) runs it once and answers whether it
// succeeded; prepareAgain asks it to prepare a statement prepared before anew, because the
// session it was prepared on is gone. Before the statement its connection is made sure of. A
// statement outside any transaction that failed on a lost connection runs once more on the
// connection opened again, under the same bound, when running it again cannot apply anything
// twice: it only reads (sql, looked at only then; none: it prepares), or the server undid it
// (TDbConnection::StatementUndone); a write whose answer was lost throws the words of
// WriteNotKnownText. A transaction block the driver holds counts as a transaction however it was
// begun (where: the caller, for the log of one begun around the connection's object). Failures
// throw EDatabaseError through fail(error, lost).
template <typename Attempt, typename Fail>
static void stRun(QSqlQuery &query, std::source_location where, const QString *sql,
                  Attempt &&attempt, Fail &&fail)
{
    const std::shared_ptr<TDbConnection> connection = stServerConnection(query);
    if (!connection) {
        if (!attempt(false)) {
            const QSqlError error = query.lastError();
            fail(error, StatementFailedOnLostConnection(query.driver(), error));
        }
        return;
    }
    const bool inBlock = connection->InTransactionBlock(where);
    const auto mayBeApplied = [&] { return sql && !inBlock && StatementMayWrite(*sql); };
    const quint64 session = connection->Session();
    const quint64 endNotices = TDbConnection::SessionEndNotices();
    connection->BeforeWork();
    if (stBoundAttempt(query, *connection, connection->Session() != session, mayBeApplied,
                       attempt))
        return;
    // Failed has recorded whether the connection was lost.
    if (connection->Lost() && !inBlock) {
        const QSqlError error = query.lastError();
        if (mayBeApplied() && !TDbConnection::StatementUndone(error, endNotices))
            connection->ThrowWriteNotKnown(error.text().trimmed());
        if (connection->ReopenForRetry()) {
            WriteLog(u"Запрос выполняется повторно на восстановленном соединении «%1»"_s.arg(
                connection->Name()));
            if (stBoundAttempt(query, *connection, true, mayBeApplied, attempt))
                return;
        }
    }
    fail(query.lastError(), connection->Lost());
}

static void stBind(QSqlQuery &query, const QVariantMap &binds)
{
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
}

static void stBind(QSqlQuery &query, const QStringList &placeholders, const QVariantList &values)
{
    // By name: binding by position makes Qt format a name for every value.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(placeholders.at(i), values.at(i));
}

static QVariantMap stBindMap(const QStringList &placeholders, const QVariantList &values)
{
    QVariantMap binds;
    for (qsizetype i = 0; i < values.size(); ++i)
        binds.insert(placeholders.at(i).mid(1), values.at(i));
    return binds;
}

void RunStatement(QSqlQuery &query, const QString &sql, const QVariantMap &binds,
                  std::source_location where)
{
    const auto fail = [&](const QSqlError &error, bool lost) { stFail(error, sql, binds, lost); };
    if (binds.isEmpty()) {
        stRun(
            query, where, &sql, [&](bool) { return query.exec(sql); }, fail);
        return;
    }
    stRun(
        query, where, &sql,
        [&](bool) {
            if (!query.prepare(sql))
                return false;
            stBind(query, binds);
            return query.exec();
        },
        fail);
}

void PrepareStatement(QSqlQuery &query, const QString &sql, std::source_location where)
{
    // Preparing changes nothing stored.
    stRun(
        query, where, nullptr, [&](bool) { return query.prepare(sql); },
        [&](const QSqlError &error, bool lost) { stFail(error, sql, {}, lost); });
}

void RunPrepared(QSqlQuery &query, const QString &sql, const QVariantMap &binds,
                 std::source_location where)
{
    stRun(
        query, where, &sql,
        [&](bool prepareAgain) {
            if (prepareAgain && !query.prepare(sql))
                return false;
            stBind(query, binds);
            return query.exec();
        },
        [&](const QSqlError &error, bool lost) { stFail(error, sql, binds, lost); });
}

void RunPreparedWith(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                     const QVariantList &values, std::source_location where)
{
    stBind(query, placeholders, values);
    RunBoundStatement(query, sql, placeholders, values, where);
}

void RunBoundStatement(QSqlQuery &query, const QString &sql, const QStringList &placeholders,
                       const QVariantList &values, std::source_location where)
{
    stRun(
        query, where, &sql,
        [&](bool prepareAgain) {
            if (prepareAgain) {
                if (!query.prepare(sql))
                    return false;
                stBind(query, placeholders, values);
            }
            return query.exec();
        },
        [&](const QSqlError &error, bool lost) {
            stFail(error, sql, stBindMap(placeholders, values), lost);
        });
}

void FailStatement(const QSqlError &error, const QString &sql, const QStringList &placeholders,
                   const QVariantList &values)
{
    // Run straight on the file database, whose connections are never lost.
    stFail(error, sql, stBindMap(placeholders, values), false);
}

} // namespace tarn
