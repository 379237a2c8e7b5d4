/*
 * Checks the text edits that turn a stored document list query into the one the list shows: adding
 * the read mark as a column and replacing the sort order. Both work on the SQL as a string, so the
 * expected texts are compared to the last space and no database is needed.
 */
#include <documents/store/doc_list_sql.h>

#include <platform/core/exceptions.h>
#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(DocListSql, ReadColumnGoesRightAfterTheFirstSelect)
{
    EXPECT_EQ(AddDocReadColumnToSQL(u"SELECT d.doc_id from documents d"_s),
              u"SELECT d.doc_read as doc_read_ttt,  d.doc_id from documents d"_s);
    // The select of the subquery stays as it was, and so do the leading blanks and the line break.
    EXPECT_EQ(
        AddDocReadColumnToSQL(u"  select\nd.* from documents d where x in (select 1)"_s),
        u"  select d.doc_read as doc_read_ttt, \nd.* from documents d where x in (select 1)"_s);
    // A text without a select comes back unchanged.
    EXPECT_EQ(AddDocReadColumnToSQL(u"update documents set doc_read = 'Y'"_s),
              u"update documents set doc_read = 'Y'"_s);
}

TEST(DocListSql, OrderByReplacesTheOldClauseAndEndsWithTheId)
{
    struct Case
    {
        const char16_t *sql;
        const char16_t *field;
        bool ascending;
        const char16_t *expected;
    };
    // The alias doc_read_ttt is sorted by its real column, d.doc_read. Descending order applies to
    // the id as well, which settles the order of rows with equal values. With two old clauses the
    // cut is made at the first, so "order by 1" goes too.
    const Case cases[] = {
        {u"select * from documents d ORDER BY d.doc_num", u"d.doc_read_ttt", false,
         u" select * from documents d  order by d.doc_read desc,d.doc_id desc"},
        {u"select * from documents d", u"d.doc_date", true,
         u" select * from documents d order by d.doc_date ,d.doc_id "},
        {u"select * from documents d order by 1 order by 2", u"doc_num", true,
         u" select * from documents d  order by doc_num ,d.doc_id "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.sql).toStdString());
        EXPECT_EQ(
            SetDocListOrderBy(QString::fromUtf16(c.sql), QString::fromUtf16(c.field), c.ascending),
            QString::fromUtf16(c.expected));
    }
}

TEST(DocListSql, OrderByRefusesAFieldThatIsNoColumnName)
{
    // The field becomes part of the SQL text, so anything beyond a column name, an empty one
    // included, has to be refused before the text is built.
    for (const QString &field :
         {u"d.doc_id; delete from documents"_s, u"doc_num desc--"_s, QString()}) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_THROW(SetDocListOrderBy(u"select * from documents d"_s, field, true),
                     EArgumentError);
    }
}

} // namespace tarn
