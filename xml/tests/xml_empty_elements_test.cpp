#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>

#include <platform/codec/text_codec.h>

#include "xml_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The text without the runs of blanks that blanking leaves (a single blank stays).
static QByteArray emptyElementsCompact(const QByteArray &text)
{
    QByteArray compact;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype run = 0;
        while (i + run < text.size() && text.at(i + run) == ' ')
            ++run;
        if (run >= 2) {
            i += run;
            continue;
        }
        compact.append(text.at(i));
        ++i;
    }
    return compact;
}

TEST(XmlEmptyElements, BlanksElementsWithoutData)
{
    struct Case
    {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Data in A; B empty; C has an attribute only; D's only child holds a blank.
        {"<R><A>1</A><B></B><C x=\"1\"/><D><E> </E></D></R>\n", "<R><A>1</A></R>\n"},
        {"<?xml version=\"1.0\"?>\n<R><A><B/></A><C>2</C></R>\n",
         "<?xml version=\"1.0\"?>\n<R><C>2</C></R>\n"},
        // A processing instruction or comment inside an element is no element of its own.
        {"<R><A><?pi x?><B/></A><C>2<!-- <X> --></C></R>\n", "<R><C>2<!-- <X> --></C></R>\n"},
        // CDATA is data when it holds any; attribute values may hold ">" and "/>".
        {"<R><A><![CDATA[<&>]]></A><B><![CDATA[ ]]></B><C t=\"a/>b\">3</C></R>\n",
         "<R><A><![CDATA[<&>]]></A><C t=\"a/>b\">3</C></R>\n"},
        // The document element stays even without data.
        {"<!DOCTYPE R [<!ELEMENT R ANY>]>\n<R><A/></R>\n",
         "<!DOCTYPE R [<!ELEMENT R ANY>]>\n<R></R>\n"},
        {"<R/>\n", "<R/>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray text(c.text);
        const qsizetype size = text.size();
        RemoveEmptyElementsInText(text);
        EXPECT_EQ(text.size(), size);
        EXPECT_EQ(emptyElementsCompact(text), QByteArray(c.expected));
    }
}

TEST(XmlEmptyElements, MoreClosesThanOpensIsRefused)
{
    QByteArray text("<A>1</A></B>\n\n");
    try {
        RemoveEmptyElementsInText(text);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Число закрытий элементов более чем открытий"_s);
    }
}

TEST(XmlEmptyElements, DocumentAndFileKeepWellFormedText)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"R"_s, false, false);
    doc.CreateNodePath({}, {u"A"_s, u"B"_s}, true).SetText(u"Ж"_s);
    doc.CreateNodePath({}, {u"A"_s, u"EMPTY"_s}, true);
    doc.AppendElement({}, u"NOTHING"_s);
    const TXMLNode withAttr = doc.AppendElement({}, u"ATTR_ONLY"_s);
    TXMLDocHelper::SetAttribute(withAttr, u"k"_s, u"v"_s);
    doc.RemoveEmptyElements();
    EXPECT_EQ(doc.SaveToString(), QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"
                                             "<R><A><B>\xC6</B></A></R>\n"));

    QTemporaryDir dir;
    const QString in = dir.filePath(u"in.xml"_s);
    const QString out = dir.filePath(u"out.xml"_s);
    test::XmlWriteBytes(
        in, "<?xml version=\"1.0\"?>\r\n<R>\r\n  <A>1</A>\r\n  <B>\r\n  </B>\r\n</R>\r\n");
    RemoveEmptyElementsInFile(in, out);
    EXPECT_EQ(test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, out}).ExitCode, 0);
    TXMLDocHelper loaded;
    ASSERT_TRUE(loaded.LoadFromFile(out, true));
    EXPECT_FALSE(loaded.NodeExists({}, u"B"_s));
    EXPECT_EQ(loaded.GetNodeValue({}, u"A"_s, true), u"1"_s);
}

} // namespace tarn

namespace tarn {

// The document pass gives what its definition gives: the document written out, blanked as text
// and read again; whether or not it finds anything to remove.
TEST(XmlEmptyElements, DocumentPassMatchesTheTextPass)
{
    const char *const texts[] = {
        // Nothing to remove.
        "<R><A>1</A><B x=\"y\">Ж<C>2</C></B><!-- c --><?pi x?></R>",
        // A blank written as a reference between elements, and a lone carriage return.
        "<R><A>1</A>&#32;<B>2</B><C>&#13;</C></R>",
        // Text around an element that goes: the blanks it leaves stay in the text.
        "<R><A>x<B></B>y</A><C>z</C></R>",
        // CDATA with data and without; an element with an attribute only.
        "<R><A><![CDATA[ 1 ]]></A><B><![CDATA[  ]]></B><C k=\"v\"/><D>1</D></R>",
        // A DOCTYPE of its own.
        "<!DOCTYPE R [<!ELEMENT R ANY>]><R><A>1</A></R>",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QString declared =
            u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"_s + QString::fromUtf8(text);
        TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        doc.LoadFromString(declared);
        ASSERT_TRUE(doc.IsLoaded());
        QByteArray written = doc.SaveToString();
        RemoveEmptyElementsInText(written);
        TXMLDocHelper reference;
        reference.SetValidateOnParse(false);
        reference.LoadFromString(FromWin1251(written));
        ASSERT_TRUE(reference.IsLoaded());

        doc.RemoveEmptyElements();
        EXPECT_EQ(doc.SaveToString(), reference.SaveToString());
    }
}

} // namespace tarn
