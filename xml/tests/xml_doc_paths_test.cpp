/*
 * Pins down how TXMLDocHelper finds, reads, creates and replaces elements, using small documents
 * held in string literals. No test shares a document with another. Lookups take a starting node
 * and a path; an empty starting node stands for the document element, and a failed lookup gives a
 * node that tests false. The sibling walk at the end works differently: it moves the caller's node
 * and needs a reset beforehand.
 */
#include <xml/xml_doc_helper.h>

#include "xml_test_support.h"

#include <foundation/text/bcd.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// B occurs under A first as a grandchild and then as a child, and L3 lies four levels below ROOT.
// The depth tests count on both, so moving these elements changes their expected results.
static void loadPathsDoc(TXMLDocHelper &doc)
{
    doc.LoadFromString(uR"(<ROOT>
  <HEADER><DOC_NUM>7</DOC_NUM><DATE>2024-01-31</DATE></HEADER>
  <A><X><B>grandchild</B></X><B>child</B></A>
  <DEEP><L1><L2><L3>deep</L3></L2></L1></DEEP>
  <p:Q xmlns:p="urn:q" p:kind="one" plain="two">prefixed</p:Q>
</ROOT>)"_s);
}

TEST(XmlDocPaths, SeparatorsAddressTheSameElement)
{
    TXMLDocHelper doc;
    loadPathsDoc(doc);
    const TXMLNode expected = doc.SelectNode({}, u"HEADER/DOC_NUM"_s);
    ASSERT_TRUE(expected);
    // Leading, doubled and trailing slashes add no empty component to the path.
    for (const QString &path : {u"HEADER.DOC_NUM"_s, u"HEADER\\DOC_NUM"_s, u"/HEADER//DOC_NUM/"_s})
        EXPECT_EQ(doc.SelectNode({}, path), expected) << path.toStdString();
}

TEST(XmlDocPaths, DepthDecidesHowFarOneComponentIsSearched)
{
    TXMLDocHelper doc;
    loadPathsDoc(doc);
    // Depth 0 finds the grandchild first: it comes before the child B in document order.
    EXPECT_EQ(doc.SelectNode({}, u"A/B"_s, false, 0).Text(), u"grandchild"_s);
    EXPECT_EQ(doc.SelectNode({}, u"A/B"_s, false, 1).Text(), u"child"_s);
    EXPECT_TRUE(doc.SelectNode({}, u"X/B"_s, false, 0));
    EXPECT_FALSE(doc.SelectNode({}, u"X/B"_s, false, 1));
    EXPECT_FALSE(doc.SelectNode({}, u"DEEP/L2"_s, false, 1));
    // Depth 0 still has a limit in SelectNode: it reached B two levels below A, but L3 is three
    // levels below DEEP and is not found.
    EXPECT_FALSE(doc.SelectNode({}, u"DEEP/L3"_s, false, 0));

    EXPECT_EQ(doc.FindNode({}, u"L3"_s, false, 0).Text(), u"deep"_s);
    EXPECT_FALSE(doc.FindNode({}, u"L3"_s, false, 1));
    // Counting from ROOT, DEEP is 1, L1 is 2, L2 is 3 and L3 is 4, so 4 is the smallest limit that
    // finds it. In FindNode 0 reaches that far too.
    EXPECT_FALSE(doc.FindNode({}, u"L3"_s, false, 3));
    EXPECT_TRUE(doc.FindNode({}, u"L3"_s, false, 4));
}

TEST(XmlDocPaths, CheckParentNameSkipsOrAnswersTheParent)
{
    TXMLDocHelper doc;
    loadPathsDoc(doc);
    const TXMLNode header = doc.SelectNode({}, u"HEADER"_s);
    // With the flag set, a first component equal to the starting node's own name is used up by
    // that node, and DOC_NUM is sought below it. Without the flag, HEADER is sought inside HEADER
    // and the lookup fails.
    EXPECT_EQ(doc.SelectNode(header, u"HEADER/DOC_NUM"_s, true).Text(), u"7"_s);
    EXPECT_FALSE(doc.SelectNode(header, u"HEADER/DOC_NUM"_s, false));
    EXPECT_EQ(doc.SelectNode(header, u"HEADER"_s, true), header);
    EXPECT_EQ(doc.SelectNode({}, u"ROOT/HEADER"_s, true), header);
}

TEST(XmlDocPaths, PrefixedNamesAndAttributes)
{
    TXMLDocHelper doc;
    loadPathsDoc(doc);
    const TXMLNode q = doc.SelectNode({}, u"p:Q"_s);
    ASSERT_TRUE(q);
    EXPECT_EQ(q.NodeName(), u"p:Q"_s);
    EXPECT_FALSE(doc.SelectNode({}, u"Q"_s));
    EXPECT_EQ(TXMLDocHelper::GetAttribute(q, u"p:kind"_s), u"one"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(q, u"plain"_s), u"two"_s);
    // QString() compares equal to an empty string, so this does not tell a null result from an
    // empty one.
    EXPECT_EQ(TXMLDocHelper::GetAttribute(q, u"missing"_s), QString());
    EXPECT_TRUE(TXMLDocHelper::HasAttribute(q, u"p:kind"_s));
    TXMLDocHelper::RemoveAttribute(q, u"p:kind"_s);
    EXPECT_FALSE(TXMLDocHelper::HasAttribute(q, u"p:kind"_s));
    TXMLDocHelper::SetAttribute(q, u"p:kind"_s, u"a\"<&>"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(q, u"p:kind"_s), u"a\"<&>"_s);
    EXPECT_TRUE(doc.SaveToString().contains("p:kind=\"a&quot;&lt;&amp;&gt;\""));
}

TEST(XmlDocPaths, MissingRequiredElementNamesParentAndPath)
{
    TXMLDocHelper doc;
    loadPathsDoc(doc);
    const TXMLNode header = doc.SelectNode({}, u"HEADER"_s);
    EXPECT_EQ(doc.GetNodeValue(header, u"NOPE/X"_s, false), QString());
    try {
        doc.MustGetNodeValue(header, u"NOPE/X"_s);
        FAIL() << "no exception";
    } catch (const EXMLMustGetValue &error) {
        EXPECT_EQ(error.Message(), u"Не найден элемент XML HEADER/NOPE/X"_s);
    }
}

TEST(XmlDocPaths, NodeValuesAsDecimals)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R><A>1234.50</A><B/><C>12,5</C><D>abc</D></R>"_s);
    const TBcd a = doc.GetNodeBCD({}, u"A"_s, true);
    EXPECT_EQ(a.ToText(u'.'), u"1234.50"_s);
    // An empty element gives null even where the value is required.
    EXPECT_TRUE(doc.GetNodeBCD({}, u"B"_s, true).IsNull());
    EXPECT_TRUE(doc.GetNodeBCD({}, u"MISSING"_s, false).IsNull());
    EXPECT_EQ(doc.GetNodeBCD({}, u"C"_s, true).ToText(u'.'), u"12.5"_s);
    try {
        doc.GetNodeBCD({}, u"D"_s, true);
        FAIL() << "no exception";
    } catch (const EConvertError &error) {
        // The path text names the parent, which is none here.
        EXPECT_EQ(error.Message(),
                  u"Не удалось преобразовать значение тэга «/D» \"abc\" к числу"_s);
    }
}

TEST(XmlDocPaths, BuildingElements)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"R"_s, false, false);
    const TXMLNode inner = doc.CreateNodePath({}, {u"A"_s, u"B"_s}, true);
    EXPECT_EQ(doc.CreateNodePath({}, {u"A"_s, u"B"_s}, true), inner);
    // False builds the whole path anew: a second A with its own B, not a second B in the first A.
    // The lookup of A below still gives the first one.
    const TXMLNode fresh = doc.CreateNodePath({}, {u"A"_s, u"B"_s}, false);
    EXPECT_NE(fresh, inner);
    const TXMLNode a = doc.SelectNode({}, u"A"_s);
    doc.InsertElementAfter(a, u"AFTER_A"_s).SetText(u"x"_s);
    doc.InsertElementAfter(inner, u"AFTER_B"_s);
    doc.AppendElement(a, u"LAST"_s).SetText(u"<b>&amp;</b>"_s);
    // AFTER_A stands between the two A elements, and LAST closes the first A. SetText takes its
    // argument as plain characters, so the entity in it is escaped once more.
    EXPECT_EQ(doc.SaveToString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"
                         "<R><A><B/><AFTER_B/><LAST>&lt;b&gt;&amp;amp;&lt;/b&gt;</LAST></A>"
                         "<AFTER_A>x</AFTER_A><A><B/></A></R>\n"));
    EXPECT_EQ(TXMLDocHelper::FindAncestor(inner, u"R"_s), doc.GetDocumentElement());
    EXPECT_FALSE(TXMLDocHelper::FindAncestor(inner, u"NONE"_s));
}

TEST(XmlDocPaths, SetInnerXmlReplacesTheElementInTheRootsNamespace)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R xmlns=\"urn:doc\"><BODY><OLD/></BODY><TAIL/></R>"_s);
    const TXMLNode body = doc.SelectNode({}, u"BODY"_s);
    const TXMLNode replaced = doc.SetInnerXML(body, u"<ITEM>Щ &amp; 1</ITEM><ITEM>2</ITEM>"_s);
    EXPECT_EQ(doc.GetNodeValue({}, u"BODY/ITEM"_s, true), u"Щ & 1"_s);
    EXPECT_EQ(replaced.NodeName(), u"BODY"_s);
    const QByteArray saved = doc.SaveToString();
    // ITEM is written without an xmlns of its own, which shows that the fragment's elements joined
    // the root's default namespace.
    EXPECT_TRUE(saved.contains("<R xmlns=\"urn:doc\"><BODY><ITEM>")) << saved.constData();
    EXPECT_TRUE(saved.contains("</BODY><TAIL/></R>")) << saved.constData();

    EXPECT_THROW(doc.SetInnerXML(doc.GetDocumentElement(), u"<X/>"_s), EArgumentError);
    const TXMLNode tail = doc.SelectNode({}, u"TAIL"_s);
    EXPECT_THROW(doc.SetInnerXML(tail, u"<open>"_s), EXMLParse);
    // A fragment that fails to parse must leave the old element in place.
    EXPECT_EQ(doc.SelectNode({}, u"TAIL"_s), tail);
}

TEST(XmlDocPaths, WellFormedFragments)
{
    struct Case
    {
        const char16_t *text;
        bool wellFormed;
    };
    // A fragment may hold several top-level elements or bare text. An unescaped > is refused like
    // <, although XML itself allows it in text.
    const Case cases[] = {
        {u"<A>1</A><B/>", true},   {u"plain text", true},      {u"a <b", false},
        {u"<A>1</B>", false},      {u"<A x='1'>Ж</A>", true},  {u"a > b", false},
        {u"&amp; and &lt;", true}, {u"<A><B></A></B>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(TXMLDocHelper::IsWellFormedFragment(QString::fromUtf16(c.text)), c.wellFormed);
    }
}

TEST(XmlDocPaths, SiblingWalkStaysOnTheFirstNodeOnce)
{
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R><A/><B/><C/></R>"_s);
    TXMLNode node = doc.GetDocumentElement().FirstChild();
    // The walk keeps its state outside node. After the reset the first call tests node where it
    // stands; each later call moves to the next sibling before testing, here to B, C and then
    // null.
    ResetSiblingWalk();
    EXPECT_TRUE(NextSiblingIs(node, u"A"_s));
    EXPECT_FALSE(NextSiblingIs(node, u"A"_s));
    EXPECT_EQ(node.NodeName(), u"B"_s);
    EXPECT_TRUE(NextSiblingIs(node, u"C"_s));
    EXPECT_FALSE(NextSiblingIs(node, u"C"_s));
    EXPECT_TRUE(node.IsNull());
}

} // namespace tarn
