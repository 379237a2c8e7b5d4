/*
 * Tests what TAleTable writes to the query log when a row is posted or refused, and the formats of
 * its float fields. SetUp creates the table person and opens m_table on it; appendPerson fills a
 * new row and leaves the posting to the test, which then reads the log through queryLog.
 */
#include <ui/ale_query_log.h>
#include <ui/ale_table.h>

#include <foundation/log/tarn_log.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <ui/tests/ale_log_fixture.h>
#include <tests/support/test_databases.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class AleTable : public test::AleLogFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(test::ExecSql(m_db.db(), u"create table person (id integer primary key, "
                                           "name varchar(40) not null, user_Password varchar(40), "
                                           "salary real, photo blob)"_s),
                  QString());
        m_table.setObjectName(u"tblPerson"_s);
        m_table.Open();
    }
    // The id is always 1, so only one such row can be stored in a test; rows that are refused and
    // cancelled may reuse it.
    void appendPerson(const QVariant &name)
    {
        m_table.Append();
        m_table.FieldByName(u"id"_s).SetValue(1);
        m_table.FieldByName(u"name"_s).SetValue(name);
        m_table.FieldByName(u"user_Password"_s).SetValue(u"Tajna-77"_s);
        m_table.FieldByName(u"salary"_s).SetValue(1234.5);
    }

    TAleTable m_table{nullptr, m_db.connectionName(), u"person"_s};
};

TEST_F(AleTable, LogsTheFieldValuesOfAPostedRowButNoPassword)
{
    SetAleQueryLogOn(true);
    // The test turns on both the table's own switch and the global one.
    m_table.LogEnabled = true;
    appendPerson(u"Петров"_s);
    m_table.Post();
    // Confirms that the row reached the database, not only the log.
    EXPECT_EQ(test::QueryValue(m_db.db(), u"select name from person where id = 1"_s), u"Петров"_s);

    const QString log = queryLog();
    // The salary 1234.5 is written with a decimal comma, and the photo, which was never set, still
    // gets a line.
    const QString expected[] = {
        u"\tTable Name = person\r\n"_s,
        u"\tDatabaseName = \"%1\"\r\n"_s.arg(m_db.connectionName()),
        u"\tid = 1\r\n"_s,
        u"\tname = Петров\r\n"_s,
        u"\tsalary = 1234,5\r\n"_s,
        u"\tphoto = (NULL BLOB)\r\n"_s,
    };
    for (const QString &line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\nin\n" << log.toStdString();
    // The password field is left out altogether, name included, whereas the query log keeps a
    // parameter's name and masks its value. Case is ignored because the column is user_Password.
    EXPECT_FALSE(log.contains(u"Password"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(log.contains(u"Tajna-77"_s));
}

TEST_F(AleTable, RefusedPostIsLoggedAndRaisedAgain)
{
    for (const bool logOn : {false, true}) {
        SCOPED_TRACE(logOn ? "query log on" : "query log off");
        SetAleQueryLogOn(logOn);
        appendPerson(QVariant()); // the database wants a name
        EXPECT_THROW(m_table.Post(), EDatabaseError);
        // The refused row stays in insert state, so Cancel must drop it before the next pass
        // appends again.
        EXPECT_EQ(m_table.State(), TDataSetState::Insert);
        m_table.Cancel();

        const QString log = queryLog();
        EXPECT_TRUE(log.contains(u"\ttblPerson EDatabaseError: "_s)) << log.toStdString();
        // The values go with the error only while the query log is on.
        EXPECT_EQ(log.contains(u"\tname = NULL\r\n"_s), logOn);
        EXPECT_FALSE(log.contains(u"Tajna-77"_s));
        // queryLog has closed the file, so it can be removed here; the second pass then sees only
        // its own lines.
        QFile::remove(m_dir.filePath(QString::fromUtf16(kAleQueryLogFileName)));
    }
}

TEST_F(AleTable, FloatFieldsShowTwoDecimals)
{
    const TField &salary = m_table.FieldByName(u"salary"_s);
    EXPECT_EQ(salary.DisplayFormat, u",0.00;; "_s);
    EXPECT_EQ(salary.EditFormat, u"0.00;;"_s);
}

} // namespace
} // namespace tarn
