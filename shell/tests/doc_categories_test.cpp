#include "doc_list_fixture.h"

#include <documents/store/doc_list_sql.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

struct CategoryCase
{
    int id;
    QStringList docs;
    int unread;
};

// Every seeded category with the documents of the fixture it lists.
static const QList<CategoryCase> &seededCategoryCases()
{
    static const QList<CategoryCase> cases = {
        {1, {u"O1"_s, u"O2"_s, u"O3"_s}, 1}, {2, {u"OA1"_s, u"OA2"_s}, 1},
        {3, {u"P1"_s, u"P2"_s}, 1},          {4, {u"R1"_s, u"R2"_s}, 1},
        {5, {u"RA1"_s, u"RA2"_s}, 1},        {6, {u"U1"_s, u"U2"_s}, 1},
        {7, {u"UA1"_s, u"UA2"_s}, 1},        {8, {u"T1"_s, u"T2"_s}, 1},
        {9, {u"TA1"_s, u"TA2"_s}, 1},        {10, {u"OD1"_s, u"PD1"_s, u"RD1"_s}, 2},
    };
    return cases;
}

class SeededCategories : public test::DocListOnBothDatabases
{
};

// The list runs the statement with the read column put in; the unread counter wraps it.
TEST_P(SeededCategories, ListTheirDocumentsAndCountTheUnreadOnes)
{
    QList<int> seeded;
    TQuerySlot ids;
    TQVTQuery &idQuery = ids.Open(u"select doc_category_id from doc_categories "
                                  "order by doc_category_id"_s);
    PreScan(&idQuery);
    while (Scan(idQuery))
        seeded.append(idQuery.GetInt(u"doc_category_id"_s));
    QList<int> tested;
    for (const CategoryCase &c : seededCategoryCases())
        tested.append(c.id);
    ASSERT_EQ(seeded, tested) << "a seeded category has no case";

    for (const CategoryCase &c : seededCategoryCases()) {
        SCOPED_TRACE(c.id);
        const QString list = AddDocReadColumnToSQL(categorySql(c.id));
        EXPECT_EQ(docNums(list), c.docs);
        EXPECT_EQ(
            value(u"select count(*) as c from ("_s + list + u") as qq where doc_read_ttt = 'N'"_s)
                .toInt(),
            c.unread);
    }
}

// The tree's parents exist, each category's columns name columns of its statement and sort by
// expressions the list accepts.
TEST_P(SeededCategories, ColumnsNameFieldsOfTheirStatement)
{
    EXPECT_EQ(value(u"select count(*) from doc_categories c where c.parent_category_id is not "
                    "null and not exists (select 1 from doc_categories p where "
                    "p.doc_category_id = c.parent_category_id)"_s)
                  .toInt(),
              0);
    TQuerySlot columns;
    TQVTQuery &query = columns.Open(
        u"select c.doc_category_id, c.field_name, c.sort_column, k.sql_str from doc_list_columns c "
        "inner join doc_categories k on k.doc_category_id = c.doc_category_id"_s);
    int count = 0;
    PreScan(&query);
    while (Scan(query)) {
        ++count;
        const QString field = query.GetStr(u"field_name"_s);
        SCOPED_TRACE(QString(QString::number(query.GetInt(u"doc_category_id"_s)) + u' ' + field)
                         .toStdString());
        const QString sorted =
            SetDocListOrderBy(query.GetStr(u"sql_str"_s), query.GetStr(u"sort_column"_s), false);
        TQuerySlot list;
        TQVTQuery &rows = list.Open(sorted);
        EXPECT_NE(rows.FindField(field), nullptr);
        rows.Close();
    }
    EXPECT_GT(count, 0);
}

INSTANTIATE_TEST_SUITE_P(Db, SeededCategories,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
