#include "server_probe.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <libpq-fe.h>

namespace tarn {

// Shared by the probe and its thread: the thread may outlive the probe by its last ping.
struct TServerProbe::TState
{
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
    bool answered = false;
};

// A value of libpq's connection text: in quotes, with its quotes and backslashes escaped.
static QByteArray probeConnValue(const QString &value)
{
    QByteArray quoted = value.toUtf8();
    quoted.replace('\\', "\\\\");
    quoted.replace('\'', "\\'");
    return '\'' + quoted + '\'';
}

TServerProbe::TServerProbe(const QString &host, int port)
    : m_state(std::make_shared<TState>())
{
    QByteArray conninfo = "connect_timeout=" + QByteArray::number(kPingSeconds);
    if (!host.isEmpty())
        conninfo += " host=" + probeConnValue(host);
    if (port > 0)
        conninfo += " port=" + QByteArray::number(port);
    // Detached: a ping waits for the server up to kPingSeconds, which the owner never waits
    // for; the state outlives whichever of the two ends last.
    std::thread([state = m_state, conninfo] {
        for (;;) {
            // Answered, or no attempt possible (a fault of the text, which opening the
            // connection then reports in its own words): only a server that cannot be heard,
            // or refuses while it starts or stops, keeps the probe going.
            const PGPing ping = PQping(conninfo.constData());
            std::unique_lock lock(state->lock);
            if (ping == PQPING_OK || ping == PQPING_NO_ATTEMPT) {
                state->answered = true;
                return;
            }
            if (state->wake.wait_for(lock, std::chrono::seconds(1), [&] { return state->stopped; }))
                return;
        }
    }).detach();
}

TServerProbe::~TServerProbe()
{
    {
        const std::lock_guard lock(m_state->lock);
        m_state->stopped = true;
    }
    m_state->wake.notify_all();
}

bool TServerProbe::Answered() const
{
    const std::lock_guard lock(m_state->lock);
    return m_state->answered;
}

} // namespace tarn
