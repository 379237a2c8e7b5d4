#include "xact_status.h"

#include <foundation/log/tarn_log.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <libpq-fe.h>
#include <poll.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TXactStatus XactStatusFromText(const QString &text)
{
    if (text == u"committed"_s)
        return TXactStatus::Committed;
    if (text == u"aborted"_s)
        return TXactStatus::Aborted;
    if (text == u"in progress"_s)
        return TXactStatus::InProgress;
    return TXactStatus::Untold;
}

using TXsClock = std::chrono::steady_clock;

// A value of libpq's connection text: in quotes, with its quotes and backslashes escaped.
static QByteArray xsConnValue(const QString &value)
{
    QByteArray quoted = value.toUtf8();
    quoted.replace('\\', "\\\\");
    quoted.replace('\'', "\\'");
    return '\'' + quoted + '\'';
}

// The connection text of db as Qt's driver makes it (its options' ';' are blanks there too), with
// a connect time-out of libpq's shortest: the deadline below is what bounds the open.
static QByteArray xsConnInfo(const QSqlDatabase &db)
{
    QByteArray info;
    const auto add = [&info](const char *key, const QString &value) {
        if (!value.isEmpty())
            info += QByteArray(key) + '=' + xsConnValue(value) + ' ';
    };
    add("host", db.hostName());
    if (db.port() > 0)
        info += "port=" + QByteArray::number(db.port()) + ' ';
    add("dbname", db.databaseName());
    add("user", db.userName());
    add("password", db.password());
    info += db.connectOptions().toUtf8().replace(';', ' ');
    // The last value of a key is the one taken.
    return info + " connect_timeout=2";
}

// Waits until the socket is ready as asked, or the deadline passes: false then, or on an error.
static bool xsWaitFor(PGconn *connection, short events, TXsClock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TXsClock::now());
        if (left.count() <= 0)
            return false;
        pollfd socket{PQsocket(connection), events, 0};
        const int ready = poll(&socket, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

struct TXsFinish
{
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
using TXsConnection = std::unique_ptr<PGconn, TXsFinish>;

static TXsConnection xsOpen(const QSqlDatabase &db, TXsClock::time_point deadline)
{
    TXsConnection connection(PQconnectStart(xsConnInfo(db).constData()));
    if (!connection || PQstatus(connection.get()) == CONNECTION_BAD)
        return {};
    for (;;) {
        switch (PQconnectPoll(connection.get())) {
        case PGRES_POLLING_OK:
            return connection;
        case PGRES_POLLING_READING:
            if (!xsWaitFor(connection.get(), POLLIN, deadline))
                return {};
            break;
        case PGRES_POLLING_WRITING:
            if (!xsWaitFor(connection.get(), POLLOUT, deadline))
                return {};
            break;
        default:
            WriteLog(u"Сервер не принял сеанс для вопроса о транзакции: "_s +
                     QString::fromLocal8Bit(PQerrorMessage(connection.get())).trimmed());
            return {};
        }
    }
}

// One question on the open session: the status's text (empty: the server could not tell), or
// nullopt when it was not answered in time.
static std::optional<QString> xsAsk(PGconn *connection, const QByteArray &xid,
                                    TXsClock::time_point deadline)
{
    const char *values[] = {xid.constData()};
    if (!PQsendQueryParams(connection, "select pg_xact_status(cast($1 as xid8))", 1, nullptr,
                           values, nullptr, nullptr, 0))
        return std::nullopt;
    QString status;
    for (;;) {
        if (!PQconsumeInput(connection))
            return std::nullopt;
        while (!PQisBusy(connection)) {
            PGresult *result = PQgetResult(connection);
            if (!result)
                return status;
            if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
                !PQgetisnull(result, 0, 0))
                status = QString::fromUtf8(PQgetvalue(result, 0, 0));
            else if (PQresultStatus(result) != PGRES_TUPLES_OK)
                WriteLog(u"Сервер не ответил о транзакции %1: %2"_s.arg(
                    QString::fromLatin1(xid),
                    QString::fromLocal8Bit(PQresultErrorMessage(result)).trimmed()));
            PQclear(result);
        }
        if (!xsWaitFor(connection, POLLIN, deadline))
            return std::nullopt;
    }
}

std::optional<TXactStatus> AskXactStatusAfresh(const QSqlDatabase &db, const QString &xid,
                                               std::chrono::milliseconds within)
{
    const auto deadline = TXsClock::now() + within;
    const TXsConnection connection = xsOpen(db, deadline);
    if (!connection)
        return std::nullopt;
    for (;;) {
        const std::optional<QString> text = xsAsk(connection.get(), xid.toLatin1(), deadline);
        if (!text)
            return std::nullopt;
        const TXactStatus status = XactStatusFromText(*text);
        // A commit the server is still finishing (its process about to learn that its client is
        // gone, a standby about to answer) ends soon: asked again while there is time.
        constexpr auto again = std::chrono::milliseconds(100);
        if (status != TXactStatus::InProgress || TXsClock::now() + again >= deadline)
            return status;
        QThread::msleep(again.count());
    }
}

} // namespace tarn
