/*
 * Checks the seeded document categories and their filters against the documents of the fixture, by
 * running the SQL stored in the database. Two tables of cases give the documents expected for a
 * category alone and for a category with filters set. The tests first compare the case tables with
 * the seeded rows, so that a category or filter added to the seed without a case fails, and then
 * run each statement. For filters the path goes from the widgets of a filter frame through the
 * conditions it builds to the category's statement with those conditions put in.
 */
#include "doc_list_fixture.h"

#include <shell/doc_list/filter/filter_doc.h>

#include <documents/store/doc_list_sql.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// What one category should show with no filter set. The documents are named by their numbers in
// ascending order, and unread says how many of them the current user has not read.
struct CategoryCase
{
    int id;
    QStringList docs;
    int unread;
};

// Every seeded category with the documents of the fixture it lists.
static const QList<CategoryCase> &seededCategoryCases()
{
    // The unread counts agree with the "dread" cases further down where a category has that
    // filter: category 10 has 2 unread, and its filter lists OD1 and PD1. A change to the
    // fixture's read marks has to be carried into both tables.
    static const QList<CategoryCase> cases = {
        {1, {u"O1"_s, u"O2"_s, u"O3"_s}, 1}, {2, {u"OA1"_s, u"OA2"_s}, 1},
        {3, {u"P1"_s, u"P2"_s}, 1},          {4, {u"R1"_s, u"R2"_s}, 1},
        {5, {u"RA1"_s, u"RA2"_s}, 1},        {6, {u"U1"_s, u"U2"_s}, 1},
        {7, {u"UA1"_s, u"UA2"_s}, 1},        {8, {u"T1"_s, u"T2"_s}, 1},
        {9, {u"TA1"_s, u"TA2"_s}, 1},        {10, {u"OD1"_s, u"PD1"_s, u"RD1"_s}, 2},
        {55, {u"C1"_s, u"C2"_s}, 1},         {56, {u"CA1"_s}, 0},
        {57, {u"N1"_s, u"N2"_s}, 1},         {58, {u"NA1"_s}, 1},
        {11, {u"I1"_s, u"L2"_s, u"L3"_s, u"L4"_s, u"L5"_s, u"L6"_s}, 2},
        {12, {u"LA1"_s}, 1},                 {13, {u"F1"_s, u"F2"_s}, 1},
        {14, {u"FA1"_s}, 0},                 {15, {u"K1"_s}, 1},
        {16, {u"KA1"_s}, 0},
    };
    return cases;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, under which they
// are instantiated at the end.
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
    // The cases are not in order of id, 55 to 58 standing between 10 and 11, while the query
    // returns the ids sorted. Comparing whole lists also catches a category that was given two
    // cases.
    std::sort(tested.begin(), tested.end());
    ASSERT_EQ(seeded, tested) << "a seeded category has no case";

    for (const CategoryCase &c : seededCategoryCases()) {
        SCOPED_TRACE(c.id);
        // The same text serves both checks, so the counter is tested over exactly the rows the
        // list shows. The added column doc_read_ttt holds 'N' for an unread document, and the
        // outer select can filter on it because the list is wrapped as a subquery.
        const QString list = AddDocReadColumnToSQL(categorySql(c.id));
        EXPECT_EQ(docNums(list), c.docs);
        EXPECT_EQ(
            value(u"select count(*) as c from ("_s + list + u") as qq where doc_read_ttt = 'N'"_s)
                .toInt(),
            c.unread);
    }
}

// Whatever the receive run or the user files, some category shows it: the fixture holds a
// document of every type but the placeholders, and of the importers' register of orders on
// money claims ("PRRSTR"), and together the categories list them all.
TEST_P(SeededCategories, ListEveryDocumentOfEveryType)
{
    // Counts the types that lack a document, so a type newly added to doc_types fails here until
    // the fixture gets a document of it. Without this the comparison below could pass while saying
    // nothing about that type.
    EXPECT_EQ(value(u"select count(*) from doc_types t where t.doc_type not in ('UNKNOWN', "
                    "'IMPORT') and not exists (select 1 from documents d where d.doc_type = "
                    "t.doc_type)"_s)
                  .toInt(),
              0)
        << "a document type has no document in the fixture";
    QStringList listed;
    for (const CategoryCase &c : seededCategoryCases())
        listed += docNums(categorySql(c.id));
    std::sort(listed.begin(), listed.end());
    // Repeats are dropped because the test asks only that each document is shown somewhere; one
    // listed by two categories is no failure. The sort has to come first, as std::unique removes
    // only neighbouring repeats.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    EXPECT_EQ(listed, docNums(u"select doc_num from documents"_s));
}

// The tree's parents exist, each category's columns name columns of its statement and sort by
// expressions the list accepts.
TEST_P(SeededCategories, ColumnsNameFieldsOfTheirStatement)
{
    // A category with no parent is a root of the tree and is left out of the check.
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
        // Each column's own sort expression is put into the statement, which is then opened, so
        // the database itself judges whether the expression is valid there.
        const QString sorted =
            SetDocListOrderBy(query.GetStr(u"sql_str"_s), query.GetStr(u"sort_column"_s), false);
        // A slot of its own, because the outer query is still being scanned while this one is
        // open.
        TQuerySlot list;
        TQVTQuery &rows = list.Open(sorted);
        EXPECT_NE(rows.FindField(field), nullptr);
        rows.Close();
    }
    // With no seeded columns the loop would check nothing and the test would pass.
    EXPECT_GT(count, 0);
}

// One setting of a category's filters and what is then listed. The mnemonics are set together on
// one frame and narrow each other; an empty list of documents means that the filter must leave
// nothing.
struct FilterCase
{
    int category;
    QStringList mnemonics;
    QStringList docs;
};

// Each filter of each seeded category, set as below, with the documents then listed.
static const QList<FilterCase> &seededFilterCases()
{
    // The case with three filters is the overlap of its single ones: in category 1 Date leaves O1
    // and O2, Status O2 and Order O2, so together they list O2.
    static const QList<FilterCase> cases = {
        {1, {u"Date"_s}, {u"O1"_s, u"O2"_s}},
        {1, {u"OnlyMy"_s}, {u"O1"_s, u"O3"_s}},
        {1, {u"Status"_s}, {u"O2"_s}},
        {1, {u"Order"_s}, {u"O2"_s}},
        {1, {u"dread"_s}, {u"O1"_s}},
        {1, {u"Date"_s, u"Status"_s, u"Order"_s}, {u"O2"_s}},
        {2, {u"Date"_s}, {u"OA1"_s}},
        {2, {u"OnlyMy"_s}, {u"OA2"_s}},
        {2, {u"Status"_s}, {u"OA1"_s}},
        {2, {u"Order"_s}, {u"OA1"_s}},
        {2, {u"dread"_s}, {u"OA1"_s}},
        {3, {u"Date"_s}, {u"P1"_s}},
        {3, {u"OnlyMy"_s}, {u"P2"_s}},
        {3, {u"Order"_s}, {u"P1"_s}},
        {4, {u"Date"_s}, {u"R1"_s}},
        {4, {u"Status"_s}, {u"R2"_s}},
        {4, {u"dread"_s}, {u"R1"_s}},
        {5, {u"Date"_s}, {u"RA1"_s}},
        {5, {u"Status"_s}, {u"RA2"_s}},
        {5, {u"dread"_s}, {u"RA2"_s}},
        {6, {u"Date"_s}, {u"U1"_s}},
        {6, {u"Status"_s}, {u"U2"_s}},
        {6, {u"dread"_s}, {u"U1"_s}},
        {7, {u"Date"_s}, {u"UA1"_s}},
        {7, {u"Status"_s}, {u"UA2"_s}},
        {7, {u"dread"_s}, {u"UA2"_s}},
        {8, {u"Date"_s}, {u"T1"_s}},
        {8, {u"OnlyMy"_s}, {u"T2"_s}},
        {8, {u"Status"_s}, {u"T2"_s}},
        {8, {u"dread"_s}, {u"T1"_s}},
        {9, {u"Date"_s}, {u"TA1"_s}},
        {9, {u"OnlyMy"_s}, {u"TA2"_s}},
        {9, {u"Status"_s}, {u"TA2"_s}},
        {9, {u"dread"_s}, {u"TA2"_s}},
        {10, {u"Date"_s}, {u"OD1"_s, u"RD1"_s}},
        {10, {u"Status"_s}, {u"RD1"_s}},
        {10, {u"dread"_s}, {u"OD1"_s, u"PD1"_s}},
        {55, {u"Status"_s}, {u"C2"_s}},
        {55, {u"CrpAct"_s}, {u"C1"_s}},
        {55, {u"dread"_s}, {u"C1"_s}},
        {56, {u"Status"_s}, {}},
        {56, {u"CrpAct"_s}, {u"CA1"_s}},
        {57, {u"Date"_s}, {u"N1"_s}},
        {57, {u"Advice"_s}, {u"N1"_s}},
        {57, {u"dread"_s}, {u"N1"_s}},
        {58, {u"Date"_s}, {u"NA1"_s}},
        {58, {u"Advice"_s}, {u"NA1"_s}},
        {11, {u"Date"_s}, {u"I1"_s, u"L3"_s}},
        {11, {u"Status"_s}, {u"L2"_s}},
        {11, {u"dread"_s}, {u"I1"_s, u"L4"_s}},
        {12, {u"Date"_s}, {u"LA1"_s}},
        {12, {u"Status"_s}, {u"LA1"_s}},
        {12, {u"dread"_s}, {u"LA1"_s}},
        {13, {u"Date"_s}, {u"F1"_s}},
        {13, {u"Status"_s}, {u"F2"_s}},
        {13, {u"dread"_s}, {u"F1"_s}},
        {14, {u"Date"_s}, {u"FA1"_s}},
        {14, {u"Status"_s}, {}},
        {14, {u"dread"_s}, {}},
        {15, {u"Date"_s}, {u"K1"_s}},
        {15, {u"Status"_s}, {}},
        {15, {u"dread"_s}, {u"K1"_s}},
        {16, {u"Date"_s}, {}},
        {16, {u"Status"_s}, {u"KA1"_s}},
        {16, {u"dread"_s}, {}},
    };
    return cases;
}

// Finds a widget by its object name. T may be a base class of the real widget, since findChild
// also accepts derived types; a wrong name or an unrelated type is reported with the name.
template <class T> static T *frameChild(const TfrmFilterDoc &frame, const QString &name)
{
    T *child = frame.findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Picks the line of the combo that starts with text.
static void chooseLine(QComboBox *combo, const QString &text)
{
    const int line = combo->findText(text, Qt::MatchStartsWith);
    ASSERT_GT(line, 0) << text.toStdString();
    combo->setCurrentIndex(line);
}

// The choices of the cases: March 1 to 20 2024 typed (documents, fixing dates, notices'
// deadlines), only mine, the quoted status and operation type, unread.
static void setFilter(const TfrmFilterDoc &frame, const QString &mnemonic)
{
    if (mnemonic == u"Date"_s) {
        frameChild<QLineEdit>(frame, u"deStart"_s)->setText(u"01.03.2024"_s);
        frameChild<QLineEdit>(frame, u"deEnd"_s)->setText(u"20.03.2024"_s);
        // Typing the dates must have moved the combo to the free period, otherwise a preset would
        // still be selected beside them.
        EXPECT_EQ(frameChild<QComboBox>(frame, u"cbPeriod"_s)->currentText(), u"Период"_s);
    } else if (mnemonic == u"OnlyMy"_s) {
        frameChild<QCheckBox>(frame, u"cbOnlyMyDoc"_s)->setChecked(true);
    } else if (mnemonic == u"Status"_s) {
        chooseLine(frameChild<QComboBox>(frame, u"cbStatus"_s),
                   QString::fromUtf16(test::kDocListQuotedStatusName));
    } else if (mnemonic == u"Order"_s) {
        // The separator belongs to the searched text so that a code matches only as a whole:
        // searching for 6 alone would also find a line beginning "62 - ".
        chooseLine(frameChild<QComboBox>(frame, u"cbOrderType"_s),
                   QString::fromUtf16(test::kDocListQuotedOrderType) + u" - "_s);
    } else if (mnemonic == u"dread"_s) {
        chooseLine(frameChild<QComboBox>(frame, u"_docread"_s), u"непрочитано"_s);
    } else if (mnemonic == u"CrpAct"_s) {
        frameChild<QLineEdit>(frame, u"deFixStart"_s)->setText(u"01.03.2024"_s);
        frameChild<QLineEdit>(frame, u"deFixEnd"_s)->setText(u"20.03.2024"_s);
    } else if (mnemonic == u"Advice"_s) {
        frameChild<QLineEdit>(frame, u"deFinishStart"_s)->setText(u"01.03.2024"_s);
        frameChild<QLineEdit>(frame, u"deFinishEnd"_s)->setText(u"20.03.2024"_s);
    } else {
        // A filter with a new mnemonic needs a branch here as well as its cases.
        ADD_FAILURE() << "no choice for " << mnemonic.toStdString();
    }
}

// As the list puts them together: the category's statement up to its "order by", the
// conditions, the list's own order and the read column.
static QString filteredListSql(const QString &categorySql, const QString &conditions)
{
    // The first "order by" in any letter case is taken for the statement's own, so a category's
    // statement must not have an earlier one, in a subquery for example. The conditions have to go
    // before it, as they continue the where clause. A statement without one is used whole.
    const qsizetype orderBy = categorySql.indexOf(u"order by"_s, 0, Qt::CaseInsensitive);
    const QString base = orderBy < 0 ? categorySql : categorySql.left(orderBy);
    // The order names the alias d, which each category's statement must therefore give to its
    // documents.
    return AddDocReadColumnToSQL(base + u' ' + conditions + u" order by d.doc_id desc"_s);
}

TEST_P(SeededCategories, EachFilterListsTheExpectedDocuments)
{
    std::set<std::pair<int, QString>> seeded;
    TQuerySlot filters;
    TQVTQuery &filterRows =
        filters.Open(u"select doc_category, filter_mnemonic from doc_filters"_s);
    PreScan(&filterRows);
    while (Scan(filterRows))
        seeded.emplace(filterRows.GetInt(u"doc_category"_s),
                       filterRows.GetStr(u"filter_mnemonic"_s));
    std::set<std::pair<int, QString>> tested;
    for (const FilterCase &c : seededFilterCases()) {
        // Only a filter set alone counts as tested; a combined case cannot stand in for the single
        // one, since another filter in it could hide a fault.
        if (c.mnemonics.size() == 1)
            tested.emplace(c.category, c.mnemonics.first());
    }
    ASSERT_TRUE(seeded == tested) << "a seeded filter has no case, or a case no filter";

    for (const FilterCase &c : seededFilterCases()) {
        SCOPED_TRACE(
            QString(QString::number(c.category) + u' ' + c.mnemonics.join(u'+')).toStdString());
        // A new frame for every case, so that no choice of the case before is left in its widgets.
        // Init tells it the category before the choices are made.
        TfrmFilterDoc frame;
        frame.Init(c.category);
        for (const QString &mnemonic : c.mnemonics)
            setFilter(frame, mnemonic);
        const TFilterConditions conditions = frame.BuildConditions();
        // No quote may appear in the SQL text: the chosen values travel apart from it in
        // conditions.values and are bound when the list is run.
        EXPECT_FALSE(conditions.sql.contains(u'\''));
        EXPECT_EQ(
            docNums(filteredListSql(categorySql(c.category), conditions.sql), conditions.values),
            c.docs);
    }
}

// Every test runs once for each database kind, so the seeded statements and the conditions have to
// suit both SQL dialects.
INSTANTIATE_TEST_SUITE_P(Db, SeededCategories,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
