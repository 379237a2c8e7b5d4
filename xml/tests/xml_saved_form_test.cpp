#include <xml/xml_doc_helper.h>
#include <xml/xml_saved_form.h>
#include <xml/xml_saved_form_builder.h>

#include <gtest/gtest.h>

#include <QBuffer>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// What the template writer's tree path writes for a rendered text: loaded, pruned, saved.
QByteArray treeSavedForm(const QString &text)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromString(text);
    EXPECT_EQ(doc.GetParseError().ErrorCode, 0);
    doc.RemoveEmptyElements();
    return doc.SaveToString();
}

constexpr char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>";

} // namespace

// The one-pass writer answers for the renderings templates give and must then write the very
// bytes of the tree path; for everything else it must step aside, so the tree path (which prunes,
// judges references and reports errors) decides.
TEST(XmlSavedForm, OnePassWritesWhatTheTreePathWritesOrStepsAside)
{
    struct TCase
    {
        const char *name;
        const char16_t *body; // after the Windows-1251 declaration unless it has its own
        bool streams;
    };
    const TCase cases[] = {
        {"values with escapes and Cyrillic, attributes with quotes",
         u"\r\n<Batch><Documents_amount>1</Documents_amount><Document version=\"1\"><ROW>"
         u"<name>Счёт &quot;5&quot; &amp; Ко &lt;ООО&gt; 'x'</name><n a=\"Ив &quot;О'Нил&quot; "
         u"&lt;&amp;&gt;\" b='1'>2</n></ROW></Document></Batch>",
         true},
        {"blank text between elements is dropped as the parser drops it",
         u"<R>\r\n  <A>1</A>\r\n  <B>\n<C>2</C>\n</B>\r\n</R>\r\n", true},
        {"comments and processing instructions inside and around the root",
         u"<!-- before --><?pi data?><R><!--in--><A>1</A><?empty?></R><!-- after -->", true},
        {"characters the code page lacks, in text and attributes", u"<R><A t=\"日 ✓\">𝄞 日</A></R>",
         true},
        {"an empty root", u"<R/>", true},
        {"a root with attributes only", u"<R a=\"1\"></R>", true},
        {"attribute values with literal tabs and line ends", u"<R><A v=\"a\tb\nc\r\nd\">1</A></R>",
         true},
        {"a declaration of its own with standalone",
         u"<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?><R><A>1</A></R>",
         true},
        {"an element without data below the root is pruned by the tree",
         u"<R><A>1</A><B></B><C> </C></R>", false},
        {"blank text kept beside other text", u"<R>x <B>1</B> <C>2</C></R>", false},
        {"character references", u"<R><A>&#1025;&#x20;</A></R>", false},
        {"CDATA", u"<R><A><![CDATA[<1>]]></A></R>", false},
        {"a DOCTYPE", u"<!DOCTYPE R><R><A>1</A></R>", false},
        {"namespaces", u"<R xmlns:p=\"urn:x\"><p:A>1</p:A></R>", false},
        {"another encoding", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><A>1</A></R>", false},
        {"text that is no XML", u"<R><A>1</R>", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString body = QString::fromUtf16(c.body);
        const QString text =
            body.startsWith(u"<?xml"_s) ? body : QString::fromUtf16(kDeclaration) + body;
        const std::optional<QByteArray> streamed = XmlStreamSavedForm(text.toUtf8());
        EXPECT_EQ(streamed.has_value(), c.streams);
        if (streamed) {
            EXPECT_EQ(*streamed, treeSavedForm(text));
        }
    }
}

// Markup read as a template's text and replayed into the builder gives the one-pass writer's
// bytes for the same text, or nothing.
TEST(XmlSavedForm, BuiltFormIsTheStreamedFormOrNothing)
{
    struct TCase
    {
        const char *name;
        QString markup;
        bool built;
    };
    const QString declaration = QString::fromUtf16(kDeclaration);
    const TCase cases[] = {
        {"blank lines, line ends in text, an attribute with references",
         declaration + u"\r\n<R a=\"&quot;x&apos;\">\r\n  <A>1\r\n2\r3</A>\r\n</R>\r\n"_s, true},
        {"an empty root", declaration + u"<R/>"_s, true},
        {"NULs after the encoding's name",
         u"<?xml version=\"1.0\" encoding=\"Windows-1251"_s + QString(8, QChar(0)) +
             u"\"?>\r\n<Batch>\r>\r\n</Batch>\r\n"_s,
         false},
        {"a second root", declaration + u"<R>1</R><S>2</S>"_s, false},
        {"text outside the root", declaration + u"<R>1</R>x"_s, false},
        {"no declaration", u"<R>1</R>"_s, false},
        // Far more bytes than the builder holds room for at first, and one value far longer
        // than it writes at a time, full of characters the code page lacks (references).
        {"a long document of long values",
         declaration + u"<R>"_s +
             u"<A x=\"中😀&amp;\">Счёт 😀中 &lt;&gt; €</A>"_s.repeated(3000) + u"<B>"_s +
             u"中😀a\r\nб"_s.repeated(700) + u"</B></R>"_s,
         true},
        // Megabytes, handed to a sink in many pieces; nested names stay checked across them.
        {"a document handed on in pieces",
         declaration + u"<R><S>"_s + u"<A x=\"&lt;\">Счёт &amp; 😀</A><B>1</B>"_s.repeated(40000) +
             u"</S></R>"_s,
         true},
        {"an end tag out of order after many pieces",
         declaration + u"<R><S>"_s + u"<A>1</A>"_s.repeated(60000) + u"</R></S>"_s, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TXmlMarkup> markup = TXmlMarkup::Read(c.markup);
        ASSERT_TRUE(markup.has_value());
        TXmlSavedFormBuilder builder;
        markup->WriteTo(builder);
        const std::optional<QByteArray> built = builder.Finish();
        EXPECT_EQ(built.has_value(), c.built);
        if (built) {
            EXPECT_EQ(built, XmlStreamSavedForm(c.markup.toUtf8()));
        }
        // Through a sink: what it got and the rest are the same bytes.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        TXmlSavedFormBuilder sinking(&sink);
        markup->WriteTo(sinking);
        const std::optional<QByteArray> rest = sinking.Finish();
        ASSERT_EQ(rest.has_value(), c.built);
        if (rest) {
            EXPECT_EQ(sink.data() + *rest, *built);
        }
    }
}

} // namespace tarn
