/*
 * Checks the conversions between number text, double and TBcd: which of comma and dot is the
 * decimal separator, which marks and blanks are mere grouping, and which input is refused. The
 * tests share no state. Most walk a local table of cases and name the current one through
 * SCOPED_TRACE.
 */
#include <foundation/text/number_text.h>

#include <platform/core/exceptions.h>
#include <foundation/text/bcd.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(NumberText, NormalizeTakesTheRightmostMarkAsTheSeparator)
{
    struct Case { QString text, normalized; };
    // A mark that occurs more than once is taken as grouping, so "1,234,567" loses both commas,
    // while the single comma in "1,234" stays the separator although three digits follow it.
    const Case cases[] = {
        {u"1 234,56"_s, u"1234,56"_s},   {u"1.234,56"_s, u"1234,56"_s},
        {u"1234.56"_s, u"1234,56"_s},    {u"1,234,567"_s, u"1234567"_s},
        {u"1.234.567,8"_s, u"1234567,8"_s}, {u" 12 "_s, u"12"_s},
        {u"1,234"_s, u"1,234"_s},        {u"-0.5"_s, u"-0,5"_s},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NormalizeNumberText(c.text, u','), c.normalized);
    }
}

TEST(NumberText, StripDropsZerosAfterTheSeparatorOnly)
{
    struct Case { QString text, stripped; };
    // The separator goes with the last zero behind it, so "3,00" becomes "3"; "100" has no
    // separator and keeps its zeros.
    const Case cases[] = {
        {u"12,50"_s, u"12,5"_s}, {u"3,00"_s, u"3"_s},      {u"100"_s, u"100"_s},
        {u"1 000.0"_s, u"1000"_s}, {u"1.000.000"_s, u"1000000"_s}, {u"0,0"_s, u"0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StripNumberText(c.text, u','), c.stripped);
    }
}

TEST(NumberText, TruncateDecimals)
{
    struct Case { QString text; int digits; QString result; };
    // A negative count puts zeros over integer digits: 1234.5 with -2 gives "1200", and -12.5 with
    // -3 runs out of digits and gives "-00", sign kept. The cases without a separator come back as
    // they stand, so "1 234" keeps its blank although "1 234,99" loses it.
    const Case cases[] = {
        {u"12,345"_s, 2, u"12.34"_s}, {u"12.3"_s, 2, u"12.3"_s},   {u"12.345"_s, 0, u"12"_s},
        {u"1234.5"_s, -2, u"1200"_s}, {u"-12.5"_s, -3, u"-00"_s},  {u"1 234,99"_s, 0, u"1234"_s},
        {u"1234"_s, 2, u"1234"_s},    {u"1 234"_s, 0, u"1 234"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TruncateDecimals(c.text, c.digits), c.result);
    }
}

TEST(NumberText, FloatFromEitherSeparator)
{
    struct Case { QString text; double value; };
    const Case anySep[] = {{u"1 234.5"_s, 1234.5}, {u"1,5"_s, 1.5}, {u"-0.25"_s, -0.25},
                           {u"1e3"_s, 1000},       {u" 7 "_s, 7}};
    for (const Case &c : anySep) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StrToFloatAnySep(c.text), c.value);
    }
    // Two different marks in one text are refused here, unlike in NormalizeNumberText, and so are
    // an exponent without digits and a value beyond the range of double.
    for (const QString &bad : {u"1.234,5"_s, u"abc"_s, QString(), u"1e"_s, u"1e999"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(StrToFloatAnySep(bad), EConvertError);
    }

    EXPECT_EQ(StrToFloatDotOrComma(u"1.5"_s), 1.5);
    EXPECT_EQ(StrToFloatDotOrComma(u"1,5"_s), 1.5);
    try {
        StrToFloatDotOrComma(u"1 5"_s);
        ADD_FAILURE() << "no error for an inner blank";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"'1 5' is not a valid floating point value"_s);
    }
}

TEST(NumberText, GeneralFloatText)
{
    struct Case { double value; QString text; };
    // Fifteen significant digits are kept. The exponent form starts at 1E15 and at 1E-6; 1e14 and
    // 0.00001 are still written in full.
    const Case cases[] = {
        {1234.5, u"1234.5"_s},   {0.1, u"0.1"_s},          {0, u"0"_s},
        {1e14, u"100000000000000"_s},                      {1e15, u"1E15"_s},
        {0.00001, u"0.00001"_s}, {0.000001, u"1E-6"_s},   {-1.5e-7, u"-1.5E-7"_s},
        {1.0 / 3, u"0.333333333333333"_s},                 {123456789012345678.0, u"1.23456789012346E17"_s},
        {-42, u"-42"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FloatToDotStr(c.value), c.text);
    }
    EXPECT_EQ(FloatToProgramText(-1.5e-7), u"-1,5E-7"_s);
}

TEST(NumberText, SeparatorsBecomeTheProgramOne)
{
    // Marks are swapped one for one and none is dropped as grouping, so two commas remain.
    EXPECT_EQ(UnifyDecimalSeparator(u"1.234,5"_s), u"1,234,5"_s);
    EXPECT_EQ(DotToDecimalSeparator(u"1.234,5"_s), u"1,234,5"_s);
    EXPECT_EQ(DotToDecimalSeparator(u"a.b.c"_s), u"a,b,c"_s);
}

TEST(NumberText, TextToBcdNeverThrows)
{
    struct Case { QString text; QString written; bool isNull, negative, zero; };
    // Text that is no number gives a null value that is still written "0" and counts as zero, so
    // only IsNull tells "abc" from "0,00". "-0" loses its minus and is not negative.
    const Case cases[] = {
        {u"1 234,50"_s, u"1234,5"_s, false, false, false},
        {u"-0,01"_s, u"-0,01"_s, false, true, false},
        {u"-0"_s, u"0"_s, false, false, true},
        {u"0,00"_s, u"0"_s, false, false, true},
        {u"abc"_s, u"0"_s, true, false, true},
        {QString(), u"0"_s, true, false, true},
        {u"1,234,567"_s, u"1234567"_s, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TBcd value = TextToBCD(c.text);
        EXPECT_EQ(value.ToText(u','), c.written);
        EXPECT_EQ(value.IsNull(), c.isNull);
        EXPECT_EQ(IsNegativeNumberText(c.text), c.negative);
        EXPECT_EQ(IsZeroNumberText(c.text), c.zero);
        EXPECT_EQ(IsZeroBCD(value), c.zero);
    }
}

} // namespace tarn
