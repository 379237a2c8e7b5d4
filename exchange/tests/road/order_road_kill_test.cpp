// A workstation killed with SIGKILL at seeded random moments of its send runs and of its
// receive runs on the road of orders 10, then run again: every order reaches the depository
// once, every answer is imported once, and no order is left between two states.

#include "order_road_fixture.h"
#include "road_child.h"
#include "road_orders.h"

#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Twenty rounds a road, run as four tests of five rounds, each with moments of its own seed,
// so that no one test holds a core for long.
constexpr int kRounds = 5;
constexpr int kOrdersPerRound = 2;
// Long enough to reach past the end of a round's run now and then, so the moments cover
// the whole run: its start, its work, its commit and what follows.
constexpr int kLongestDelayMs = 150;

class OrderRoadKillTest : public OrderRoadTest
{
protected:
    // A child workstation doing run ("send" or "receive"), killed with SIGKILL delayMs after
    // its run began unless it ended first.
    void RunChildKilledAfter(const QString &run, int delayMs)
    {
        QProcess child;
        child.setProcessEnvironment(
            RoadChildEnvironment(m_db->db(), m_env->Dir(), m_env->Pki().Dir(), run));
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=OrderRoadChild.RunsTheParentsRun"_s});
        QByteArray output;
        while (!output.contains(RoadChildRunMarker()) && child.waitForReadyRead(60000))
            output += child.readAll();
        ASSERT_TRUE(output.contains(RoadChildRunMarker())) << output.toStdString();
        if (!child.waitForFinished(delayMs)) {
            child.kill();
            child.waitForFinished();
        } else {
            output += child.readAll();
            EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        }
    }

    QList<int> AddRoundOfOrders(int round)
    {
        return AddSignedOrders10(m_env->Manager(), File(u"src"_s), round * kOrdersPerRound + 1,
                                 kOrdersPerRound);
    }

    // Packages the order's file travelled in, as stored.
    qint64 StoredPackages(int docId) const
    {
        return Count(u"file_file ff join files p on p.file_id = ff.file1_id "
                     "join doc_file df on df.file_id = ff.file2_id "
                     "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                     "and df.relation_type = 'ORDER_XML' and df.doc_id = :d"_s,
                     {{u"d"_s, docId}});
    }

    // Send runs killed at the moments seed draws, then a whole one: every order reaches the
    // depository once.
    void KilledSendRunsSendEveryOrderOnce(std::mt19937::result_type seed)
    {
        std::mt19937 random(seed);
        QList<int> orders;
        for (int round = 0; round < kRounds; ++round) {
            orders += AddRoundOfOrders(round);
            RunChildKilledAfter(u"send"_s, m_delay(random));
        }
        // The clerk starts the program again: its login removes the rows the killed runs of this
        // workstation left (a send's claims nest with nothing, not even the same workstation's).
        ReleaseAllLocks();
        SendWithDialog();

        const QMap<QString, int> answers = AnswersPerOrder();
        EXPECT_EQ(answers.size(), orders.size());
        for (auto it = answers.begin(); it != answers.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        for (int docId : orders) {
            EXPECT_EQ(Status(docId), u"WCONF"_s) << docId;
            EXPECT_EQ(StoredPackages(docId), 1) << docId;
            EXPECT_EQ(StatusMoves(docId), QStringList{u"CHANGESTATUS SEND>WCONF"_s}) << docId;
        }
    }

    // Receive runs killed at the moments seed draws, then a whole one: every answer is
    // imported once.
    void KilledReceiveRunsImportEveryAnswerOnce(std::mt19937::result_type seed)
    {
        std::mt19937 random(seed);
        QList<int> orders;
        for (int round = 0; round < kRounds; ++round) {
            orders += AddRoundOfOrders(round);
            SendWithDialog();
            ASSERT_EQ(AnswersPerOrder().size(), kOrdersPerRound);
            RunChildKilledAfter(u"receive"_s, m_delay(random));
        }
        Receive();

        EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), orders.size());
        for (int docId : orders) {
            EXPECT_EQ(Status(docId), u"ACCEPT"_s) << docId;
            EXPECT_EQ(StatusMoves(docId),
                      (QStringList{u"CHANGESTATUS SEND>WCONF"_s, u"CHANGESTATUS WCONF>ACCEPT"_s}))
                << docId;
            EXPECT_EQ(Count(u"doc_file where doc_id = :d and relation_type = 'ANS_ORDER'"_s,
                            {{u"d"_s, docId}}),
                      1);
        }
        EXPECT_EQ(QDir(File(u"in"_s)).entryList(QDir::Files), QStringList());
        EXPECT_EQ(QDir(File(u"Bad"_s)).entryList(QDir::Files), QStringList());
    }

    std::uniform_int_distribution<int> m_delay{0, kLongestDelayMs};
};

TEST_P(OrderRoadKillTest, KilledSendRunsSendEveryOrderOnce1)
{
    KilledSendRunsSendEveryOrderOnce(37);
}

TEST_P(OrderRoadKillTest, KilledSendRunsSendEveryOrderOnce2)
{
    KilledSendRunsSendEveryOrderOnce(38);
}

TEST_P(OrderRoadKillTest, KilledSendRunsSendEveryOrderOnce3)
{
    KilledSendRunsSendEveryOrderOnce(39);
}

TEST_P(OrderRoadKillTest, KilledSendRunsSendEveryOrderOnce4)
{
    KilledSendRunsSendEveryOrderOnce(40);
}

TEST_P(OrderRoadKillTest, KilledReceiveRunsImportEveryAnswerOnce1)
{
    KilledReceiveRunsImportEveryAnswerOnce(37);
}

TEST_P(OrderRoadKillTest, KilledReceiveRunsImportEveryAnswerOnce2)
{
    KilledReceiveRunsImportEveryAnswerOnce(38);
}

TEST_P(OrderRoadKillTest, KilledReceiveRunsImportEveryAnswerOnce3)
{
    KilledReceiveRunsImportEveryAnswerOnce(39);
}

TEST_P(OrderRoadKillTest, KilledReceiveRunsImportEveryAnswerOnce4)
{
    KilledReceiveRunsImportEveryAnswerOnce(40);
}
// What runs that died left in the exchange folder, settled by the next run: a package its
// run stored (died before handing it over) goes to the depository, one of a run that never
// committed is dropped.
TEST_P(OrderRoadKillTest, NextRunSettlesStagedPackages)
{
    const QString out = File(u"out"_s);
    const QString stored = m_env->WriteFile(u"K0001.CRY"_s, "stored package");
    AddToFiles(stored, u"PACKAGE"_s, false, false);
    ASSERT_TRUE(QFile::copy(stored, out + u"/.K0001.CRY.sending"_s));
    m_env->WriteFile(u"out/.K0002.CRY.sending"_s, "package of a run undone");
    const int order = AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, 1).constFirst();
    SendWithDialog();

    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_EQ(left.constFirst(), u"K0001.CRY"_s);
    EXPECT_TRUE(left.constLast().endsWith(u".CRY"_s) && !left.constLast().startsWith(u'.'))
        << left.constLast().toStdString();
    EXPECT_EQ(TCryptoTestEnv::ReadFile(out + u"/K0001.CRY"_s), "stored package");
    EXPECT_EQ(Status(order), u"WCONF"_s);
}

// The workstation of the tests above. Skipped when not started by them.
TEST(OrderRoadChild, RunsTheParentsRun)
{
    if (!RunRoadChild())
        GTEST_SKIP() << "started only by the tests of OrderRoadKillTest";
}

INSTANTIATE_TEST_SUITE_P(Db, OrderRoadKillTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
