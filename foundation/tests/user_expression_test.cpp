/*
 * Checks ParseUserExpression, which turns the conditions a user typed against field names into one
 * dataset filter text. Two tests look only at the text or the exception, using an empty dataset
 * that serves just to tell the kinds of its fields. The last one hands the text to SetFilter and
 * reads back the rows that remain, so the syntax produced and the filter that evaluates it are
 * tested together.
 */
#include <foundation/data/filter_expression.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/user_expression.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A dataset of the field kinds the expression language tells apart; open and empty.
static void userExpressionFields(TMemoryDataSet &set)
{
    // Stays the first field: the row test reads qty back as column 0 and appends its records as
    // qty, then name.
    set.AddField(u"qty"_s, TFieldType::Integer);
    set.AddField(u"name"_s, TFieldType::String, 40);
    set.AddField(u"full name"_s, TFieldType::String, 40);
    set.AddField(u"note"_s, TFieldType::Memo);
    set.AddField(u"day"_s, TFieldType::Date);
    set.AddField(u"amount"_s, TFieldType::BCD);
    set.Open();
}

TEST(UserExpression, GivesTheFilterTextOfEachExpression)
{
    // The field kind decides how an operator is read. On the integer qty, >=5 stays one operator,
    // while on the string name only > is taken and =5 becomes the quoted text.
    const struct
    {
        TFieldExpressions expressions;
        QString filter;
    } cases[] = {
        {{{u"qty"_s, u"5"_s}}, u"(qty =5)"_s},
        {{{u"qty"_s, u">1,<10"_s}}, u"(qty >1) and (qty <10)"_s},
        {{{u"qty"_s, u">=5"_s}}, u"(qty >=5)"_s},
        {{{u"qty"_s, u"!0"_s}}, u"(qty <>0)"_s},
        {{{u"name"_s, u"ab or cd"_s}}, u"(name ='ab') or (name ='cd')"_s},
        {{{u"name"_s, u">=5"_s}}, u"(name >'=5')"_s},
        {{{u"name"_s, u"..x.."_s}}, u"(name ='*x*')"_s},
        {{{u"name"_s, u"o'brien"_s}}, u"(name ='o''brien')"_s},
        {{{u"name"_s, u"AB AND CD"_s}}, u"(name ='AB AND CD')"_s},
        {{{u"qty"_s, u"5"_s}, {u"name"_s, u"ab"_s}}, u"(qty =5) and (name ='ab')"_s},
        // three values, a lower-case "and" then "or"; blanks squeezed and trimmed
        {{{u"name"_s, u"  a   and b or  c "_s}}, u"(name ='a') and (name ='b') or (name ='c')"_s},
        {{{u"full name"_s, u"Иван.."_s}}, u"(\"full name\" ='Иван*')"_s},
        {{{u"note"_s, u"!x"_s}}, u"(note <>'x')"_s},
        {{{u"day"_s, u">01.02.2024"_s}}, u"(day >'01.02.2024')"_s},
        {{{u"amount"_s, u"<>5"_s}}, u"(amount <>5)"_s},
        {{{u"qty"_s, u""_s}, {u"name"_s, u""_s}}, QString()},
        // "or" on one field of several: parenthesised, so "and" does not split it
        {{{u"name"_s, u"ab or cd"_s}, {u"qty"_s, u"5"_s}},
         u"((name ='ab') or (name ='cd')) and (qty =5)"_s},
    };
    TMemoryDataSet set;
    userExpressionFields(set);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(ParseUserExpression(c.expressions, set), c.filter);
    }
}

TEST(UserExpression, UnknownFieldWithAnExpressionThrows)
{
    TMemoryDataSet set;
    userExpressionFields(set);
    // An empty expression adds no condition, so an unknown field name does no harm until there is
    // something to apply to it.
    EXPECT_EQ(ParseUserExpression({{u"gone"_s, QString()}}, set), QString());
    EXPECT_THROW(ParseUserExpression({{u"gone"_s, u"5"_s}}, set), EFilterError);
}

TEST(UserExpression, FilterTextSelectsTheRowsTheUserMeant)
{
    TMemoryDataSet set;
    userExpressionFields(set);
    // Rows 2 and 3 differ in the case of their first letter, so иван.. finds both only if the
    // filter ignores case.
    set.AppendRecord({1, u"O'Brien"_s});
    set.AppendRecord({2, u"Иванов"_s});
    set.AppendRecord({3, u"иванова"_s});
    set.AppendRecord({4, u"Петров"_s});
    set.SetFiltered(true);
    const struct
    {
        TFieldExpressions expressions;
        // The qty of each row expected to pass, in record order.
        QList<qint64> qty;
    } cases[] = {
        {{{u"name"_s, u"o'brien"_s}}, {1}},
        {{{u"name"_s, u"иван.. or ..ров"_s}}, {2, 3, 4}},
        {{{u"name"_s, u"иван.. or ..ров"_s}, {u"qty"_s, u">2"_s}}, {3, 4}},
        {{{u"qty"_s, u">1,<4"_s}}, {2, 3}},
    };
    // The third case depends on the outer parentheses: if "and" applied to ..ров alone, row 2
    // would pass through иван.. although its qty is not above 2.
    for (const auto &c : cases) {
        const QString filter = ParseUserExpression(c.expressions, set);
        SCOPED_TRACE(filter.toStdString());
        set.SetFilter(filter);
        QList<qint64> qty;
        for (int row = 0; row < set.RecordCount(); ++row)
            qty.append(set.RowValue(row, 0).toLongLong());
        EXPECT_EQ(qty, c.qty);
    }
}

} // namespace tarn
