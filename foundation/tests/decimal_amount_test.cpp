/*
 * Checks that decimal amounts of 18 digits pass through the data set, the database and SQL sums
 * without losing a digit. Each test runs on SQLite and on PostgreSQL against a scratch table with
 * an exact decimal column. Rows go in through appendAmount and come back after the set is reopened
 * or through a separate query. The large values are chosen near 1e16, where neighbouring doubles
 * lie 2 apart, so a detour through floating point would show.
 */
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/text/bcd.h>

#include <tests/support/test_databases.h>

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

class DecimalAmounts : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the code
        // below would go on with a database that may not be there.
        if (IsSkipped())
            return;
        createScratchTable(u"amounts"_s, u"id integer primary key autoincrement, "
                                         "amount decimal_text(18, 2) collate decimal"_s);
        m_set.SetConnectionName(m_db->connectionName());
        m_set.SetSQL(u"select id, amount from amounts order by id"_s);
        // The current kind is global state kept apart from the connection, so it has to be matched
        // to the database under test. TearDown sets it back to SQLite for the tests that follow.
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        m_set.Open();
    }

    void TearDown() override { SetCurrentDBKind(TDBKind::SQLite); }

    // The id is left to the database, which numbers the rows in the order of the calls. Tests that
    // read back "order by id" rely on that.
    void appendAmount(const QVariant &value)
    {
        m_set.Append();
        m_set.FieldByName(u"amount"_s).SetValue(value);
        m_set.Post();
    }

    TSqlDataSet m_set;
};

TEST_P(DecimalAmounts, KeepEveryDigitThroughTheDataSet)
{
    struct Case
    {
        QVariant written;
        QString stored;
    };
    const Case cases[] = {
        {u"9999999999999999.99"_s, u"9999999999999999.99"_s},
        {QVariant::fromValue(*TBcd::FromText(u"-9999999999999999.99")), u"-9999999999999999.99"_s},
        {u"-0.01"_s, u"-0.01"_s},
        {u"0.00"_s, u"0.00"_s},
        {u"120,5"_s, u"120.50"_s},           // typed with a comma, scale filled up
        {u"1000000.000"_s, u"1000000.00"_s}, // trailing zeros beyond the scale
        {12.5, u"12.50"_s},
        {u"0.005"_s, u"0.01"_s}, // rounded to the column's scale, halves away from zero
    };
    const TField &amount = m_set.FieldByName(u"amount"_s);
    EXPECT_EQ(amount.DataType(), TFieldType::BCD);
    EXPECT_EQ(amount.Precision(), 18);
    EXPECT_EQ(amount.Scale(), 2);
    for (const Case &c : cases)
        appendAmount(c.written);

    // Reopening reads the rows from the database instead of the values the set still holds from
    // posting. The order by id then lines row n up with case n.
    m_set.Close();
    m_set.Open();
    ASSERT_EQ(m_set.RecordCount(), int(std::size(cases)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const int id = m_set.FieldByName(u"id"_s).AsInteger();
        EXPECT_EQ(m_set.FieldByName(u"amount"_s).AsBcd().ToText(), c.stored);
        // Reads the stored value as text past the data set's field, so an error made in writing
        // cannot be hidden by the opposite error in reading.
        EXPECT_EQ(value(u"select cast(amount as varchar(40)) from amounts where id = :id"_s,
                        {{u"id"_s, id}})
                      .toString(),
                  c.stored);
        m_set.Next();
    }
}

TEST_P(DecimalAmounts, AreEditedAndFoundByExactValue)
{
    appendAmount(u"9999999999999999.98"_s);
    m_set.Close();
    m_set.Open();
    m_set.Edit();
    TField &amount = m_set.FieldByName(u"amount"_s);
    // The sum is formed in decimal: 9999999999999999.98 + 0.01 gives ...99.99. As doubles both
    // amounts would be 1e16 and the edit would vanish.
    amount.SetAsBcd(amount.AsBcd() + *TBcd::FromText(u"0.01"));
    m_set.Post();
    EXPECT_EQ(value(u"select cast(amount as varchar(40)) from amounts"_s).toString(),
              u"9999999999999999.99"_s);
    m_set.Close();
    m_set.Open();
    // Locate compares by value, so the extra zero in .990 does not matter, while the old .98 must
    // no longer be found. A comparison as doubles would find both.
    EXPECT_TRUE(m_set.Locate(u"amount"_s, u"9999999999999999.990"_s));
    EXPECT_FALSE(m_set.Locate(u"amount"_s, u"9999999999999999.98"_s));
    // The format is set through the reference taken before the set was reopened and read through a
    // fresh lookup. The groups are parted by no-break spaces and the decimals by a comma.
    amount.DisplayFormat = u",0.00"_s;
    EXPECT_EQ(m_set.FieldByName(u"amount"_s).DisplayText(),
              u"9\u00A0999\u00A0999\u00A0999\u00A0999\u00A0999,99"_s);
}

TEST_P(DecimalAmounts, SumAndOrderByValue)
{
    for (const QString &amount : {u"9999999999999999.99"_s, u"9999999999999999.99"_s,
                                  u"9999999999999999.99"_s, u"9.50"_s, u"-0.01"_s, u"100.00"_s})
        appendAmount(amount);

    TSqlDataSet sum;
    sum.SetConnectionName(m_db->connectionName());
    sum.SetSQL(u"select "_s + SqlDecimalSum(u"amount"_s) +
               u" as total from amounts where amount > :low"_s);
    // The bound is passed as text but must compare as a number. Compared as text, "9.50" would be
    // greater than "1000" and join the sum. Only the three large amounts may pass: 3 *
    // 9999999999999999.99 = 29999999999999999.97.
    sum.SetParam(u"low"_s, u"1000"_s);
    sum.Open();
    EXPECT_EQ(sum.FieldByName(u"total"_s).AsBcd().ToText(), u"29999999999999999.97"_s);
    sum.Close();
    // Now every row passes, -0.01 included. The small ones add 9.50 - 0.01 + 100.00 = 109.49,
    // which gives 30000000000000109.46.
    sum.SetParam(u"low"_s, u"-1"_s);
    sum.Open();
    EXPECT_EQ(sum.FieldByName(u"total"_s).AsBcd(), *TBcd::FromText(u"30000000000000109.46"));
    sum.Close();
    sum.SetParam(u"low"_s, u"1e30"_s);
    sum.Open();
    EXPECT_TRUE(sum.FieldByName(u"total"_s).IsNull()) << "no rows: null, as sum() answers";

    // In value order, not text order ("100.00" before "9.50"); equal values compare equal
    // whatever their written scale.
    TSqlDataSet ordered;
    ordered.SetConnectionName(m_db->connectionName());
    ordered.SetSQL(u"select amount from amounts where amount <> :skip order by amount"_s);
    ordered.SetParam(u"skip"_s, u"9999999999999999.990"_s);
    ordered.Open();
    QStringList texts;
    for (ordered.First(); !ordered.Eof(); ordered.Next())
        texts.append(ordered.FieldByName(u"amount"_s).AsBcd().ToText());
    EXPECT_EQ(texts, (QStringList{u"-0.01"_s, u"9.50"_s, u"100.00"_s}));
}

INSTANTIATE_TEST_SUITE_P(Databases, DecimalAmounts,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
