/*
 * Checks the text-level pieces that template rendering rests on: cutting a template into plain
 * text and tags, splitting a tag's attributes, translating through value maps, escaping, and
 * turning a stored statement into one with a named parameter. Each test feeds literal strings to
 * free functions and compares the results, with no fixture and no state shared between tests.
 */
#include <xml/templates/load_order_error.h>
#include <xml/templates/template_store.h>
#include <xml/templates/template_tags.h>
#include <xml/templates/templater.h>

#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(TemplateTags, AttributesLoseQuotePairsForTheWriterAndKeepThemForTheLoader)
{
    struct Case
    {
        QString raw;
        QList<std::pair<QString, QString>> strip;
        QList<std::pair<QString, QString>> keep;
    };
    // Blanks inside a double-quoted pair do not split an attribute, but a single quote does not
    // protect them: tag='x "y"' breaks into 'x and a second, valueless item. A quote with no
    // partner stays in both modes, as in odd="a. Values are also percent-decoded as Windows-1251,
    // so %C4%E0 gives Да, a bare + gives a blank and %2B a plus; sequences that are no hex pair,
    // such as %zz and %4, pass through unchanged.
    const Case cases[] = {
        {u" name=A filter=\"KIND==2\""_s,
         {{u"name"_s, u"A"_s}, {u"filter"_s, u"KIND==2"_s}},
         {{u"name"_s, u"A"_s}, {u"filter"_s, u"\"KIND==2\""_s}}},
        {u"\r\n filter=\"acc==A B\"\ttag='x \"y\"'"_s,
         {{u"filter"_s, u"acc==A B"_s}, {u"tag"_s, u"'x"_s}, {u"\"y\"'"_s, {}}},
         {{u"filter"_s, u"\"acc==A B\""_s}, {u"tag"_s, u"'x"_s}, {u"\"y\"'"_s, {}}}},
        {u" filter='A==\"x\"' criteria=\"B=='y'\" odd=\"a"_s,
         {{u"filter"_s, u"A==\"x\""_s}, {u"criteria"_s, u"B=='y'"_s}, {u"odd"_s, u"\"a"_s}},
         {{u"filter"_s, u"'A==\"x\"'"_s}, {u"criteria"_s, u"\"B=='y'\""_s}, {u"odd"_s, u"\"a"_s}}},
        {u" replaceval=%C4%E0=1;%ED%E5%F2=0+%2B tag=A%3DB x=%zz%4"_s,
         {{u"replaceval"_s, u"Да=1;нет=0 +"_s}, {u"tag"_s, u"A=B"_s}, {u"x"_s, u"%zz%4"_s}},
         {{u"replaceval"_s, u"Да=1;нет=0 +"_s}, {u"tag"_s, u"A=B"_s}, {u"x"_s, u"%zz%4"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(SplitTagAttributes(c.raw, TTagQuotes::Strip).Items(), c.strip);
        EXPECT_EQ(SplitTagAttributes(c.raw, TTagQuotes::Keep).Items(), c.keep);
    }
}

TEST(TemplateTags, TextOutsideTagsIsKeptAndAnUnfinishedTagIsText)
{
    // Two tags leave three texts, the one before, between and after them. A line break ends the
    // tag name just as a blank does, and the unclosed <#open stays in the last text.
    const TParsedTemplate parsed =
        ParseTemplate(u"<A x=\"1\"><#f type=DATE>\r\n<#TEMPLATE\r\nname=R>tail <#open"_s);
    EXPECT_EQ(parsed.Texts, QList<QString>({u"<A x=\"1\">"_s, u"\r\n"_s, u"tail <#open"_s}));
    ASSERT_EQ(parsed.Tags.size(), 2);
    EXPECT_EQ(parsed.Tags.at(0).Name, u"f"_s);
    EXPECT_EQ(parsed.Tags.at(0).Attributes.Value(u"type"_s), u"DATE"_s);
    EXPECT_EQ(parsed.Tags.at(1).Name, u"TEMPLATE"_s);
    EXPECT_EQ(parsed.Tags.at(1).Attributes.Value(u"name"_s), u"R"_s);
    // Attribute names match exactly.
    EXPECT_EQ(parsed.Tags.at(1).Attributes.Value(u"Name"_s), QString());

    // The opening bracket is at 2 and the closing one at 10, so End is 11, one past the tag. A
    // search from 3 finds nothing because it starts inside the opening mark.
    const std::optional<TTemplateTag> tag = FindTemplateTag(u"ab<#x  k=v>"_s, 0);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->Start, 2);
    EXPECT_EQ(tag->End, 11);
    EXPECT_EQ(tag->RawAttributes, u"  k=v"_s);
    EXPECT_FALSE(FindTemplateTag(u"ab<#x  k=v>"_s, 3));
}

TEST(TemplateTags, ValueMapsTranslateBothWays)
{
    // With false the value is looked up and its name returned, and the last match wins; with true
    // the name is looked up and the first match wins. Hence 1 gives Yes, while Y gives 1 and not
    // 2.
    EXPECT_EQ(GetReplaceVal(u"Y=1;N=0"_s, u"1"_s, false), u"Y"_s);
    EXPECT_EQ(GetReplaceVal(u"Y=1;Yes=1;N=0"_s, u"1"_s, false), u"Yes"_s);
    EXPECT_EQ(GetReplaceVal(u"Y=1;Y=2;N=0"_s, u"Y"_s, true), u"1"_s);
    EXPECT_EQ(GetReplaceVal(u"Y=1;N=0"_s, u"N"_s, true), u"0"_s);
    for (const bool byName : {false, true}) {
        try {
            GetReplaceVal(u"Y=1;N=0"_s, u"2"_s, byName);
            ADD_FAILURE() << "no exception";
        } catch (const ELoadOrder &error) {
            EXPECT_EQ(error.Message(), u"Несоответствие значения. GetReplaceVal(\"Y=1;N=0\", 2)"_s);
        }
    }
    // Quotes are left alone in element text and escaped only for attributes.
    EXPECT_EQ(EscapeXMLText(u"a<b>&c\"'"_s), u"a&lt;b&gt;&amp;c\"'"_s);
    EXPECT_EQ(EscapeXMLAttribute(u"a<b>&c\"'"_s), u"a&lt;b&gt;&amp;c&quot;&apos;"_s);
}

TEST(TemplateStore, StoredStatementsTakeTheDocumentIdAsAParameter)
{
    struct Case
    {
        QString stored;
        QString statement; // empty: refused
    };
    // The forms %d, %0:d and %s each become :doc_id, however often they occur, and %% becomes a
    // single percent sign. A placeholder inside a quoted literal is refused, as are an unknown
    // letter after the percent sign and a lone one at the end.
    const Case cases[] = {
        {u"select * from t where doc_id = %d"_s, u"select * from t where doc_id = :doc_id"_s},
        {u"select * from t where a = %0:d or b = %0:d and c like 'x%%'"_s,
         u"select * from t where a = :doc_id or b = :doc_id and c like 'x%'"_s},
        {u"select %s as id, 'it''s' from t"_s, u"select :doc_id as id, 'it''s' from t"_s},
        {u"select * from t where doc_num = '%d'"_s, {}},
        {u"select * from t where a = %x"_s, {}},
        {u"select * from t where a = 5%"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        if (c.statement.isEmpty()) {
            EXPECT_THROW(DocIdStatement(c.stored, u"S1"_s), Exception);
        } else {
            EXPECT_EQ(DocIdStatement(c.stored, u"S1"_s), c.statement);
        }
    }
}

} // namespace tarn
