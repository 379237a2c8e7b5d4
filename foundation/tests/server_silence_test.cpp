// A server the program cannot hear: the connection goes through a relay of the test's own that
// falls silent, as a network that is cut would (foundation/db: the bounded round trip, the
// probe that waits for the server off the owner's thread).

#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/dm/connection_registry.h>
#include <platform/core/exceptions.h>

#include <tests/support/tcp_relay.h>
#include <tests/support/test_databases.h>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A connection of the program's kind to the suite's database through the relay, with short
// bounds: round trips after 100 ms idle, answered within 500 ms.
class ServerSilence : public test::PostgresSuite
{
protected:
    void SetUp() override
    {
        PostgresSuite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(test::TestServerPort(), 0) << "TARN_TEST_PG names no port";
        m_relay = std::make_unique<test::TTcpRelay>(test::TestServerPort());
        m_bounds.emplace();
        {
            QSqlDatabase db = pg().openSession(name());
            db.close();
            test::ConnectThroughRelay(db, *m_relay);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        ConnectionRegistry().Opened(name(), TConnectionPurpose::Test);
        m_connection = ConnectionRegistry().Of(name());
    }
    void TearDown() override
    {
        m_connection.reset();
        if (QSqlDatabase::contains(name()))
            ConnectionRegistry().Remove(name());
        m_relay.reset();
        m_bounds.reset();
    }

    // Runs a statement through the program's runner; the failure, empty when it ran.
    static QString run()
    {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        try {
            RunStatement(query, u"select 1"_s);
        } catch (const EDatabaseError &e) {
            return e.ConnectionLost() ? u"lost"_s : e.Message();
        }
        return {};
    }
    // Milliseconds run() took, and what it answered.
    static std::pair<qint64, QString> timedRun()
    {
        QElapsedTimer timer;
        timer.start();
        const QString failure = run();
        return {timer.elapsed(), failure};
    }
    static void idle() { QThread::msleep(150); }
    static QString name() { return u"server-silence"_s; }

    std::unique_ptr<test::TTcpRelay> m_relay;
    std::shared_ptr<TDbConnection> m_connection;
    std::optional<test::TShortServerBounds> m_bounds;
};

// The network goes silent under an idle connection: the next statement learns it within the
// round trip's bound, as a lost connection; while the server cannot be heard every statement
// fails at once instead of waiting on the thread for a connect time-out; once it answers again
// the next statement runs at the first try.
TEST_F(ServerSilence, AStatementFailsAsLostWithinTheBoundAndRunsAtTheFirstTryOnceTheServerIsBack)
{
    ASSERT_EQ(run(), QString());
    m_relay->SetSilent(true);
    idle();
    const auto [waited, failure] = timedRun();
    EXPECT_EQ(failure, u"lost"_s);
    EXPECT_LT(waited, 1500) << "the round trip waits 500 ms";
    EXPECT_TRUE(m_connection->AwaitsServer());

    // Long enough for the probe's pings to meet the silence (each waits up to 2 s).
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(1000);
        const auto [again, refused] = timedRun();
        EXPECT_EQ(refused, u"lost"_s);
        EXPECT_LT(again, 200) << "no wait for a server that cannot be heard";
    }
    EXPECT_TRUE(m_connection->AwaitsServer());

    m_relay->SetSilent(false);
    QElapsedTimer back;
    back.start();
    while (m_connection->AwaitsServer() && !back.hasExpired(10000))
        QThread::msleep(50);
    EXPECT_FALSE(m_connection->AwaitsServer()) << "the probe never heard the server again";
    EXPECT_EQ(run(), QString()) << "the first statement after the server is back";
}

} // namespace
} // namespace tarn
