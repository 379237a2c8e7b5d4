/*
 * Checks loading and saving of whole documents by TXMLDocHelper: the encoding and declaration
 * written, the errors reported, and what a parser must not fetch. Outside programs and libxml2
 * itself serve as independent judges of the bytes saved. Much depends on the validation switch,
 * which is on for a new helper and has to be set before a load: with it on a bad string throws,
 * with it off the error is only recorded. Loading a file instead takes a flag that decides between
 * an exception and a false result.
 */
#include <xml/xml_doc_helper.h>

#include "xml_test_support.h"

#include <platform/codec/text_codec.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using test::RunXmlTool;
using test::XmlReadBytes;
using test::XmlTestData;

TEST(XmlDocSave, NewDocumentSavesWindows1251WithTheExactDeclaration)
{
    TXMLDocHelper doc;
    // The second argument puts the name in capitals, so order becomes ORDER in the saved text.
    doc.NewDocument(u"order"_s, true, false);
    ASSERT_TRUE(doc.IsLoaded());
    // "日" has no byte in Windows-1251: it must survive as a character reference.
    doc.AppendElement({}, u"NAME"_s).SetText(u"Ёлкин & сын <ООО> 日"_s);

    const QByteArray bytes = doc.SaveToString();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"))
        << bytes.constData();
    // The file is in Windows-1251, so the expected text is converted before the bytes are
    // compared. The character that has no byte there, U+65E5, is looked for below by its decimal
    // number, 26085.
    EXPECT_TRUE(bytes.contains(ToWin1251(u"<ORDER><NAME>Ёлкин &amp; сын &lt;ООО&gt; "_s)))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains("&#26085;")) << bytes.constData();

    QTemporaryDir dir;
    const QString file = dir.filePath(u"order.xml"_s);
    doc.SaveToFile(file);
    const test::XmlToolResult lint = RunXmlTool(u"xmllint"_s, {u"--noout"_s, file});
    EXPECT_EQ(lint.ExitCode, 0) << lint.Output.toStdString();
    // Read back by iconv as Windows-1251, which shows that the bytes really are in the declared
    // encoding and not merely labelled so.
    const test::XmlToolResult iconv =
        RunXmlTool(u"iconv"_s, {u"-f"_s, u"WINDOWS-1251"_s, u"-t"_s, u"UTF-8"_s, file});
    EXPECT_TRUE(iconv.Output.contains(u"Ёлкин"_s)) << iconv.Output.toStdString();

    TXMLDocHelper again;
    again.SetValidateOnParse(false);
    ASSERT_TRUE(again.LoadFromFile(file, true));
    EXPECT_EQ(again.GetNodeValue({}, u"NAME"_s, true), u"Ёлкин & сын <ООО> 日"_s);
}

// A document declared Windows-1251 is written in UTF-8 and converted by the helper itself: the
// bytes must be those libxml2 writes when it converts as it saves, for every kind of node and
// character (the code page's letters and signs, characters it lacks, line ends, quotes).
TEST(XmlDocSave, Windows1251SavingWritesTheBytesLibxml2Writes)
{
    struct TCase
    {
        const char *name;
        const char *encoding;
        const char16_t *text;
    };
    // The encoding's name comes in three spellings, since its case must not matter. The clef in
    // the second case lies outside the basic plane and takes two UTF-16 units, but must be saved
    // as one character.
    const TCase cases[] = {
        {"letters, signs and escapes", "Windows-1251",
         u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<R><A n=\"Ёё №€™ «»\">Щука "
         u"&amp; &lt;ёж&gt; \"q\" 'a'</A><B/><C></C></R>"},
        {"characters the code page lacks, in text, attributes and comments", "windows-1251",
         u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><R a=\"日本 ✓\"><!-- 日 -->"
         u"<X>𝄞 and ✓ and ÿ</X><?pi 日?></R>"},
        {"line ends, tabs and CDATA", "WINDOWS-1251",
         u"<?xml version=\"1.0\" encoding=\"WINDOWS-1251\" standalone=\"yes\"?><R>a&#13;b\n"
         u"<T v=\"1&#9;2&#10;3&#13;\">\tx</T><![CDATA[<ё>]]></R>\n<!-- after -->"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TXMLDocHelper doc;
        doc.LoadFromString(QString::fromUtf16(c.text));
        ASSERT_TRUE(doc.IsLoaded());
        const QByteArray bytes = doc.SaveToString();

        // The same document saved by libxml2 alone, converting to the declared encoding.
        const QByteArray utf8 = QString::fromUtf16(c.text).toUtf8();
        // The text declares Windows-1251 while the bytes are UTF-8; the encoding given here
        // overrides the declaration. Without it the letters would be misread.
        xmlDocPtr raw = xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        ASSERT_NE(raw, nullptr);
        xmlChar *expected = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(raw, &expected, &size, c.encoding);
        // Copies the buffer, so libxml2's memory can be released right after, by its own xmlFree.
        const QByteArray wanted(reinterpret_cast<const char *>(expected), size);
        xmlFree(expected);
        xmlFreeDoc(raw);
        EXPECT_EQ(bytes, wanted);
    }
}

TEST(XmlDocSave, DoctypeDocumentLoadsWithValidationOff)
{
    TXMLDocHelper doc;
    doc.NewDocument(u"REQ"_s, false, true);
    EXPECT_TRUE(doc.IsLoaded());
    // The DOCTYPE only names the root and declares no elements, so validating against it would
    // have nothing to go by.
    EXPECT_FALSE(doc.GetValidateOnParse());
    EXPECT_TRUE(doc.SaveToString().contains("<!DOCTYPE REQ>"));
}

TEST(XmlDocLoad, ParseErrorIsReportedByPosition)
{
    TXMLDocHelper doc;
    try {
        // B is still open when A is closed on the third line, which is where the error must point.
        doc.LoadFromString(u"<?xml version=\"1.0\"?>\n<A>\n  <B>1</A>\n"_s);
        FAIL() << "no exception";
    } catch (const EXMLParse &error) {
        EXPECT_EQ(error.Line(), 3);
        EXPECT_GT(error.LinePos(), 0);
        EXPECT_NE(error.ErrorCode(), 0);
        EXPECT_TRUE(error.Message().startsWith(u"Ошибка разбора XML документа:\rКод ошибки "_s));
        EXPECT_TRUE(error.Message().contains(u"\rСтрока 3\r"_s)) << error.Message().toStdString();
    }
    // A failed load leaves no half-built document behind.
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_TRUE(doc.GetDocumentElement().IsNull());

    doc.SetValidateOnParse(false);
    // With validation off the same kind of error does not throw; the caller has to look at
    // GetParseError or IsLoaded.
    EXPECT_NO_THROW(doc.LoadFromString(u"<A><B></A>"_s));
    EXPECT_EQ(doc.GetParseError().Line, 1);
    EXPECT_FALSE(doc.IsLoaded());
}

TEST(XmlDocLoad, FileErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(u"broken.xml"_s);
    test::XmlWriteBytes(broken, "<A>\n<B>\n");
    TXMLDocHelper doc;
    EXPECT_FALSE(doc.LoadFromFile(broken, false));
    EXPECT_EQ(doc.GetParseError().Url, broken);
    // The elements are never closed, so the error is met at the end of the text; the exact line is
    // left to the parser.
    EXPECT_GE(doc.GetParseError().Line, 2);
    try {
        doc.LoadFromFile(broken, true);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().startsWith(u"failed to parse XML document [FileName: "_s +
                                               broken + u", Error: "_s))
            << error.Message().toStdString();
    }
    // A file that does not exist is reported like a broken one: false and an error code other than
    // 0.
    EXPECT_FALSE(doc.LoadFromFile(dir.filePath(u"missing.xml"_s), false));
    EXPECT_NE(doc.GetParseError().ErrorCode, 0);
}

TEST(XmlDocLoad, ValidateOnParseChecksTheDocumentsOwnDtd)
{
    const QString valid = uR"(<?xml version="1.0"?>
<!DOCTYPE A [<!ELEMENT A (B)><!ELEMENT B (#PCDATA)>]><A><B>1</B></A>)"_s;
    // Well-formed, but A holds C where its DTD demands B, so only validation can object.
    const QString invalid = uR"(<?xml version="1.0"?>
<!DOCTYPE A [<!ELEMENT A (B)><!ELEMENT B (#PCDATA)>]><A><C>1</C></A>)"_s;
    TXMLDocHelper doc;
    EXPECT_NO_THROW(doc.LoadFromString(valid));
    EXPECT_TRUE(doc.IsLoaded());
    // The helper still holds the valid document here; the failed load must drop it as well.
    EXPECT_THROW(doc.LoadFromString(invalid), EXMLParse);
    EXPECT_FALSE(doc.IsLoaded());
    doc.SetValidateOnParse(false);
    doc.LoadFromString(invalid);
    EXPECT_TRUE(doc.IsLoaded());
}

TEST(XmlDocLoad, StreamHonoursTheDeclaredEncoding)
{
    QByteArray bytes = ToWin1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><A>Щука</A>"_s);
    // The buffer works on bytes itself and makes no copy, so the array has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TXMLDocHelper doc;
    doc.LoadFromStream(buffer);
    EXPECT_EQ(doc.GetDocumentElement().Text(), u"Щука"_s);
    // Saved again in the encoding the document declares.
    EXPECT_TRUE(doc.SaveToString().contains(ToWin1251(u"<A>Щука</A>"_s)));
}

// Files written by the peers' programs: Windows-1251 and UTF-8 (with a byte-order mark), with
// entities, character references, CDATA, comments and CR LF line ends.
TEST(XmlDocLoad, PeerFilesLoadWithTheirTexts)
{
    struct Case
    {
        const char *file;
        const char16_t *path;
        const char16_t *value;
    };
    // The same texts are expected from both encodings, with entities, references and CDATA already
    // resolved to plain characters.
    const Case cases[] = {
        {"peer/registrar_cp1251.xml", u"HEADER/DOC_NUM", u"Д-17/2024"},
        {"peer/registrar_cp1251.xml", u"HEADER/SENDER", u"ООО \"Ромашка\" & партнёры"},
        {"peer/registrar_cp1251.xml", u"NOTE", u"Цена <не> & \"указана\""},
        {"peer/registrar_cp1251.xml", u"CODE", u"ПР-5 <A>"},
        {"peer/registrar_utf8.xml", u"HEADER/DOC_NUM", u"Д-17/2024"},
        {"peer/registrar_utf8.xml", u"HEADER/SENDER", u"ООО \"Ромашка\" & партнёры"},
        {"peer/registrar_utf8.xml", u"NOTE", u"Цена <не> & \"указана\""},
        {"peer/registrar_utf8.xml", u"CODE", u"ПР-5 <A>"},
        {"peer/registrar_entity.xml", u"HEADER/SENDER", u"ООО \"Ромашка\" & партнёры"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + QString::fromUtf16(c.path).toStdString());
        TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        ASSERT_TRUE(doc.LoadFromFile(XmlTestData(QString::fromLatin1(c.file)), false))
            << doc.GetParseError().Reason.toStdString();
        EXPECT_EQ(doc.GetNodeValue({}, QString::fromUtf16(c.path), true),
                  QString::fromUtf16(c.value));
    }
}

TEST(XmlDocLoad, PeerFileSavesAgainInItsOwnEncodingWithItsCdata)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    ASSERT_TRUE(doc.LoadFromFile(XmlTestData(u"peer/registrar_cp1251.xml"_s), false));
    const QByteArray bytes = doc.SaveToString();
    // The encoding's name stays in lower case as the file has it, unlike the Windows-1251 a new
    // document gets.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    // The section must stay a CDATA section: its angle brackets and ampersand appear as they are,
    // not as escapes.
    EXPECT_TRUE(bytes.contains(ToWin1251(u"<![CDATA[Цена <не> & \"указана\"]]>"_s)));
}

// A received file must never read local files into itself: neither through an external entity
// nor through a DTD (or a parameter entity) naming a file beside it. Such a file loads without
// them, or (a reference to what only the unread part declares) does not load at all.
TEST(XmlDocLoad, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    struct Case
    {
        const char *file;
        bool loads;
    };
    // The flag tells whether the file must load when validation is off. The third cannot, as it
    // refers to something declared only in the part that is not read.
    for (const Case c : {Case{"xxe/external_entity.xml", true}, Case{"xxe/local_dtd.xml", true},
                         Case{"xxe/parameter_entity.xml", false}}) {
        const char *name = c.file;
        SCOPED_TRACE(name);
        // Validation makes a parser more interested in the DTD, so both settings are tried.
        for (const bool validate : {false, true}) {
            TXMLDocHelper doc;
            doc.SetValidateOnParse(validate);
            // The result is ignored on purpose: refusing the file is acceptable, taking in the
            // marker words is not.
            doc.LoadFromFile(XmlTestData(QString::fromLatin1(name)), false);
            const QByteArray saved = doc.SaveToString();
            EXPECT_FALSE(saved.contains("TOP-SECRET")) << saved.constData();
            EXPECT_FALSE(saved.contains("LEAKED")) << saved.constData();
            // The saved text may keep an entity as a reference, while Text() gives the content, so
            // both are searched.
            EXPECT_FALSE(doc.GetDocumentElement().Text().contains(u"LEAKED"_s));
            EXPECT_FALSE(doc.GetDocumentElement().Text().contains(u"TOP-SECRET"_s));
            if (!validate && c.loads) {
                EXPECT_TRUE(doc.IsLoaded()) << doc.GetParseError().Reason.toStdString();
                // A DTD can also leave its mark through a default attribute value, which the word
                // search would not show.
                EXPECT_FALSE(TXMLDocHelper::HasAttribute(doc.SelectNode({}, u"w"_s), u"flag"_s));
            }
        }
    }
}

TEST(XmlDocLoad, StringLoadKeepsTheDeclaredEncodingForSaving)
{
    TXMLDocHelper doc;
    // The helper gets decoded text, so the declared encoding matters only for saving: Ж must come
    // out as its two UTF-8 bytes.
    doc.LoadFromString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>Ж</A>"_s);
    EXPECT_EQ(doc.SaveToString(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<A>Ж</A>\n"));
}

} // namespace tarn
