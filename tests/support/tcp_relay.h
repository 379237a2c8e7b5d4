#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

class QSqlDatabase;

namespace tarn::test {

// A peer of the test's own on 127.0.0.1 between a client and a server, standing in for the
// network: it relays every byte both ways until told to fall silent; from then on it takes what
// its clients send and neither answers nor passes anything on, and connections made meanwhile
// are taken and never answered, as a server behind a network that went silent would seem (the
// peer's system still acknowledges the packets, which a dropped network does not). A connection
// that met the silence stays silent; new ones are relayed again once the silence ends. One
// thread of its own, ended with the object.
class TTcpRelay final
{
public:
    // Relays to targetPort on 127.0.0.1. Throws std::runtime_error when no port can be had.
    explicit TTcpRelay(int targetPort);
    ~TTcpRelay();
    Q_DISABLE_COPY_MOVE(TTcpRelay)

    // The port on 127.0.0.1 clients connect to.
    int Port() const { return m_port; }
    void SetSilent(bool silent) { m_silent.store(silent); }

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    int m_targetPort = 0;
    int m_wake[2] = {-1, -1}; // a pipe that ends the thread's wait
    std::atomic<bool> m_silent = false;
    std::atomic<bool> m_stopped = false;
    std::thread m_thread;
};

// The port of the server named by TARN_TEST_PG ("port=..."); 0 when it names none.
int TestServerPort();

// Points the closed connection db at relay, with connect and TCP user time-outs of 2 s, so that
// a silence is met within the test's patience.
void ConnectThroughRelay(QSqlDatabase &db, const TTcpRelay &relay);

// While it lives, the program's connections ask a round trip after 100 ms idle and wait 500 ms
// for its answer, so that a test meets a silent server at once; the bounds before come back with
// the object.
class TShortServerBounds final
{
public:
    TShortServerBounds();
    ~TShortServerBounds();
    Q_DISABLE_COPY_MOVE(TShortServerBounds)

private:
    std::chrono::milliseconds m_idleCheck;
    std::chrono::milliseconds m_answer;
};

} // namespace tarn::test
