/*
 * Checks the base SAX reader through a small descendant that records what it is told. Parse
 * rebuilds the document's text as it reads and calls DoElement when an element with children opens
 * and ends; there the descendant may take the text gathered so far and clear it, which is how a
 * long list is cut into records. The tests compare the rebuilt text, the calls, the records and
 * the errors for files they write themselves, and for two stored ones with external entities.
 */
#include <xml/sax_reader.h>

#include "xml_test_support.h"

#include <platform/codec/text_codec.h>

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Records what the base reports; optionally fails at the end of the n-th element `failOn`.
class SaxRecorder : public TSAXCommonReader
{
public:
    QStringList Events;
    QStringList Records;
    QString FailOn;
    // Compared with the number of records already cut, so it works only together with CutAt. With
    // both names equal to "rec" and a value of 5, the fifth record is stored first and the
    // exception follows.
    int FailAt = 0;
    // At the end of this element the text gathered so far becomes a record.
    QString CutAt;

    const QString &Text() const { return XMLText(); }

protected:
    void DoElement(const QString &name, bool isEnd) override
    {
        Events.append((isEnd ? u"end "_s : u"open "_s) + name);
        if (isEnd && name == CutAt) {
            Records.append(XMLText());
            // XMLText gives the reader's own buffer by reference, so clearing it here makes the
            // next record start empty.
            XMLText().clear();
        }
        if (isEnd && name == FailOn && Records.size() == FailAt)
            throw Exception(u"Запись %1 не сохранена"_s.arg(FailAt));
    }
};

static QString saxWrite(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // Numbers the files, so several documents in one folder do not overwrite each other.
    static int counter = 0;
    const QString file = dir.filePath(u"sax%1.xml"_s.arg(++counter));
    test::XmlWriteBytes(file, bytes);
    return file;
}

TEST(SaxReader, RebuildsTheTextAndReportsElementsWithChildren)
{
    QTemporaryDir dir;
    const QString compact = saxWrite(dir, "<a><b>1</b><c><d>2</d></c></a>");
    const QString indented = saxWrite(dir, "<?xml version=\"1.0\"?>\n<!-- list -->\n<a>\n"
                                           "  <b>1</b>\n\t<c>\r\n    <d>2</d>\n  </c>\n</a>\n");
    for (const QString &file : {compact, indented}) {
        SaxRecorder reader;
        reader.Parse(file);
        // The leaves b and d are not reported, only the elements that have children; both
        // spellings must give the same calls and the same text.
        EXPECT_EQ(reader.Events, QStringList({u"open a"_s, u"open c"_s, u"end c"_s, u"end a"_s}));
        EXPECT_EQ(reader.Text(), u"<a><b>1</b><c><d>2</d></c></a>"_s);
    }
    // A root without children is a leaf itself: no calls, but its text is still rebuilt.
    SaxRecorder leafRoot;
    leafRoot.Parse(saxWrite(dir, "<only>x</only>"));
    EXPECT_TRUE(leafRoot.Events.isEmpty());
    EXPECT_EQ(leafRoot.Text(), u"<only>x</only>"_s);
}

// Values are cleaned whole: how the parser delivers a value (split around CDATA sections,
// comments, entities) never shows.
TEST(SaxReader, LeafValuesAreCleanedAsWholeValues)
{
    struct Case
    {
        const char *inner;
        const char16_t *expected;
    };
    // Blanks are trimmed at the ends of the whole value and not of each piece, so the spaces
    // around the CDATA section stay. Tabs and line ends inside a value vanish, attributes are
    // dropped, and text in front of a child element moves into that child's value ("pre" and "1"
    // give "pre1").
    const Case cases[] = {
        {"<v>  x  </v>", u"<v>x</v>"},
        {"<v>a <![CDATA[&]]> b</v>", u"<v>a &amp; b</v>"},
        {"<v>a<!--1--> &amp; <!--2-->b</v>", u"<v>a &amp; b</v>"},
        {"<v>a\tb\r\nc</v>", u"<v>abc</v>"},
        {"<v>&lt;x&gt; &#1046;</v>", u"<v>&lt;x&gt; Ж</v>"},
        {"<v/>", u"<v></v>"},
        {"<v k=\"1\">t</v>", u"<v>t</v>"},
        {"<p>pre<v>1</v></p>", u"<p><v>pre1</v></p>"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inner);
        SaxRecorder reader;
        reader.Parse(saxWrite(dir, QByteArray("<r>") + c.inner + "</r>"));
        EXPECT_EQ(reader.Text(), u"<r>"_s + QString::fromUtf16(c.expected) + u"</r>"_s);
    }
}

TEST(SaxReader, LongValueIsTheSameHoweverItIsSplit)
{
    QByteArray plain;
    QByteArray split;
    QString expected;
    for (int i = 0; i < 40000; ++i) {
        const QByteArray word = "w" + QByteArray::number(i);
        plain += word + " &amp; ";
        // The same words in two spellings: every seventh sits in a CDATA section, the others have
        // an empty comment and a numeric space after the ampersand. Both come to "w0 & w1 & " and
        // so on.
        split += i % 7 == 0 ? QByteArray("<![CDATA[" + word + " & ]]>")
                            : QByteArray(word + " &amp;<!---->&#32;");
        expected += QString::fromLatin1(word) + u" &amp; "_s;
    }
    QTemporaryDir dir;
    SaxRecorder first;
    first.Parse(saxWrite(dir, "<r><v>" + plain + "</v></r>"));
    SaxRecorder second;
    second.Parse(saxWrite(dir, "<r><v>\n" + split + "\n</v></r>"));
    // Only the blank after the last ampersand is cut, as it ends the whole value.
    EXPECT_EQ(first.Text(), u"<r><v>"_s + expected.trimmed() + u"</v></r>"_s);
    EXPECT_EQ(second.Text(), first.Text());
}

TEST(SaxReader, DescendantCutsRecords)
{
    QTemporaryDir dir;
    SaxRecorder reader;
    reader.CutAt = u"rec"_s;
    reader.Parse(saxWrite(
        dir, ToWin1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                       "<list><head>Ж</head><rec><n>1</n></rec><rec><n>2</n></rec></list>"_s)));
    // The first record also holds what stood before it, the opening of the list and its head.
    // After the last cut only the closing tag is left in the buffer.
    EXPECT_EQ(reader.Records, QStringList({u"<list><head>Ж</head><rec><n>1</n></rec>"_s,
                                           u"<rec><n>2</n></rec>"_s}));
    EXPECT_EQ(reader.Text(), u"</list>"_s);

    // The same reader parses another file from a fresh start.
    reader.Records.clear();
    // The "</list>" left over from the first file must not appear in front of this record.
    reader.Parse(saxWrite(dir, "<list><rec><n>3</n></rec></list>"));
    EXPECT_EQ(reader.Records, QStringList({u"<list><rec><n>3</n></rec>"_s}));
}

TEST(SaxReader, FailingRecordStopsTheReadingWithItsMessageFirst)
{
    QByteArray bytes = "<list>";
    for (int i = 1; i <= 8; ++i)
        bytes += "<rec><n>" + QByteArray::number(i) + "</n></rec>";
    bytes += "</list>";
    QTemporaryDir dir;
    SaxRecorder reader;
    reader.CutAt = u"rec"_s;
    reader.FailOn = u"rec"_s;
    reader.FailAt = 5;
    try {
        reader.Parse(saxWrite(dir, bytes));
        FAIL() << "no exception";
    } catch (const EXMLParse &error) {
        // The descendant's own message comes first, then a carriage return and the parser's text;
        // LastError keeps the first part alone.
        EXPECT_TRUE(
            error.Message().startsWith(u"Запись 5 не сохранена\rОшибка разбора XML документа:"_s))
            << error.Message().toStdString();
    }
    EXPECT_EQ(reader.LastError(), u"Запись 5 не сохранена"_s);
    // Records 6 to 8 are in the file but never reach the descendant.
    EXPECT_EQ(reader.Records.size(), 5);
    EXPECT_EQ(reader.Events.last(), u"end rec"_s);
}

TEST(SaxReader, BrokenOrMissingFileFailsWithTheParsersText)
{
    QTemporaryDir dir;
    struct Case
    {
        QString file;
        int line;
    };
    const Case cases[] = {
        {saxWrite(dir, "<list>\n<rec>\n</list>\n"), 3},
        {dir.filePath(u"missing.xml"_s), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        SaxRecorder reader;
        try {
            reader.Parse(c.file);
            ADD_FAILURE() << "no exception";
        } catch (const EXMLParse &error) {
            // Nothing came from the descendant, so the part before the carriage return is empty.
            EXPECT_TRUE(error.Message().startsWith(u"\rОшибка разбора XML документа:"_s));
            EXPECT_EQ(error.FileName(), c.file);
            EXPECT_EQ(error.Line(), c.line);
        }
        EXPECT_TRUE(reader.LastError().isEmpty());
    }
}

// A declared entity stays unexpanded wherever it is used, its first use included (where the
// parser reads the entity's content once on its own): neither its text nor its elements reach
// the rebuilt text or the descendant.
TEST(SaxReader, DeclaredEntitiesAreNotExpanded)
{
    QTemporaryDir dir;
    SaxRecorder reader;
    reader.Parse(saxWrite(dir, "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n"
                               "  <!ENTITY plain \"PLAIN\">\n"
                               "  <!ENTITY tree \"<x><y>TREE</y></x>\">\n]>\n"
                               "<r><v>a&plain;b</v><w>&tree;</w><v>&plain;&tree;c</v></r>"));
    EXPECT_EQ(reader.Text(), u"<r><v>ab</v><w></w><v>c</v></r>"_s);
    // The elements x and y inside the entity cause no calls, and w counts as a leaf.
    EXPECT_EQ(reader.Events, QStringList({u"open r"_s, u"end r"_s}));
}

TEST(SaxReader, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    for (const char *name : {"xxe/external_entity.xml", "xxe/local_dtd.xml"}) {
        SCOPED_TRACE(name);
        SaxRecorder reader;
        reader.Parse(test::XmlTestData(QString::fromLatin1(name)));
        EXPECT_FALSE(reader.Text().contains(u"TOP-SECRET"_s)) << reader.Text().toStdString();
        EXPECT_FALSE(reader.Text().contains(u"LEAKED"_s)) << reader.Text().toStdString();
        // Shows that the document itself was read; an empty text would pass the two checks above
        // as well.
        EXPECT_TRUE(reader.Text().startsWith(u"<r><v>"_s)) << reader.Text().toStdString();
    }
}

} // namespace tarn
