// The transaction of a connection object (TDbConnection): every begin, commit and rollback on a
// program connection goes through here, and what became of a commit whose answer was lost is
// asked of the server here.

#include "db_connection.h"
#include "server_wait_bound.h"
#include "statement.h"

#include <foundation/connection/sql_trace.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What the words say of a commit lost on the way, by what the server can tell of it.
static constexpr char16_t kDtCommitNotKnown[] =
    u"Сохранены ли изменения, станет известно, когда сервер ответит: программа скажет об этом "
    u"при следующем сохранении.";
static constexpr char16_t kDtCommitRunning[] =
    u"Сервер базы данных еще не завершил сохранение изменений, прерванное потерей соединения. "
    u"Сохранены ли они, программа скажет при следующем сохранении; это действие не выполнено.";
static constexpr char16_t kDtCommitStored[] =
    u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, "
    u"сохранены. Это действие не выполнено: повторите его, если оно еще нужно.";
static constexpr char16_t kDtCommitNotStored[] =
    u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, "
    u"не сохранены. Это действие не выполнено: повторите его.";
static constexpr char16_t kDtCommitUntold[] =
    u"Сервер базы данных не может сказать, сохранены ли изменения, сохранение которых прервала "
    u"потеря соединения: проверьте их. Это действие не выполнено: повторите его, если оно еще "
    u"нужно.";
// A write outside any transaction commits by itself: its lost answer leaves no id to ask about.
static constexpr char16_t kDtWriteNotKnown[] =
    u"Выполнено ли действие, неизвестно: ответ сервера базы данных на него потерян. Проверьте "
    u"его результат, прежде чем повторять его.";

static EDatabaseError dtDriverError(const QSqlDatabase &db, const QString &statement)
{
    const QString text =
        db.isOpen() ? db.lastError().text() : u"соединение «%1» закрыто"_s.arg(db.connectionName());
    return EDatabaseError(u"Ошибка базы данных: %1"_s.arg(text), statement);
}

[[noreturn]] static void dtThrowLost(const EDatabaseError &error, const QString &statement)
{
    EDatabaseError said(ConnectionLostText(u"Действие не выполнено."_s), statement);
    said.SetConnectionLost(true);
    said.SetDetail(error.Message());
    throw said;
}

// A commit or rollback without its begin: a caller's fault that must not cost the user the
// work, so it is written down and nothing else happens (a negative depth would make the next
// begin count instead of begin, and that work would then be lost with the connection).
static void dtLogUnbalanced(const char *operation, const QString &connection,
                            std::source_location where)
{
    WriteLog(u"%1 без StartTransaction на соединении «%2» (%3:%4)"_s.arg(
        QString::fromLatin1(operation), connection, QString::fromUtf8(where.file_name()),
        QString::number(where.line())));
}

static std::chrono::milliseconds dtSince(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started);
}

// One BEGIN under the bound on the window's waits: whether it began. A begin the bound cut ends
// the connection's session and throws the lost words.
bool TDbConnection::beginBound()
{
    QSqlDatabase db = Database();
    const auto started = std::chrono::steady_clock::now();
    const TServerWaitBound bound(db.driver());
    const bool begun = db.isOpen() && db.transaction();
    if (!begun && bound.Expired()) {
        Failed(db.lastError(), dtSince(started));
        CutByWaitBound(db.lastError().text().trimmed());
    }
    if (!begun)
        Failed(db.lastError(), dtSince(started));
    return begun;
}

void TDbConnection::BeginTransaction(std::source_location where)
{
    if (m_depth > 0) {
        // A transaction that lost its connection takes no more work, not even a nested part.
        BeforeWork();
        ++m_depth;
        return;
    }
    // A block begun around this object is ended by this transaction's end: the driver begins
    // again over it (the server warns, SQLite refuses).
    InTransactionBlock(where);
    // Work planned before the server said what became of a commit lost on the way may be done
    // already: the answer is said instead, and nothing begins.
    SettleLostCommit();
    // A connection the server dropped is opened again before its new transaction begins, and
    // one idle for a while is asked first whether it still stands.
    BeforeWork();
    QSqlDatabase db = Database();
    bool begun = beginBound();
    // A session that ended just before: nothing had begun, and the begin runs once more on the
    // connection opened again.
    if (!begun && m_lost && ReopenForRetry())
        begun = beginBound();
    if (!begun) {
        const EDatabaseError error = dtDriverError(db, u"BEGIN"_s);
        if (m_lost)
            dtThrowLost(error, u"BEGIN"_s);
        throw error;
    }
    Answered();
    m_depth = 1;
    TraceTransaction(m_name, TTraceTransaction::Begin);
}

// The id the server gave the open transaction once it wrote something; none when it wrote
// nothing (its commit then stores nothing, whatever becomes of it).
static std::optional<QString> dtAssignedTransactionId(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    RunStatement(query, u"select cast(pg_current_xact_id_if_assigned() as text)"_s);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString();
}

void TDbConnection::CommitTransaction(std::source_location where)
{
    if (m_depth == 0) {
        dtLogUnbalanced("Commit", m_name, where);
        return;
    }
    // A transaction whose connection was lost commits nothing: its first part is gone with the
    // session, and a later part must not be stored alone. Only its rollback ends it.
    BeforeWork();
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    // Known before the COMMIT leaves: a COMMIT whose answer is lost may have been applied, and
    // only the server can say, by this id, once a session reaches it again.
    QSqlDatabase db = Database();
    const std::optional<QString> xid =
        m_server ? dtAssignedTransactionId(db) : std::optional<QString>();
    // The depth stays 1 on failure: SQLite keeps the transaction open after a refused COMMIT
    // (a deferred constraint, a busy database), and only the caller's rollback ends it.
    const auto started = std::chrono::steady_clock::now();
    const TServerWaitBound bound(db.driver());
    if (!db.commit()) {
        const EDatabaseError error = dtDriverError(db, u"COMMIT"_s);
        const QString detail = db.lastError().text().trimmed();
        const bool lost = Failed(db.lastError(), dtSince(started));
        const bool cut = bound.Expired();
        if (cut)
            noteCutByWaitBound(detail);
        if ((lost || cut) && xid)
            keepLostCommit(*xid, detail);
        if (cut)
            throwLost(detail);
        if (lost)
            dtThrowLost(error, u"COMMIT"_s);
        throw error;
    }
    Answered();
    TraceTransaction(m_name, TTraceTransaction::Commit);
    endTransaction(true);
}

void TDbConnection::RollbackTransaction(std::source_location where)
{
    if (m_depth == 0) {
        dtLogUnbalanced("Rollback", m_name, where);
        return;
    }
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    QSqlDatabase db = Database();
    // A lost connection's transaction ended with its session: there is nothing to roll back.
    // Nor on a driver that closed itself on finding the connection broken.
    const bool gone = m_lost || (m_server && !m_closed && !db.isOpen());
    const auto started = std::chrono::steady_clock::now();
    bool rolledBack = gone;
    if (!gone) {
        // A server that stopped answering ends the transaction itself once the cut connection
        // is found: the rollback waits no longer than any other statement.
        const TServerWaitBound bound(db.driver());
        rolledBack = db.rollback();
        if (!rolledBack && bound.Expired()) {
            Failed(db.lastError(), dtSince(started));
            noteCutByWaitBound(db.lastError().text().trimmed());
            rolledBack = true;
        }
    }
    // A commit lost on the way is not rolled back: the server says later what became of it.
    if (!m_lostCommit || !m_lostCommit->Open)
        TraceTransaction(m_name, TTraceTransaction::Rollback);
    if (m_lostCommit)
        m_lostCommit->Open = false;
    if (gone && !m_lost) {
        m_lost = true;
        WriteLog(u"Соединение «%1» с сервером потеряно в транзакции"_s.arg(m_name));
    }
    endTransaction(false);
    if (!rolledBack) {
        const EDatabaseError error = dtDriverError(db, u"ROLLBACK"_s);
        if (!Failed(db.lastError(), dtSince(started)))
            throw error;
    }
}

// Runs what waited for a transaction's end; a failure of one is logged, the others run.
static void dtRunAtEnd(const std::vector<std::function<void(bool)>> &actions, bool committed)
{
    for (const auto &action : actions) {
        try {
            action(committed);
        } catch (const std::exception &e) {
            WriteLog(u"Действие по завершении транзакции не выполнено: "_s +
                     QString::fromUtf8(e.what()));
        }
    }
}

void TDbConnection::endTransaction(bool committed)
{
    m_depth = 0;
    dtRunAtEnd(std::exchange(m_atEnd, {}), committed);
}

// ---- a commit lost on the way ----------------------------------------------------------------

// statement: "COMMIT" for the words of the work whose COMMIT was lost, "BEGIN" for the server's
// answer said in place of the work that would begin.
static EDatabaseError dtLostCommitError(const QString &text, const QString &detail,
                                        const QString &statement)
{
    EDatabaseError error(text, statement);
    error.SetConnectionLost(true);
    error.SetDetail(detail);
    return error;
}

void TDbConnection::keepLostCommit(const QString &xid, const QString &detail)
{
    m_lostCommit = TLostCommit{xid, std::exchange(m_atEnd, {})};
    WriteLog(u"Соединение «%1»: ответ на COMMIT транзакции %2 потерян (%3); сохранена ли она, "
             "будет спрошено у сервера"_s.arg(m_name, xid, detail));
    throw dtLostCommitError(ConnectionLostText(QString::fromUtf16(kDtCommitNotKnown), m_lossCause),
                            detail, u"COMMIT"_s);
}

std::optional<bool> TDbConnection::askLostCommit()
{
    QSqlQuery query(Database());
    QString status;
    try {
        RunStatement(query, u"select pg_xact_status(cast(:xid as xid8))"_s,
                     {{u"xid"_s, m_lostCommit->Xid}});
        if (query.next())
            status = query.value(0).toString();
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost())
            throw;
        // An id the server does not know (from before a restore, say): it cannot tell.
        WriteLog(u"Соединение «%1»: сервер не ответил о транзакции %2: %3"_s.arg(
            m_name, m_lostCommit->Xid, e.Message()));
    }
    if (status == u"in progress"_s)
        throw dtLostCommitError(QString::fromUtf16(kDtCommitRunning), {}, u"BEGIN"_s);
    if (status == u"committed"_s)
        return true;
    if (status == u"aborted"_s)
        return false;
    return std::nullopt;
}

void TDbConnection::SettleLostCommit()
{
    if (!m_lostCommit || m_depth > 0)
        return;
    std::optional<bool> committed;
    try {
        BeforeWork();
        committed = askLostCommit();
    } catch (const EDatabaseError &e) {
        if (!e.ConnectionLost() || IsLostCommitText(e.Message()))
            throw;
        throw dtLostCommitError(
            ConnectionLostText(QString::fromUtf16(kDtCommitNotKnown), m_lossCause),
            e.Detail().isEmpty() ? e.Message() : e.Detail(), u"BEGIN"_s);
    }
    TLostCommit lost = std::move(*m_lostCommit);
    m_lostCommit.reset();
    WriteLog(u"Соединение «%1»: транзакция %2 с потерянным ответом на COMMIT %3"_s.arg(
        m_name, lost.Xid,
        !committed ? u"— сервер не знает ее исхода"_s
                   : (*committed ? u"сохранена"_s : u"не сохранена"_s)));
    // What the server cannot tell is taken as not stored: the windows keep what was typed.
    dtRunAtEnd(lost.AtEnd, committed.value_or(false));
    throw dtLostCommitError(QString::fromUtf16(!committed   ? kDtCommitUntold
                                               : *committed ? kDtCommitStored
                                                            : kDtCommitNotStored),
                            {}, u"BEGIN"_s);
}

bool IsLostCommitOfThisWork(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database && database->Statement() == QStringView(u"COMMIT") &&
           IsLostCommitText(database->Message());
}

bool IsLostCommitText(const QString &message)
{
    for (const char16_t *words : {kDtCommitNotKnown, kDtCommitRunning, kDtCommitStored,
                                  kDtCommitNotStored, kDtCommitUntold, kDtWriteNotKnown}) {
        if (message.contains(QStringView(words)))
            return true;
    }
    return false;
}

QString WriteNotKnownText()
{
    return QString::fromUtf16(kDtWriteNotKnown);
}

void TDbConnection::AfterTransactionEnds(std::function<void(bool committed)> action)
{
    if (m_depth == 0) {
        try {
            action(true);
        } catch (const std::exception &e) {
            WriteLog(u"Действие по завершении транзакции не выполнено: "_s +
                     QString::fromUtf8(e.what()));
        }
        return;
    }
    m_atEnd.push_back(std::move(action));
}

} // namespace tarn
