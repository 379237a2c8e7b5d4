#include "statement_cancel.h"

#include <foundation/log/tarn_log.h>

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The handles are those of the C libraries Qt's drivers link: the system SQLite and libpq,
// which are the ones linked here. Qt names the server's handle after libpq's struct
// ("pg_conn*"), older versions after its typedef ("PGconn*").
struct TStatementCanceller::TTarget
{
    sqlite3 *Sqlite = nullptr; // not owned: the driver's
    PGcancel *Server = nullptr;

    ~TTarget()
    {
        if (Server)
            PQfreeCancel(Server);
    }
};

TStatementCanceller::TStatementCanceller() = default;

TStatementCanceller::~TStatementCanceller() = default;

static bool scIsServerHandle(const QVariant &handle)
{
    return handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 ||
                                qstrcmp(handle.typeName(), "pg_conn*") == 0);
}

// The client library's connection of an open server driver; null for any other.
static PGconn *scServerHandle(const QSqlDriver *driver)
{
    if (!driver || !driver->isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    return scIsServerHandle(handle) ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
}

void TStatementCanceller::Attach(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    auto target = std::make_unique<TTarget>();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        target->Sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    } else if (scIsServerHandle(handle)) {
        // The cancel object is made here, on the connection's thread, which alone may use the
        // connection itself; PQcancel on that object is safe from any thread.
        target->Server = PQgetCancel(*static_cast<PGconn *const *>(handle.constData()));
    }
    const QMutexLocker lock(&m_lock);
    m_target = std::move(target);
}

void TStatementCanceller::Detach()
{
    const QMutexLocker lock(&m_lock);
    m_target.reset();
}

bool TStatementCanceller::Cancel()
{
    const QMutexLocker lock(&m_lock);
    if (!m_target)
        return false;
    if (m_target->Sqlite) {
        sqlite3_interrupt(m_target->Sqlite);
        return true;
    }
    if (m_target->Server) {
        char reason[256] = {};
        if (PQcancel(m_target->Server, reason, sizeof reason))
            return true;
        WriteLog(u"Не удалось прервать запрос на сервере: "_s + QString::fromLocal8Bit(reason));
    }
    return false;
}

TStatementCancelScope::TStatementCancelScope(TStatementCanceller &canceller, const QSqlDatabase &db)
    : m_canceller(canceller)
{
    m_canceller.Attach(db);
}

TStatementCancelScope::~TStatementCancelScope()
{
    m_canceller.Detach();
}

// ---- TRunServerWaits ---------------------------------------------------------------------------

using TRswClock = std::chrono::steady_clock;

struct TRunServerWaits::TState
{
    std::mutex Lock;
    // The session whose waits can be reached; its client handle, backend and socket tell it from
    // a later session of the same handle.
    PGconn *Connection = nullptr; // not owned: the driver's, used on the run's thread only
    int Backend = 0;
    int Socket = -1;
    int OwnSocket = -1; // a duplicate of Socket, the run's own, closed with the session
    std::shared_ptr<PGcancel> Cancel;

    std::uint64_t Wait = 0; // the last wait begun
    bool Waiting = false;
    TRswClock::time_point WaitBegan;
    std::optional<TRswClock::time_point> Pressed;
    bool RequestSent = false; // from then on every wait that begins is cut at once
    TRswClock::time_point RequestedAt;
    std::uint64_t Ended = 0; // the last wait the cancel ended
    bool Cut = false;

    void forgetSession()
    {
        if (OwnSocket >= 0)
            ::close(OwnSocket);
        OwnSocket = -1;
        Cancel.reset();
        Connection = nullptr;
        Backend = 0;
        Socket = -1;
    }
};

// The run installed on the calling thread, and that thread's last wait of it.
static thread_local TRunServerWaits *t_rswRun = nullptr;
static thread_local std::uint64_t t_rswLastWait = 0;

TRunServerWaits::TRunServerWaits()
    : m_state(std::make_unique<TState>())
{}

TRunServerWaits::~TRunServerWaits()
{
    release();
}

std::chrono::milliseconds TRunServerWaits::CancelRequestAfter()
{
    return std::chrono::seconds(1);
}

std::chrono::milliseconds TRunServerWaits::CutAfter()
{
    return std::chrono::seconds(2);
}

std::chrono::milliseconds TRunServerWaits::TickEvery()
{
    return std::chrono::milliseconds(200);
}

void TRunServerWaits::CancelPressed()
{
    const std::lock_guard lock(m_state->Lock);
    if (!m_state->Pressed)
        m_state->Pressed = TRswClock::now();
}

void TRunServerWaits::Tick()
{
    TState &state = *m_state;
    QString done;
    {
        const std::lock_guard lock(state.Lock);
        if (!state.Pressed || !state.Waiting)
            return;
        const auto now = TRswClock::now();
        if (!state.RequestSent) {
            if (now - std::max(*state.Pressed, state.WaitBegan) < CancelRequestAfter())
                return;
            state.RequestSent = true;
            state.RequestedAt = now;
            state.Ended = state.Wait;
            // The request is a connection of its own to the server, which answers it once the
            // server's process for it has run: never waited for here. What it met is of no
            // matter, the cut follows.
            if (std::shared_ptr<PGcancel> cancel = state.Cancel) {
                std::thread([cancel] {
                    char reason[256] = {};
                    PQcancel(cancel.get(), reason, sizeof reason);
                }).detach();
            }
            done = u"серверу отправлен запрос на прерывание запроса"_s;
        } else if (!state.Cut && now - state.RequestedAt >= CutAfter()) {
            state.Cut = true;
            if (state.OwnSocket >= 0)
                ::shutdown(state.OwnSocket, SHUT_RDWR);
            done = u"соединение с сервером прервано"_s;
        }
    }
    if (!done.isEmpty())
        WriteLog(u"Отмена выполнения: сервер не ответил, "_s + done);
}

bool TRunServerWaits::EndAndJoin(QThread &thread, const std::function<void()> &eachTick)
{
    CancelPressed();
    while (!thread.wait(QDeadlineTimer(TickEvery()))) {
        if (eachTick)
            eachTick();
        Tick();
    }
    const std::lock_guard lock(m_state->Lock);
    return m_state->Ended != 0;
}

bool TRunServerWaits::waitBegins(const QSqlDriver *driver)
{
    PGconn *connection = scServerHandle(driver);
    if (!connection)
        return false;
    TState &state = *m_state;
    const std::lock_guard lock(state.Lock);
    const int backend = PQbackendPID(connection);
    const int socket = PQsocket(connection);
    if (connection != state.Connection || backend != state.Backend || socket != state.Socket) {
        state.forgetSession();
        state.Connection = connection;
        state.Backend = backend;
        state.Socket = socket;
        // Taken here, on the connection's own thread while it is open: the duplicate always
        // names this session's socket, whatever the client library does with its number later.
        if (socket >= 0)
            state.OwnSocket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (PGcancel *cancel = PQgetCancel(connection))
            state.Cancel.reset(cancel, PQfreeCancel);
    }
    ++state.Wait;
    state.Waiting = true;
    state.WaitBegan = TRswClock::now();
    t_rswLastWait = state.Wait;
    if (state.RequestSent) {
        // The run is being ended: nothing more of it goes to the server, which may hold what it
        // needs in a session that does not end (and would run a statement the cancel ended once
        // more, on a connection opened again).
        if (state.OwnSocket >= 0)
            ::shutdown(state.OwnSocket, SHUT_RDWR);
        state.Ended = state.Wait;
    }
    return true;
}

void TRunServerWaits::waitEnds()
{
    const std::lock_guard lock(m_state->Lock);
    m_state->Waiting = false;
}

void TRunServerWaits::release()
{
    const std::lock_guard lock(m_state->Lock);
    m_state->forgetSession();
    m_state->Waiting = false;
}

TRunServerWaits::TScope::TScope(TRunServerWaits &waits)
{
    t_rswRun = &waits;
    t_rswLastWait = 0;
}

TRunServerWaits::TScope::~TScope()
{
    if (t_rswRun)
        t_rswRun->release();
    t_rswRun = nullptr;
}

TRunServerWaits::TWait::TWait(const QSqlDriver *driver)
{
    if (t_rswRun && t_rswRun->waitBegins(driver))
        m_run = t_rswRun;
}

TRunServerWaits::TWait::~TWait()
{
    if (m_run)
        m_run->waitEnds();
}

bool FailedByRunCancel()
{
    TRunServerWaits *run = t_rswRun;
    if (!run)
        return false;
    TRunServerWaits::TState &state = *run->m_state;
    const std::lock_guard lock(state.Lock);
    return state.Ended != 0 && state.Ended == t_rswLastWait;
}

bool RunWaitEndedByCancel()
{
    TRunServerWaits *run = t_rswRun;
    if (!run)
        return false;
    const std::lock_guard lock(run->m_state->Lock);
    return run->m_state->Ended != 0;
}

QString RunCancelCutText()
{
    return u"Ожидание ответа сервера базы данных прервано по команде «Отмена»."_s;
}

} // namespace tarn
