/*
 * Checks how text and values are quoted and escaped, by comparing results with fixed expected
 * strings. The functions take their input as arguments and the tests share no state, so they can
 * run in any order.
 */
#include <foundation/text/text_quoting.h>

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(TextQuoting, EscapeQuotes)
{
    // Apostrophes are doubled in either mode, double quotes only on request. CR and LF become one
    // space each, so "a\r\nb" gets two; collapsing then shrinks the whole run to one.
    struct Case { QString text; bool doubleQuotes, collapse; QString escaped; };
    const Case cases[] = {
        {u"it's"_s, false, false, u"it''s"_s},
        {u"say \"hi\" it's"_s, true, false, u"say \"\"hi\"\" it's"_s},
        {u"a\r\nb"_s, false, false, u"a  b"_s},
        {u"a\r\n  b"_s, false, true, u"a b"_s},
        {u"x   y"_s, false, false, u"x   y"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(EscapeQuotes(c.text, c.doubleQuotes, c.collapse), c.escaped);
    }
}

TEST(TextQuoting, VarToQuotedText)
{
    // Empty text counts as NULL, just like a missing value. Numbers are quoted too, with a decimal
    // comma.
    struct Case { const char *name; QVariant value; QString text; };
    const Case cases[] = {
        {"invalid", QVariant(), u"NULL"_s},
        {"database null", QVariant(QMetaType::fromType<int>()), u"NULL"_s},
        {"empty text", u""_s, u"NULL"_s},
        {"apostrophe", u"O'Brien"_s, u"\"O''Brien\""_s},
        {"integer", 12, u"\"12\""_s},
        {"decimal", 1.5, u"\"1,5\""_s},
        {"date", QDate(2024, 1, 5), u"\"05.01.2024\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarToQuotedText(c.value), c.text);
    }
}

TEST(TextQuoting, XmlEntities)
{
    EXPECT_EQ(TextToXMLEntities(u"a<b>&c"_s), u"a&lt;b&gt;&amp;c"_s);
    EXPECT_EQ(XMLEntitiesToText(u"a &gt; b &lt; c &amp; d"_s), u"a > b < c & d"_s);
    // Decoded in a fixed order, so an escaped entity is decoded twice.
    EXPECT_EQ(XMLEntitiesToText(u"&amp;lt;"_s), u"<"_s);
    // The flag decides what happens to control characters: true removes them, false puts a space
    // in place of each. The angle brackets are escaped either way.
    EXPECT_EQ(CleanXMLText(u"a\tb\x01<c>"_s, true), u"ab&lt;c&gt;"_s);
    EXPECT_EQ(CleanXMLText(u"a\tb\x01<c>"_s, false), u"a b &lt;c&gt;"_s);
}

} // namespace tarn
