/*
 * A TCP relay between a client and the test database server that can go silent, as a network does
 * when it fails without closing connections. One thread runs the poll loop and alone owns the
 * relayed sockets; other threads reach it through the atomic flags and the wake pipe. Each client
 * is paired with a server connection, and bytes are copied both ways until either end closes. Once
 * silent, the relay drops the server sides but keeps the clients open, so they wait for answers
 * that do not come. The helpers shorten the database timeouts so that tests notice this quickly.
 */
#include "tcp_relay.h"

#include <foundation/db/db_connection.h>
#include <foundation/db/server_liveness.h>

#include <QSqlDatabase>
#include <QStringList>

#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

int TestServerPort()
{
    for (const QString &item :
         qEnvironmentVariable("TARN_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        if (item.section(u'=', 0, 0) == u"port"_s)
            return item.section(u'=', 1).toInt();
    }
    return 0;
}

static sockaddr_in relayLoopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

TTcpRelay::TTcpRelay(int targetPort)
    : m_targetPort(targetPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname then reads back into address.
    sockaddr_in address = relayLoopback(0);
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        // The destructor does not run when the constructor throws, so the socket is closed here.
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("the relay has no port");
    }
    m_port = ntohs(address.sin_port);
    // Started last, since the thread uses the listener and the wake pipe from its first round.
    m_thread = std::thread([this] { run(); });
}

TTcpRelay::~TTcpRelay()
{
    // The flag is set before the byte is written, so the woken loop sees it. The join has to come
    // before the descriptors are closed, because the thread still polls them.
    m_stopped.store(true);
    const char wake = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &wake, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Call it before the database is opened: host, port and options take effect only at opening.
void ConnectThroughRelay(QSqlDatabase &db, const TTcpRelay &relay)
{
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(relay.Port());
    TServerLiveness liveness;
    liveness.ConnectTimeout = 2;
    liveness.TcpUserTimeout = 2;
    db.setConnectOptions(ServerConnectOptions(liveness));
}

TShortServerBounds::TShortServerBounds()
    : m_idleCheck(TDbConnection::IdleCheckAfter())
    , m_answer(TDbConnection::AnswerTimeout())
{
    TDbConnection::SetIdleCheckAfter(std::chrono::milliseconds(100));
    TDbConnection::SetAnswerTimeout(std::chrono::milliseconds(500));
}

TShortServerBounds::~TShortServerBounds()
{
    TDbConnection::SetIdleCheckAfter(m_idleCheck);
    TDbConnection::SetAnswerTimeout(m_answer);
}

namespace {
// A client's connection and, while it is relayed, the server's.
struct TRelayPair
{
    int client = -1;
    int server = -1; // -1: silent
};
} // namespace

// Moves what one side has to the other; false once either end closed.
static bool relayMove(int from, int to)
{
    char buffer[16384];
    const ssize_t got = ::read(from, buffer, sizeof(buffer));
    // Zero bytes means that the sender closed, a negative count an error; both end the pair.
    if (got <= 0)
        return false;
    // A write may take only part of the buffer, so the rest is sent again from where it stopped.
    // With to at -1 the bytes are read and dropped, and the client's connection stays up.
    for (ssize_t sent = 0; to >= 0 && sent < got;) {
        const ssize_t put = ::write(to, buffer + sent, size_t(got - sent));
        if (put <= 0)
            return false;
        sent += put;
    }
    return true;
}

void TTcpRelay::run()
{
    std::vector<TRelayPair> pairs;
    const auto closePair = [](TRelayPair &pair) {
        ::close(pair.client);
        if (pair.server >= 0)
            ::close(pair.server);
        pair.client = -1;
    };
    while (!m_stopped.load()) {
        // Slots 0 and 1 are the wake pipe and the listener; pair i has slots 2 + 2i and 3 + 2i, so
        // pair 1 is at 4 and 5.
        std::vector<pollfd> waits{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const TRelayPair &pair : pairs) {
            waits.push_back({pair.client, POLLIN, 0});
            // poll skips a negative descriptor, so a silent pair keeps its slot and the numbering
            // holds.
            waits.push_back({pair.server, short(pair.server >= 0 ? POLLIN : 0), 0});
        }
        if (::poll(waits.data(), waits.size(), -1) < 0)
            continue;
        // Only the pairs polled above; one accepted now waits for the next round.
        const size_t polled = pairs.size();
        if (waits[1].revents & POLLIN) {
            TRelayPair pair;
            pair.client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // While silent, a new client is still accepted but gets no server: it connects and
            // then hears nothing.
            if (pair.client >= 0 && !m_silent.load()) {
                pair.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in target = relayLoopback(m_targetPort);
                if (::connect(pair.server, reinterpret_cast<const sockaddr *>(&target),
                              sizeof(target)) != 0) {
                    ::close(pair.server);
                    ::close(pair.client);
                    pair.client = -1;
                }
            }
            if (pair.client >= 0)
                pairs.push_back(pair);
        }
        for (size_t i = 0; i < polled; ++i) {
            TRelayPair &pair = pairs[i];
            const pollfd &client = waits[2 + 2 * i];
            const pollfd &server = waits[3 + 2 * i];
            if (m_silent.load() && pair.server >= 0) {
                // The network goes: nothing more passes, this connection's server is never
                // heard again.
                ::close(pair.server);
                pair.server = -1;
            }
            // Hang-ups and errors go through the read as well, which then fails and closes both
            // sides. The server's side is tried only if the pair is still open.
            if ((client.revents & (POLLIN | POLLHUP | POLLERR)) &&
                !relayMove(client.fd, pair.server))
                closePair(pair);
            else if (pair.client >= 0 && pair.server >= 0 &&
                     (server.revents & (POLLIN | POLLHUP | POLLERR)) &&
                     !relayMove(pair.server, pair.client))
                closePair(pair);
        }
        // Erasing waits until the loop is over, because removing a pair earlier would shift the
        // others away from their poll slots.
        std::erase_if(pairs, [](const TRelayPair &pair) { return pair.client < 0; });
    }
    for (TRelayPair &pair : pairs)
        closePair(pair);
}

} // namespace tarn::test
