// The bound on the window's waits for the server (foundation/db/server_wait_bound): what its
// watch shuts, and the statement run once more on a connection opened again.

#include <foundation/db/db_connection.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <foundation/dm/connection_registry.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>
#include <tests/support/wait_bound.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

#include <libpq-fe.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class ServerWaitBound : public test::PostgresSuite
{
protected:
    void SetUp() override
    {
        PostgresSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_bound.emplace(std::chrono::seconds(1));
        pg().openSession(name());
        ConnectionRegistry().Opened(name(), TConnectionPurpose::Test);
    }
    void TearDown() override
    {
        m_bound.reset();
        if (QSqlDatabase::contains(name()))
            ConnectionRegistry().Remove(name());
    }
    static QString name() { return u"server-wait-bound"_s; }

    std::optional<test::TWaitBound> m_bound;
};

// The socket of the connection's driver.
static int swbSocket(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return PQsocket(*static_cast<PGconn *const *>(handle.constData()));
}

// A wait whose connection closes before the bound passes (libpq closed the socket) while the
// kernel hands the socket's number to another one: when the bound passes, the watch shuts the
// socket of the wait, never the one that now has its number.
TEST_F(ServerWaitBound, TheWatchNeverShutsASocketThatTookTheNumberOfItsWait)
{
    QSqlDatabase db = QSqlDatabase::database(name(), false);
    const int number = swbSocket(db);
    ASSERT_GE(number, 0);
    int pair[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const auto closePair = qScopeGuard([&] {
        ::close(pair[0]);
        ::close(pair[1]);
    });
    {
        const TServerWaitBound bound(db.driver());
        db.close();
        // Another socket under the number the wait was armed with.
        ASSERT_EQ(::dup2(pair[0], number), number);
        QThread::msleep(1300);
        EXPECT_TRUE(bound.Expired());
    }
    char sent = 'x';
    char received = 0;
    EXPECT_EQ(::send(pair[1], &sent, 1, MSG_NOSIGNAL), 1) << "the other socket was shut";
    EXPECT_EQ(::recv(number, &received, 1, MSG_DONTWAIT), 1) << "the other socket was shut";
    EXPECT_EQ(received, 'x');
    ::close(number);
}

// A statement outside a transaction that met its session's end runs once more on the
// connection opened again; that run waits no longer than the bound either, and the clerk reads
// the bound's words.
TEST_F(ServerWaitBound, AStatementRunAgainOnAReopenedConnectionWaitsNoLongerThanTheBound)
{
    const QSqlDatabase db = QSqlDatabase::database(name(), false);
    // Its first run ends its own session; every later run takes ten seconds.
    for (const QString &statement :
         {u"drop sequence if exists swb_runs"_s, u"create sequence swb_runs"_s,
          u"create or replace function swb_once_then_slow() returns integer language plpgsql as "
          "$$ begin if nextval('swb_runs') = 1 then "
          "perform pg_terminate_backend(pg_backend_pid()); end if; "
          "perform pg_sleep(10); return 1; end $$"_s})
        ASSERT_EQ(test::ExecSql(db, statement), QString());
    QSqlQuery query(db);
    QElapsedTimer waited;
    waited.start();
    try {
        RunStatement(query, u"select swb_once_then_slow()"_s);
        ADD_FAILURE() << "ran past the bound";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.ConnectionLost());
        EXPECT_EQ(e.Message(), ConnectionLostText(u"Действие не выполнено."_s,
                                                  u"Сервер базы данных не ответил за 1 с, "
                                                  "соединение с ним прервано."_s));
    }
    EXPECT_LT(waited.elapsed(), 3000);
}

} // namespace
} // namespace tarn
