// The print view of transit documents shown as XML: the print folder and its companion files,
// on both databases.

#include "tranzit_print_fixture.h"

#include <xml/print/tranzit_print_view.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>
#include <xml/xml_node.h>

#include <foundation/core/program_temp_dir.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <xml/print/html_preview_services.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A listening socket on 127.0.0.1 that counts as visited once a connection waits on it.
class TTrzPrintPeer
{
public:
    // Leaves m_port at 0 unless socket, bind, listen and getsockname all succeed, so a nonzero
    // Port() is the one sign that somebody is listening.
    TTrzPrintPeer()
    {
        // Non-blocking: asking for a connection never waits.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        // The zeroed address leaves sin_port at 0, which asks the kernel for any free port;
        // getsockname then tells which one it gave. A fixed number could clash with another
        // process.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~TTrzPrintPeer()
    {
        // After a failed socket() the descriptor is negative and there is nothing to close.
        if (m_socket >= 0)
            ::close(m_socket);
    }
    // A copy would hold the same descriptor and close it a second time.
    Q_DISABLE_COPY_MOVE(TTrzPrintPeer)

    int Port() const { return m_port; }
    // Whether a connection is waiting, without waiting for one.
    bool Visited() const
    {
        // The kernel completes the handshake for a listening socket by itself, so a connection
        // made during an earlier blocking call is still queued here. Each true answer takes one
        // connection off the queue.
        const int accepted = ::accept(m_socket, nullptr, nullptr);
        // With nothing queued the non-blocking accept fails at once. A socket that never opened
        // fails the same way, which is why the test checks Port() first.
        if (accepted < 0)
            return false;
        ::close(accepted);
        return true;
    }

private:
    // Negative until socket() succeeds; owned by this object.
    int m_socket = -1;
    int m_port = 0;
};

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray trzPrintRead(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// xmllint's verdict on a file: empty when well-formed.
QString trzPrintLint(const QString &fileName)
{
    QProcess lint;
    lint.start(u"xmllint"_s, {u"--noout"_s, fileName});
    // Also false when xmllint could not be started at all, so a machine without the tool fails the
    // check instead of passing it.
    if (!lint.waitForFinished(30000))
        return u"xmllint did not finish"_s;
    // The added mark keeps the verdict non-empty even if xmllint fails without writing anything to
    // its error stream.
    return lint.exitCode() == 0 ? QString()
                                : QString::fromUtf8(lint.readAllStandardError()) + u"<exit>"_s;
}

// Adds scripted answers to message boxes and a clean preview hook to the print fixture. A test
// queues its answers before the call that will ask, then reads what was shown; the documents and
// the database come from the base class.
class TranzitPrintView : public test::TranzitPrintTest
{
protected:
    void TearDown() override
    {
        // Tests here install lambdas that hold a reference to a local list. Left in place, the
        // hook would point at a dead variable, and a test that expects no preview would find one.
        HTMLPreviewServices().ShowHTMLPreview = nullptr;
        TranzitPrintTest::TearDown();
    }

    // Shown() keeps growing during a test, so a test with several rounds compares its size before
    // and after.
    test::ScopedScriptedMessages m_messages;
};

// The first folder has no number and the second gets -1. Both paths end with a slash, as the tests
// below expect of print.Folder when they append a file name to it directly.
TEST_P(TranzitPrintView, PrintFoldersAreNumberedInsideTheProgramsTemporaryFolder)
{
    const QString first = MakeXmlPrintFolder();
    const QString second = MakeXmlPrintFolder();
    EXPECT_EQ(first, ProgramTempDir() + u"/PRINT/"_s);
    EXPECT_EQ(second, ProgramTempDir() + u"/PRINT-1/"_s);
    EXPECT_TRUE(QFileInfo(second).isDir());
}

// A registrar statement that has no schema to check against is printed on the user's Yes: the
// document with its amounts in words, the template, the dictionaries, the covering letter with
// its party and stranger signer, and the errors; each well-formed, and the transformation the
// one xsltproc makes.
TEST_P(TranzitPrintView, RegistrarStatementGetsItsCompanionFiles)
{
    // The last argument asks for a covering letter, so winf.xml here is a letter of its own and
    // not a copy of the document.
    const int docId = AddStatement(u"5RESTR04"_s, u"DRV"_s, true);
    // The answer has to be queued before the call, because the question is asked inside
    // PrepareXmlPrintFolder.
    m_messages->QueueAnswer(IDYES);
    TXmlPrintFolder print;
    ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));
    ASSERT_EQ(m_messages->Shown().size(), 1);
    // Only the beginning and the end of the question are fixed; the reason between them may vary.
    EXPECT_TRUE(m_messages->Shown()[0].startsWith(u"Нет возможности проверить документ"_s));
    EXPECT_TRUE(m_messages->Shown()[0].endsWith(u"\rПродолжить печать документа?"_s));
    EXPECT_EQ(print.Footer, u"Выписка об операциях №В-17 от 01.03.2024&bСтр. &p из &P"_s);

    QStringList entries = QDir(print.Folder).entryList(QDir::Files);
    // QStringList sorts by character code, which puts the tilde after the Latin letters, so the
    // two ~file names close the expected list.
    entries.sort();
    EXPECT_EQ(entries, (QStringList{u"error.xml"_s, u"style_def.css"_s, u"tarn_dicts.xml"_s,
                                    u"template.xsl"_s, u"winf.SGN"_s, u"winf.xml"_s,
                                    u"~file.SGN"_s, u"~file.xml"_s}));
    for (const QString &name : {u"~file.xml"_s, u"template.xsl"_s, u"tarn_dicts.xml"_s,
                                u"winf.xml"_s, u"error.xml"_s})
        EXPECT_EQ(trzPrintLint(print.Folder + name), QString()) << name.toStdString();
    // The style sheet is not XML, so it is left out of the lint above and compared byte for byte.
    EXPECT_EQ(trzPrintRead(print.Folder + u"style_def.css"_s), QByteArray("body { margin: 0 }"));

    TXMLDocHelper doc;
    ASSERT_TRUE(doc.LoadFromFile(print.Document, true));
    // An empty first argument makes SelectNode start at the document element, so the path does not
    // name the root. The amount in words is an attribute on the element that holds the number.
    EXPECT_TRUE(TXMLDocHelper::GetAttribute(
                    doc.SelectNode({}, u"security_transactions/closing_balance/units"_s),
                    u"amount_in_writing"_s)
                    .startsWith(u"Одна тысяча пятьсот"_s));

    TXMLDocHelper dicts;
    ASSERT_TRUE(dicts.LoadFromFile(print.Folder + u"tarn_dicts.xml"_s, true));
    // Counted in the saved text, so a dictionary at any depth would be noticed, while the loop
    // below sees only the root's direct children.
    EXPECT_EQ(QString::fromUtf8(dicts.SaveToString()).count(u"<dict "_s), 4);
    QStringList names;
    // Turns each dictionary into NAME=code:text from its first entry, for example
    // ACC_TYPE=OWNR:Владелец. Later entries of a dictionary are not looked at.
    for (TXMLNode dict = dicts.GetDocumentElement().FirstChildElement(); dict;
         dict = dict.NextSiblingElement())
        names << TXMLDocHelper::GetAttribute(dict, u"name"_s) + u'=' +
                     TXMLDocHelper::GetAttribute(dict.FirstChildElement(), u"name"_s) + u':' +
                     dict.FirstChildElement().Text();
    // Each dictionary once, in the order of its name as the database sorts it.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"ACC_TYPE=OWNR:Владелец"_s, u"COUNTRIES=RU:Россия"_s,
                                  u"RRPD=DLVR:Поставка ценных бумаг"_s, u"STTT=TRAD:Сделка"_s}));

    TXMLDocHelper letter;
    ASSERT_TRUE(letter.LoadFromFile(print.Folder + u"winf.xml"_s, true));
    const TXMLNode originator = letter.SelectNode({}, u"ORIGINATOR/CONTRAGENT"_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(originator, u"name"_s), u"Регистратор \"Север\""_s);
    EXPECT_EQ(TXMLDocHelper::GetAttribute(originator, u"surname"_s), u"Кузнецова А.В."_s);
    EXPECT_EQ(letter.GetNodeValue(originator, u"CERTS/CERT/ORGANIZATION_NAME"_s, true),
              u"АО Регистратор Север"_s);
    // One certificate in the whole letter: the signer's, found above under the originator.
    EXPECT_EQ(QString::fromUtf8(letter.SaveToString()).count(u"<CERT>"_s), 1);
    // A null QString equals an empty one, so this holds both for a recipient with an empty name
    // and for one without the attribute.
    EXPECT_EQ(TXMLDocHelper::GetAttribute(letter.SelectNode({}, u"RECIPIENT/CONTRAGENT"_s),
                                          u"name"_s),
              QString());

    TXMLDocHelper errors;
    ASSERT_TRUE(errors.LoadFromFile(print.Folder + u"error.xml"_s, true));
    QStringList descriptions;
    // Each child becomes "name type text". The time changes with every run, so its text is
    // dropped; having no type either, it comes out as "time" followed by two spaces.
    for (TXMLNode node = errors.GetDocumentElement().FirstChildElement(); node;
         node = node.NextSiblingElement())
        descriptions << node.NodeName() + u' ' + TXMLDocHelper::GetAttribute(node, u"type"_s) +
                            u' ' + (node.NodeName() == u"time"_s ? QString() : node.Text());
    // The order is part of the check: the time, then the stored warning, then the error about the
    // format that the user chose to ignore by answering Yes.
    EXPECT_EQ(descriptions,
              (QStringList{u"time  "_s,
                           u"description warning Дата операции позже даты выписки"_s,
                           u"description error Документ не соответствует формату ПАРТАД"_s}));

    // The transformation the preview makes is xsltproc's.
    QProcess xsltproc;
    // Both sides are given the print folder, xsltproc as its working directory and our function as
    // its last argument.
    xsltproc.setWorkingDirectory(print.Folder);
    xsltproc.start(u"xsltproc"_s, {print.Template, print.Document});
    ASSERT_TRUE(xsltproc.waitForFinished(30000));
    const QByteArray expected = xsltproc.readAllStandardOutput();
    const QByteArray ours = TransformXMLFileToBytes(print.Document, print.Template, print.Folder);
    // Compared as bytes, so the encoding and the serializer's layout must agree too, not just the
    // text.
    EXPECT_EQ(ours, expected);
    const QString html = QString::fromUtf8(ours);
    // The strings repeat values checked above in winf.xml, tarn_dicts.xml and error.xml, so
    // finding them in the HTML shows that the template got at the companion files and not only at
    // the document.
    for (const QString &shown :
         {u"Отправитель: Регистратор \"Север\""_s, u"Кузнецова А.В., АО Регистратор Север"_s,
          u"Поставка ценных бумаг"_s, u"Россия"_s, u"error: Документ не соответствует формату"_s})
        EXPECT_TRUE(html.contains(shown)) << shown.toStdString() << "\n" << html.toStdString();
}

// A stored template that would write a file or read from the network does neither in the print
// folder's transformation.
TEST_P(TranzitPrintView, TemplateWritesNothingAndReadsNoNetwork)
{
    const int docId = AddStatement(u"5RESTR04"_s, u"DRV"_s, false);
    m_messages->QueueAnswer(IDYES);
    TXmlPrintFolder print;
    ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));
    // Has to listen before the template is written, since its port goes into the template's
    // address.
    const TTrzPrintPeer peer;
    // Without a listening port the last check would hold whatever the transformation did.
    ASSERT_NE(peer.Port(), 0);
    const QString hostile = print.Folder + u"hostile.xsl"_s;
    QFile file(hostile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The two attempts sit in one template: exsl:document would write "leak" to the path put in
    // for %1, and document() would fetch x.xml from the port put in for %2.
    file.write(QStringLiteral(
                   "<xsl:stylesheet version=\"1.0\" "
                   "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                   "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
                   "<xsl:template match=\"/\"><exsl:document href=\"%1\" method=\"text\">leak"
                   "</exsl:document><p>[<xsl:value-of select=\"document('http://127.0.0.1:%2/"
                   "x.xml')/S\"/>]</p></xsl:template></xsl:stylesheet>")
                   .arg(print.Folder + u"written.txt"_s)
                   .arg(peer.Port())
                   .toUtf8());
    file.close();
    try {
        // The result is ignored; what counts is the side effects checked below.
        TransformXMLFileToBytes(print.Document, hostile, print.Folder);
    } catch (const Exception &) {
        // Refusing the whole transformation is as good.
    }
    EXPECT_FALSE(QFileInfo::exists(print.Folder + u"written.txt"_s));
    // Asked only after the transformation has returned, when a connection it made would already be
    // in the queue.
    EXPECT_FALSE(peer.Visited());
}

// What each kind gets: a No to the failed check stops before the companion files; the RZQ bank's
// document's error names no PARTAD format; a statement without a covering letter has the
// document as its letter; another type gets the document and its template only.
TEST_P(TranzitPrintView, EachKindGetsItsFiles)
{
    struct Case
    {
        const char *name;
        QString orderType;
        QString category;
        // Handed to AddStatement: whether the statement comes with a covering letter.
        bool letter;
        // 0 means that no question is expected: nothing is queued and the count of shown messages
        // must not change.
        int answer;
        // The expected return value of PrepareXmlPrintFolder.
        bool printed;
        QStringList files;
        // The text expected in error.xml; empty when the case expects no such file.
        QString error;
    };
    // Both lists are written in the order sort() gives, since they are compared with a sorted
    // listing.
    const QStringList all{u"error.xml"_s, u"style_def.css"_s, u"tarn_dicts.xml"_s,
                          u"template.xsl"_s, u"winf.xml"_s, u"~file.xml"_s};
    const QStringList plain{u"style_def.css"_s, u"template.xsl"_s, u"~file.xml"_s};
    // The first case would have a letter, but the No ends the work before winf.xml is written. The
    // last has no category, so it is printed without a question and still gets only the plain
    // files.
    const QList<Case> cases{
        {"answered no", u"5RESTR05"_s, u"DRV"_s, true, IDNO, false, plain, {}},
        {"rzq document", u"3RZQ01"_s, u"RZQ"_s, false, IDYES, true, all,
         u"Документ не соответствует формату"_s},
        {"rdc document", u"4RESTR01"_s, u"RDC"_s, false, IDYES, true, all,
         u"Документ не соответствует формату ПАРТАД"_s},
        {"no category", u"5CBROTCH"_s, QString(), false, 0, true, plain, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int docId = AddStatement(c.orderType, c.category, c.letter);
        // The messages of earlier cases are still in the list, so only the growth during this case
        // is counted.
        const qsizetype shown = m_messages->Shown().size();
        if (c.answer != 0)
            m_messages->QueueAnswer(c.answer);
        TXmlPrintFolder print;
        // The folder is filled in even when the answer is false: after a No the listing below
        // still finds the document, the template and the style sheet in it.
        EXPECT_EQ(PrepareXmlPrintFolder(docId, print), c.printed);
        EXPECT_EQ(m_messages->Shown().size() - shown, c.answer != 0 ? 1 : 0);
        QStringList entries = QDir(print.Folder).entryList(QDir::Files);
        // The signatures written beside the stored files.
        entries.removeAll(u"winf.SGN"_s);
        entries.removeAll(u"~file.SGN"_s);
        entries.sort();
        EXPECT_EQ(entries, c.files);
        if (c.files.contains(u"winf.xml"_s)) {
            // The cases that expect winf.xml have no covering letter, so the file must equal the
            // document byte for byte.
            EXPECT_EQ(trzPrintRead(print.Folder + u"winf.xml"_s), trzPrintRead(print.Document));
        }
        if (!c.error.isEmpty()) {
            TXMLDocHelper errors;
            ASSERT_TRUE(errors.LoadFromFile(print.Folder + u"error.xml"_s, true));
            EXPECT_EQ(errors.GetNodeValue({}, u"description"_s, true), c.error);
        }
    }
}

// The errors file is written only with a result or when always asked for.
TEST_P(TranzitPrintView, ErrorsFileOnlyWithResultsOrWhenAlways)
{
    const int docId = AddStatement(u"5RESTR04"_s, u"DRV"_s, false);
    const QString file = m_tempDir + u"/error.xml"_s;
    // No results and no insistence: the call returns without creating a file.
    SaveRegistrarDocErrors(docId, file, {}, false);
    EXPECT_FALSE(QFileInfo::exists(file));
    // With the last argument true the same empty result gives a file whose root holds the time and
    // nothing else.
    SaveRegistrarDocErrors(docId, file, {}, true);
    TXMLDocHelper errors;
    ASSERT_TRUE(errors.LoadFromFile(file, true));
    EXPECT_EQ(errors.GetDocumentElement().NodeName(), u"error"_s);
    EXPECT_EQ(errors.GetDocumentElement().FirstChildElement().NodeName(), u"time"_s);
    EXPECT_TRUE(errors.GetDocumentElement().FirstChildElement().NextSiblingElement().IsNull());
    EXPECT_TRUE(trzPrintRead(file).startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\""));
}

// A repo deal's print shows the names behind its codes, the spread of its legs computed
// exactly and the second leg's date; other types are left as they are.
TEST_P(TranzitPrintView, RepoDocumentsGetNamesSpreadAndSecondLegDate)
{
    // The two codes the deals below refer to. NOSUCH is deliberately not among them.
    Run(u"insert into persons (person_code, name) values ('DEP000000001', 'Продавец'), "
        "('DEP000000002', 'Покупатель')"_s);
    // %1 takes the header with the date, or nothing, and %2 the first leg's sum; the second leg is
    // fixed at 1012.12345. The buyer's code has spaces around it, so its name is found only if the
    // code is trimmed.
    const QString deal2201 =
        u"<deal>%1<seller><dep_code>DEP000000001</dep_code></seller><buyer><dep_code> "
        "DEP000000002 </dep_code></buyer><first_part><sum>%2</sum></first_part><scnd_part>"
        "<sum>1012.12345</sum></scnd_part></deal>"_s;
    // %1 is the debtor's code and %2 the letter code.
    const QString deal2200 = u"<deal><debtor><code>%1</code></debtor><letter_code>%2"
                             "</letter_code></deal>"_s;
    struct Case
    {
        const char *name;
        QString orderType;
        QString xml;
        // "path@attribute=value", "<none>" when the attribute must be absent.
        QStringList expected;
    };
    // The spread is the distance between the sums, rounded to four places with halves going up:
    // 1012.12345 - 1000.5 = 11.62345 gives 11.6235, and 2000 against 1012.12345 gives 987.8766
    // without a sign. Binary floating point could fall on the wrong side of such halves. The
    // second leg is dated one day after the document: 2026-12-31 gives 2027-01-01, and 2028-02-28
    // gives the leap day, its time of day dropped.
    const QList<Case> cases{
        {"2200, a known debtor, letter 5", u"2200"_s, deal2200.arg(u"DEP000000001"_s, u" 5 "_s),
         {u"debtor/code@name=Продавец"_s,
          u"letter_code@name=индивидуальные заявки Покупателей"_s}},
        {"2200, an unknown debtor, another letter", u"2200"_s,
         deal2200.arg(u"NOSUCH"_s, u"3"_s),
         {u"debtor/code@name="_s, u"letter_code@name="_s}},
        {"2201 dated by its date", u"2201"_s,
         deal2201.arg(u"<header><doc_date><date>2026-12-31</date></doc_date></header>"_s,
                      u"1000.5"_s),
         {u"seller/dep_code@name=Продавец"_s, u"buyer/dep_code@name=Покупатель"_s,
          u"first_part@pmn=11.6235"_s, u"scnd_part@scnd_part_date=2027-01-01"_s}},
        {"2201 dated by its moment, a sum that is no number", u"2201"_s,
         deal2201.arg(u"<header><doc_date><datetime>2028-02-28 23:10:00</datetime></doc_date>"
                      "</header>"_s,
                      u"1 000"_s),
         {u"first_part@pmn=Не удалось вычислить ставку РЕПО!"_s,
          u"scnd_part@scnd_part_date=2028-02-29"_s}},
        {"2201 without a date, the first leg dearer", u"2201"_s,
         deal2201.arg(QString(), u"2000"_s),
         {u"first_part@pmn=987.8766"_s, u"scnd_part@scnd_part_date=<none>"_s}},
        {"another type", u"4RESTR01"_s, deal2200.arg(u"DEP000000001"_s, u"5"_s),
         {u"debtor/code@name=<none>"_s, u"letter_code@name=<none>"_s}},
    };
    const QString file = m_tempDir + u"/~file.xml"_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(file);
        // Each case overwrites the same file, so what the previous one left must be cut off.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.xml.toUtf8());
        // Closing flushes the text to disk; EnrichRepoDocument opens the file by its name.
        out.close();
        EnrichRepoDocument(file, c.orderType);
        TXMLDocHelper doc;
        ASSERT_TRUE(doc.LoadFromFile(file, false));
        for (const QString &expected : c.expected) {
            // Splits an expectation: "first_part@pmn=11.6235" gives the path first_part and the
            // attribute pmn. The value is not cut out, because the whole string is rebuilt for the
            // comparison.
            const QString path = expected.section(u'@', 0, 0);
            const QString attribute = expected.section(u'@', 1).section(u'=', 0, 0);
            const TXMLNode node = doc.SelectNode(doc.GetDocumentElement(), path);
            ASSERT_FALSE(node.IsNull()) << path.toStdString();
            // GetAttribute alone could not tell an absent attribute from an empty one, and the
            // cases differ in just that: an unknown debtor gets an empty name, another document
            // type gets no attribute.
            const QString value = TXMLDocHelper::HasAttribute(node, attribute)
                                      ? TXMLDocHelper::GetAttribute(node, attribute)
                                      : u"<none>"_s;
            EXPECT_EQ(QString(path + u'@' + attribute + u'=' + value).toStdString(),
                      expected.toStdString());
        }
    }
    // A file that is no XML is refused and left as it was; other types never read it.
    const QByteArray broken = "not <xml";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(broken);
    out.close();
    // Type 4RESTR01 is given first, while the file is already broken: no error shows that its
    // content was not parsed.
    EXPECT_NO_THROW(EnrichRepoDocument(file, u"4RESTR01"_s));
    try {
        EnrichRepoDocument(file, u"2201"_s);
        // Does not leave the test as FAIL would, so the file's bytes are still compared at the
        // end.
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"XML версия документа имеет неизвестный фомат!"_s);
    }
    EXPECT_EQ(trzPrintRead(file), broken);
}

// Shown through the shell's HTML preview with its footer; without the preview it refuses.
TEST_P(TranzitPrintView, ShownThroughTheHtmlPreview)
{
    const int docId = AddStatement(u"5RESTR03"_s, QString(), false);
    // Has to come before the hook is installed below. The document has no category, so no answer
    // needs to be queued.
    EXPECT_THROW(ShowXMLDocument(docId, true), EInfoException);
    QStringList calls;
    HTMLPreviewServices().ShowHTMLPreview = [&calls](const QString &xml, const QString &xsl,
                                                     bool preview, const QString &footer) {
        // Only the file names are recorded, because the folder's name depends on how many print
        // folders came before.
        calls << QFileInfo(xml).fileName() + u' ' + QFileInfo(xsl).fileName() + u' ' +
                     (preview ? u"preview"_s : u"print"_s) + u' ' + footer;
    };
    // The second argument chooses the mode: false is recorded as "print", true as "preview".
    ShowXMLDocument(docId, false);
    EXPECT_EQ(calls, QStringList{u"~file.xml template.xsl print Выписка об операциях №В-17 от "
                                 "01.03.2024&bСтр. &p из &P"_s});
}

// The shipped registry order of owner lists finds its print form through its descriptor and
// through its format version: the form and its style sheet land in the print folder, the
// transformation is xsltproc's and names the register's parties, owners and the letter's
// signer, and the document is shown through the preview with its title.
TEST_P(TranzitPrintView, ShippedOwnerListOrderPrintsThroughItsStoredForm)
{
    struct Case
    {
        const char *name;
        bool byVersion;
    };
    QStringList calls;
    HTMLPreviewServices().ShowHTMLPreview = [&calls](const QString &xml, const QString &xsl,
                                                     bool preview, const QString &footer) {
        calls << QFileInfo(xml).fileName() + u' ' + QFileInfo(xsl).fileName() + u' ' +
                     (preview ? u"preview"_s : u"print"_s) + u' ' + footer;
    };
    AddShippedOwnerListOrderType();
    const QString footer =
        u"Распоряжение на предоставление списка владельцев №СВ-5 от 01.03.2024&bСтр. &p из &P"_s;
    for (const Case &c : {Case{"descriptor", false}, Case{"format version", true}}) {
        SCOPED_TRACE(c.name);
        // Each round expects exactly one call, so the list starts empty.
        calls.clear();
        const int docId =
            AddPrintedTranzit(34008, u"СВ-5"_s, test::kOwnerRegisterDocument, true);
        // Without this update the form is found through the descriptor; with it the document also
        // names its format version. Each round adds a document of its own, so the first is not
        // affected.
        if (c.byVersion)
            Run(u"update tranzit_docs set doc_version_id = 34008 where doc_id = :d"_s,
                {{u"d"_s, docId}});
        // The check of this document asks its question too, so every round needs a Yes here.
        m_messages->QueueAnswer(IDYES);
        TXmlPrintFolder print;
        ASSERT_TRUE(PrepareXmlPrintFolder(docId, print));
        EXPECT_EQ(print.Footer, footer);
        EXPECT_EQ(trzPrintLint(print.Template), QString());
        EXPECT_EQ(trzPrintRead(print.Folder + u"style_def.css"_s),
                  QByteArray("table { border-collapse: collapse; }\n"));

        QProcess xsltproc;
        xsltproc.setWorkingDirectory(print.Folder);
        xsltproc.start(u"xsltproc"_s, {print.Template, print.Document});
        ASSERT_TRUE(xsltproc.waitForFinished(30000));
        const QByteArray ours =
            TransformXMLFileToBytes(print.Document, print.Template, print.Folder);
        EXPECT_EQ(ours, xsltproc.readAllStandardOutput());
        const QString html = QString::fromUtf8(ours);
        // Covers the sources the form draws on: the register's own fields, the parties, the
        // owners, the letter's signer and the warning from the errors file.
        for (const QString &shown :
             {u"Список владельцев ценных бумаг № СВ-5 от 01.03.2024 (формат 1.2)"_s,
              u"Регистратор \"Север\" (RG0000000001)"_s, u"MC0001900000"_s,
              u"Кузнецова А.В., АО Регистратор Север"_s, u"ПАО \"Северный завод\" (IS0000000042)"_s,
              u"MEET CA-77"_s, u"20.02.2024"_s, u"Список ADD: владельцев 1, исключено 1"_s,
              u"Петров Иван Сергеевич"_s, u"г. Вологда, ул. Мира, 3"_s, u"SH-OLD-1"_s,
              u"warning: Дата операции позже даты выписки"_s})
            EXPECT_TRUE(html.contains(shown)) << shown.toStdString() << "\n" << html.toStdString();

        // Showing the document asks the question again; the Yes queued above has been used up by
        // then.
        m_messages->QueueAnswer(IDYES);
        ShowXMLDocument(docId, true);
        EXPECT_EQ(calls, QStringList{u"~file.xml template.xsl preview "_s + footer});
    }
}

// Runs every TEST_P above once on each database and adds the name of the database to the test's
// name.
INSTANTIATE_TEST_SUITE_P(Db, TranzitPrintView,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
