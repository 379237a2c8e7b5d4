/*
 * Renders templates stored in the database over the rows of a test order and compares the text or
 * the written file with what is expected, on SQLite and on PostgreSQL. A test first stores its
 * templates, the statement that reads the rows and the order itself, then renders through
 * DocToXMLFile, RenderTemplateToFile or a TTemplater directly. Failing renderings are checked for
 * their message and for leaving the target file untouched. The last test holds the form built
 * during rendering against the one obtained by parsing the rendered text.
 */
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/load_order_error.h>
#include <xml/templates/templater.h>

#include "batch_envelope.h"
#include "xml_test_support.h"
#include "xml_writer_fixture.h"

#include <tests/support/scripted_messages.h>

#include <xml/xml_doc_helper.h>
#include <xml/xml_errors.h>
#include <xml/xml_saved_form.h>

#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_orders.h>
#include <foundation/data/qvt_query.h>
#include <platform/codec/text_codec.h>

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// A template row; most cases keep to version "1" of the format and of the template.
struct StoredTemplate
{
    // The texts are plain UTF-16 pointers so that cases can be written as literals;
    // ReplaceTemplates converts them when it stores the rows.
    const char16_t *name;
    const char16_t *text;
    const char16_t *xmlVersion = u"1";
    int templateVersion = 1;
};

// Expected files are compared byte for byte, so the line break after the declaration and the one
// at the end of the file both count, as does the Windows-1251 encoding.
QByteArray xmlDocument1251(const QString &root)
{
    return ToWin1251(QString::fromUtf16(test::kXmlDeclaration1251) + u'\n' + root + u'\n');
}

// The main template "M" most renderings start from: every row through "R".
const QString &allRowsMain()
{
    static const QString text = QString::fromUtf16(test::kXmlDeclaration1251) +
                                u"<DOC><#TEMPLATE name=R allrecord=TRUE></DOC>"_s;
    return text;
}

} // namespace

class TemplateWriter : public test::XmlWriterTest
{
protected:
    // An order over the fixture's four rows and the statement "ROWS" that reads them.
    int AddRenderedOrder()
    {
        // The id ROWS is what RowsTemplater and the direct calls of RenderTemplateToFile ask for,
        // so this has to run before either of them.
        AddStatement(u"ROWS"_s, QString::fromUtf16(test::kOrderRowsSql));
        const int doc = AddDocument(TDocType::dtOrder, u"N-1"_s);
        AddOrderRows(doc);
        return doc;
    }

    // The case's templates in place of those stored; a main template "M" of main's text
    // first when the case names none.
    void ReplaceTemplates(const QList<StoredTemplate> &templates,
                          const QString &main = allRowsMain())
    {
        // Tests call this once per case in a loop. Clearing the table lets the ids start again at
        // 1 and keeps a template of the previous case from being picked up by the next.
        Run(u"delete from xml_templates"_s);
        int id = 0;
        // The default main template goes in under version "1", so a case rendered in another
        // version has to bring its own M. Names are compared as text through QStringView;
        // comparing the pointers would not be reliable.
        if (std::ranges::none_of(
                templates, [](const StoredTemplate &t) { return QStringView(t.name) == u"M"; }))
            AddTemplate(++id, u"M"_s, u"1"_s, 1, main);
        for (const StoredTemplate &t : templates) {
            AddTemplate(++id, QString::fromUtf16(t.name), QString::fromUtf16(t.xmlVersion),
                        t.templateVersion, QString::fromUtf16(t.text));
        }
    }

    // A templater over "ROWS" of the document in format version "1".
    static std::unique_ptr<TTemplater> RowsTemplater(int doc, bool omitEmpty = false)
    {
        // The document has to exist and ROWS has to be stored already. Here omitEmpty defaults to
        // false, unlike the case tables of the file tests, which default to true.
        auto templater = std::make_unique<TTemplater>(doc);
        templater->OpenSQL(u"ROWS"_s);
        templater->SetOmitEmpty(omitEmpty);
        templater->SetVersion(u"1"_s);
        return templater;
    }
};

// The field row of the fixture's four rows; the third holds nulls.
static const char16_t kFieldRow[] =
    u"<ROW><#line_no><#name tag=NAME><#amount type=NUMBER><#amount tag=AMT_TEXT>"
    u"<#op_date type=DATE><#op_date type=\"DATETIME\" tag=STAMP><#op_date type=isodatetime></ROW>";
// With type=NUMBER the amount has a decimal point, without a type it has a comma. The isodatetime
// type names its own element: Dt with the date alone when the time is midnight, as in row 1,
// otherwise DtTm with both. Row 3 keeps only its number and name, since the null amount and date
// leave no element in the file.
static const char16_t kFieldRows[] =
    u"<DOC><ROW><line_no>1</line_no><NAME>Ivan \"O'Neil\" &lt;&amp;&gt; Иванов</NAME>"
    u"<amount>1234.50</amount><AMT_TEXT>1234,50</AMT_TEXT><op_date>2024-03-05</op_date>"
    u"<STAMP>2024-03-05 00:00:00</STAMP><Dt>2024-03-05</Dt></ROW>"
    u"<ROW><line_no>2</line_no><NAME>Петров</NAME><amount>0.10</amount><AMT_TEXT>0,10</AMT_TEXT>"
    u"<op_date>2024-03-06</op_date><STAMP>2024-03-06 14:07:09</STAMP>"
    u"<DtTm>2024-03-06 14:07:09</DtTm></ROW>"
    u"<ROW><line_no>3</line_no><NAME>Сидоров</NAME></ROW>"
    u"<ROW><line_no>4</line_no><NAME>Smith</NAME><amount>-7.00</amount><AMT_TEXT>-7,00</AMT_TEXT>"
    u"<op_date>2024-12-31</op_date><STAMP>2024-12-31 23:59:59</STAMP>"
    u"<DtTm>2024-12-31 23:59:59</DtTm></ROW></DOC>";

// All cases share one order and differ only in the stored templates and the way they are rendered.
// The first two expect the same file with and without OmitEmpty, because empty elements are
// removed before the file is written even when the rendering contains them.
TEST_P(TemplateWriter, TemplateCasesComeOutByteExact)
{
    // One rendering: the templates in the database (the main one "M" of allRowsMain() unless
    // named), how it is rendered, the document that comes out after the declaration.
    struct TemplateCase
    {
        const char *title;
        QList<StoredTemplate> templates;
        const char16_t *expected;
        const char16_t *version = u"1";
        bool omitEmpty = true;
        const char16_t *envelope = nullptr; // renders "ORD" in it, else "M"
    };
    // A template starts on row 1, and the kinds of the four rows are 1, 2, 1 and 3. So
    // filter=kind==2 writes nothing, criteria=kind==2 writes row 1 because some row matches,
    // filter='kind!=2' writes row 1, criteria=kind==9 writes nothing, and allrecord with kind==1
    // writes rows 1 and 3. After a group the outer template is back on row 1, as the trailing
    // line_no shows. With nexttoend each tag first moves on one row, giving 2, 3 and 4, and the
    // fourth tag finds no row left.
    const TemplateCase cases[] = {
        {"field types, null dates with OmitEmpty", {{u"R", kFieldRow}}, kFieldRows},
        {.title = "field types, null dates without OmitEmpty",
         .templates = {{u"R", kFieldRow}},
         .expected = kFieldRows,
         .omitEmpty = false},
        {"replaceval writes the last name mapped to the value",
         {{u"R", u"<F><#flag replaceval=1=Y;Yes=Y;No=N></F>"}},
         u"<DOC><F><flag>Yes</flag></F><F><flag>No</flag></F><F><flag>Yes</flag></F>"
         u"<F><flag>No</flag></F></DOC>"},
        {"filter tests the current row, criteria any row",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><DOC><#TEMPLATE name=K "
                 u"filter=kind==2><#TEMPLATE name=K criteria=\"kind==2\"><#TEMPLATE name=K "
                 u"filter='kind!=2'><#TEMPLATE name=K criteria=kind==9><#TEMPLATE name=K "
                 u"allrecord=true filter=kind==1></DOC>"},
          {u"K", u"<K><#line_no></K>"}},
         u"<DOC><K><line_no>1</line_no></K><K><line_no>1</line_no></K>"
         u"<K><line_no>1</line_no></K><K><line_no>3</line_no></K></DOC>"},
        {"group renders once per value with the group's rows",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><DOC><#TEMPLATE name=G "
                 u"group=acc><#line_no></DOC>"},
          {u"G", u"<G><#acc><#TEMPLATE name=L allrecord=TRUE></G>"},
          {u"L", u"<#line_no tag=L>"}},
         u"<DOC><G><acc>A1</acc><L>1</L><L>3</L></G><G><acc>B2</acc><L>2</L></G>"
         u"<G><acc>C'3</acc><L>4</L></G><line_no>1</line_no></DOC>"},
        {"nexttoend walks one row per tag",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><DOC><#TEMPLATE name=N "
                 u"nexttoend=TRUE><#TEMPLATE name=N nexttoend=TRUE>\r\n<#TEMPLATE name=N "
                 u"nexttoend=TRUE><#TEMPLATE name=N nexttoend=TRUE></DOC>"},
          {u"N", u"<N><#line_no></N>"}},
         u"<DOC><N><line_no>2</line_no></N><N><line_no>3</line_no></N>"
         u"<N><line_no>4</line_no></N></DOC>"},
        {.title = "envelope takes the version and the template, a % in the template stays",
         .templates = {{u"BATCH",
                        u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch>"
                        u"<Documents_amount>1</Documents_amount><Document version=\"%d\">%s"
                        u"</Document><P>50%%</P></Batch>"},
                       {u"ORD",
                        u"<ORDER_HEADER><#line_no></ORDER_HEADER><NOTE>100% <#acc></NOTE>"}},
         .expected = u"<Batch><Documents_amount>1</Documents_amount><Document version=\"1\">"
                     u"<ORDER_HEADER><line_no>1</line_no></ORDER_HEADER><NOTE>100% <acc>A1</acc>"
                     u"</NOTE></Document><P>50%</P></Batch>",
         .envelope = u"BATCH"},
        {"the newest template of the wanted version",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><DOC><#TEMPLATE name=V></DOC>"},
          {u"V", u"<V>one-old</V>", u"1", 1},
          {u"V", u"<V>one-new</V>", u"1", 2},
          {u"V", u"<V>two</V>", u"2", 3}},
         u"<DOC><V>one-new</V></DOC>"},
        {"versions compare character by character on both kinds",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><DOC><#TEMPLATE name=W></DOC>",
           u"B", 1},
          {u"W", u"<W>lower</W>", u"a", 2},
          {u"W", u"<W>upper</W>", u"B", 1}},
         u"<DOC><W>upper</W></DOC>",
         u"B"},
    };

    // A server installed with a Russian collation sorts "a" before "B"; the choice must not
    // follow it.
    if (m_db->isPostgres()) {
        // The last case wants version "B" and also stores "a" with a higher template version. By
        // character code "B" comes before "a", so "a" lies beyond the wanted version; under this
        // collation "a" would sort first and its newer template could be taken instead.
        Run(u"alter table xml_templates alter column xml_version type varchar(6) "
            "collate \"ru-x-icu\""_s);
    }
    const int doc = AddRenderedOrder();
    for (const TemplateCase &c : cases) {
        SCOPED_TRACE(c.title);
        ReplaceTemplates(c.templates);
        const QString target = m_dir.filePath(u"out.xml"_s);
        // With an envelope, ORD is only the body and carries no declaration, since BATCH supplies
        // it. The envelope is a format text: %d takes the version, %s the body, and 50%% comes out
        // as 50%. The body is inserted as it is, so its "100% " survives.
        const QString templateName = c.envelope ? u"ORD"_s : u"M"_s;
        RenderTemplateToFile(doc, u"ROWS"_s, templateName,
                             c.envelope ? QString::fromUtf16(c.envelope) : QString(), c.omitEmpty,
                             target, QString::fromUtf16(c.version));
        // The default main template has no line break between declaration and root, yet the
        // expected file has one there and another at the end. The comparison is therefore with the
        // saved form of the document, not with the raw rendering.
        EXPECT_EQ(test::XmlReadBytes(target), xmlDocument1251(QString::fromUtf16(c.expected)));
    }
}

// DocToXMLFile is given only a document, a target and a flag; how to export follows from the
// document's type and descriptor. The test covers an order in an envelope, an order written on its
// own, a transit document sent as its attached file, and two kinds that are refused.
TEST_P(TemplateWriter, EachKindOfDocumentIsWrittenItsOwnWay)
{
    test::ScopedScriptedMessages messages;
    AddTemplate(1, u"BATCH"_s, u"1"_s, 1, QString::fromUtf16(test::kBatchEnvelope));
    AddTemplate(2, u"ORD"_s, u"1"_s, 1, u"<ORDER_HEADER><#line_no></ORDER_HEADER>"_s);
    AddTemplate(3, u"ONE"_s, u"1"_s, 1,
                QString::fromUtf16(test::kXmlDeclaration1251) + u"<ONE><#acc></ONE>"_s);
    AddTemplate(4, u"PRINTED"_s, u"1"_s, 1, u"<P/>"_s);
    AddStatement(u"ROWS"_s, QString::fromUtf16(test::kOrderRowsSql));
    // The last argument is the id of the template stored above: 2 is ORD, 3 is ONE and 4 is
    // PRINTED. Descriptor 11 has a template too but gets no linked statement, and its order is the
    // one refused further down.
    AddDescriptor(10, u"QVT01"_s, 2);
    AddDescriptor(202, u"QVT202"_s, 3);
    AddDescriptor(11, u"QVT11"_s, 4);
    AddDescriptor(86, u"TRZTAGR"_s, 4);
    LinkStatement(10, u"ROWS"_s);
    LinkStatement(202, u"ROWS"_s);
    const int batch = AddOrder(10);
    const int single = AddOrder(202);
    const int untyped = AddOrder(11);
    AddOrderRows(batch);
    AddOrderRows(single);

    const QString batchFile = m_dir.filePath(u"batch.xml"_s);
    DocToXMLFile(batch, batchFile, false);
    EXPECT_EQ(test::XmlReadBytes(batchFile),
              xmlDocument1251(u"<Batch><Documents_amount>1</Documents_amount><Document "
                              "version=\"1\"><ORDER_HEADER><line_no>1</line_no></ORDER_HEADER>"
                              "</Document></Batch>"_s));
    const QString singleFile = m_dir.filePath(u"single.xml"_s);
    DocToXMLFile(single, singleFile, true);
    EXPECT_EQ(test::XmlReadBytes(singleFile), xmlDocument1251(u"<ONE><acc>A1</acc></ONE>"_s));
    // The list holds exactly one message although two files have been written by now: the batch
    // export passed false as its last argument and stayed silent, the single one passed true.
    EXPECT_EQ(messages->Shown(),
              QStringList{u"Документ успешно выгружен в файл\r(%1)"_s.arg(singleFile)});

    // A transit document with its parameter file attached goes out as that file.
    const QString received = m_dir.writeFile(u"in/offer.xml"_s, "<OFFER>как получено</OFFER>");
    const int transit = AddDocument(TDocType::dtTranzit, u"T-1"_s);
    const int version = AddTranzitVersion(transit, 86);
    // The file is tied to the id returned by AddTranzitVersion, not to the id of the document, so
    // the link row below has to use version.
    const qint64 fileId = AddToFiles(received, u"TRZT_PRM"_s, false, true);
    Run(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, store_in_qvt) "
        "values (:f, :t, '?')"_s,
        {{u"f"_s, fileId}, {u"t"_s, version}});
    const QString copy = m_dir.filePath(u"offer.xml"_s);
    DocToXMLFile(transit, copy, false);
    // The source has no declaration and contains Cyrillic text, so equal bytes show that the file
    // is passed on without being parsed, re-encoded or laid out again.
    EXPECT_EQ(test::XmlReadBytes(copy), test::XmlReadBytes(received));

    try {
        DocToXMLFile(untyped, m_dir.filePath(u"none.xml"_s), false);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"DocToXMLFile: Не определён тип выгрузки документа"_s);
    }
    // The refusal has to come before the target is created.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"none.xml"_s)));

    // A kind whose descriptor names no layout at all (as the subscription list) is the clerk's
    // refusal in words that name the document and its type, not a fault of the program.
    Run(u"insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values "
        "('LISTX', 3, 'Y', 'TRANZIT', 'Подписной лист')"_s);
    Run(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
        "values (46905, 'LISTX', 'Y')"_s);
    const int list = AddDocument(TDocType::dtTranzit, u"ПЛ-1"_s);
    AddTranzitVersion(list, 46905);
    // The handler takes EInfoException alone, so an exception of an unrelated type would escape it
    // and fail the test. The message joins the document number with the name and code inserted
    // into order_codes above.
    try {
        DocToXMLFile(list, m_dir.filePath(u"list.xml"_s), false);
        FAIL() << "no exception";
    } catch (const EInfoException &error) {
        EXPECT_EQ(error.Message(), u"Документ № ПЛ-1 не может быть выгружен в XML: для типа "
                                   "«Подписной лист» (LISTX) формат выгрузки не задан."_s);
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"list.xml"_s)));
}

// Takes the whole way through the database: the schema is stored, linked to the descriptor,
// written out again for the document's descriptor and then used by xmllint to validate the
// exported order.
TEST_P(TemplateWriter, BatchOrderValidatesAgainstTheSchemaOfItsDescriptor)
{
    AddTemplate(1, u"BATCH"_s, u"1"_s, 1, QString::fromUtf16(test::kBatchEnvelope));
    AddTemplate(2, u"ORD"_s, u"1"_s, 1,
                u"<ORDER_HEADER><#contr_d_id><#createdate type=DATE></ORDER_HEADER>"
                "<#TEMPLATE name=ROW allrecord=TRUE>"_s);
    AddTemplate(
        3, u"ROW"_s, u"1"_s, 1,
        u"<ROW acc=\"x\"><#line_no><#name><#amount type=NUMBER><#op_date type=DATE></ROW>"_s);
    // Joining orders puts contr_d_id and createdate on every row, which lets ORD read them from
    // the current row while ROW walks through all of them. The %d is the place of the document id.
    AddStatement(u"ROWS"_s, u"select r.*, o.contr_d_id, o.createdate from tst_order_rows r "
                            "inner join orders o on o.doc_id = r.doc_id where r.doc_id = %d "
                            "order by r.line_no"_s);
    AddDescriptor(10, u"QVT01"_s, 2);
    LinkStatement(10, u"ROWS"_s);
    Run(u"insert into xml_schemas (xml_schema_id, description, xml_schema, version, schema_type) "
        "values (5, 'batch', :xsd, '1', 'PARTAD')"_s,
        {{u"xsd"_s, test::XmlReadBytes(test::XmlTestData(u"writer/batch_order.xsd"_s))}});
    // The link has to be in place before SaveXsdSchemaToFile, which is given only the descriptor.
    Run(u"update order_descriptors set xml_schema_id = 5 where order_desc_id = 10"_s);
    const int doc = AddOrder(10);
    AddOrderRows(doc);

    const QString file = m_dir.filePath(u"order.xml"_s);
    DocToXMLFile(doc, file, false);
    const QString schema = m_dir.filePath(u"order.xsd"_s);
    SaveXsdSchemaToFile(GetDocDescriptorRef(doc), schema);
    const test::XmlToolResult result =
        test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file});
    EXPECT_EQ(result.ExitCode, 0) << result.Output.toStdString();
}

TEST_P(TemplateWriter, QuotesAngleBracketsAmpersandsAndCyrillicStayWellFormed)
{
    // Each row yields two sibling elements, and each value appears once as text and once as an
    // attribute. The quotes, brackets and ampersand of the first name and the apostrophe in C'3
    // thus pass through both kinds of escaping.
    ReplaceTemplates(
        {{u"R", u"<#name attribute=acc fieldname=acc><#acc attribute=n fieldname=name>"}});
    const int doc = AddRenderedOrder();
    const QString file = m_dir.filePath(u"quoted.xml"_s);
    RenderTemplateToFile(doc, u"ROWS"_s, u"M"_s, {}, true, file, u"1"_s);

    const test::XmlToolResult lint = test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, file});
    EXPECT_EQ(lint.ExitCode, 0) << lint.Output.toStdString();
    TXMLDocHelper xml;
    ASSERT_TRUE(xml.LoadFromFile(file, false));
    const QStringList names{u"Ivan \"O'Neil\" <&> Иванов"_s, u"Петров"_s, u"Сидоров"_s, u"Smith"_s};
    const QStringList accounts{u"A1"_s, u"B2"_s, u"A1"_s, u"C'3"_s};
    // The elements alternate between name and acc directly under the root, so one turn of the loop
    // consumes two siblings. The expected lists follow the line numbers of the rows.
    TXMLNode name = xml.GetDocumentElement().FirstChildElement();
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(name.IsNull());
        const TXMLNode acc = name.NextSiblingElement();
        EXPECT_EQ(name.Text(), names.at(i));
        EXPECT_EQ(TXMLDocHelper::GetAttribute(name, u"acc"_s), accounts.at(i));
        EXPECT_EQ(acc.Text(), accounts.at(i));
        EXPECT_EQ(TXMLDocHelper::GetAttribute(acc, u"n"_s), names.at(i));
        name = acc.NextSiblingElement();
    }
}

// The element A is never closed, so the end tag of DOC does not match. Two targets are tried
// because there are two promises: an existing file keeps its content and a new one is not created.
TEST_P(TemplateWriter, MalformedRenderingRaisesWithItsPositionAndLeavesTheTarget)
{
    AddTemplate(1, u"M"_s, u"1"_s, 1,
                QString::fromUtf16(test::kXmlDeclaration1251) + u"<DOC>\n<A><#acc></DOC>"_s);
    const int doc = AddRenderedOrder();
    const QString existing = m_dir.writeFile(u"existing.xml"_s, "old bytes");
    const QString fresh = m_dir.filePath(u"fresh.xml"_s);
    for (const QString &target : {existing, fresh}) {
        SCOPED_TRACE(target.toStdString());
        try {
            RenderTemplateToFile(doc, u"ROWS"_s, u"M"_s, {}, true, target, u"1"_s);
            FAIL() << "no exception";
        } catch (const EXMLParse &error) {
            EXPECT_EQ(error.Line(), 2);
            EXPECT_GT(error.LinePos(), 0);
            EXPECT_TRUE(error.Message().startsWith(u"Шаблон <M> (версия 1)"_s))
                << error.Message().toStdString();
        }
    }
    EXPECT_EQ(test::XmlReadBytes(existing), QByteArray("old bytes"));
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_P(TemplateWriter, TemplateFailuresNameTheirCause)
{
    struct FailureCase
    {
        const char *title;
        QList<StoredTemplate> templates;
        QString message;
        const char16_t *sqlId = u"ROWS";
        const char16_t *envelope = nullptr;
        const char16_t *version = u"1";
    };
    // M and S include each other without moving to another row, so they would never end. The
    // version "1.2" is a usable version for looking up templates and fails only because the
    // envelope needs an integer for its %d. The map Yes=Y serves the first row and fails on the
    // second, whose flag is N. A condition needs ==, a single = is refused. Template X is stored,
    // but only for version "2" while "1" is wanted.
    const FailureCase cases[] = {
        {"a template including itself on the same row",
         {{u"M", u"<S><#TEMPLATE name=S></S>"}, {u"S", u"<S><#TEMPLATE name=M></S>"}},
         u"Шаблон <M> включает сам себя"_s},
        {.title = "an envelope with a version that is no integer",
         .templates = {{u"M", u"<M/>", u"1.2"}, {u"E", u"<E>%d%s</E>", u"1.2"}},
         .message = u"'1.2' is not a valid integer value"_s,
         .envelope = u"E",
         .version = u"1.2"},
        {"a value the map does not know",
         {{u"M", u"<M><#TEMPLATE name=F allrecord=TRUE></M>"}, {u"F", u"<#flag replaceval=Yes=Y>"}},
         u"Несоответствие значения. GetReplaceVal(\"Yes=Y\", N)"_s},
        {"a tag that is no column",
         {{u"M", u"<M><#nosuch></M>"}},
         u"При выгрузке документа не найдено поле <nosuch>"_s},
        {"a condition without its operator",
         {{u"M", u"<M><#TEMPLATE name=M filter=kind=2></M>"}},
         u"Неправильный формат строки filter|criteria \"kind=2\""_s},
        {"a missing template",
         {{u"M", u"<M><#TEMPLATE name=X></M>"}, {u"X", u"<X/>", u"2"}},
         u"Не найден шаблон <X>, версия 1"_s},
        {.title = "a missing statement",
         .templates = {{u"M", u"<M/>"}},
         .message = u"Не найден sql_id - NOPE"_s,
         .sqlId = u"NOPE"},
    };
    const int doc = AddRenderedOrder();
    const QString target = m_dir.filePath(u"failed.xml"_s);
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.title);
        ReplaceTemplates(c.templates);
        // A missing exception is recorded with ADD_FAILURE, which lets the loop go on to the
        // remaining cases. All cases share one target, so a file written by any of them would also
        // show up in the checks after it.
        try {
            RenderTemplateToFile(doc, QString::fromUtf16(c.sqlId), u"M"_s,
                                 c.envelope ? QString::fromUtf16(c.envelope) : QString(), true,
                                 target, QString::fromUtf16(c.version));
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Including itself is allowed here because every inner T stands on the next row. After row 4 there
// is none left, so the innermost tag writes nothing and the recursion ends, leaving four nested
// elements.
TEST_P(TemplateWriter, TemplateIncludingItselfWalksOnWithNextToEnd)
{
    AddTemplate(1, u"T"_s, u"1"_s, 1, u"<T><#line_no><#TEMPLATE name=T nexttoend=TRUE></T>"_s);
    const int doc = AddRenderedOrder();
    EXPECT_EQ(RowsTemplater(doc)->Produce(u"T"_s),
              u"<T><line_no>1</line_no><T><line_no>2</line_no><T><line_no>3</line_no><T>"
              "<line_no>4</line_no></T></T></T></T>"_s);
}

TEST_P(TemplateWriter, OmitEmptyDropsAnEmptyFieldWithItsAttribute)
{
    // P writes nothing of its own; its filter brings Q to row 3, the one with a null date.
    AddTemplate(1, u"P"_s, u"1"_s, 1, u"<#TEMPLATE name=Q allrecord=TRUE filter=line_no==3>"_s);
    AddTemplate(2, u"Q"_s, u"1"_s, 1, u"<#op_date type=DATE attribute=a fieldname=acc>"_s);
    const int doc = AddRenderedOrder();
    const std::unique_ptr<TTemplater> templater = RowsTemplater(doc);
    // Produce returns the raw rendering, so the empty element is still visible here, whereas the
    // file tests see it removed. The attribute has the value A1, and with OmitEmpty it disappears
    // together with its element all the same.
    EXPECT_EQ(templater->Produce(u"P"_s), u"<op_date a=\"A1\"></op_date>"_s);
    // The same templater is used again: the setting takes effect on the next Produce, which walks
    // the rows afresh.
    templater->SetOmitEmpty(true);
    EXPECT_EQ(templater->Produce(u"P"_s), QString());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TemplateWriter,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// What the parsing paths write for a rendered text: the one-pass form, else the tree's; nothing
// when the text is no XML.
static std::optional<QByteArray> templateWriterParsedForm(const QString &text)
{
    // An empty result here does not mean that the text is malformed, only that the one-pass form
    // is not available; the tree below decides that.
    if (std::optional<QByteArray> bytes = XmlStreamSavedForm(text.toUtf8()))
        return bytes;
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromString(text);
    // This has to be checked before the tree is pruned and saved, so that malformed text gives no
    // bytes at all.
    if (doc.GetParseError().ErrorCode != 0)
        return std::nullopt;
    // Without this step a null value rendered as an empty element would stay in the result, and it
    // would no longer match the file that RenderTemplateToFile writes.
    doc.RemoveEmptyElements();
    return doc.SaveToString();
}

// The saved form built while rendering must be the very bytes the parsing paths write for the
// rendered text, or step aside for them; the file written is those bytes either way, and a
// rendering that is no XML fails either way.
TEST_P(TemplateWriter, BuiltSavedFormIsTheParsedRenderingOrStepsAside)
{
    struct TBuiltCase
    {
        const char *title;
        QList<StoredTemplate> templates; // "M" is rendered; kMain unless named
        // True when ProduceSavedForm has to deliver bytes, false when it has to return nothing and
        // leave the work to the parsing paths. False alone does not mean that the rendering is
        // malformed.
        bool built;
        const char16_t *secondName = nullptr; // row 2's name, when not the fixture's
        bool omitEmpty = true;
    };
    // Unlike the main template of the other tests, this one has line breaks after the declaration
    // and after the root, so the built form has to handle blanks outside the root as well.
    static const char16_t kMain[] =
        u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<DOC><#TEMPLATE name=R "
        u"allrecord=TRUE></DOC>\r\n";
    // Two groups step aside. Some renderings are proper XML that is left to the parser, such as
    // comments, character references, Cyrillic element names or another encoding. Others are no
    // XML at all: an open element, crossed end tags, a control character, the name "A B", or an
    // element rendered inside an attribute value. In the map giving markup, %3Cb%3EY%3C/b%3E
    // decodes to <b>Y</b>, so the value brings tags of its own.
    const TBuiltCase cases[] = {
        {"field types with OmitEmpty", {{u"R", kFieldRow}}, true},
        {"attributes from fields, quotes and markup characters",
         {{u"R", u"<R><#name attribute=acc fieldname=acc><#acc attribute=n fieldname=name></R>"}},
         true},
        {"blank lines and indentation between elements",
         {{u"M",
           u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n<DOC>\r\n  <H a=\"&quot;1&apos; "
           u"&amp; &lt;\">"
           u"x &amp; y &gt; z</H>\r\n  <#TEMPLATE name=R allrecord=TRUE>\r\n</DOC>"},
          {u"R", u"<R>\r\n\t<#line_no>\r\n\t<#acc>\r\n</R>\r\n"}},
         true},
        {"a declaration with standalone and an empty root",
         {{u"M", u"<?xml version='1.0' encoding='windows-1251' standalone='no' ?><DOC a='1'/>"}},
         true},
        {"line ends and tabs in a value and in an attribute",
         {{u"R", u"<R><#line_no attribute=v fieldname=name><#name></R>"}},
         true,
         u"a\r\nb\rc\td\ne"},
        {"characters the code page lacks",
         {{u"R", u"<R><#name></R>"}},
         true,
         u"日本 \U0001D11E € ё"},
        {"a value map giving text", {{u"R", u"<R><#kind replaceval=Y=1;Two=2;X=3></R>"}}, true},
        {"a value map giving markup",
         {{u"R", u"<R><#kind replaceval=%3Cb%3EY%3C/b%3E=1;Two=2;X=3></R>"}},
         false},
        {.title = "a null value without OmitEmpty: an empty element the tree prunes",
         .templates = {{u"R", u"<R><#amount></R>"}},
         .built = false,
         .omitEmpty = false},
        {"a value of blanks", {{u"R", u"<R><#name></R>"}}, false, u"   "},
        {"blanks before a line end at the start of a value",
         {{u"R", u"<R><#name></R>"}},
         false,
         u"  \r\nx"},
        {"blanks beside text", {{u"R", u"<R>n <#line_no> <#acc></R>"}}, false},
        {"a control character in a value", {{u"R", u"<R><#name></R>"}}, false, u"a\u0001b"},
        {"a comment", {{u"R", u"<R><!-- row --><#line_no></R>"}}, false},
        {"a character reference", {{u"R", u"<R>&#1025;<#line_no></R>"}}, false},
        {"a Cyrillic element name", {{u"R", u"<Строка><#line_no></Строка>"}}, false},
        {"an element name that is no name", {{u"R", u"<R><#line_no tag=\"A B\"></R>"}}, false},
        {"an element left open", {{u"R", u"<R><#line_no>"}}, false},
        {"end tags out of order", {{u"R", u"<R><S><#line_no></R></S>"}}, false},
        {"a tag split by a field", {{u"R", u"<R a=\"<#acc>\"><#line_no></R>"}}, false},
        {"another encoding",
         {{u"M", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOC><#line_no></DOC>"}},
         false},
    };
    const int doc = AddRenderedOrder();
    const QString target = m_dir.filePath(u"built.xml"_s);
    for (const TBuiltCase &c : cases) {
        SCOPED_TRACE(c.title);
        // The name is written for every case, also when the case sets none, because the previous
        // case may have changed it. Binding it as a parameter keeps quotes, line ends and control
        // characters out of the statement text.
        Run(u"update tst_order_rows set name = :n where line_no = 2"_s,
            {{u"n"_s, c.secondName ? QString::fromUtf16(c.secondName) : u"Петров"_s}});
        ReplaceTemplates(c.templates, QString::fromUtf16(kMain));
        // The two forms come from separate templaters, so neither starts from rows the other has
        // already moved through.
        const std::optional<QByteArray> parsed =
            templateWriterParsedForm(RowsTemplater(doc, c.omitEmpty)->Produce(u"M"_s));
        const std::optional<QByteArray> built =
            RowsTemplater(doc, c.omitEmpty)->ProduceSavedForm(u"M"_s);
        // Checked in both directions: stepping aside where the form should be built fails the test
        // just as building it where it should not be does.
        EXPECT_EQ(built.has_value(), c.built);
        if (built) {
            // Both sides are optional, so this also fails when bytes were built for a text that
            // the parsers reject.
            EXPECT_EQ(built, parsed);
        }
        // A file left by the previous case would otherwise make the check for a missing target
        // fail.
        QFile::remove(target);
        if (parsed) {
            RenderTemplateToFile(doc, u"ROWS"_s, u"M"_s, {}, c.omitEmpty, target, u"1"_s);
            EXPECT_EQ(test::XmlReadBytes(target), *parsed);
        } else {
            // Any exception will do, as the malformed cases differ in their cause; what matters is
            // that the rendering is refused and no file appears.
            EXPECT_ANY_THROW(
                RenderTemplateToFile(doc, u"ROWS"_s, u"M"_s, {}, c.omitEmpty, target, u"1"_s));
            EXPECT_FALSE(QFile::exists(target));
        }
    }
}

} // namespace tarn
