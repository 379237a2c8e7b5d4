/*
 * Checks the text filter of datasets: which rows it shows, how it combines with a record handler,
 * and how it refuses malformed text. On SQLite and PostgreSQL the visible rows are compared with
 * those of a where clause run by the database itself. The other tests use a small dataset in
 * memory with known rows. The flow is the same throughout: fill or open a set, give it a filter
 * text, switch filtering on, and compare the ids that remain visible.
 */
#include <foundation/data/filter_expression.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/sql_dataset.h>

#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The ids of the visible rows of a dataset whose first field is the id.
QList<qint64> filterVisibleIds(const TDataSet &set)
{
    // RecordCount and RowValue are expected to see just the rows that pass the filter, so the list
    // is the filter's result in row order.
    QList<qint64> ids;
    for (int row = 0; row < set.RecordCount(); ++row)
        ids.append(set.RowValue(row, 0).toLongLong());
    return ids;
}

// A list with texts, numbers, moments and nulls, in memory.
void filterFillPeople(TMemoryDataSet &set)
{
    set.AddField(u"id"_s, TFieldType::Integer);
    set.AddField(u"name"_s, TFieldType::String, 40);
    set.AddField(u"qty"_s, TFieldType::Integer);
    set.AddField(u"at"_s, TFieldType::DateTime);
    set.AddField(u"full name"_s, TFieldType::String, 40);
    set.AddField(u"ok"_s, TFieldType::Boolean);
    set.AddField(u"tm"_s, TFieldType::Time);
    // Row 2 lies exactly at midnight, row 1 at 10:30 the same day and row 3 a day later, which
    // separates comparing days from comparing moments.
    const QDateTime feb1 = QDate(2024, 2, 1).startOfDay();
    set.AppendRecord({1, u"Иванов"_s, 5, feb1.addSecs(10 * 3600 + 30 * 60), u"Иван Иванов"_s, true,
                      QTime(9, 0)});
    set.AppendRecord({2, u"иванова"_s, 10, feb1, u"Анна Иванова"_s, false, QTime(18, 30)});
    // This record has six values for seven fields. With no time given, row 3 must match neither of
    // the filters on tm.
    set.AppendRecord({3, u"Smith"_s, QVariant(), feb1.addDays(1), QVariant(), QVariant()});
    set.AppendRecord({4, QVariant(), 0, QVariant(), u"Нет имени"_s, true, QTime(12, 0)});
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The filter on both databases: the same rows as a bare query with the equivalent bound where.

class FilterLikeWhere : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // table would be created on a database that is not there.
        if (IsSkipped())
            return;
        createScratchTable(u"people"_s,
                           u"id integer primary key, name varchar(40), qty integer, "
                           u"amount decimal_text(12, 2) collate decimal, d datetime"_s);
        // The rows mix letter case, Ё and ё, a quote inside a name, a negative amount, and a null
        // in each column but the key, so that a filter that treats one of these differently from
        // the database shows other ids.
        const QString rows[] = {
            u"1, 'Иванов', 5, '10.50', '2024-01-15 00:00:00'"_s,
            u"2, 'иванова', 10, '-3.25', '2024-02-01 00:00:00'"_s,
            u"3, 'ПЕТРОВ', null, '100.00', '2024-02-29 00:00:00'"_s,
            u"4, 'Smith', 7, null, null"_s,
            u"5, null, 0, '0.00', '2023-12-31 00:00:00'"_s,
            u"6, 'smithson', 15, '7.50', '2024-02-01 00:00:00'"_s,
            u"7, 'Ёжик', 3, '1.10', '2024-03-10 00:00:00'"_s,
            u"8, 'O''Brien', 2, '2.00', '2024-01-01 00:00:00'"_s,
            u"9, 'Пётр Иванович', 1, '99.99', '2024-02-15 00:00:00'"_s,
            u"10, 'ёлка', 12, '12.00', '2024-02-02 00:00:00'"_s,
        };
        for (const QString &row : rows)
            exec(u"insert into people (id, name, qty, amount, d) values ("_s + row + u')');
    }

    // The ids a bare query gives with the condition as its where clause.
    QList<qint64> idsWhere(const QString &where, const QVariantMap &binds) const
    {
        QSqlQuery query(m_db->db());
        // Both this query and the dataset's are ordered by id, because the lists are compared
        // element by element.
        EXPECT_TRUE(query.prepare(u"select id from people where "_s + where + u" order by id"_s))
            << query.lastError().text().toStdString();
        // The map's keys have no colon, so key a fills the placeholder :a. ToDbValue gets the
        // connection too, as the form of a value can depend on the database.
        for (auto it = binds.begin(); it != binds.end(); ++it)
            query.bindValue(u':' + it.key(), ToDbValue(m_db->db(), it.value()));
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QList<qint64> ids;
        while (query.next())
            ids.append(query.value(0).toLongLong());
        return ids;
    }

    void openPeople(TSqlDataSet &set) const
    {
        // The connection and the query must be set before Open, which runs the query.
        set.SetConnectionName(m_db->connectionName());
        set.SetSQL(u"select id, name, qty, amount, d from people order by id"_s);
        set.Open();
    }
};

TEST_P(FilterLikeWhere, ShowsTheRowsOfTheEquivalentBoundWhere)
{
    const QDateTime feb1 = QDate(2024, 2, 1).startOfDay();
    // An asterisk in the filter becomes % in the clause, but only for = and <>: with >= it stays
    // an ordinary character, so 'smith*' is bound unchanged. Texts are compared without regard to
    // case, hence upper on both sides.
    const struct
    {
        QString filter;
        // The clause has no extra brackets, so it also fixes precedence. For qty < 3 or qty > 10
        // and amount > 50 the rows are 5, 8 and 9; were "or" to bind first, only row 9 would
        // remain.
        QString where;
        QVariantMap binds;
    } cases[] = {
        {u"name = 'иванов'"_s, u"upper(name) = upper(:a)"_s, {{u"a"_s, u"иванов"_s}}},
        {u"name = 'иван*'"_s, u"upper(name) like upper(:a)"_s, {{u"a"_s, u"иван%"_s}}},
        {u"name = '*ОВ*'"_s, u"upper(name) like upper(:a)"_s, {{u"a"_s, u"%ОВ%"_s}}},
        {u"name = 'п*р*ч'"_s, u"upper(name) like upper(:a)"_s, {{u"a"_s, u"п%р%ч"_s}}},
        {u"name <> 'smith*'"_s, u"upper(name) not like upper(:a)"_s, {{u"a"_s, u"smith%"_s}}},
        {u"name > 'П'"_s, u"upper(name) > upper(:a)"_s, {{u"a"_s, u"П"_s}}},
        {u"name <= 'ЁЖИК'"_s, u"upper(name) <= upper(:a)"_s, {{u"a"_s, u"ЁЖИК"_s}}},
        {u"name = 'o''brien'"_s, u"upper(name) = upper(:a)"_s, {{u"a"_s, u"o'brien"_s}}},
        {u"\"name\" = 'ЁЛКА'"_s, u"upper(name) = upper(:a)"_s, {{u"a"_s, u"ЁЛКА"_s}}},
        {u"name >= 'smith*'"_s, u"upper(name) >= upper(:a)"_s, {{u"a"_s, u"smith*"_s}}},
        {u"qty >= 5"_s, u"qty >= :a"_s, {{u"a"_s, 5}}},
        {u"qty <> 0"_s, u"qty <> :a"_s, {{u"a"_s, 0}}},
        {u"qty = '12'"_s, u"qty = :a"_s, {{u"a"_s, 12}}},
        {u"amount < 10.5"_s, u"amount < :a"_s, {{u"a"_s, u"10.50"_s}}},
        {u"amount = -3.25"_s, u"amount = :a"_s, {{u"a"_s, u"-3.25"_s}}},
        {u"d = '01.02.2024'"_s, u"d = :a"_s, {{u"a"_s, feb1}}},
        {u"d >= '01.02.2024' and d <= '29.02.2024'"_s,
         u"d >= :a and d <= :b"_s,
         {{u"a"_s, feb1}, {u"b"_s, QDate(2024, 2, 29).startOfDay()}}},
        {u"(qty > 5 or name = 'ё*') and amount > 0"_s,
         u"(qty > :a or upper(name) like upper(:b)) and amount > :c"_s,
         {{u"a"_s, 5}, {u"b"_s, u"ё%"_s}, {u"c"_s, u"0"_s}}},
        {u"qty < 3 or qty > 10 and amount > 50"_s,
         u"qty < :a or qty > :b and amount > :c"_s,
         {{u"a"_s, 3}, {u"b"_s, 10}, {u"c"_s, u"50"_s}}},
        {u"NAME = 'SMITH' OR Qty = 1"_s,
         u"upper(name) = upper(:a) or qty = :b"_s,
         {{u"a"_s, u"SMITH"_s}, {u"b"_s, 1}}},
    };
    TSqlDataSet set;
    openPeople(set);
    // Filtering stays on for the whole loop, so each SetFilter has to change the visible rows at
    // once, without reopening the set.
    set.SetFiltered(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        set.SetFilter(c.filter);
        const QList<qint64> expected = idsWhere(c.where, c.binds);
        EXPECT_FALSE(expected.isEmpty()) << "a case that selects nothing proves little";
        EXPECT_EQ(filterVisibleIds(set), expected);
    }
}

TEST_P(FilterLikeWhere, KeepsFilteringAfterTheConnectionIsClosed)
{
    TSqlDataSet set;
    openPeople(set);
    // The rows were fetched by Open, so filtering must work on them without asking the database
    // again.
    m_db->db().close();
    set.SetFilter(u"name = '*ов*'"_s);
    set.SetFiltered(true);
    // The pattern matches anywhere and in either case: Иванов, иванова, ПЕТРОВ and the patronymic
    // in Пётр Иванович.
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{1, 2, 3, 9}));
    set.SetFilter(u"qty > 9"_s);
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{2, 6, 10}));
}

// Every TEST_P above runs once for each database kind, with the kind in the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, FilterLikeWhere,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// ---------------------------------------------------------------------------------------------
// The filter with the record handler, and across opening

TEST(DataSetFilter, ShowsOnlyRowsBothTheTextAndTheHandlerAccept)
{
    TMemoryDataSet set;
    filterFillPeople(set);
    set.SetFilter(u"name = 'иван*'"_s);
    // The handler reads the fields of the row being judged through the dataset it is given. Row 3
    // has a null qty and must not pass as more than 5.
    set.SetOnFilterRecord([](TDataSet &ds) { return ds.FieldByName(u"qty"_s).AsInteger() > 5; });
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{1, 2, 3, 4})) << "nothing applies while off";

    set.SetFiltered(true);
    // The text accepts rows 1 and 2, the handler only row 2 with its qty of 10, so row 2 alone
    // passes both.
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{2}));
    set.SetFilter(QString());
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{2})) << "the handler alone";
    set.SetOnFilterRecord(nullptr);
    // Row 4 has a qty of 0 and is shown; row 3 has none and is not, so a null does not count as
    // zero.
    set.SetFilter(u"qty < 6"_s);
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{1, 4})) << "the text alone; null qty fails";
}

TEST(DataSetFilter, ComparesDaysMomentsTimesAndBooleansByValue)
{
    TMemoryDataSet set;
    filterFillPeople(set);
    set.SetFiltered(true);
    // A date without a time stands for the whole day: '01.02.2024' equals both midnight and 10:30.
    // With a time it is one moment, so > '01.02.2024 00:00:00' leaves out row 2. Nulls fail even
    // <>, which is why row 4 is missing from at <> '02.02.2024' and row 3 from ok <> 1.
    const struct
    {
        QString filter;
        QList<qint64> ids;
    } cases[] = {
        {u"at = '01.02.2024'"_s, {1, 2}},
        {u"at = '01.02.2024 10:30'"_s, {1}},
        {u"at > '01.02.2024 00:00:00'"_s, {1, 3}},
        {u"at <> '02.02.2024'"_s, {1, 2}},
        {u"\"full name\" = '*иван*'"_s, {1, 2}},
        {u"ok = true"_s, {1, 4}},
        {u"ok <> 1"_s, {2}},
        {u"ok = 'False'"_s, {2}},
        {u"tm >= '12:00'"_s, {2, 4}},
        {u"tm < '09:00:01'"_s, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        set.SetFilter(c.filter);
        EXPECT_EQ(filterVisibleIds(set), c.ids);
    }
}

TEST(DataSetFilter, TextSetBeforeTheFirstOpeningAppliesWhenItOpens)
{
    TMemoryDataSet set;
    set.AddField(u"id"_s, TFieldType::Integer);
    set.SetFilter(u"id > 1"_s);
    set.SetFiltered(true);
    set.Open();
    set.AppendRecord({1});
    set.AppendRecord({2});
    // Judges the appended rows anew, so the check below does not depend on whether AppendRecord
    // filters them itself.
    set.Refilter();
    EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{2}));

    TMemoryDataSet unknown;
    unknown.AddField(u"id"_s, TFieldType::Integer);
    // While the set is closed the text is taken as it is. Its field names are looked up by Open,
    // which throws even though filtering was never switched on here, and leaves the set closed.
    unknown.SetFilter(u"nosuch = 1"_s);
    EXPECT_THROW(unknown.Open(), EFilterError);
    EXPECT_FALSE(unknown.Active());
}

TEST(DataSetFilter, MalformedTextThrowsNamingThePositionAndKeepsThePreviousFilter)
{
    // Positions count from 1. An unclosed quote is reported where it opens, a missing part just
    // past the end: "(qty = 1" has 8 characters and gives 9. Of 200 nested brackets the 65th is
    // refused, so nesting stops at 64 levels.
    const struct
    {
        QString text;
        QString position;
    } cases[] = {
        {u"name = 'abc"_s, u"позиция 8"_s},
        {u"\"name = 'abc'"_s, u"позиция 1"_s},
        {u"(qty = 1"_s, u"позиция 9"_s},
        {u"qty = 1)"_s, u"позиция 8"_s},
        {u"((qty = 1) or (qty = 2)"_s, u"позиция 24"_s},
        {u"nosuch = 1"_s, u"позиция 1"_s},
        {u"qty = 1 and \"no such\" = 2"_s, u"позиция 13"_s},
        {u"'; drop table t; --"_s, u"позиция 1"_s},
        {u"name = ''; drop table t; --"_s, u"позиция 10"_s},
        {u"name"_s, u"позиция 5"_s},
        {u"name ="_s, u"позиция 7"_s},
        {u"qty 1"_s, u"позиция 5"_s},
        {u"qty == 1"_s, u"позиция 6"_s},
        {u"qty = 1 and"_s, u"позиция 12"_s},
        {u"qty = 1 xor qty = 2"_s, u"позиция 9"_s},
        {u"qty = 'abc'"_s, u"позиция 7"_s},
        {u"name = abc"_s, u"позиция 8"_s},
        {u"at = '32.01.2024'"_s, u"позиция 6"_s},
        {u"()"_s, u"позиция 2"_s},
        {QString(200, u'(') + u"qty = 1"_s + QString(200, u')'), u"позиция 65"_s},
    };
    TMemoryDataSet set;
    filterFillPeople(set);
    // The filter that must survive each failure; it shows rows 1 and 2, with qty 5 and 10.
    set.SetFilter(u"qty > 4"_s);
    set.SetFiltered(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            set.SetFilter(c.text);
            // Reached only when SetFilter did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const EFilterError &e) {
            EXPECT_TRUE(e.Message().contains(c.position)) << e.Message().toStdString();
        }
        // Both the stored text and the visible rows are checked, since a failed SetFilter could
        // replace one and leave the other.
        EXPECT_EQ(set.Filter(), u"qty > 4"_s);
        EXPECT_EQ(filterVisibleIds(set), (QList<qint64>{1, 2}));
    }
}

TEST(DataSetFilter, RandomTextsEitherCompileOrThrowTheFilterError)
{
    // Pieces of the language and its mistakes, glued at random: many texts get far into the
    // parser before they fail, some compile and run over the rows.
    const QString pieces[] = {u"name"_s,
                              u"qty"_s,
                              u"at"_s,
                              u"\"full name\""_s,
                              u"="_s,
                              u"<>"_s,
                              u"<"_s,
                              u">="_s,
                              u"'Ив*'"_s,
                              u"'*'"_s,
                              u"5"_s,
                              u"-1.5"_s,
                              u"("_s,
                              u")"_s,
                              u"and"_s,
                              u"or"_s,
                              u"'"_s,
                              u"\""_s,
                              u" "_s,
                              u"true"_s,
                              u"'01.02.2024'"_s,
                              u"''"_s,
                              u"!"_s,
                              u"ё"_s,
                              u"."_s};
    // A fixed seed repeats the same texts on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(19);
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> length(1, 12);
    TMemoryDataSet set;
    filterFillPeople(set);
    set.SetFiltered(true);
    int compiled = 0;
    for (int i = 0; i < 4000; ++i) {
        QString text;
        // The space keeps neighbouring pieces apart, yet a lone quote can still swallow what
        // follows it up to the next quote.
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)] + u' ';
        // Only EFilterError is an acceptable failure. Anything else that is thrown leaves the loop
        // and fails the test.
        try {
            set.SetFilter(text);
            ++compiled;
            EXPECT_LE(set.RecordCount(), 4);
        } catch (const EFilterError &) {
        }
    }
    EXPECT_GT(compiled, 0) << "the loop should reach the evaluator too";
}

} // namespace tarn
