/*
 * Checks how the text of a schema becomes a tree of items and what that tree then answers. Tests
 * build a small schema as text and load it into a TSchemaDocHelper; where choices matter they call
 * NormalizeChoices before looking at the result. The tree is then either printed whole as one
 * compact line or probed by root name and path through FindItem. The state tests also write values
 * into items and watch RequiredState follow, so there the order of filling, checking and clearing
 * matters. Cases kept in tables run in loops that name the current row in a failure.
 */
#include <xml/checks/xsd_schema.h>

#include "xml_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A schema of the empty namespace around body.
QByteArray xsd(const QString &body)
{
    // Binds the xs prefix for the body and sets no targetNamespace, so an unprefixed type="T"
    // means a type declared in the body itself. The declaration names no encoding, which XML reads
    // as UTF-8, matching the bytes returned.
    return (u"<?xml version=\"1.0\"?>"
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "elementFormDefault=\"qualified\">"_s +
            body + u"</xs:schema>"_s)
        .toUtf8();
}

// Keeps the numeric value of the unbounded marker out of the expected trees: minOccurs 0 with
// maxOccurs "unbounded" prints as [0,u], while 2 and 3 print as [2,3].
QString bound(int value)
{
    return value == kXSDUnbounded ? u"u"_s : QString::number(value);
}

// An item and its children as "name[min,max](children)", "*" and "-" for choices and sequences.
QString dump(const TXSDItem &item)
{
    QString text =
        item.DisplayName() + u'[' + bound(item.MinOccurs) + u',' + bound(item.MaxOccurs) + u']';
    // A leaf prints no parentheses at all, so an element of an empty type looks just like one of a
    // simple type: V[1,1] and E[1,1] in the table below.
    if (item.HasChildren()) {
        QStringList children;
        // Children are printed depth first and in their stored order, so an expected tree checks
        // the order of the items as well as their names and bounds.
        for (const auto &child : item.Children())
            children.append(dump(*child));
        text += u'(' + children.join(u' ') + u')';
    }
    return text;
}

// Root elements follow the order the helper keeps them in; the row with R and D expects R first,
// as it is declared first.
QString dumpRoots(const TSchemaDocHelper &schema)
{
    QStringList roots;
    for (const auto &item : schema.GetRootItems())
        roots.append(dump(*item));
    return roots.join(u' ');
}

} // namespace

TEST(XSDSchema, ContentModelsBecomeTheItemTree)
{
    struct Case
    {
        const char *what;
        QString body;
        QString tree; // after NormalizeChoices
    };
    // Two rows worth tracing. In the nested choice, the choice has minOccurs 0 and prints as
    // *[0,1]; B has the default minimum of 1 and ends as B[0,1], because another alternative may
    // be taken, while C states 2 and 3 and keeps them. In the row after it, the inner sequence
    // makes the item -[1,1], and the choice that follows puts B into that same item, so B stays
    // [1,1] and no "*" appears.
    const Case cases[] = {
        {"an inline type's sequence goes straight into its element",
         u"<xs:element name=\"D\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"A\" type=\"xs:string\"/>"
         "<xs:element name=\"B\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
         "</xs:sequence></xs:complexType></xs:element>"_s,
         u"D[1,1](A[1,1] B[0,u])"_s},
        {"a named type, and a simple named type adds nothing",
         u"<xs:element name=\"D\" type=\"T\"/>"
         "<xs:complexType name=\"T\"><xs:sequence><xs:element name=\"A\" type=\"S\"/>"
         "</xs:sequence></xs:complexType>"
         "<xs:simpleType name=\"S\"><xs:restriction base=\"xs:string\"/></xs:simpleType>"_s,
         u"D[1,1](A[1,1])"_s},
        {"a nested choice gets an item, its elements are optional, a choice's own bounds kept",
         u"<xs:element name=\"D\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"A\" type=\"xs:string\"/>"
         "<xs:choice minOccurs=\"0\"><xs:element name=\"B\" type=\"xs:string\"/>"
         "<xs:element name=\"C\" type=\"xs:string\" minOccurs=\"2\" maxOccurs=\"3\"/>"
         "</xs:choice></xs:sequence></xs:complexType></xs:element>"_s,
         u"D[1,1](A[1,1] *[0,1](B[0,1] C[2,3]))"_s},
        {"a later choice or sequence of the same group joins the first one's item",
         u"<xs:element name=\"D\"><xs:complexType><xs:sequence>"
         "<xs:sequence><xs:element name=\"A\" type=\"xs:string\"/></xs:sequence>"
         "<xs:choice><xs:element name=\"B\" type=\"xs:string\"/></xs:choice>"
         "</xs:sequence></xs:complexType></xs:element>"_s,
         u"D[1,1](-[1,1](A[1,1] B[1,1]))"_s},
        {"a choice that is the whole content model gets no item, its elements are optional",
         u"<xs:element name=\"D\"><xs:complexType><xs:choice>"
         "<xs:element name=\"A\" type=\"xs:string\"/><xs:element name=\"B\" type=\"xs:string\"/>"
         "</xs:choice></xs:complexType></xs:element>"_s,
         u"D[1,1](A[0,1] B[0,1])"_s},
        {"all, and an all nested through a group reference adds nothing",
         u"<xs:group name=\"G\"><xs:sequence><xs:element name=\"X\" type=\"xs:string\"/>"
         "</xs:sequence></xs:group>"
         "<xs:element name=\"D\"><xs:complexType><xs:all>"
         "<xs:element name=\"A\" type=\"xs:string\"/>"
         "<xs:element name=\"B\" type=\"xs:string\" minOccurs=\"0\"/>"
         "</xs:all></xs:complexType></xs:element>"
         "<xs:element name=\"E\"><xs:complexType><xs:sequence><xs:group ref=\"G\"/>"
         "<xs:any processContents=\"skip\"/><xs:element name=\"Y\" type=\"xs:int\"/>"
         "</xs:sequence></xs:complexType></xs:element>"_s,
         u"D[1,1](A[1,1] B[0,1]) E[1,1](Y[1,1])"_s},
        {"an extension is its base's particles then its own; attributes add nothing",
         u"<xs:complexType name=\"Base\"><xs:sequence><xs:element name=\"A\" type=\"xs:string\"/>"
         "</xs:sequence><xs:attribute name=\"n\" type=\"xs:string\"/></xs:complexType>"
         "<xs:complexType name=\"Derived\"><xs:complexContent><xs:extension base=\"Base\">"
         "<xs:sequence><xs:element name=\"B\" type=\"xs:string\" minOccurs=\"0\"/></xs:sequence>"
         "</xs:extension></xs:complexContent></xs:complexType>"
         "<xs:element name=\"D\" type=\"Derived\"/>"_s,
         u"D[1,1](A[1,1] B[0,1])"_s},
        {"simple content and empty types add nothing; a reference is a leaf",
         u"<xs:element name=\"R\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"Q\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element>"
         "<xs:element name=\"D\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"V\"><xs:complexType><xs:simpleContent>"
         "<xs:extension base=\"xs:string\"><xs:attribute name=\"c\" type=\"xs:string\"/>"
         "</xs:extension></xs:simpleContent></xs:complexType></xs:element>"
         "<xs:element name=\"E\"><xs:complexType/></xs:element>"
         "<xs:element ref=\"R\" minOccurs=\"0\"/>"
         "</xs:sequence></xs:complexType></xs:element>"_s,
         u"R[1,1](Q[1,1]) D[1,1](V[1,1] E[1,1] R[0,1])"_s},
        {"a type containing itself is walked once on a path",
         u"<xs:complexType name=\"Node\"><xs:sequence>"
         "<xs:element name=\"Name\" type=\"xs:string\"/>"
         "<xs:element name=\"Child\" type=\"Node\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
         "</xs:sequence></xs:complexType>"
         "<xs:element name=\"Tree\" type=\"Node\"/>"_s,
         u"Tree[1,1](Name[1,1] Child[0,u])"_s},
        {"two types containing each other end too",
         u"<xs:complexType name=\"P\"><xs:sequence><xs:element name=\"Q\" type=\"Q\" "
         "minOccurs=\"0\"/></xs:sequence></xs:complexType>"
         "<xs:complexType name=\"Q\"><xs:sequence><xs:element name=\"P\" type=\"P\" "
         "minOccurs=\"0\"/></xs:sequence></xs:complexType>"
         "<xs:element name=\"D\" type=\"P\"/>"_s,
         u"D[1,1](Q[0,1](P[0,1]))"_s},
        {"maxOccurs 0 is kept",
         u"<xs:element name=\"D\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"A\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"0\"/>"
         "</xs:sequence></xs:complexType></xs:element>"_s,
         u"D[1,1](A[0,0])"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new helper for each row, so no row can see the items or types of the schema before it.
        TSchemaDocHelper schema;
        // A failed load ends the whole test, later rows included, since the comparison would have
        // no tree to work on; a wrong tree below only marks its own row and the loop goes on.
        ASSERT_TRUE(schema.LoadSchema(xsd(c.body)));
        // Has to come before the dump, because the expected trees hold the bounds as they stand
        // after this step.
        schema.NormalizeChoices();
        // For the recursive types the expected text also shows where the walk stops. Tree is of
        // type Node and so is its Child, but Node is already open on that path, so Child stays a
        // leaf. With P and Q, D opens P, its Q opens Q, and the inner P is left without children.
        EXPECT_EQ(dumpRoots(schema), c.tree);
    }
}

// Here the default prefix is the schema language and t is the target namespace, the reverse of
// what xsd() sets up. So "string" must resolve to the built-in type and "t:T" to the declared one.
// The reference back to D ends as the leaf D[0,1], which also keeps D from containing itself
// without end.
TEST(XSDSchema, TargetNamespacePrefixesResolve)
{
    TSchemaDocHelper schema;
    ASSERT_TRUE(schema.LoadSchema(
        u"<schema xmlns=\"http://www.w3.org/2001/XMLSchema\" xmlns:t=\"urn:t\" "
        "targetNamespace=\"urn:t\"><element name=\"D\" type=\"t:T\"/>"
        "<complexType name=\"T\"><sequence><element name=\"A\" type=\"string\"/>"
        "<element ref=\"t:D\" minOccurs=\"0\"/></sequence></complexType></schema>"_s.toUtf8()));
    EXPECT_EQ(dumpRoots(schema), u"D[1,1](A[1,1] D[0,1])"_s);
}

// Each input must make LoadSchema return false and leave the helper empty but still usable for
// lookups.
TEST(XSDSchema, WhatDoesNotLoad)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Ten elements of a type of ten elements of a type ... six levels down: a million items.
    QString product =
        u"<xs:complexType name=\"T0\"><xs:sequence>"
        "<xs:element name=\"L\" type=\"xs:string\"/></xs:sequence></xs:complexType>"_s;
    // Level 0 is written above, so each level can refer to the one below it. The text stays short
    // while the tree multiplies: D would hold 10 items, then 100, up to 1,000,000 at the sixth
    // step, each of those with one L below it.
    for (int level = 1; level <= 6; ++level) {
        product += u"<xs:complexType name=\"T%1\"><xs:sequence>"_s.arg(level);
        for (int i = 0; i < 10; ++i)
            product += u"<xs:element name=\"E%1\" type=\"T%2\"/>"_s.arg(i).arg(level - 1);
        product += u"</xs:sequence></xs:complexType>"_s;
    }
    product += u"<xs:element name=\"D\" type=\"T6\"/>"_s;
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not XML", "just text"},
        {"XML but no schema", "<a><b/></a>"},
        {"a type it does not declare", xsd(u"<xs:element name=\"D\" type=\"Missing\"/>"_s)},
        {"an include it cannot read",
         xsd(u"<xs:include schemaLocation=\"/nonexistent/other.xsd\"/>"_s)},
        {"a tree too large to hold", xsd(product)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSchemaDocHelper schema;
        EXPECT_FALSE(schema.LoadSchema(c.bytes));
        // A refused schema must not leave part of its tree behind, which matters most for the
        // oversized one, where loading could stop halfway.
        EXPECT_TRUE(schema.GetRootItems().empty());
        // A lookup in the empty helper answers null rather than failing.
        EXPECT_EQ(schema.FindItem({}, u"L"_s), nullptr);
    }
}

// Paths: the document element D with A, a choice of B (with C below) and E, and an optional F.
class XSDSchemaPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other stands before D on purpose: an empty root name finds the first root element, and
        // the path table can tell that from finding D. A fatal failure here keeps googletest from
        // running the test body.
        ASSERT_TRUE(schema.LoadSchema(
            xsd(u"<xs:element name=\"Other\" type=\"xs:string\"/>"
                "<xs:element name=\"D\"><xs:complexType><xs:sequence>"
                "<xs:element name=\"A\" type=\"xs:string\"/>"
                "<xs:choice><xs:element name=\"B\"><xs:complexType><xs:sequence>"
                "<xs:element name=\"C\" type=\"xs:string\"/></xs:sequence></xs:complexType>"
                "</xs:element><xs:element name=\"E\" type=\"xs:string\"/></xs:choice>"
                "<xs:element name=\"F\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
                "<xs:element name=\"G\" type=\"xs:string\"/></xs:sequence></xs:complexType>"
                "</xs:element>"
                "</xs:sequence></xs:complexType></xs:element>"_s)));
        // The state test expects B and E to be optional although both have the default minimum of
        // 1, so the bounds must be read after this step.
        schema.NormalizeChoices();
    }

    // Googletest builds a new fixture for each test, so values written in one test never reach
    // another.
    TSchemaDocHelper schema;
};

TEST_F(XSDSchemaPaths, PathsPassChoicesAndSequencesUnnamed)
{
    struct Case
    {
        QString root;
        QString path;
        QString found; // the item's name and parent's display name, empty when none
    };
    // B sits inside the choice, yet "B/C" finds C without naming that level, and E reports "*" as
    // its parent. Naming "*" finds the choice itself. Letter case, backslashes and extra slashes
    // make no difference, but each step looks only at its own level: "C" alone finds nothing below
    // D.
    const Case cases[] = {
        {u"D"_s, u"A"_s, u"A<D"_s},
        {u"d"_s, u"a"_s, u"A<D"_s},
        {u"D"_s, u"B/C"_s, u"C<B"_s},
        {u"D"_s, u"B\\C"_s, u"C<B"_s},
        {u"D"_s, u"/B//C/"_s, u"C<B"_s},
        {u"D"_s, u"E"_s, u"E<*"_s},
        {u"D"_s, u""_s, u"D<"_s},
        {u""_s, u""_s, u"Other<"_s},
        {u""_s, u"A"_s, {}},
        {u"D"_s, u"*"_s, u"*<D"_s},
        {u"D"_s, u"C"_s, {}},
        {u"D"_s, u"A/X"_s, {}},
        {u"D"_s, u"X/A"_s, {}},
        {u"Missing"_s, u"A"_s, {}},
    };
    for (const Case &c : cases) {
        // The rows have no description, so the root and path themselves identify a failing one.
        SCOPED_TRACE(QString(c.root + u" " + c.path).toStdString());
        const TXSDItem *item = schema.FindItem(c.root, c.path);
        // The "<" separates a found root element from no result: D without a named parent gives
        // "D<", a miss gives an empty string.
        const QString found = item == nullptr
                                  ? QString()
                                  : item->DisplayName() + u'<' + item->Parent()->DisplayName();
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(XSDSchemaPaths, StatesFollowTheFilledValues)
{
    struct Case
    {
        const char *what;
        QStringList filled;                    // paths given a value
        QList<std::pair<QString, int>> states; // path and its RequiredState
    };
    // G has a minimum of 1 but counts as required only once F is in use, through a value in F or
    // in G itself. Likewise C waits for B to be chosen, while E stays optional after that choice.
    const Case cases[] = {
        {"nothing filled: required below the root, optional below an optional or a choice",
         {},
         {{u"A"_s, 1}, {u"B"_s, 0}, {u"B/C"_s, 0}, {u"E"_s, 0}, {u"F"_s, 0}, {u"F/G"_s, 0}}},
        {"a value below the optional element makes its required child required",
         {u"F/G"_s},
         {{u"F/G"_s, 1}, {u"B/C"_s, 0}}},
        {"a value of the optional element itself does too", {u"F"_s}, {{u"F/G"_s, 1}}},
        {"choosing an alternative makes what it requires required",
         {u"B"_s},
         {{u"B/C"_s, 1}, {u"E"_s, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All values of the row go in before any state is read, since a value changes the state of
        // other items too.
        for (const QString &path : c.filled)
            schema.FindItem(u"D"_s, path)->Value = u"x"_s;
        for (const auto &[path, state] : c.states) {
            SCOPED_TRACE(path.toStdString());
            EXPECT_EQ(int(schema.FindItem(u"D"_s, path)->RequiredState()), state);
        }
        // The rows share one tree, so each must leave it empty. A value left in F/G by the second
        // row would make G required in the third and hide whether a value in F alone does so.
        for (const QString &path : c.filled)
            schema.FindItem(u"D"_s, path)->Value.clear();
    }
}

// O is optional, M required in O, L required in M and K optional in M, so one value in K has to
// work upwards through two levels before it changes its sibling L.
TEST(XSDSchema, RequiredThroughAChainAndProhibitedBelowAZeroBound)
{
    TSchemaDocHelper schema;
    ASSERT_TRUE(schema.LoadSchema(
        xsd(u"<xs:element name=\"D\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"O\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"M\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"L\" type=\"xs:string\"/>"
            "<xs:element name=\"K\" type=\"xs:string\" minOccurs=\"0\"/>"
            "</xs:sequence></xs:complexType></xs:element>"
            "</xs:sequence></xs:complexType></xs:element>"
            "<xs:element name=\"Z\" minOccurs=\"0\" maxOccurs=\"0\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"Y\"><xs:complexType><xs:sequence>"
            "<xs:element name=\"X\" type=\"xs:string\"/>"
            "</xs:sequence></xs:complexType></xs:element>"
            "</xs:sequence></xs:complexType></xs:element>"
            "</xs:sequence></xs:complexType></xs:element>"_s)));
    schema.NormalizeChoices();
    TXSDItem *l = schema.FindItem(u"D"_s, u"O/M/L"_s);
    TXSDItem *k = schema.FindItem(u"D"_s, u"O/M/K"_s);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(l->RequiredState(), TXSDRequiredState::Optional);
    // With no value anywhere below it O is not in use, which is why L is still optional despite
    // its own minimum of 1.
    EXPECT_FALSE(schema.FindItem(u"D"_s, u"O"_s)->IsActive());
    // K itself may be left out; filling it puts M and O in use, and then L, which M requires, can
    // no longer be missing.
    k->Value = u"1"_s;
    EXPECT_EQ(l->RequiredState(), TXSDRequiredState::Required);
    EXPECT_EQ(schema.FindItem(u"D"_s, u"O/M"_s)->RequiredState(), TXSDRequiredState::Required);
    k->Value.clear();
    // The state goes back with the value, so it follows what is filled now and not what was filled
    // once.
    EXPECT_EQ(l->RequiredState(), TXSDRequiredState::Optional);

    // Z itself is at the element's level below the top: it and all below it are prohibited.
    EXPECT_EQ(schema.FindItem(u"D"_s, u"Z"_s)->RequiredState(), TXSDRequiredState::Prohibited);
    EXPECT_EQ(schema.FindItem(u"D"_s, u"Z/Y"_s)->RequiredState(), TXSDRequiredState::Prohibited);
    // X has a minimum of 1 and lies two levels below Z, yet the maximum of 0 on Z reaches through
    // Y and outweighs both minimums.
    EXPECT_EQ(schema.FindItem(u"D"_s, u"Z/Y/X"_s)->RequiredState(), TXSDRequiredState::Prohibited);
    // The document element is required; the root item is always in use.
    EXPECT_EQ(schema.FindItem(u"D"_s, {})->RequiredState(), TXSDRequiredState::Required);
    // K was cleared above, so no filled value is left that could make this item active.
    EXPECT_TRUE(schema.RootItem()->IsActive());
}

} // namespace tarn
