/*
 * Pins down free helper functions that pick a value by condition, look up and recode values in
 * lists, cut and quote text, and work out period boundaries and dates in words. Most tests walk a
 * table of inputs and expected results. One awkward text is sent through many of the helpers to
 * show that they change nothing but what they should. A small wrapper turns a thrown exception
 * into its message, so that the exact wording can be compared.
 */
#include <foundation/dm/value_helpers.h>

#include <platform/core/exceptions.h>

#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A quote, a backslash and Cyrillic letters: what a helper must pass on untouched.
static QString valueHelperTrickyText()
{
    return u"O'Neil \\ \"Ёлкин\""_s;
}

// Runs the call and returns the message of the Exception it throws. A call that ends normally
// gives a marker text instead, so a missing exception shows as a mismatch in EXPECT_EQ.
static QString valueHelperMessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return u"<no error>"_s;
}

TEST(ValueHelpers, ConditionalValues)
{
    const QString tricky = valueHelperTrickyText();
    EXPECT_EQ(IIF(true, tricky, u"нет"_s), tricky);
    EXPECT_EQ(IIF(false, tricky, u"нет"_s), u"нет"_s);
    // IIFVar gives text whichever branch it takes: a number gets the decimal comma, a null becomes
    // an empty string and a date is written as day, month and year.
    EXPECT_EQ(IIFVar(true, 1.5, tricky), u"1,5"_s) << "the program's decimal comma";
    EXPECT_EQ(IIFVar(false, 1.5, tricky), tricky);
    EXPECT_EQ(IIFVar(true, QVariant(), 1), QString());
    EXPECT_EQ(IIFVar(true, QDate(2024, 3, 5), 1), u"05.03.2024"_s);

    // The list is read as pairs of condition and value: false skips 1, then true picks 2.
    EXPECT_EQ(CaseIIF({false, 1, true, 2}), QVariant(2));
    EXPECT_EQ(CaseIIF({true, tricky, true, 2}), QVariant(tricky)) << "the first true pair wins";
    // Three items leave a condition without its value. An even list with no true pair, the empty
    // list included, fails with the other message, because there is no default result to fall back
    // on.
    EXPECT_EQ(valueHelperMessageOf([] { CaseIIF({false, 1, true}); }),
              u"Число параметров CASEIIF должно быть четно!"_s);
    EXPECT_EQ(valueHelperMessageOf([] { CaseIIF({false, 1, false, 2}); }),
              u"OTHERWise для CaseIIF надо писать в последней паре с True в первом параметре"_s);
    EXPECT_EQ(valueHelperMessageOf([] { CaseIIF({}); }),
              u"OTHERWise для CaseIIF надо писать в последней паре с True в первом параметре"_s);
}

TEST(ValueHelpers, ListsAndRecoding)
{
    const QString tricky = valueHelperTrickyText();
    EXPECT_TRUE(IsVarInList(tricky, {1, tricky}));
    EXPECT_FALSE(IsVarInList(QVariant(), {0, QString()})) << "a null equals only a null";
    EXPECT_TRUE(IsVarInList(QVariant(), {0, QVariant()}));

    struct Case { QVariant value; QVariant expected; };
    // "A" stands at positions 0 and 3 with the targets 1 and 4, so a result of 1 shows which of
    // the two is used.
    const QVariantList from{u"A"_s, u"B"_s, tricky, u"A"_s};
    const QVariantList to{1, 2, u"Ёж"_s, 4};
    const Case cases[] = {
        {u"A"_s, 1},              // the first match
        {tricky, u"Ёж"_s},
        {u"a"_s, u"a"_s},         // exact: no case folding
        {u"Z"_s, u"Z"_s},         // no match gives the value itself
        {QVariant(), QVariant()}, // a null matches nothing here
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(RecodeValue(c.value, from, to), c.expected);
    }
    // Four sources stand against one target. The mismatch throws even though "A" is at position 0,
    // which does have a target.
    EXPECT_EQ(valueHelperMessageOf([&] { RecodeValue(u"A"_s, from, {1}); }),
              u"Ошибка в программе! Не совпадают длины перекодирующих массивов!"_s);
}

TEST(ValueHelpers, LeftAndRightParts)
{
    // The length counts characters of the QString, so 2 takes two Cyrillic letters. Zero and
    // negative lengths give an empty text, and a length past the end, such as 9 for five letters,
    // gives the whole text.
    struct Case { QString text; qsizetype n; QString left, right; };
    const Case cases[] = {
        {u"Ёлкин"_s, 2, u"Ёл"_s, u"ин"_s},
        {u"Ёлкин"_s, 0, QString(), QString()},
        {u"Ёлкин"_s, -1, QString(), QString()},
        {u"Ёлкин"_s, 9, u"Ёлкин"_s, u"Ёлкин"_s},
        {valueHelperTrickyText(), valueHelperTrickyText().size(), valueHelperTrickyText(), valueHelperTrickyText()},
        {QString(), 3, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.n));
        EXPECT_EQ(StrLeft(c.text, c.n), c.left);
        EXPECT_EQ(StrRight(c.text, c.n), c.right);
    }
}

TEST(ValueHelpers, QuotedListsAndEscapes)
{
    // The list is appended to what the text already holds, and no closing bracket is added; that
    // is left to the caller.
    QString text = u"in ("_s;
    AppendQuotedList(u"'"_s, {u"A1"_s, u"Ёж \\ ж"_s}, text);
    EXPECT_EQ(text, u"in ('A1', 'Ёж \\ ж'"_s);
    AppendQuotedList(u"'"_s, {u"B"_s}, text);
    EXPECT_EQ(text, u"in ('A1', 'Ёж \\ ж''B'"_s) << "only items of one call are separated";

    QString quoted;
    AppendQuotedList(u"'"_s, {valueHelperTrickyText()}, quoted);
    EXPECT_EQ(quoted, u"'O''Neil \\ \"Ёлкин\"'"_s) << "a quote inside an item is doubled";
    // The character that gets doubled is the one passed as the delimiter, so here the apostrophe
    // in O'Neil stays single.
    QString doubleQuoted;
    AppendQuotedList(u"\""_s, {valueHelperTrickyText()}, doubleQuoted);
    EXPECT_EQ(doubleQuoted, u"\"O'Neil \\ \"\"Ёлкин\"\"\""_s);

    // With false, true the apostrophe is doubled; with true, false the double quotes are, and the
    // apostrophe is left alone. The first call also shrinks the line break and the two blanks
    // after it to one blank.
    EXPECT_EQ(EscapeSQLText(u"O'Neil\r\n  \\ Ёж"_s, false, true), u"O''Neil \\ Ёж"_s);
    EXPECT_EQ(EscapeSQLText(valueHelperTrickyText(), true, false), u"O'Neil \\ \"\"Ёлкин\"\""_s);
}

TEST(ValueHelpers, StartsAndEndsOfPeriods)
{
    // February is taken in a leap year and in a common one. 30 June and 1 July lie on either side
    // of a quarter boundary, so their quarters start on 1 April and 1 July.
    struct Case { QDate date, month, quarter, year, monthEnd; };
    const Case cases[] = {
        {QDate(2024, 2, 15), QDate(2024, 2, 1), QDate(2024, 1, 1), QDate(2024, 1, 1), QDate(2024, 2, 29)},
        {QDate(2023, 2, 10), QDate(2023, 2, 1), QDate(2023, 1, 1), QDate(2023, 1, 1), QDate(2023, 2, 28)},
        {QDate(2024, 6, 30), QDate(2024, 6, 1), QDate(2024, 4, 1), QDate(2024, 1, 1), QDate(2024, 6, 30)},
        {QDate(2024, 7, 1), QDate(2024, 7, 1), QDate(2024, 7, 1), QDate(2024, 1, 1), QDate(2024, 7, 31)},
        {QDate(2024, 12, 1), QDate(2024, 12, 1), QDate(2024, 10, 1), QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {QDate(2024, 3, 31), QDate(2024, 3, 1), QDate(2024, 1, 1), QDate(2024, 1, 1), QDate(2024, 3, 31)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FirstDayOfMonth(c.date), c.month);
        EXPECT_EQ(FirstDayOfQuarter(c.date), c.quarter);
        EXPECT_EQ(FirstDayOfYear(c.date), c.year);
        EXPECT_EQ(LastDayOfMonth(c.date), c.monthEnd);
    }
    // An invalid date stays invalid instead of turning into some real day.
    EXPECT_FALSE(FirstDayOfQuarter(QDate()).isValid());
    EXPECT_FALSE(LastDayOfMonth(QDate()).isValid());
}

TEST(ValueHelpers, DateInWordsWithTheGenitiveMonth)
{
    // An empty format stands for the bare date; otherwise %s takes the date and %% gives one
    // percent sign. The day is padded to two digits and the year to four, so 9 January 987 ends in
    // 0987. A format without %s comes back with no date in it, and an invalid date gives an empty
    // text.
    struct Case { QDate date; QString format, text; };
    const Case cases[] = {
        {QDate(2024, 3, 5), QString(), u"05 марта 2024"_s},
        {QDate(2024, 5, 1), QString(), u"01 мая 2024"_s},
        {QDate(2023, 8, 31), QString(), u"31 августа 2023"_s},
        {QDate(987, 1, 9), QString(), u"09 января 0987"_s},
        {QDate(2024, 12, 25), u"«%s г.» — 100%%"_s, u"«25 декабря 2024 г.» — 100%"_s},
        {QDate(2024, 12, 25), valueHelperTrickyText() + u" %s"_s, valueHelperTrickyText() + u" 25 декабря 2024"_s},
        {QDate(2024, 12, 25), u"без даты"_s, u"без даты"_s},
        {QDate(), u"%s"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DateToGenitiveText(c.date, c.format), c.text);
    }
    // A second %s has no argument left, %d does not fit a text, and the percent sign ending 50%
    // begins no complete specifier. Each of these throws rather than being printed as it stands.
    for (const QString &bad : {u"%s %s"_s, u"%d"_s, u"50%"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(DateToGenitiveText(QDate(2024, 1, 1), bad), EConvertError);
    }
}

} // namespace tarn
