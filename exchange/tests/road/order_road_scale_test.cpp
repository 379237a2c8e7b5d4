// Several orders 10 in one send run, the depository's answers to all of them in one receive
// run. The same road with 500 orders is a benchmark (exchange/bench/order_road_bench).

#include "order_road_fixture.h"
#include "road_orders.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The counts below cover whole tables and folders with no filter by order, so they match this
// number only while the test makes no other orders, packages or answers.
constexpr int kRoadOrders = 6;

class OrderRoadScaleTest : public OrderRoadTest
{
};

TEST_P(OrderRoadScaleTest, SeveralOrdersTravelInOneRunAndAreAnsweredOnce)
{
    const QList<int> orders = AddSignedOrders10(m_env->Manager(), File(u"src"_s), 1, kRoadOrders);
    SendWithDialog();
    EXPECT_EQ(Count(u"documents where doc_status = 'WCONF'"_s), kRoadOrders)
        << m_messages->Shown().join(u'\n').toStdString();
    // Each order's file in exactly one stored package.
    EXPECT_EQ(Count(u"(select df.doc_id from file_file ff join files p on p.file_id = ff.file1_id "
                    "join doc_file df on df.file_id = ff.file2_id "
                    "where p.file_type = 'PACKAGE' and ff.file_file_rel_type = 'PED' "
                    "and df.relation_type = 'ORDER_XML' group by df.doc_id "
                    "having count(*) = 1) once"_s),
              kRoadOrders);

    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    QSet<QString> accepted;
    for (const QString &line : m_peer->Lines()) {
        // A line starts with the order number and the verdict. value() returns an empty string for
        // a missing part, so a short line fails the comparison instead of reading out of range.
        const QStringList parts = line.split(u' ');
        EXPECT_EQ(parts.value(1), u"ACCEPT"_s) << line.toStdString();
        accepted.insert(parts.value(0));
    }
    EXPECT_EQ(m_peer->Lines().size(), kRoadOrders);
    // Needed beside the line count: six lines with five distinct numbers would mean one order
    // answered twice and another not at all.
    EXPECT_EQ(accepted.size(), kRoadOrders);

    Receive();
    EXPECT_EQ(Count(u"documents where doc_status = 'ACCEPT'"_s), kRoadOrders)
        << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(Count(u"imp_packages where imported = 'Y'"_s), kRoadOrders);
    EXPECT_EQ(Count(u"doc_file where relation_type = 'ANS_ORDER'"_s), kRoadOrders);
    EXPECT_EQ(QDir(File(u"in"_s)).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(File(u"Bad"_s)).entryList(QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, OrderRoadScaleTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
