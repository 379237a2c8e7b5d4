#include "server_wait_bound.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::atomic<qint64> &swbLimitMs()
{
    static std::atomic<qint64> ms = 30000;
    return ms;
}

std::chrono::milliseconds TServerWaitBound::Limit()
{
    return std::chrono::milliseconds(swbLimitMs().load());
}

void TServerWaitBound::SetLimit(std::chrono::milliseconds limit)
{
    swbLimitMs().store(limit.count());
}

QString TServerWaitBound::CutText()
{
    return u"Сервер базы данных не ответил за %1 с, соединение с ним прервано."_s.arg(
        (Limit().count() + 999) / 1000);
}

std::chrono::milliseconds TServerWaitBound::RowWaitLimit()
{
    return std::max(Limit() / 2, std::chrono::milliseconds(1));
}

qint64 TServerWaitBound::RowWaitSeconds()
{
    return (RowWaitLimit().count() + 999) / 1000;
}

namespace {

thread_local bool t_swbBound = false;

// One armed wait: the socket to shut when its deadline passes (a duplicate of the wait's own).
struct TArmedWait
{
    int Socket = -1;
    std::chrono::steady_clock::time_point Deadline;
    bool Expired = false;
};

// The watch thread and the waits it watches. Never destroyed: waits may be armed by late
// destructors at exit, and the thread is detached.
class TWaitWatch final
{
public:
    std::uint64_t Arm(int socket, std::chrono::steady_clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            std::thread([this] { watch(); }).detach();
            m_started = true;
        }
        const std::uint64_t ticket = ++m_lastTicket;
        m_waits[ticket] = {socket, deadline, false};
        // Every statement of the window's thread arms a wait: the watch is woken only when it
        // would wake too late for this one, not once a statement.
        if (deadline < m_wakeAt)
            m_changed.notify_all();
        return ticket;
    }

    // Forgets the wait; whether it had expired.
    bool Disarm(std::uint64_t ticket)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_waits.find(ticket);
        if (it == m_waits.end())
            return false;
        const bool expired = it->second.Expired;
        m_waits.erase(it);
        return expired;
    }

    bool Expired(std::uint64_t ticket)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_waits.find(ticket);
        return it != m_waits.end() && it->second.Expired;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            auto next = std::chrono::steady_clock::time_point::max();
            const auto now = std::chrono::steady_clock::now();
            for (auto &[ticket, wait] : m_waits) {
                if (wait.Expired)
                    continue;
                if (wait.Deadline <= now) {
                    // Under the lock: the duplicate stays open until its wait is disarmed, so
                    // this always shuts the socket of the wait, whatever libpq closed meanwhile.
                    ::shutdown(wait.Socket, SHUT_RDWR);
                    wait.Expired = true;
                } else if (wait.Deadline < next) {
                    next = wait.Deadline;
                }
            }
            m_wakeAt = next;
            if (next == std::chrono::steady_clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, TArmedWait> m_waits;
    std::uint64_t m_lastTicket = 0;
    // When the watch wakes next by itself (min before it first waits: it then sees every wait);
    // a wait armed with an earlier deadline wakes it.
    std::chrono::steady_clock::time_point m_wakeAt = std::chrono::steady_clock::time_point::min();
    bool m_started = false;
};

TWaitWatch &waitWatch()
{
    static auto *watch = new TWaitWatch;
    return *watch;
}

} // namespace

// The socket of a server connection; -1 for any other.
static int swbServerSocket(const QSqlDriver *driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL || !driver->isOpen())
        return -1;
    // Qt names the server's handle after libpq's struct ("pg_conn*"), older versions after its
    // typedef ("PGconn*").
    const QVariant handle = driver->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return -1;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

bool TServerWaitBound::AppliesHere()
{
    if (t_swbBound)
        return true;
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void TServerWaitBound::BindThisThread()
{
    t_swbBound = true;
}

TServerWaitBound::TServerWaitBound(const QSqlDriver *driver)
    : m_runWait(driver)
{
    if (!AppliesHere() || Limit().count() <= 0)
        return;
    const int socket = swbServerSocket(driver);
    if (socket < 0)
        return;
    m_socket = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    m_ticket = waitWatch().Arm(m_socket, std::chrono::steady_clock::now() + Limit());
}

TServerWaitBound::~TServerWaitBound()
{
    if (m_ticket != 0)
        waitWatch().Disarm(m_ticket);
    // Disarmed: the watch no longer knows the duplicate.
    if (m_socket >= 0)
        ::close(m_socket);
}

bool TServerWaitBound::Expired() const
{
    return m_ticket != 0 && waitWatch().Expired(m_ticket);
}

} // namespace tarn
