// Measurements, not tests of the suite (disabled): how a server connection of the program lives
// through a real network cut. scripts/measure_network_cut runs them inside a network namespace
// whose link to the server it cuts from outside and restores; each call is printed with its
// time and how long it held its thread, for the script's summary.

#include <foundation/db/db_connection.h>
#include <foundation/db/server_liveness.h>
#include <foundation/db/statement.h>
#include <foundation/dm/connection_registry.h>
#include <platform/core/exceptions.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The connection of the measurement, to the server the script names ("host=... port=...
// dbname=... user=..."), with the program's liveness options and a name the script finds on the
// server.
class NetworkCut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString server = qEnvironmentVariable("TARN_NET_CUT_SERVER");
        if (server.isEmpty())
            GTEST_SKIP() << "run by scripts/measure_network_cut";
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name());
        for (const QString &item : server.split(u' ', Qt::SkipEmptyParts)) {
            const QString key = item.section(u'=', 0, 0);
            const QString value = item.section(u'=', 1);
            if (key == u"host"_s)
                db.setHostName(value);
            else if (key == u"port"_s)
                db.setPort(value.toInt());
            else if (key == u"dbname"_s)
                db.setDatabaseName(value);
            else if (key == u"user"_s)
                db.setUserName(value);
        }
        db.setConnectOptions(ServerConnectOptions(TServerLiveness()) +
                             u";application_name=tarn_net_cut"_s);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        ConnectionRegistry().Opened(name(), TConnectionPurpose::Test);
        m_connection = ConnectionRegistry().Of(name());
        run(u"create table if not exists net_cut_probe (tag bigint, part int)"_s);
    }
    void TearDown() override
    {
        m_connection.reset();
        if (QSqlDatabase::contains(name()))
            ConnectionRegistry().Remove(name());
    }

    static QString name() { return u"net-cut"_s; }
    static void run(const QString &sql, const QVariantMap &binds = {})
    {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        RunStatement(query, sql, binds);
    }
    // Runs call, printing when it began (seconds since the epoch), how long it held the thread
    // and how it ended.
    static void timed(const char *what, const std::function<void()> &call)
    {
        const double began = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
        QElapsedTimer held;
        held.start();
        QString outcome = u"ok"_s;
        try {
            call();
        } catch (const EDatabaseError &e) {
            outcome = e.ConnectionLost() ? u"lost"_s : u"error: "_s + e.Message();
        } catch (const Exception &e) {
            outcome = u"error: "_s + e.Message();
        }
        std::printf("call %.3f %s %lld ms %s\n", began, what, qint64(held.elapsed()),
                    qPrintable(outcome.section(u'\n', 0, 0)));
        std::fflush(stdout);
    }

    std::shared_ptr<TDbConnection> m_connection;
};

// For TARN_NET_CUT_RUN_SECONDS: every 5 s the status bar's tick (a bounded round trip, then
// a statement), and between two ticks a clerk's save (a transaction of two rows of one tag).
// At the end: the tags stored half, which must be none.
TEST_F(NetworkCut, DISABLED_LivesThroughACut)
{
    const qint64 seconds = qEnvironmentVariable("TARN_NET_CUT_RUN_SECONDS").toLongLong();
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 tag = QDateTime::currentMSecsSinceEpoch();
    while (elapsed.elapsed() < seconds * 1000) {
        timed("tick", [this] {
            m_connection->BeforeWork(true);
            run(u"select count(*) from net_cut_probe"_s);
        });
        QThread::msleep(2500);
        ++tag;
        timed("save", [this, tag] {
            m_connection->BeginTransaction();
            try {
                run(u"insert into net_cut_probe (tag, part) values (:tag, 1)"_s, {{u"tag"_s, tag}});
                run(u"insert into net_cut_probe (tag, part) values (:tag, 2)"_s, {{u"tag"_s, tag}});
                m_connection->CommitTransaction();
            } catch (...) {
                m_connection->RollbackTransaction();
                throw;
            }
        });
        QThread::msleep(2500);
    }
    QSqlQuery half(QSqlDatabase::database(name(), false));
    RunStatement(half, u"select count(*) from (select tag from net_cut_probe group by tag "
                       u"having count(*) <> 2) t"_s);
    ASSERT_TRUE(half.next());
    std::printf("half-stored %d\n", half.value(0).toInt());
}

// The program's end during a cut, once the file TARN_NET_CUT_FLAG appears: the bounded round
// trip, the logout's statement, the connection closed.
TEST_F(NetworkCut, DISABLED_EndsDuringACut)
{
    const QString flag = qEnvironmentVariable("TARN_NET_CUT_FLAG");
    std::printf("ready\n");
    std::fflush(stdout);
    while (!QFile::exists(flag))
        QThread::msleep(50);
    timed("exit", [this] {
        try {
            m_connection->BeforeWork(true);
        } catch (const EDatabaseError &) {
        }
        try {
            run(u"select count(*) from net_cut_probe"_s);
        } catch (const EDatabaseError &) {
        }
        m_connection.reset();
        ConnectionRegistry().Remove(name());
    });
}

} // namespace
} // namespace tarn
