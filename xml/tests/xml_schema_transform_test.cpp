/*
 * Builds one small order in memory and drives it through schema validation and style sheet
 * transformation, judging the results both through the helper and through xmllint run on saved
 * files. The order tests start from buildSchemaOrder on a fresh TXMLDocHelper, then prune, spoil,
 * save or transform it. Files go into a temporary directory that disappears with the test. Saved
 * bytes are compared with ToWin1251 text because files are written in Windows-1251, while the text
 * that TransformNode returns is compared as a QString.
 */
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>

#include "xml_test_support.h"

#include <platform/codec/text_codec.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using test::RunXmlTool;
using test::XmlTestData;

// An order as the writers build it: some optional elements stay without data.
static void buildSchemaOrder(TXMLDocHelper &doc)
{
    doc.NewDocument(u"ORDER"_s, false, false);
    doc.CreateNodePath({}, {u"HEADER"_s, u"DOC_NUM"_s}, true).SetText(u"П-15/Ж"_s);
    TXMLDocHelper::SetNodeDate(doc.CreateNodePath({}, {u"HEADER"_s, u"DOC_DATE"_s}, true),
                               QDate(2024, 3, 1));
    doc.SetStdDateTime(doc.SelectNode({}, u"HEADER"_s), false,
                       QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0)));
    // These three elements get no text, and the order fails validation until RemoveEmptyElements
    // drops them. CLIENT goes too, as both of its children are empty.
    doc.CreateNodePath({}, {u"HEADER"_s, u"NOTE"_s}, true);
    doc.CreateNodePath({}, {u"CLIENT"_s, u"NAME"_s}, true);
    doc.CreateNodePath({}, {u"CLIENT"_s, u"INN"_s}, true);
    doc.AppendElement({}, u"AMOUNT"_s).SetText(u"1500.25"_s);
    // AMOUNT must already hold its number here: the words are made from it and land in its
    // amount_in_writing attribute. 1500.25 with RUB starts with "Одна тысяча пятьсот" and ends
    // with "руб. 25 коп."
    doc.AddAmountInWords(u"AMOUNT"_s, u"RUB"_s);
}

TEST(XmlSchema, SavedOrderValidatesAfterEmptyElementsAreRemoved)
{
    const QString schema = XmlTestData(u"schema/order.xsd"_s);
    TXMLDocHelper doc;
    buildSchemaOrder(doc);
    // The document was built through calls and not parsed from text, yet a failed validation must
    // still give a reason and a line above zero.
    const TXMLParseError before = doc.ValidateAgainstSchema(schema);
    EXPECT_NE(before.ErrorCode, 0);
    EXPECT_FALSE(before.Reason.isEmpty());
    EXPECT_GT(before.Line, 0);

    doc.RemoveEmptyElements();
    const TXMLParseError after = doc.ValidateAgainstSchema(schema);
    EXPECT_EQ(after.ErrorCode, 0) << after.Reason.toStdString();
    EXPECT_EQ(doc.ValidateAgainstSchema(u"file://"_s + schema).ErrorCode, 0);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"order.xml"_s);
    doc.SaveToFile(file);
    const QByteArray bytes = test::XmlReadBytes(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"));
    EXPECT_FALSE(bytes.contains("CLIENT")) << bytes.constData();
    // The attribute is matched by its start and its end. The second piece also pins that the
    // closing quote is followed at once by the element's text, so no other attribute may come
    // after the words.
    EXPECT_TRUE(bytes.contains(ToWin1251(u"amount_in_writing=\"Одна тысяча пятьсот"_s)));
    EXPECT_TRUE(bytes.contains(ToWin1251(u" руб. 25 коп.\">1500.25</AMOUNT>"_s)));
    // xmllint reads the file from disk, so this also covers what saving does to the document,
    // which the in-memory validation above can't see.
    const test::XmlToolResult lint =
        RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file});
    EXPECT_EQ(lint.ExitCode, 0) << lint.Output.toStdString();
}

TEST(XmlSchema, InvalidDocumentIsRejectedByUsAndByXmllint)
{
    const QString schema = XmlTestData(u"schema/order.xsd"_s);
    TXMLDocHelper doc;
    buildSchemaOrder(doc);
    // Pruning first leaves an order that the test above shows to be valid, so the comma in 12,5 is
    // the one thing left to reject and the reason has to name AMOUNT.
    doc.RemoveEmptyElements();
    doc.SelectNode({}, u"AMOUNT"_s).SetText(u"12,5"_s);
    const TXMLParseError error = doc.ValidateAgainstSchema(schema);
    EXPECT_NE(error.ErrorCode, 0);
    EXPECT_TRUE(error.Reason.contains(u"AMOUNT"_s)) << error.Reason.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(u"order.xml"_s);
    doc.SaveToFile(file);
    EXPECT_NE(RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file}).ExitCode, 0);

    // A schema that can't be loaded comes back as an error result, not as an exception and not as
    // success.
    EXPECT_NE(doc.ValidateAgainstSchema(dir.filePath(u"missing.xsd"_s)).ErrorCode, 0);
}

TEST(XmlTransform, TransformNodeGivesUtf16DeclaredText)
{
    TXMLDocHelper doc;
    buildSchemaOrder(doc);
    const QString text = doc.TransformNode(XmlTestData(u"schema/order_report.xsl"_s));
    EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"<LINE>Поручение № П-15/Ж</LINE>"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"<SUM>Одна тысяча пятьсот"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u" руб. 25 коп.</SUM>"_s)) << text.toStdString();

    // The style sheet may come as its text.
    const QString inline_ = uR"(<xsl:stylesheet version="1.0"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:output method="text"/>
        <xsl:template match="/">№<xsl:value-of select="ORDER/HEADER/DOC_NUM"/></xsl:template>
        </xsl:stylesheet>)"_s;
    // With the text output method there is no declaration, so the whole result can be compared:
    // the literal № followed by DOC_NUM.
    EXPECT_EQ(doc.TransformNode(inline_), u"№П-15/Ж"_s);
    EXPECT_THROW(doc.TransformNode(u"<xsl:stylesheet"_s), Exception);
}

TEST(XmlTransform, FileIsWrittenInWindows1251)
{
    QTemporaryDir dir;
    TXMLDocHelper doc;
    buildSchemaOrder(doc);
    const QString in = dir.filePath(u"order.xml"_s);
    const QString out = dir.filePath(u"report.xml"_s);
    doc.SaveToFile(in);
    // The same style sheet gives a UTF-16 declaration through TransformNode and a windows-1251 one
    // here, so the encoding depends on where the result goes.
    TransformXMLFile(in, XmlTestData(u"schema/order_report.xsl"_s), out);
    const QByteArray bytes = test::XmlReadBytes(out);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains(ToWin1251(u"Поручение № П-15/Ж"_s))) << bytes.constData();
    EXPECT_EQ(RunXmlTool(u"xmllint"_s, {u"--noout"_s, out}).ExitCode, 0);

    // The root is never closed, so loading the input fails. The message must name the input file,
    // although the output file from the first run still exists.
    test::XmlWriteBytes(in, "<ORDER>");
    try {
        TransformXMLFile(in, XmlTestData(u"schema/order_report.xsl"_s), out);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Ошибка открытия файла "_s + in + u'.');
    }
}

// A style sheet may read local files it names, but never write files or use the network, and
// nothing it loads brings in external entities or DTDs.
TEST(XmlTransform, StyleSheetsCannotWriteFilesReachTheNetworkOrExpandEntities)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"written.txt"_s);
    const QString writer = uR"(<xsl:stylesheet version="1.1"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
        <xsl:template match="/"><xsl:document href="%1" method="text">owned</xsl:document>
        <OUT/></xsl:template></xsl:stylesheet>)"_s.arg(target);
    const QString reader = uR"X(<xsl:stylesheet version="1.0"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:template match="/">
        <OUT><xsl:value-of select="document('http://127.0.0.1:9/x.xml')"/></OUT>
        </xsl:template></xsl:stylesheet>)X"_s;
    TXMLDocHelper doc;
    doc.LoadFromString(u"<R/>"_s);
    // The exception alone would not prove enough, since the file could be written before the error
    // is raised; its absence is checked as well.
    EXPECT_THROW(doc.TransformNode(writer), Exception);
    EXPECT_FALSE(QFileInfo::exists(target));
    // The failed document() call must surface as an exception. An empty node set would let the
    // sheet finish with an empty OUT and hide the refusal.
    EXPECT_THROW(doc.TransformNode(reader), Exception);

    // The imported style sheet and the documents it reads name files through entities and a
    // DTD: they come out empty.
    const QString text = doc.TransformNode(XmlTestData(u"schema/leak_main.xsl"_s));
    EXPECT_TRUE(text.contains(u"<FROM_IMPORT>[]</FROM_IMPORT><FROM_DOCUMENT/><FROM_DTD/>"_s))
        << text.toStdString();
}

} // namespace tarn
