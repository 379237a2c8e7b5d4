#pragma once

#include <QString>

namespace tarn {

// How long a server connection may wait on a server it cannot hear, each in seconds: opening
// it (libpq's connect_timeout), the TCP keep-alives that find a silent network while a
// statement waits for its answer (keepalives_idle, keepalives_interval, keepalives_count),
// how long data sent may stay unacknowledged (tcp_user_timeout), and the answer to the round
// trip asked of a connection that has been idle, and how long the window's thread waits for one
// statement (TServerWaitBound). The server is asked to watch its end of the session the same
// way, so that a session whose program is gone ends there as well. A plain value; the members'
// defaults are the program's.
struct TServerLiveness
{
    int ConnectTimeout = 15;
    int KeepAlivesIdle = 5;
    int KeepAlivesInterval = 2;
    int KeepAlivesCount = 3;
    int TcpUserTimeout = 10;
    int AnswerTimeout = 3;
    int StatementTimeout = 30;

    bool operator==(const TServerLiveness &) const = default;
};

// The connect options of Qt's PostgreSQL driver for liveness, ';'-separated as
// QSqlDatabase::setConnectOptions takes them: libpq's connect_timeout, keepalives (on),
// keepalives_idle, keepalives_interval, keepalives_count and tcp_user_timeout, and the
// session's own tcp_keepalives_idle, tcp_keepalives_interval, tcp_keepalives_count and
// client_connection_check_interval (libpq's options). A clone of the connection carries them.
QString ServerConnectOptions(const TServerLiveness &liveness);

} // namespace tarn
