/*
 * Exercises exact decimal numbers mainly by going from text to TBcd, through one operation and
 * back to text. Comparing the text, not a double, puts the number of fraction digits under test
 * along with the value. The 64-digit limit is approached from both sides: a text or a double that
 * does not fit gives an empty optional, while arithmetic that outgrows the limit throws
 * EConvertError.
 */
#include <foundation/text/bcd.h>

#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A refused text is recorded as a failure and the test goes on with a null TBcd, so the other rows
// of a table still run. The check is needed here because null prints as "0" and equals zero, which
// could hide the refusal.
static TBcd bcd(const QString &text)
{
    const std::optional<TBcd> value = TBcd::FromText(text);
    EXPECT_TRUE(value.has_value()) << text.toStdString();
    return value.value_or(TBcd());
}

TEST(Bcd, ReadsAndWritesExactText)
{
    struct Case { QString text, written; };
    // Zero loses its sign but keeps its scale, so "-0.00" becomes "0.00". Fraction zeros are kept
    // as written, except in the last row: 64 nines with ".000" make 67 digits, and the zeros are
    // given up to fit into 64.
    const Case cases[] = {
        {u"0"_s, u"0"_s},           {u"-0"_s, u"0"_s},         {u"-0.00"_s, u"0.00"_s},
        {u"12.50"_s, u"12.50"_s},   {u"+7"_s, u"7"_s},         {u".5"_s, u"0.5"_s},
        {u"5."_s, u"5"_s},          {u"-0.05"_s, u"-0.05"_s},  {u"007.10"_s, u"7.10"_s},
        {u"123456789012345678901234567890.0123456789"_s, u"123456789012345678901234567890.0123456789"_s},
        {QString(64, u'9'), QString(64, u'9')},
        {u"1."_s + QString(63, u'3'), u"1."_s + QString(63, u'3')},
        {QString(64, u'9') + u".000"_s, QString(64, u'9')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(bcd(c.text).ToText(), c.written);
    }
    // The separator is passed to both calls; without it the comma is refused, as "1,5" is in the
    // next test.
    EXPECT_EQ(TBcd::FromText(u"-1234,5", u',')->ToText(u','), u"-1234,5"_s);
}

TEST(Bcd, RefusesWhatIsNoPlainNumber)
{
    const QString bad[] = {QString(), u"-"_s, u"."_s, u"1.2.3"_s, u"1,5"_s, u" 1"_s, u"1 000"_s,
                           u"1e5"_s, u"--1"_s, u"\u0661"_s, QString(65, u'1'),
                           u"1."_s + QString(64, u'1')};
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(TBcd::FromText(text).has_value());
    }
}

TEST(Bcd, NullHasNoDigitsAndEqualsZero)
{
    const TBcd null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(null.IsZero());
    EXPECT_EQ(null.Precision(), 0);
    EXPECT_EQ(null.ToText(), u"0"_s);
    // Equality looks at the value alone, so IsNull is what tells a null from a stored zero.
    EXPECT_EQ(null, bcd(u"0.00"_s));
    EXPECT_FALSE(null < bcd(u"0"_s));
    EXPECT_LT(bcd(u"-0.001"_s), null);
    EXPECT_FALSE(bcd(u"0"_s).IsNull());
}

TEST(Bcd, ComparesByValueNotByScale)
{
    struct Case { QString a, b; int order; };
    const Case cases[] = {
        {u"1.0"_s, u"1"_s, 0},         {u"-1"_s, u"0.5"_s, -1},     {u"-2"_s, u"-1"_s, -1},
        {u"0.10"_s, u"0.09"_s, 1},     {u"100"_s, u"99.999"_s, 1},  {u"-0.0"_s, u"0"_s, 0},
        {u"-100"_s, u"-99.999"_s, -1}, {u"0.001"_s, u"0.01"_s, -1}, {u"12345"_s, u"12346"_s, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.a + u" vs "_s + c.b).toStdString());
        // The ordering is weak because equivalent values may still differ in text: "1.0" and "1"
        // compare as equal yet print differently.
        const std::weak_ordering order = bcd(c.a) <=> bcd(c.b);
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order);
        // Equality is checked apart from the ordering, since the two operators must agree for
        // every pair.
        EXPECT_EQ(bcd(c.a) == bcd(c.b), c.order == 0);
    }
}

TEST(Bcd, FromDoubleKeepsWhatTheDoubleMeans)
{
    struct Case { double value; QString written; };
    // The double nearest to 0.1 + 0.2 is 0.30000000000000004; fifteen significant digits make it
    // 0.3, and 1.0 / 3 fifteen threes. A value too small for the scale, such as 1e-70, becomes 0
    // and is not refused.
    const Case cases[] = {
        {0.1, u"0.1"_s},         {0.1 + 0.2, u"0.3"_s},      {1234.56, u"1234.56"_s},
        {-2.5, u"-2.5"_s},       {100, u"100"_s},            {0, u"0"_s},
        {1e20, u"100000000000000000000"_s},                  {1e-70, u"0"_s},
        {1.0 / 3, u"0.333333333333333"_s},                   {-1e-7, u"-0.0000001"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<TBcd> value = TBcd::FromDouble(c.value);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->ToText(), c.written);
    }
    // Too large is refused, unlike too small: 1e65 would need 66 digits before the point.
    for (const double bad : {1e65, -1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TBcd::FromDouble(bad).has_value());
    }
    // 12.25 has an exact binary form, so the doubles can be compared without a tolerance.
    EXPECT_EQ(bcd(u"-12.25"_s).ToDouble(), -12.25);
}

TEST(Bcd, RoundsHalfAwayFromZeroToAFixedScale)
{
    struct Case { QString text; int decimals; QString written; };
    // The double nearest to 1.005 lies just below it and would round to 1.00; the decimal digits
    // hold a true half, which goes to 1.01. A carry may lengthen the number (9.999 to 10.00), a
    // short fraction is padded (12 to 12.00), and -0.004 loses its sign on becoming zero.
    const Case cases[] = {
        {u"1.005"_s, 2, u"1.01"_s},  {u"-1.005"_s, 2, u"-1.01"_s}, {u"2.5"_s, 0, u"3"_s},
        {u"2.49"_s, 0, u"2"_s},      {u"0.004"_s, 2, u"0.00"_s},   {u"-0.004"_s, 2, u"0.00"_s},
        {u"9.999"_s, 2, u"10.00"_s}, {u"12"_s, 2, u"12.00"_s},     {u"0.0005"_s, 3, u"0.001"_s},
        {u"0.00005"_s, 1, u"0.0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(bcd(c.text).RoundedTo(c.decimals).ToText(), c.written);
    }
    EXPECT_EQ(bcd(u"12.500"_s).Normalized().ToText(), u"12.5"_s);
    EXPECT_EQ(bcd(u"3.00"_s).Normalized().ToText(), u"3"_s);
    // Padding counts toward the limit: 63 digits and two decimals make 65.
    EXPECT_THROW((void)bcd(QString(63, u'9')).RoundedTo(2), EConvertError);
}

TEST(Bcd, ScalesByPowersOfTenExactly)
{
    struct Case { QString text; int exponent; QString written; };
    // Only the point moves: 0.05 by 2 gives "5" with no fraction left, 12 by 2 has to gain zeros,
    // and zero stays "0" however far it is scaled.
    const Case cases[] = {
        {u"0.05"_s, 2, u"5"_s},  {u"0.125"_s, 2, u"12.5"_s}, {u"12"_s, 2, u"1200"_s},
        {u"12"_s, -3, u"0.012"_s}, {u"0"_s, 5, u"0"_s},      {u"-1.5"_s, 1, u"-15"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(bcd(c.text).ScaledByPowerOf10(c.exponent).ToText(), c.written);
    }
    EXPECT_THROW((void)bcd(QString(64, u'9')).ScaledByPowerOf10(1), EConvertError);
}

TEST(Bcd, AddsAndSubtractsExactlyAtTheLargerScale)
{
    struct Case { QString a; QString b; QString sum; QString difference; };
    // The result takes the larger scale of the two operands even when its last digits are zeros:
    // -1.1 plus -2.20 is "-3.30". The row with 9999999999999999.99 has 18 digits, more than a
    // double can keep.
    const Case cases[] = {
        {u"1.5"_s, u"2.25"_s, u"3.75"_s, u"-0.75"_s},
        {u"9999999999999999.99"_s, u"0.01"_s, u"10000000000000000.00"_s,
         u"9999999999999999.98"_s},
        {u"-0.01"_s, u"0.01"_s, u"0.00"_s, u"-0.02"_s},
        {u"-5"_s, u"3"_s, u"-2"_s, u"-8"_s},
        {u"3"_s, u"-5"_s, u"-2"_s, u"8"_s},
        {u"-1.1"_s, u"-2.20"_s, u"-3.30"_s, u"1.10"_s},
        {u"0.001"_s, u"1000"_s, u"1000.001"_s, u"-999.999"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.a + u' ' + c.b).toStdString());
        EXPECT_EQ((bcd(c.a) + bcd(c.b)).ToText(), c.sum);
        EXPECT_EQ((bcd(c.a) - bcd(c.b)).ToText(), c.difference);
    }
    EXPECT_EQ((TBcd() + bcd(u"2.50"_s)).ToText(), u"2.50"_s);
    // The carry runs through all 64 nines and would need a 65th digit.
    EXPECT_THROW((void)(bcd(QString(64, u'9')) + bcd(u"1"_s)), EConvertError);
}

} // namespace tarn
