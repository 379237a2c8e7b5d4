#include "db_connection.h"

#include "server_probe.h"
#include "server_wait_bound.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <utility>

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kLostPrefix[] = u"Соединение с сервером базы данных потеряно.";
static constexpr char16_t kNotDone[] = u"Действие не выполнено.";
static constexpr char16_t kReconnect[] =
    u"\rСоединение будет восстановлено при следующем действии.";

// ---- the objects by driver -------------------------------------------------------------------

namespace {
struct TConnectionIndex
{
    QMutex lock;
    // Owns the objects of connections no registry holds yet; an entry goes once its driver
    // went with its connection or the registry dropped it.
    QHash<const QSqlDriver *, std::shared_ptr<TDbConnection>> byDriver;
};
} // namespace

static TConnectionIndex &connectionIndex()
{
    // Never destroyed: connections may be closed by late destructors at exit.
    static auto *index = new TConnectionIndex;
    return *index;
}

// Sessions are numbered for the whole process, so that no two sessions ever share a number.
static quint64 nextSession()
{
    static std::atomic<quint64> sessions = 0;
    return ++sessions;
}

static std::atomic<qint64> &idleCheckAfterMs()
{
    static std::atomic<qint64> ms = 5000;
    return ms;
}

std::chrono::milliseconds TDbConnection::IdleCheckAfter()
{
    return std::chrono::milliseconds(idleCheckAfterMs().load());
}

void TDbConnection::SetIdleCheckAfter(std::chrono::milliseconds idle)
{
    idleCheckAfterMs().store(idle.count());
}

static std::atomic<qint64> &answerTimeoutMs()
{
    static std::atomic<qint64> ms = 3000;
    return ms;
}

std::chrono::milliseconds TDbConnection::AnswerTimeout()
{
    return std::chrono::milliseconds(answerTimeoutMs().load());
}

void TDbConnection::SetAnswerTimeout(std::chrono::milliseconds timeout)
{
    answerTimeoutMs().store(timeout.count());
}

// A failure that came after this long waited for a server it could not hear (keep-alives or
// the user time-out gave up, or an open ran into its time-out): a refused or reset connection
// fails at once.
static constexpr std::chrono::milliseconds kWaitedForSilence(1000);

static bool isServerDriver(const QSqlDriver *driver)
{
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

TDbConnection::TDbConnection(QString name, QSqlDriver *driver)
    : m_name(std::move(name))
    , m_driver(driver)
    , m_server(isServerDriver(driver))
    , m_session(nextSession())
    , m_closed(!driver || !driver->isOpen())
    , m_lastAnswer(std::chrono::steady_clock::now())
{}

TDbConnection::~TDbConnection() = default;

bool TDbConnection::AwaitsServer() const
{
    return m_probe && !m_probe->Answered();
}

std::shared_ptr<TDbConnection> TDbConnection::ForConnection(const QString &connectionName)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isValid())
        throw EDatabaseError(
            u"Ошибка базы данных: соединение «%1» не найдено"_s.arg(connectionName));
    TConnectionIndex &index = connectionIndex();
    const QMutexLocker lock(&index.lock);
    std::shared_ptr<TDbConnection> &entry = index.byDriver[db.driver()];
    // A driver freed with a removed connection may come back at the same address for another.
    if (!entry || entry->Dropped() || entry->m_name != connectionName)
        entry.reset(new TDbConnection(connectionName, db.driver()));
    return entry;
}

std::shared_ptr<TDbConnection> TDbConnection::OfDriver(const QSqlDriver *driver)
{
    TConnectionIndex &index = connectionIndex();
    const QMutexLocker lock(&index.lock);
    const auto it = index.byDriver.find(driver);
    if (it == index.byDriver.end())
        return {};
    if ((*it)->Dropped()) {
        index.byDriver.erase(it);
        return {};
    }
    return *it;
}

QSqlDatabase TDbConnection::Database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool TDbConnection::Dropped() const
{
    return m_dropped.load() || m_driver.isNull();
}

void TDbConnection::Drop()
{
    m_dropped.store(true);
    TConnectionIndex &index = connectionIndex();
    const QMutexLocker lock(&index.lock);
    for (auto it = index.byDriver.begin(); it != index.byDriver.end();) {
        if (it->get() == this || (*it)->Dropped())
            it = index.byDriver.erase(it);
        else
            ++it;
    }
}

void TDbConnection::SetHooks(std::shared_ptr<const THooks> hooks)
{
    m_hooks.store(std::move(hooks));
}

static std::atomic<std::shared_ptr<const TDbConnection::THooks>> &defaultHooks()
{
    static auto *hooks = new std::atomic<std::shared_ptr<const TDbConnection::THooks>>();
    return *hooks;
}

void TDbConnection::SetDefaultHooks(std::shared_ptr<const THooks> hooks)
{
    defaultHooks().store(std::move(hooks));
}

// ---- life ------------------------------------------------------------------------------------

void TDbConnection::throwLost(const QString &detail) const
{
    EDatabaseError error(ConnectionLostText(QString::fromUtf16(kNotDone), m_lossCause));
    error.SetConnectionLost(true);
    error.SetDetail(detail);
    throw error;
}

static PGconn *serverHandle(const QSqlDriver *driver)
{
    // Qt names the server's handle after libpq's struct ("pg_conn*"), older versions after its
    // typedef ("PGconn*").
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// The server's codes of a session an administrator, a crash or a shutdown ended (57P01 to
// 57P03): its transaction was undone with it.
static bool dbEndedByServer(QAnyStringView code)
{
    return code == "57P01"_L1 || code == "57P02"_L1 || code == "57P03"_L1;
}

// The server's last words to a session it ends while no statement of it is under way come as a
// notice (an idle session's pg_terminate_backend, a shutdown): the next statement of the session
// then meets the closed socket, with no code of its own. They are counted for the thread that
// reads them, the connection's owner, as the statement that met them.
static thread_local quint64 t_dbSessionEndNotices = 0;
static std::atomic<PQnoticeReceiver> s_dbLibraryReceiver = nullptr;

static void dbNoticeReceiver(void *arg, const PGresult *notice)
{
    const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    const char *code = PQresultErrorField(notice, PG_DIAG_SQLSTATE);
    // A warning with such a code (a commit's wait for a standby given up) is no end of a session.
    if (severity && code && qstrcmp(severity, "FATAL") == 0 && dbEndedByServer(code))
        ++t_dbSessionEndNotices;
    if (const PQnoticeReceiver library = s_dbLibraryReceiver.load())
        library(arg, notice);
}

static void dbHearSessionEnd(PGconn *connection)
{
    if (!connection)
        return;
    const PQnoticeReceiver before = PQsetNoticeReceiver(connection, dbNoticeReceiver, nullptr);
    if (before != dbNoticeReceiver)
        s_dbLibraryReceiver.store(before);
}

quint64 TDbConnection::SessionEndNotices()
{
    return t_dbSessionEndNotices;
}

bool TDbConnection::StatementUndone(const QSqlError &error, quint64 noticesBefore)
{
    // A statement the server cancelled (a run's "Отмена") failed as a whole, its commit with it.
    const QString code = error.nativeErrorCode();
    return dbEndedByServer(code) || code == "57014"_L1 ||
           t_dbSessionEndNotices != noticesBefore;
}

// Whether the open connection is broken, as far as the server has said so, never waiting for
// it. A session the server ended sends its last word and closes: the client library marks the
// connection broken only when a read meets the close, and the first read takes the last word
// alone. So the reads go on until one brings nothing.
bool TDbConnection::brokenNow() const
{
    PGconn *connection = serverHandle(m_driver.data());
    if (!connection)
        return false;
    for (int read = 0; read < 2 && PQstatus(connection) != CONNECTION_BAD; ++read) {
        if (!PQconsumeInput(connection))
            break;
    }
    return PQstatus(connection) == CONNECTION_BAD;
}

// Whether the driver holds a transaction block open, as its own library tells: the server's
// transaction status, or SQLite outside its autocommit mode.
bool TDbConnection::driverInTransaction() const
{
    if (!m_driver || !m_driver->isOpen())
        return false;
    if (PGconn *connection = serverHandle(m_driver.data())) {
        const PGTransactionStatusType status = PQtransactionStatus(connection);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    }
    const QVariant handle = m_driver->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        return connection && !sqlite3_get_autocommit(connection);
    }
    return false;
}

bool TDbConnection::InTransactionBlock(std::source_location where)
{
    if (m_depth > 0)
        return true;
    const bool foreign = driverInTransaction();
    if (foreign && !m_foreignBlock)
        WriteLog(u"Программная ошибка: транзакция начата в обход объекта соединения «%1» "
                 u"(%2:%3); она считается открытой"_s.arg(
                     m_name, QString::fromUtf8(where.file_name()), QString::number(where.line())));
    m_foreignBlock = foreign;
    return foreign;
}

enum class TRoundTrip { Answered, Broken, Silent };

// An empty statement, the cheapest round trip, sent without waiting for its answer; then its
// answer waited for on the socket until limit. The client library's own wait has no bound.
static TRoundTrip askWithin(PGconn *connection, std::chrono::milliseconds limit)
{
    if (!PQsendQuery(connection, ""))
        return TRoundTrip::Broken;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!PQconsumeInput(connection))
            return TRoundTrip::Broken;
        while (!PQisBusy(connection)) {
            PGresult *result = PQgetResult(connection);
            if (!result)
                return PQstatus(connection) == CONNECTION_BAD ? TRoundTrip::Broken
                                                              : TRoundTrip::Answered;
            PQclear(result);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return TRoundTrip::Silent;
        pollfd socket{PQsocket(connection), POLLIN, 0};
        if (poll(&socket, 1, int(left.count())) < 0 && errno != EINTR)
            return TRoundTrip::Broken;
    }
}

// A server that went away without a word (its machine stopped, the network cut) is found only
// by asking. Not while a statement's result is still being read: its rows would be taken from
// under it.
bool TDbConnection::answersRoundTrip()
{
    PGconn *connection = serverHandle(m_driver.data());
    if (!connection || PQtransactionStatus(connection) == PQTRANS_ACTIVE)
        return true;
    switch (askWithin(connection, AnswerTimeout())) {
    case TRoundTrip::Answered:
        return true;
    case TRoundTrip::Broken:
        return false;
    case TRoundTrip::Silent:
        break;
    }
    WriteLog(
        u"Сервер не ответил соединению «%1» за %2 мс"_s.arg(m_name).arg(AnswerTimeout().count()));
    // Its statement is still outstanding: the connection is of no more use.
    Database().close();
    awaitServer();
    return false;
}

void TDbConnection::BeforeWork(bool askServer)
{
    if (!m_server)
        return;
    // Whoever opened the session (the registry, a test, the driver's own reopen), its last words
    // are heard.
    dbHearSessionEnd(serverHandle(m_driver.data()));
    if (InTransactionBlock()) {
        // The transaction's work before the loss is gone with the session: nothing more of it
        // may run, nor be committed, until its rollback.
        if (m_lost)
            throwLost(u"Транзакция прервана: соединение потеряно во время ее выполнения"_s);
        return;
    }
    if (!m_lost) {
        // A connection closed on purpose stays closed until its owner opens it.
        if (m_closed || !m_driver)
            return;
        if (!m_driver->isOpen()) {
            // The driver closes itself once it found the connection broken, whoever's
            // statement found it; its owner did not close it.
            m_lost = true;
        } else if (brokenNow()) {
            m_lost = true;
        } else if (askServer ||
                   std::chrono::steady_clock::now() - m_lastAnswer > IdleCheckAfter()) {
            m_lost = !answersRoundTrip();
            if (!m_lost)
                m_lastAnswer = std::chrono::steady_clock::now();
        }
        if (!m_lost) {
            applyRowWaitLimit();
            return;
        }
        WriteLog(u"Соединение «%1» с сервером потеряно"_s.arg(m_name));
    }
    reopen();
    applyRowWaitLimit();
}

// The server ends a wait for a row another session holds at lock_timeout; a setting of the
// session, so each session sets it, outside a transaction (a rollback would undo it), on a
// thread whose waits are bound. Not while a statement's result is still being read.
void TDbConnection::applyRowWaitLimit()
{
    const qint64 limit = TServerWaitBound::RowWaitLimit().count();
    if (m_rowWaitMs == limit || !TServerWaitBound::AppliesHere() || m_depth > 0)
        return;
    PGconn *connection = serverHandle(m_driver.data());
    if (!connection || PQtransactionStatus(connection) != PQTRANS_IDLE)
        return;
    QSqlQuery query(Database());
    bool set = false;
    {
        const TServerWaitBound bound(m_driver.data());
        set = query.exec(u"set lock_timeout = %1"_s.arg(limit));
    }
    // A failure is the loss the next statement meets in its own words.
    if (set)
        m_rowWaitMs = limit;
    else
        WriteLog(u"Соединение «%1»: lock_timeout не установлен: %2"_s.arg(
            m_name, query.lastError().text().trimmed()));
}

void TDbConnection::awaitServer()
{
    if (m_probe)
        return;
    const QSqlDatabase db = Database();
    m_probe = std::make_unique<TServerProbe>(db.hostName(), db.port());
    WriteLog(u"Соединение «%1»: сервер не слышен, соединение будет открыто, когда он ответит"_s.arg(
        m_name));
}

void TDbConnection::reopen()
{
    Q_ASSERT(m_depth == 0);
    // A server behind a silent network would hold the owner's thread for the whole connect
    // time-out at every try: the probe waits for it instead.
    if (AwaitsServer())
        throwLost(u"Сервер базы данных не отвечает"_s);
    QSqlDatabase db = Database();
    db.close();
    m_session.store(nextSession(), std::memory_order_release);
    const auto started = std::chrono::steady_clock::now();
    if (!db.open()) {
        const QString detail = db.lastError().text().trimmed();
        WriteLog(u"Соединение «%1» с сервером не восстановлено: %2"_s.arg(m_name, detail));
        m_probe.reset();
        if (std::chrono::steady_clock::now() - started >= kWaitedForSilence)
            awaitServer();
        throwLost(detail);
    }
    m_probe.reset();
    m_lost = false;
    m_foreignBlock = false;
    m_lossCause.clear();
    m_rowWaitMs = 0;
    m_lastAnswer = std::chrono::steady_clock::now();
    WriteLog(u"Соединение «%1» с сервером восстановлено"_s.arg(m_name));
    runHooks(true);
}

void TDbConnection::Answered()
{
    if (m_server)
        m_lastAnswer = std::chrono::steady_clock::now();
}

// The server's codes of a session that ends: its connection failed (class 08), or the server
// ended it. The statement's answer may carry the code before the client library has seen the
// connection close.
static bool endsTheSession(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code.startsWith(u"08"_s) || dbEndedByServer(code);
}

bool TDbConnection::Failed(const QSqlError &error, std::chrono::milliseconds waited)
{
    // A connection closed on purpose fails as not open without anything lost.
    if (!m_server || m_closed)
        return false;
    // A wait the user's cancel of the run ended (TRunServerWaits) ends the run's transaction as
    // a whole, as a loss does, whatever the server answered. Qt's driver closes itself once it
    // found the connection broken.
    const bool cancelled = FailedByRunCancel();
    const bool lost = cancelled || error.type() == QSqlError::ConnectionError ||
                      endsTheSession(error) || !m_driver || !m_driver->isOpen() || brokenNow();
    if (lost && !m_lost) {
        m_lost = true;
        WriteLog(u"Соединение «%1» с сервером потеряно: %2"_s.arg(m_name, error.text().trimmed()));
        if (waited >= kWaitedForSilence && !cancelled)
            awaitServer();
    }
    return lost;
}

void TDbConnection::noteCutByWaitBound(const QString &detail)
{
    m_lossCause = TServerWaitBound::CutText();
    if (!m_lost) {
        m_lost = true;
        WriteLog(u"Соединение «%1»: %2 (%3)"_s.arg(m_name, m_lossCause, detail));
    }
    // The server that stopped answering still takes connections, most likely: the probe asks
    // it off this thread, and the next action opens a new session once it answers.
    awaitServer();
}

void TDbConnection::CutByWaitBound(const QString &detail, bool mayBeApplied)
{
    noteCutByWaitBound(detail);
    if (mayBeApplied)
        ThrowWriteNotKnown(detail);
    throwLost(detail);
}

void TDbConnection::ThrowWriteNotKnown(const QString &detail) const
{
    EDatabaseError error(ConnectionLostText(WriteNotKnownText(), m_lossCause));
    error.SetConnectionLost(true);
    error.SetDetail(detail);
    throw error;
}

bool TDbConnection::ReopenForRetry()
{
    // A block the driver held was gone with the session: the statement's work before it too.
    if (!m_server || !m_lost || m_depth > 0 || m_foreignBlock || AwaitsServer())
        return false;
    reopen();
    return true;
}

void TDbConnection::Opened()
{
    m_session.store(nextSession(), std::memory_order_release);
    m_rowWaitMs = 0;
    m_closed = false;
    m_lost = false;
    m_lossCause.clear();
    m_foreignBlock = false;
    m_probe.reset();
    m_lastAnswer = std::chrono::steady_clock::now();
}

void TDbConnection::Closed()
{
    m_session.store(nextSession(), std::memory_order_release);
    // A lost commit of a connection that closes can no longer be asked about on it: the
    // program's other connections ask.
    if (m_lostCommit)
        handOver(*std::exchange(m_lostCommit, std::nullopt), u"закрыто"_s);
    m_commitLostOpen = false;
    m_rowWaitMs = 0;
    m_closed = true;
    m_lost = false;
    m_lossCause.clear();
    m_foreignBlock = false;
    m_probe.reset();
    // A closed connection's transaction is gone with it, and nothing it wrote was kept.
    if (m_depth > 0)
        endTransaction(false);
    runHooks(false);
}

void TDbConnection::Abandoned()
{
    m_session.store(nextSession(), std::memory_order_release);
    if (m_lostCommit)
        handOver(*std::exchange(m_lostCommit, std::nullopt), u"оставлено"_s);
    m_commitLostOpen = false;
    m_closed = true;
    m_lost = false;
    m_foreignBlock = false;
    m_probe.reset();
    if (m_depth > 0 || !m_atEnd.empty())
        WriteLog(u"Соединение «%1» оставлено завершившимся потоком в транзакции"_s.arg(m_name));
    m_depth = 0;
    m_atEnd.clear();
    runHooks(false);
}

void TDbConnection::runHooks(bool reopened)
{
    std::shared_ptr<const THooks> hooks = m_hooks.load();
    if (!hooks)
        hooks = defaultHooks().load();
    if (!hooks)
        return;
    for (const auto &hook : hooks->Closed)
        hook(m_name);
    if (!reopened)
        return;
    for (const auto &hook : hooks->Reopened)
        hook(m_name);
}

// ---- words -----------------------------------------------------------------------------------

QString ConnectionLostText(const QString &notDone, const QString &cause)
{
    return (cause.isEmpty() ? QString::fromUtf16(kLostPrefix) : cause) + u' ' + notDone +
           QString::fromUtf16(kReconnect);
}

// "Сервер базы данных не ответил за": the bound's words up to its number.
static QString cutTextStart()
{
    return TServerWaitBound::CutText().section(u' ', 0, 5);
}

bool IsConnectionLostText(const QString &message)
{
    return message.startsWith(QStringView(kLostPrefix)) || message.startsWith(cutTextStart()) ||
           message.startsWith(RunCancelCutText());
}

QString ConnectionLossCause(const QString &message)
{
    if (message.startsWith(RunCancelCutText()))
        return RunCancelCutText();
    if (!message.startsWith(cutTextStart()))
        return {};
    // The bound's sentence ends with the first full stop after its number.
    const qsizetype end = message.indexOf(u'.', cutTextStart().size());
    return end < 0 ? QString() : message.left(end + 1);
}

bool StatementFailedOnLostConnection(const QSqlDriver *driver, const QSqlError &error)
{
    if (!isServerDriver(driver))
        return false;
    if (!driver->isOpen() || error.type() == QSqlError::ConnectionError || endsTheSession(error))
        return true;
    PGconn *connection = serverHandle(driver);
    if (!connection)
        return false;
    PQconsumeInput(connection);
    PQconsumeInput(connection);
    return PQstatus(connection) == CONNECTION_BAD;
}

} // namespace tarn
