/*
 * Tests TAleQuery on a small SQLite database: the grouping added when AutoGroup is switched on,
 * what opening a query writes to the query log, and the formats of float fields. SetUp fills the
 * table deal and connects the query; each test then sets its own statement and checks the open
 * query or the text returned by queryLog.
 */
#include <ui/ale_query.h>

#include <foundation/data/sql_text.h>
#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <ui/tests/ale_log_fixture.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A file database with a few deals, a query on it, and the thread's query log named in a
// program folder of the test's own.
class AleQuery : public test::AleLogFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(test::ExecSql(m_db.db(), u"create table deal (id integer primary key, "
                                           "client varchar(40), qty integer, price real)"_s),
                  QString());
        ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into deal values (1, 'Иванов', 5, 10.5), "
                                           "(2, 'Иванов', 7, 1.25), (3, 'Петров', 1, 3)"_s),
                  QString());
        // The log tests look for the object name in what is written.
        m_query.setObjectName(u"qryDeals"_s);
        m_query.SetConnectionName(m_db.connectionName());
    }
    // Belongs to the derived fixture, so it is destroyed before the database of the base class
    // whose connection it uses.
    TAleQuery m_query;
};

TEST_F(AleQuery, SwitchingAutoGroupOnGroupsByTheOtherSelectItems)
{
    const QString sql = u"select client, sum(qty) as total from deal"_s;
    EXPECT_TRUE(m_query.AutoGroup());
    m_query.SetSQL(sql);
    EXPECT_EQ(m_query.SQL(), sql) << "a text set while the switch is on is used as set";

    // Switching off leaves the text alone; it is the step from off to on that rewrites it.
    m_query.SetAutoGroup(false);
    EXPECT_EQ(m_query.SQL(), sql);
    m_query.SetAutoGroup(true);
    EXPECT_EQ(m_query.SQL(), ApplyAutoGroup(sql));
    EXPECT_TRUE(m_query.SQL().contains(u"GROUP BY"_s, Qt::CaseInsensitive));

    m_query.Open();
    // Three deals of two clients make two groups, and the two rows of Иванов add up to 5 + 7 = 12.
    ASSERT_EQ(m_query.RecordCount(), 2);
    ASSERT_TRUE(m_query.Locate(u"client"_s, u"Иванов"_s));
    EXPECT_EQ(m_query.FieldByName(u"total"_s).AsInteger(), 12);
}

TEST_F(AleQuery, LogsStatementParametersAndTimeButNoPassword)
{
    SetAleQueryLogOn(true);
    // The line break is deliberate: the log must give each line of the statement its own tab.
    m_query.SetSQL(u"select * from deal\r\nwhere client = :client and :user_password <> ''"_s);
    m_query.SetParam(u"client"_s, u"Иванов"_s);
    m_query.SetParam(u"user_password"_s, u"Tajna-77"_s);
    m_query.Open();
    EXPECT_EQ(m_query.RecordCount(), 2);
    EXPECT_GE(AleQueryLastOpenSeconds(), 0.0);

    const QString log = queryLog();
    const QString expected[] = {
        u"\tQuery Name = qryDeals\r\n"_s,
        u"\tQuery DatabaseName = \"%1\"\r\n"_s.arg(m_db.connectionName()),
        u"\tParams:\r\n"_s,
        u"\t1. Name: client, ParamType: ptInput, DataType: ftString, Value: Иванов\r\n"_s,
        u"\t2. Name: user_password, ParamType: ptInput, DataType: ftString, Value: ***\r\n"_s,
        u"\tselect * from deal\r\n"_s,
        u"\twhere client = :client and :user_password <> ''\r\n"_s,
    };
    // The whole log is printed on a miss, since the single line does not tell what was written
    // instead.
    for (const QString &line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\nin\n" << log.toStdString();
    // The masked parameter line alone would not show that the value is absent from the rest of the
    // log.
    EXPECT_FALSE(log.contains(u"Tajna-77"_s));
    // The time differs from run to run, so only its form with two decimals is checked.
    EXPECT_TRUE(log.contains(QRegularExpression(u"\tExecution time: \\d+\\.\\d\\d sec\r\n"_s)));
}

TEST_F(AleQuery, WritesNothingWhileTheLogIsOff)
{
    m_query.SetSQL(u"select * from deal"_s);
    m_query.Open();
    // queryLog also returns an empty text when the file was never created.
    EXPECT_EQ(queryLog(), QString());
}

TEST_F(AleQuery, FailureIsLoggedEvenWithTheLogOffAndRaisedAgain)
{
    m_query.setObjectName(u"qryBad"_s);
    m_query.SetSQL(u"select * from no_such_table"_s);
    EXPECT_THROW(m_query.Open(), EDatabaseError);
    EXPECT_FALSE(m_query.Active());
    // Only the object name and the exception class are fixed; the message after them is the
    // database's own.
    EXPECT_TRUE(queryLog().contains(u"\tqryBad EDatabaseError: "_s));
}

TEST_F(AleQuery, FloatFieldsShowUpToFourDecimals)
{
    m_query.SetSQL(u"select id, price from deal order by id"_s);
    m_query.Open();
    const TField &price = m_query.FieldByName(u"price"_s);
    EXPECT_EQ(price.DisplayFormat, u",0.####"_s);
    EXPECT_EQ(price.EditFormat, u"#.##"_s);
    // The integer column must be left without a format.
    EXPECT_TRUE(m_query.FieldByName(u"id"_s).DisplayFormat.isEmpty());
}

} // namespace
} // namespace tarn
