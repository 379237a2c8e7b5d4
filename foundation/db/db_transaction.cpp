// The transaction of a connection object (TDbConnection): every begin, commit and rollback on a
// program connection goes through here, and what became of a commit whose answer was lost is
// asked of the server here.

#include "db_connection.h"
#include "server_wait_bound.h"
#include "statement.h"
#include "statement_cancel.h"
#include "xact_status.h"

#include <foundation/connection/sql_trace.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What the words say of a commit lost on the way, by what the server can tell of it: of the
// changes of a window's save, or of a named work (a run's, which another connection may tell).
enum class TDtSaid : quint8 { NotKnown, Running, Stored, NotStored, Untold };

struct TDtWords
{
    const char16_t *Changes;
    const char16_t *Work; // %1: the work's name
    const char16_t *Mark; // the part of Work's words no other words have
};

static constexpr TDtWords kDtWords[] = {
    {u"Сохранены ли изменения, станет известно, когда сервер ответит: программа скажет об этом "
     u"при следующем сохранении.",
     u"Сохранена ли работа «%1», станет известно, когда сервер ответит: программа скажет об "
     u"этом при следующем сохранении.",
     u"Сохранена ли работа «"},
    {u"Сервер базы данных еще не завершил сохранение изменений, прерванное потерей соединения. "
     u"Сохранены ли они, программа скажет при следующем сохранении; это действие не выполнено.",
     u"Сервер базы данных еще не завершил сохранение работы «%1», прерванное потерей "
     u"соединения. Сохранена ли она, программа скажет при следующем сохранении; это действие не "
     u"выполнено.",
     u"еще не завершил сохранение работы «"},
    {u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, "
     u"сохранены. Это действие не выполнено: повторите его, если оно еще нужно.",
     u"Работа «%1», сохранение которой прервала потеря соединения с сервером базы данных, "
     u"сохранена. Это действие не выполнено: повторите его, если оно еще нужно.",
     u"», сохранение которой прервала потеря соединения с сервером базы данных, сохранена."},
    {u"Изменения, сохранение которых прервала потеря соединения с сервером базы данных, "
     u"не сохранены. Это действие не выполнено: повторите его.",
     u"Работа «%1», сохранение которой прервала потеря соединения с сервером базы данных, не "
     u"сохранена. Это действие не выполнено: повторите его.",
     u"», сохранение которой прервала потеря соединения с сервером базы данных, не сохранена."},
    {u"Сервер базы данных не может сказать, сохранены ли изменения, сохранение которых прервала "
     u"потеря соединения: проверьте их. Это действие не выполнено: повторите его, если оно еще "
     u"нужно.",
     u"Сервер базы данных не может сказать, сохранена ли работа «%1», сохранение которой "
     u"прервала потеря соединения: проверьте ее. Это действие не выполнено: повторите его, если "
     u"оно еще нужно.",
     u"не может сказать, сохранена ли работа «"},
};

static QString dtWords(TDtSaid said, const QString &work)
{
    const TDtWords &words = kDtWords[int(said)];
    return work.isEmpty() ? QString::fromUtf16(words.Changes)
                          : QString::fromUtf16(words.Work).arg(work);
}

// The server's answer about a lost commit in words: stored, not stored, or it cannot tell.
static TDtSaid dtSaidOf(std::optional<bool> committed)
{
    return !committed ? TDtSaid::Untold : (*committed ? TDtSaid::Stored : TDtSaid::NotStored);
}

static QString dtOutcomeForLog(std::optional<bool> committed)
{
    return !committed ? u"— сервер не знает ее исхода"_s
                      : (*committed ? u"сохранена"_s : u"не сохранена"_s);
}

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
        if ((lost || cut) && xid) {
            // Returns only when the server said at once that it was stored.
            keepLostCommit(*xid, detail);
            return;
        }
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
    // A commit lost on the way is not rolled back: the server says what became of it.
    if (!std::exchange(m_commitLostOpen, false))
        TraceTransaction(m_name, TTraceTransaction::Rollback);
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
template <typename Action>
static void dtRunAtEnd(const std::vector<Action> &actions, bool committed)
{
    for (const auto &action : actions) {
        try {
            if constexpr (requires { action.Action; })
                action.Action(committed);
            else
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

// The database a lost commit belongs to: an id is the server's, asked in the database the work
// was done in.
static QString dtServerKey(const QSqlDatabase &db)
{
    return u"%1:%2/%3"_s.arg(db.hostName()).arg(db.port()).arg(db.databaseName());
}

namespace {

// A commit lost on the way whose connection can no longer ask the server about it: the next
// transaction begun on any connection of the program to its database does.
struct TUnsettledCommit
{
    QString Xid;
    QString Work;
    QString Server;
    std::vector<std::function<void(bool)>> AnyThread;
};

// The program's list, any thread. Never destroyed: connections close in late destructors.
struct TUnsettledCommits
{
    // A server that stays away does not make the list grow without end: the oldest are then
    // given up, logged.
    static constexpr size_t kMax = 100;

    QMutex Lock;
    std::deque<TUnsettledCommit> Items;
    std::atomic<bool> Any = false; // read without the lock at every begin
};

TUnsettledCommits &dtUnsettled()
{
    static auto *list = new TUnsettledCommits;
    return *list;
}

QString dtWorkForLog(const QString &work)
{
    return work.isEmpty() ? u"изменения"_s : work;
}

void dtPutUnsettled(TUnsettledCommit item)
{
    TUnsettledCommits &list = dtUnsettled();
    const QMutexLocker lock(&list.Lock);
    if (list.Items.size() >= TUnsettledCommits::kMax) {
        const TUnsettledCommit &oldest = list.Items.front();
        WriteLog(u"Транзакция %1 (%2) с потерянным ответом на COMMIT снята со списка программы: "
                 "в нем больше %3 транзакций; сохранена ли она, сервер не спрошен"_s.arg(
                     oldest.Xid, dtWorkForLog(oldest.Work))
                     .arg(TUnsettledCommits::kMax));
        list.Items.pop_front();
    }
    list.Items.push_back(std::move(item));
    list.Any.store(true);
}

// The first item of the list for server, as it stands (its actions stay on the list): it stays
// there while it is asked about, so that a run that finds the list empty finds no staged work of
// a commit still unsettled. None when there is none.
std::optional<std::pair<QString, QString>> dtFirstUnsettled(const QString &server)
{
    TUnsettledCommits &list = dtUnsettled();
    if (!list.Any.load())
        return std::nullopt;
    const QMutexLocker lock(&list.Lock);
    for (const TUnsettledCommit &item : list.Items) {
        if (item.Server == server)
            return std::pair(item.Xid, item.Work);
    }
    return std::nullopt;
}

// The item of transaction xid taken off the list once the server has said what became of it;
// none when another thread took it first (and tells it).
std::optional<TUnsettledCommit> dtTakeUnsettled(const QString &xid)
{
    TUnsettledCommits &list = dtUnsettled();
    const QMutexLocker lock(&list.Lock);
    const auto it = std::find_if(list.Items.begin(), list.Items.end(),
                                 [&](const TUnsettledCommit &item) { return item.Xid == xid; });
    if (it == list.Items.end())
        return std::nullopt;
    TUnsettledCommit taken = std::move(*it);
    list.Items.erase(it);
    list.Any.store(!list.Items.empty());
    return taken;
}

} // namespace

void LogUnsettledCommits()
{
    TUnsettledCommits &list = dtUnsettled();
    const QMutexLocker lock(&list.Lock);
    for (const TUnsettledCommit &item : list.Items)
        WriteLog(u"Программа закрывается, а сервер не сказал, сохранена ли транзакция %1 (%2) с "
                 "потерянным ответом на COMMIT: проверьте ее результат"_s.arg(
                     item.Xid, dtWorkForLog(item.Work)));
}

void TDbConnection::handOver(TLostCommit lost, const QString &why)
{
    TUnsettledCommit item{lost.Xid, lost.Work, lost.Server, {}};
    qsizetype dropped = 0;
    for (TAtEnd &atEnd : lost.AtEnd) {
        if (atEnd.AnyThread)
            item.AnyThread.push_back(std::move(atEnd.Action));
        else
            ++dropped;
    }
    WriteLog(u"Соединение «%1» %2, пока сервер не сказал, сохранена ли транзакция %3 (%4) с "
             "потерянным ответом на COMMIT: о ней спросит следующая транзакция программы в этой "
             "базе данных%5"_s.arg(m_name, why, lost.Xid, dtWorkForLog(lost.Work),
                                   dropped > 0
                                       ? u"; действий по ее завершении оставлено: %1"_s.arg(dropped)
                                       : QString()));
    dtPutUnsettled(std::move(item));
}

void TDbConnection::keepLostCommit(const QString &xid, const QString &detail)
{
    TLostCommit lost{xid, std::exchange(m_atEnd, {}), m_workName, dtServerKey(Database())};
    WriteLog(u"Соединение «%1»: ответ на COMMIT транзакции %2 потерян (%3); сохранена ли она, "
             "будет спрошено у сервера"_s.arg(m_name, xid, detail));
    QString cause = m_lossCause;
    if (cause.isEmpty() && RunWaitEndedByCancel())
        cause = RunCancelCutText();
    const QString notKnown = ConnectionLostText(dtWords(TDtSaid::NotKnown, lost.Work), cause);
    m_commitLostOpen = true;
    if (TServerWaitBound::AppliesHere()) {
        // The connection lives on with its thread: its next transaction asks.
        m_lostCommit = std::move(lost);
        throw dtLostCommitError(notKnown, detail, u"COMMIT"_s);
    }
    // A worker's connection ends with its run: the server is asked now, on a session of its
    // own, within the bound of a round trip.
    const std::optional<TXactStatus> status =
        AskXactStatusAfresh(Database(), xid, AnswerTimeout());
    if (status == TXactStatus::Committed || status == TXactStatus::Aborted) {
        const bool committed = status == TXactStatus::Committed;
        WriteLog(u"Соединение «%1»: транзакция %2 с потерянным ответом на COMMIT %3"_s.arg(
            m_name, xid, dtOutcomeForLog(committed)));
        m_atEnd = std::move(lost.AtEnd);
        if (committed) {
            m_commitLostOpen = false;
            TraceTransaction(m_name, TTraceTransaction::Commit);
            endTransaction(true);
            return;
        }
        // Not stored: the work was lost with the session as if before its COMMIT; the caller's
        // rollback ends the transaction.
        m_commitLostOpen = false;
        throwLost(detail);
    }
    if (status == TXactStatus::Untold) {
        WriteLog(u"Соединение «%1»: транзакция %2 с потерянным ответом на COMMIT %3"_s.arg(
            m_name, xid, dtOutcomeForLog(std::nullopt)));
        // The thread's own actions take it as not stored (the windows keep what was typed);
        // those of any thread touch what only a stored commit may show, and are left alone.
        std::erase_if(lost.AtEnd, [](const TAtEnd &atEnd) { return atEnd.AnyThread; });
        dtRunAtEnd(lost.AtEnd, false);
        throw dtLostCommitError(dtWords(TDtSaid::Untold, lost.Work), detail, u"COMMIT"_s);
    }
    // Still running there, or the server not heard: the program's other connections ask.
    handOver(std::move(lost), u"завершает работу"_s);
    throw dtLostCommitError(notKnown, detail, u"COMMIT"_s);
}

std::optional<bool> TDbConnection::askXactStatus(const QString &xid, const QString &work)
{
    QSqlQuery query(Database());
    QString status;
    try {
        RunStatement(query, u"select pg_xact_status(cast(:xid as xid8))"_s, {{u"xid"_s, xid}});
        if (query.next())
            status = query.value(0).toString();
    } catch (const EDatabaseError &e) {
        if (e.ConnectionLost())
            throw;
        // An id the server does not know (from before a restore, say): it cannot tell.
        WriteLog(u"Соединение «%1»: сервер не ответил о транзакции %2: %3"_s.arg(m_name, xid,
                                                                                 e.Message()));
    }
    switch (XactStatusFromText(status)) {
    case TXactStatus::InProgress:
        throw dtLostCommitError(dtWords(TDtSaid::Running, work), {}, u"BEGIN"_s);
    case TXactStatus::Committed:
        return true;
    case TXactStatus::Aborted:
        return false;
    case TXactStatus::Untold:
        break;
    }
    return std::nullopt;
}

void TDbConnection::settleOwnLostCommit()
{
    if (!m_lostCommit)
        return;
    std::optional<bool> committed;
    try {
        BeforeWork();
        committed = askXactStatus(m_lostCommit->Xid, m_lostCommit->Work);
    } catch (const EDatabaseError &e) {
        if (!e.ConnectionLost() || IsLostCommitText(e.Message()))
            throw;
        throw dtLostCommitError(
            ConnectionLostText(dtWords(TDtSaid::NotKnown, m_lostCommit->Work), m_lossCause),
            e.Detail().isEmpty() ? e.Message() : e.Detail(), u"BEGIN"_s);
    }
    TLostCommit lost = *std::exchange(m_lostCommit, std::nullopt);
    WriteLog(u"Соединение «%1»: транзакция %2 с потерянным ответом на COMMIT %3"_s.arg(
        m_name, lost.Xid, dtOutcomeForLog(committed)));
    // What the server cannot tell is taken as not stored: the windows keep what was typed.
    dtRunAtEnd(lost.AtEnd, committed.value_or(false));
    throw dtLostCommitError(dtWords(dtSaidOf(committed), lost.Work), {}, u"BEGIN"_s);
}

void TDbConnection::settleUnsettledCommits()
{
    if (!m_server || !dtUnsettled().Any.load())
        return;
    // A server that cannot be reached fails the work as the loss it is; the list waits.
    BeforeWork();
    const auto first = dtFirstUnsettled(dtServerKey(Database()));
    if (!first)
        return;
    const auto &[xid, work] = *first;
    const std::optional<bool> committed = askXactStatus(xid, work);
    std::optional<TUnsettledCommit> item = dtTakeUnsettled(xid);
    if (!item)
        return;
    WriteLog(u"Соединение «%1»: транзакция %2 (%3) из списка программы %4"_s.arg(
        m_name, xid, dtWorkForLog(work), dtOutcomeForLog(committed)));
    // What the server cannot tell is left as it stands: such an action shows or drops what only
    // a stored commit may show.
    if (committed)
        dtRunAtEnd(item->AnyThread, *committed);
    throw dtLostCommitError(dtWords(dtSaidOf(committed), work), {}, u"BEGIN"_s);
}

void TDbConnection::SettleLostCommit()
{
    if (m_depth > 0)
        return;
    settleOwnLostCommit();
    settleUnsettledCommits();
}

bool IsLostCommitOfThisWork(const std::exception &error)
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&error);
    return database && database->Statement() == QStringView(u"COMMIT") &&
           IsLostCommitText(database->Message());
}

bool IsLostCommitText(const QString &message)
{
    if (message.contains(QStringView(kDtWriteNotKnown)))
        return true;
    return std::any_of(std::begin(kDtWords), std::end(kDtWords), [&](const TDtWords &words) {
        return message.contains(QStringView(words.Changes)) ||
               message.contains(QStringView(words.Mark));
    });
}

QString WriteNotKnownText()
{
    return QString::fromUtf16(kDtWriteNotKnown);
}

void TDbConnection::AfterTransactionEnds(std::function<void(bool committed)> action,
                                         bool anyThread)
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
    m_atEnd.push_back({std::move(action), anyThread});
}

} // namespace tarn
