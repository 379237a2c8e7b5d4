#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tarn {

// Finds out, off the thread that made it, when a server that could not be heard answers again:
// a thread of its own asks the server whether it accepts connections (libpq's PQping, which
// logs nobody in, at most kPingSeconds each) once a second until it answers or the probe is
// destroyed. For a connection that must not wait on its owner's thread (the window's) for a
// server behind a silent network.
//
// Made and destroyed by the connection's owner; Answered() from any thread. The destructor
// never waits: the thread ends by itself after its ping under way.
class TServerProbe final
{
public:
    // Seconds one ping may wait for the server.
    static constexpr int kPingSeconds = 2;

    // host: a name, an address or the folder of the server's socket (empty: libpq's default);
    // port below 1: libpq's default.
    TServerProbe(const QString &host, int port);
    ~TServerProbe();
    Q_DISABLE_COPY_MOVE(TServerProbe)

    // Whether a ping was answered since the probe was made.
    bool Answered() const;

private:
    struct TState;
    std::shared_ptr<TState> m_state;
};

} // namespace tarn
