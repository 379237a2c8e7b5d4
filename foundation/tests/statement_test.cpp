/*
 * Exercises three things a statement's caller relies on: which placeholder names are found in SQL
 * text, whether the text may write, and what a failed run reports. The first two tests work on
 * strings alone. The third runs on SQLite and on PostgreSQL against a scratch table that its
 * fixture creates and fills, because its second case needs a row already there to collide with.
 */
#include <foundation/db/statement.h>

#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(StatementPlaceholders, SkipsQuotesCommentsAndCasts)
{
    // The literal, the quoted name and the line comment each hold a :no that must not count, and
    // ::text is a cast. The newline ends the comment, so scanning resumes at "where". :FIRST folds
    // into first, which leaves two names in order of first appearance.
    EXPECT_EQ(StatementPlaceholders(u"select ':no', \":no\" from t -- :no\n"
                                    u"where a = :first and b::text = :second or c = :FIRST"_s),
              (QStringList{u"first"_s, u"second"_s}));
}

class RunStatementOn : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip in the base SetUp returns only from that function, so this one must stop by
        // itself before it touches the database.
        if (IsSkipped())
            return;
        // The primary key is what makes a second insert of the same code fail.
        createScratchTable(u"statement_probe"_s, u"code varchar(40) primary key"_s);
        QSqlQuery query(m_db->db());
        RunStatement(query, u"insert into statement_probe (code) values (:code)"_s,
                     {{u"code"_s, kSecret}});
    }

    static inline const QString kSecret = u"Тайный-пароль-4711"_s;
};

// Only a statement that cannot store anything is run again after its answer was lost: a write
// hidden behind a comment, parentheses or a with is still a write.
TEST(StatementMayWrite, OnlyReadsAreReads)
{
    struct TCase
    {
        QString Sql;
        bool MayWrite;
    };
    // Words count whole and in context: update_date is a column, so its query is a read, while a
    // delete inside a with makes a write of a statement that ends in a select.
    const QList<TCase> cases = {
        {u"select count(*) from documents"_s, false},
        {u"  -- the list's count\n  SELECT 1"_s, false},
        {u"/* a note */ (select 1) union (select 2)"_s, false},
        {u"with r as (select 1 as n) select n from r"_s, false},
        {u"values (1), (2)"_s, false},
        {u"set lock_timeout = 500"_s, false},
        {u"insert into locks (lock_type) values ('EDIT')"_s, true},
        {u"-- select\nupdate documents set doc_read = 'Y'"_s, true},
        {u"/* select */ delete from locks"_s, true},
        {u"with gone as (delete from locks where lock_id = 1 returning lock_id) "
         "select count(*) from gone"_s,
         true},
        {u"WITH moved AS (UPDATE documents SET doc_read = 'Y' RETURNING doc_id) SELECT 1"_s, true},
        {u"with r as (select update_date from documents) select * from r"_s, false},
        {u"merge into documents d using s on d.doc_id = s.id when matched then delete"_s, true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(StatementMayWrite(c.Sql), c.MayWrite) << c.Sql.toStdString();
}

TEST_P(RunStatementOn, FailureNamesStatementAndParametersButNeverTheirValues)
{
    struct Case
    {
        const char *what;
        QString sql;
    };
    // The second statement is valid and fails only when run, as SetUp has already stored the same
    // value under the primary key.
    const Case cases[] = {
        {"the prepare fails", u"select code from no_such_table where code = :password"_s},
        {"the run fails", u"insert into statement_probe (code) values (:password)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery query(m_db->db());
        try {
            RunStatement(query, c.sql, {{u"password"_s, kSecret}});
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Statement(), c.sql);
            EXPECT_TRUE(e.Message().contains(c.sql)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(u":password"_s)) << e.Message().toStdString();
            // PostgreSQL's duplicate key detail quotes the offending value, so the server's text
            // cannot be passed on whole.
            EXPECT_FALSE(e.Message().contains(kSecret)) << e.Message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RunStatementOn,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
