/*
 * Checks how XML documents are loaded into the database by stored templates, on SQLite and on
 * PostgreSQL. A test writes a file, calls LoadXMLDocument and compares the rows found under the
 * returned document id; for a refusal it compares row counts before and after. OrderLoader
 * prepares scratch tables and templates for orders in a batch envelope, and TransitLoader adds
 * transit documents and schema validation on top. A few tests call the value and filter
 * conversions directly. The set-up order matters: descriptors, templates and body tables must be
 * stored before a load looks them up.
 */
#include <xml/templates/order_loader.h>

#include "batch_envelope.h"
#include "xml_writer_fixture.h"

#include <xml/templates/doc_to_xml_file.h>

#include <documents/store/doc_orders.h>
#include <foundation/connection/worker_data_module.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <tests/support/scoped_local_zone.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// Orders of type "TB" (descriptor 50) map onto tst_body, their ITEM children onto tst_items
// numbered by line_no with the filter grp A, each ITEM's PART children onto tst_parts (filters
// kept and extended), and the EXTRA siblings after the body onto tst_items numbered by a counter.
constexpr char16_t kBodyTemplate[] =
    u"<BODY>\n<#acc><#name><#amount type=NUMBER_BCD><#kind replaceval=Y=1;N=0>"
    u"<#op_date type=DATE default=2024-01-02>\n"
    u"<#TEMPLATE name=T_ITEM node=ITEM table=tst_items key=line_no filter=\"grp==A\">\n"
    u"<#TEMPLATE name=T_EXTRA node=EXTRA relationship=SIBLING table=tst_items key=seq "
    u"countername=TST_LOADER_SEQ filter=\"grp==X\">";
// The note element feeds two columns: its text, cut to five characters, goes to note, and its code
// attribute goes to attr. With prevfilter=TRUE the parent's filter is kept, so a PART row gets grp
// A as well as sub B.
constexpr char16_t kItemTemplate[] =
    u"<ITEM><#qty type=NUMBER><#note type=STRING5 attribute=code fieldname=attr>"
    u"<#TEMPLATE name=T_PART node=PART table=tst_parts filter=\"sub==B\" prevfilter=TRUE>";
constexpr char16_t kPartTemplate[] = u"<#code>";
constexpr char16_t kExtraTemplate[] = u"<#note>";

// documentAttrs is put directly behind "<Document", so it must start with a blank; an empty value
// gives a document without a version.
QString batch(const QString &header, const QString &body, const QString &amount = u"1"_s,
              const QString &documentAttrs = u" version=\"1.0\""_s)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Batch><Documents_amount>"_s + amount +
           u"</Documents_amount><Document"_s + documentAttrs + u">"_s + header + body +
           u"</Document></Batch>"_s;
}

// The type is fixed to TB; a test that needs another one replaces the text. Number and date
// together identify a document in the duplicate check, so tests that load several documents pass
// different numbers.
QString header(const QString &number = u"N-1"_s, const QString &date = u"2024-03-05"_s)
{
    return u"<ORDER_HEADER><order_t_id>TB</order_t_id><deposit_c>DEP000000001</deposit_c>"
           "<contrag_c>QVT000000000</contrag_c><contr_d_id>"_s +
           number + u"</contr_d_id><createdate>"_s + date +
           u"</createdate><execute_dt>2024-03-06 10:30:00</execute_dt></ORDER_HEADER>"_s;
}

// Each part serves a check: an entity and a line break in name, an empty op_date for the default,
// a comma in qty, a note longer than five characters, items lacking qty or note, and an OTHER
// element between the two EXTRA blocks that no template names.
const QString kBody = u"<BODY><acc>A-1</acc><name>Ivan &amp; Co\r\nLtd</name><amount>12.50</amount>"
                      "<kind>Y</kind><op_date/>"
                      "<ITEM><qty>12,5</qty><note code=\"K1\">abcdefgh</note>"
                      "<PART><code>P1</code></PART><PART><code>P2</code></PART></ITEM>"
                      "<ITEM><qty>3</qty></ITEM><ITEM><note>x</note></ITEM></BODY>"
                      "<EXTRA><note>e1</note></EXTRA><OTHER/><EXTRA><note>e2</note></EXTRA>"_s;

// The tables whose row counts must stay the same when a load is refused.
const QStringList kCountedTables = {u"documents"_s,    u"orders"_s,   u"tranzit_docs"_s,
                                    u"s_change_log"_s, u"doc_file"_s, u"tst_body"_s,
                                    u"tst_items"_s,    u"tst_parts"_s};

} // namespace

// Runs against the database kind given as the test parameter. Descriptor 50 leads to template 10,
// which reaches the other templates by name. Tests may change the stored templates, as SetUp
// writes them afresh for each test.
class OrderLoader : public test::XmlWriterTest
{
protected:
    void SetUp() override
    {
        XmlWriterTest::SetUp();
        // A base SetUp that gives up returns only from itself, so the derived one has to stop on
        // its own when the database is not ready.
        if (!m_ready)
            return;
        createScratchTable(u"tst_body"_s, u"doc_id integer, acc varchar(100), name varchar(100), "
                                          "amount varchar(30), kind integer, op_date datetime"_s);
        // ITEM and EXTRA rows share this table: line_no is filled for the former and seq for the
        // latter, so a null seq tells them apart.
        createScratchTable(u"tst_items"_s, u"doc_id integer, line_no integer, seq integer, "
                                           "grp varchar(5), qty numeric(10,2), note varchar(20), "
                                           "attr varchar(100)"_s);
        createScratchTable(u"tst_parts"_s, u"doc_id integer, grp varchar(5), sub varchar(5), "
                                           "code varchar(20)"_s);
        // The last argument is the id of the root template, stored below as 10. The root has no
        // table of its own in its text, so the descriptor's body_table has to name it.
        AddDescriptor(50, u"TB"_s, 10);
        Run(u"update order_descriptors set body_table = 'tst_body' where order_desc_id = 50"_s);
        AddTemplate(10, u"T_BODY"_s, u"1.0"_s, 1, QString::fromUtf16(kBodyTemplate));
        AddTemplate(11, u"T_ITEM"_s, u"1.0"_s, 1, QString::fromUtf16(kItemTemplate));
        AddTemplate(12, u"T_PART"_s, u"1.0"_s, 1, QString::fromUtf16(kPartTemplate));
        AddTemplate(13, u"T_EXTRA"_s, u"1.0"_s, 1, QString::fromUtf16(kExtraTemplate));
    }

    void TearDown() override
    {
        FreeCounterList(); // the program's list clones the connection of the test that made it
        XmlWriterTest::TearDown();
    }

    QString write(const QString &name, const QString &text) const
    {
        return m_dir.writeFile(name, text.toUtf8());
    }

    // Each table's rows as "a|b|c" lines in a stable order.
    QStringList rows(const QString &sql) const
    {
        // The rows come in the order the query gives, so a caller expecting several adds its own
        // order by. A failed query is reported and yields an empty list. Nulls are spelled "null"
        // to differ from empty texts.
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        QStringList lines;
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells << (query.isNull(i) ? u"null"_s : query.value(i).toString());
            lines << cells.join(u'|');
        }
        return lines;
    }

    QMap<QString, int> counts() const
    {
        QMap<QString, int> result;
        for (const QString &table : kCountedTables)
            result[table] = Value(u"select count(*) from "_s + table).toInt();
        return result;
    }

    // Loading the text is refused with the message; nothing is written.
    void expectRefused(const QString &text, const QString &message)
    {
        // The counts are taken before the load, so rows left by earlier loads in the same test do
        // not matter.
        const auto before = counts();
        const QString file = write(u"refused.xml"_s, text);
        try {
            LoadXMLDocument(file, true);
            ADD_FAILURE() << "loaded: " << text.toStdString();
        } catch (const Exception &error) {
            // The message need only be contained in the error text; an empty one accepts any
            // Exception.
            EXPECT_TRUE(error.Message().contains(message))
                << error.Message().toStdString() << " / " << message.toStdString();
        }
        EXPECT_EQ(counts(), before) << text.toStdString();
    }
};

TEST_P(OrderLoader, BatchBodyAndSubBlocksBecomeRows)
{
    const int docId = LoadXMLDocument(write(u"order.xml"_s, batch(header(), kBody)), true);
    ASSERT_GT(docId, 0);
    EXPECT_EQ(rows(u"select doc_type, doc_num from documents where doc_id = %1"_s.arg(docId)),
              QStringList{u"ORDER|N-1"_s});
    EXPECT_EQ(rows(u"select deposit_c, contrag_c, contr_d_id, order_desc_id from orders "
                   "where doc_id = %1"_s.arg(docId)),
              QStringList{u"DEP000000001|QVT000000000|N-1|50"_s});
    EXPECT_EQ(Value(u"select count(*) from s_change_log where doc_id = :d and event_id = "
                    "'CREATEDOC'"_s,
                    {{u"d"_s, docId}})
                  .toInt(),
              1);
    // The text column amount keeps "12.50" with its final zero, kind Y becomes 1 through
    // replaceval, and the empty op_date takes the template's default. The CR LF in name ends as
    // one blank, because an XML parser hands on a line end as a single LF.
    EXPECT_EQ(rows(u"select acc, name, amount, kind, substr(cast(op_date as varchar(30)), 1, 10) "
                   "from tst_body where doc_id = %1"_s.arg(docId)),
              QStringList{u"A-1|Ivan & Co Ltd|12.50|1|2024-01-02"_s});
    // Multiplying by ten and casting gives the same text on both databases, which may print a
    // numeric(10,2) differently.
    EXPECT_EQ(rows(u"select line_no, grp, cast(qty * 10 as integer), note, attr from tst_items "
                   "where doc_id = %1 and seq is null order by line_no"_s.arg(docId)),
              (QStringList{u"1|A|125|abcde|K1"_s, u"2|A|30|null|null"_s, u"3|A|null|x|null"_s}))
        << "qty 12,5 read as 12.5; STRING5 cut; the attribute stored; the key runs 1, 2, 3";
    EXPECT_EQ(
        rows(u"select grp, sub, code from tst_parts where doc_id = %1 order by code"_s.arg(docId)),
        (QStringList{u"A|B|P1"_s, u"A|B|P2"_s}));
    // The counter's first value is not fixed, so the test asks for the order e1, e2 and for a step
    // of one between them.
    const QStringList extras = rows(u"select grp, note, seq from tst_items where doc_id = %1 and "
                                    "seq is not null order by seq"_s.arg(docId));
    ASSERT_EQ(extras.size(), 2);
    EXPECT_TRUE(extras[0].startsWith(u"X|e1|"_s) && extras[1].startsWith(u"X|e2|"_s))
        << extras.join(u' ').toStdString();
    // Section 2 is the third cell, seq.
    EXPECT_EQ(extras[1].section(u'|', 2).toInt(), extras[0].section(u'|', 2).toInt() + 1);
}

// Hostile texts in every kind of value are stored as they came or refused, never run.
TEST_P(OrderLoader, HostileValuesAreStoredOrRefused)
{
    const QString hostile = u"x'); drop table tst_body; -- ]\""_s;
    QString body = kBody;
    // Escaping turns the quote and the angle brackets into entities, which keeps the file
    // well-formed; the loader has to give back the original characters in both the element and the
    // attribute.
    body.replace(u"<acc>A-1</acc>"_s, u"<acc>"_s + hostile.toHtmlEscaped() + u"</acc>"_s);
    body.replace(u"code=\"K1\""_s, u"code=\""_s + hostile.toHtmlEscaped() + u"\""_s);
    const int docId = LoadXMLDocument(write(u"hostile.xml"_s, batch(header(u"N-2"_s), body)), true);
    EXPECT_EQ(Value(u"select acc from tst_body where doc_id = :d"_s, {{u"d"_s, docId}}).toString(),
              hostile);
    EXPECT_EQ(
        Value(u"select attr from tst_items where doc_id = :d and line_no = 1"_s, {{u"d"_s, docId}})
            .toString(),
        hostile);
    // The query succeeds only if the table still exists, and the count shows the single row of
    // this load.
    EXPECT_EQ(Value(u"select count(*) from tst_body"_s).toInt(), 1);

    // A filter value of a template is bound as well.
    Run(u"update xml_templates set xml_template = :t where xml_template_id = 10"_s,
        {{u"t"_s, QString::fromUtf16(kBodyTemplate).replace(u"grp==A"_s, u"grp==a')-"_s)}});
    // The EXTRA filter grp==X is not touched by the replacement, so the three rows with the new
    // value are the three ITEM blocks.
    const int filtered =
        LoadXMLDocument(write(u"filter.xml"_s, batch(header(u"N-4"_s), kBody)), true);
    EXPECT_EQ(Value(u"select count(*) from tst_items where doc_id = :d and grp = :g"_s,
                    {{u"d"_s, filtered}, {u"g"_s, u"a')-"_s}})
                  .toInt(),
              3);

    // A number, a decimal or a date that is not one is refused before anything is written.
    const std::pair<QString, QString> refused[] = {
        {u"<qty>12,5</qty>"_s, u"<qty>1); delete from tst_body; --</qty>"_s},
        {u"<amount>12.50</amount>"_s, u"<amount>1'; --</amount>"_s},
        {u"<kind>Y</kind>"_s, u"<kind>Y'--</kind>"_s},
    };
    // The empty message lets any Exception pass, because the point here is that the row counts do
    // not move, whichever check refuses the value.
    for (const auto &[from, to] : refused) {
        QString bad = kBody;
        bad.replace(from, to);
        expectRefused(batch(header(u"N-3"_s), bad), QString());
    }
}

// Names come from the stored templates only, and only names the catalog knows are used.
TEST_P(OrderLoader, TemplateNamesUnknownToTheCatalogAreRefused)
{
    // The cases put a name the catalog lacks in the place of a column (template 12) or of a table
    // (template 11). tag=code points the column at an element that is present in the PART blocks,
    // so the bad name is really reached. %3B is the percent-encoded semicolon.
    const struct
    {
        int templateId;
        QString text;
    } cases[] = {
        {12, u"<#x\"];--%3B tag=code>"_s},
        {12, u"<#nosuch tag=code>"_s},
        {11, QString::fromUtf16(kItemTemplate)
                 .replace(u"table=tst_parts"_s, u"table=tst_parts%3Bdrop"_s)},
        {11,
         QString::fromUtf16(kItemTemplate).replace(u"table=tst_parts"_s, u"table=\"tst_parts\""_s)},
    };
    for (const auto &c : cases) {
        // The new text is stored under the same name and version but with number 2 instead of 1,
        // so it takes precedence over the one from SetUp. Its id is above 100, and the delete
        // below brings the original back for the next case.
        AddTemplate(100 + c.templateId, c.templateId == 12 ? u"T_PART"_s : u"T_ITEM"_s, u"1.0"_s, 2,
                    c.text);
        // The refusals put the name in square brackets, so "[" is enough to tell them from other
        // errors.
        expectRefused(batch(header(), kBody), u"["_s);
        Run(u"delete from xml_templates where xml_template_id > 100"_s);
    }
}

TEST_P(OrderLoader, RefusalsGiveTheirTextsAndWriteNothing)
{
    // Stored first so that the DUP-1 case below meets an order with the same number and the same
    // default date.
    LoadXMLDocument(write(u"first.xml"_s, batch(header(u"DUP-1"_s), kBody)), true);
    // Each case spoils one thing in an order that would otherwise load: the amount of documents,
    // the version, the first block, a number already used, a value, a missing element or body, a
    // blank in the number, and XML that breaks off.
    const struct
    {
        QString text;
        QString message;
    } cases[] = {
        {batch(header(), kBody, u"2"_s),
         u"Не поддерживается загрузка нескольких поручений из одного документа (файла)"_s},
        {batch(header(), kBody, u"1"_s, {}),
         u"Неправильный формат документа - отсутствует версия"_s},
        {batch(u"<ORDER_HEAD/>"_s + header(), kBody),
         u"В загружаемом документе ожидался блок [ORDER_HEADER], а получен [ORDER_HEAD]."_s},
        {batch(header(u"DUP-1"_s), kBody),
         u"Документ с таким номером и датой формирования уже есть в базе данных"_s},
        {batch(header(), QString(kBody).replace(u"12.50"_s, u"1.000000000000001"_s)),
         u"Неправильный формат числа [1.000000000000001]."_s},
        {batch(header(), QString(kBody).replace(u"<kind>Y</kind>"_s, u"<kind>Q</kind>"_s)),
         u"Несоответствие значения"_s},
        {batch(header().remove(u"<contr_d_id>N-1</contr_d_id>"_s), kBody),
         u"нет элемента <contr_d_id>"_s},
        {batch(header(), QString()), u"нет элемента <тело документа>"_s},
        {batch(header(u"N 1"_s), kBody), u"Исходящий номер документа может содержать"_s},
        {u"<Batch><Documents_amount>1"_s, u"Некорректный xml-документ."_s},
    };
    for (const auto &c : cases)
        expectRefused(c.text, c.message);

    // STRING takes a length but NUMBER does not, so NUMBER5 is an unknown type. The template stays
    // changed for the rest of the test, which is why this comes last.
    Run(u"update xml_templates set xml_template = '<#code type=NUMBER5>' where xml_template_id = 12"_s);
    expectRefused(batch(header(), kBody),
                  u"Тип тега <NUMBER5> не опознан, невозможно преобразовать значение <P1>"_s);
}

// Called inside a caller's transaction, a refused load takes back its own rows only.
TEST_P(OrderLoader, RefusalInsideOpenTransactionKeepsTheCallersRows)
{
    TTransactionScope caller;
    Run(u"insert into tst_parts (doc_id, code) values (-1, 'CALLER')"_s);
    // No counter keys here: the counters write on a connection of their own, which the file
    // database keeps waiting while the caller's transaction holds it.
    const QString body = kBody.left(kBody.indexOf(u"<EXTRA>"_s));
    // Thirty digits do not fit code varchar(20). SQLite does not enforce the declared length and
    // would store them, so the failing load is tried on PostgreSQL only.
    const QString bad = QString(body).replace(u"<code>P2</code>"_s,
                                              u"<code>123456789012345678901234567890</code>"_s);
    if (m_db->isPostgres()) { // only the server refuses a text wider than its column
        EXPECT_THROW(LoadXMLDocument(write(u"wide.xml"_s, batch(header(u"W-1"_s), bad)), true),
                     EDatabaseError);
    }
    // After an error PostgreSQL rejects further statements until a rollback, so this load also
    // shows that the refused one left the caller's transaction usable.
    const int docId = LoadXMLDocument(write(u"ok.xml"_s, batch(header(u"W-2"_s), body)), true);
    caller.Commit();
    EXPECT_EQ(Value(u"select count(*) from tst_parts where code = 'CALLER'"_s).toInt(), 1);
    // On SQLite W-1 was never loaded, so there the check holds by itself; on PostgreSQL it shows
    // that the refused document's rows are gone although the caller committed.
    EXPECT_EQ(Value(u"select count(*) from documents where doc_num = 'W-1'"_s).toInt(), 0);
    EXPECT_EQ(
        Value(u"select count(*) from tst_body where doc_id = :d"_s, {{u"d"_s, docId}}).toInt(), 1);
}

// The fixed corrections of order bodies: the change flags around AA001 blocks, the payment
// requisite of a change 2 and the questionnaire of a section, its person bound as it came.
TEST_P(OrderLoader, JokersApplyTheirFixedCorrections)
{
    // Descriptor 51 carries type T01 and the real body table order01 in place of a scratch table.
    AddDescriptor(51, u"T01"_s, 30);
    Run(u"update order_descriptors set body_table = 'order01' where order_desc_id = 51"_s);
    // The template maps contr_num and the AA blocks only. The change flags, the payment requisite
    // and the questionnaire checked below are named in no template text, so they come from the
    // loader's fixed corrections.
    AddTemplate(30, u"T_01"_s, u"1.0"_s, 1,
                u"<B><#contr_num><#TEMPLATE name=AA001 node=AA table=tst_parts joker=TRUE>"_s);
    AddTemplate(31, u"AA001"_s, u"1.0"_s, 1, u"<#code>"_s);
    const QString person = u"x');--]\""_s;
    // header() always writes TB, so the type is exchanged in the finished text.
    const QString header01 = header(u"J-1"_s).replace(u">TB<"_s, u">T01<"_s);
    const int docId = LoadXMLDocument(
        write(u"joker.xml"_s,
              batch(header01, u"<B><contr_num>C-1</contr_num><AA><code>a</code></AA><change>2"
                              "</change><section><change>0</change><person_c>"_s +
                                  person.toHtmlEscaped() + u"</person_c></section></B>"_s)),
        true);
    const auto one = [&](const QString &sql) { return rows(sql.arg(docId)); };
    // The file says 2 in the body's change element, yet the stored flag is 1.
    EXPECT_EQ(one(u"select contr_num, change from order01 where doc_id = %1"_s),
              QStringList{u"C-1|1"_s});
    EXPECT_EQ(one(u"select code from tst_parts where doc_id = %1"_s), QStringList{u"a"_s});
    // The requisite row comes from the change of 2, although the file has no block for it.
    EXPECT_EQ(one(u"select pay_req_id, prop_curr from o07_payment_req where doc_id = %1"_s),
              QStringList{u"1|D"_s});
    // The questionnaire gets the number 99, which does not occur in the file, and the person
    // exactly as written, quotes included.
    EXPECT_EQ(one(u"select anket_id, person_c from ankets where doc_id = %1"_s),
              QStringList{u"99|"_s + person});
}

// What the template writer makes of an order loads back into the rows it was written from.
TEST_P(OrderLoader, WrittenOrderLoadsBackIntoItsRows)
{
    // The envelope is itself a stored template, needed here because DocToXMLFile writes the file
    // instead of batch().
    AddTemplate(40, u"BATCH"_s, u"1"_s, 1, QString::fromUtf16(test::kBatchEnvelope));
    // The header template is reached by no element of the body when loading.
    AddTemplate(41, u"RT"_s, u"1"_s, 1,
                u"<#TEMPLATE name=RT_HDR node=NONE><ROWS><#TEMPLATE name=RT_ROW allrecord=TRUE "
                "node=ROW table=tst_order_rows key=line_no></ROWS>"_s);
    AddTemplate(
        42, u"RT_HDR"_s, u"1"_s, 1,
        u"<ORDER_HEADER><#order_t_id><#contr_d_id><#createdate type=DATE></ORDER_HEADER>"_s);
    AddTemplate(
        43, u"RT_ROW"_s, u"1"_s, 1,
        u"<ROW><#kind><#acc><#name><#amount type=NUMBER><#op_date type=DATETIME><#flag></ROW>"_s);
    // %d takes the document id. The joins supply the columns the header template prints, and the
    // rows must come sorted by line_no because loading numbers them by their position in the file.
    AddStatement(u"RT_ROWS"_s,
                 u"select r.*, o.contr_d_id, o.createdate, od.order_type_id as "
                 "order_t_id from (tst_order_rows r inner join orders o on o.doc_id = "
                 "r.doc_id) inner join order_descriptors od on od.order_desc_id = "
                 "o.order_desc_id where r.doc_id = %d order by r.line_no"_s);
    AddDescriptor(52, u"RT1"_s, 41);
    Run(u"update order_descriptors set body_table = 'tst_order_rows' where order_desc_id = 52"_s);
    LinkStatement(52, u"RT_ROWS"_s);
    const int original = AddOrder(52);
    AddOrderRows(original);
    const QString file = m_dir.filePath(u"written.xml"_s);
    // The file is written completely before it is loaded; the original order stays in the database
    // for the comparison.
    DocToXMLFile(original, file, false);

    const int loaded = LoadXMLDocument(file, false);
    const QString sql = u"select line_no, kind, acc, name, amount, op_date, flag from "
                        "tst_order_rows where doc_id = %1 order by line_no"_s;
    const QStringList rowsBack = rows(sql.arg(loaded));
    // Without the fixed count, two empty results would also compare equal.
    EXPECT_EQ(rowsBack.size(), 4);
    EXPECT_EQ(rowsBack, rows(sql.arg(original)));
    // An equal order_desc_id shows that the type written into the header led the loader back to
    // descriptor 52.
    EXPECT_EQ(
        rows(u"select contr_d_id, createdate, order_desc_id from orders where doc_id = %1"_s.arg(
            loaded)),
        rows(u"select contr_d_id, createdate, order_desc_id from orders where doc_id = %1"_s.arg(
            original)));
}

// A date-time names the clock on the wall where it was written: the hour Moscow skipped when
// its clocks went forward on 27.03.2011 still loads as written. A decimal with a comma goes
// into a numeric column as a number and into a text column as written.
TEST_P(OrderLoader, WallClockTimesAndCommaDecimalsLoadIntoTheirColumns)
{
    // Held until the test ends, because the read back through GetDateTime also happens under the
    // local zone.
    const test::TScopedLocalZone moscow("Europe/Moscow");
    createScratchTable(u"tst_clock"_s, u"doc_id integer, at datetime, "
                                       "amount decimal_text(18, 4) collate decimal, "
                                       "note varchar(20)"_s);
    AddDescriptor(53, u"TC"_s, 44);
    Run(u"update order_descriptors set body_table = 'tst_clock' where order_desc_id = 53"_s);
    // Both amount and note read the element amount through tag=amount, so one text "12,5" is
    // tested against a numeric and a text column.
    AddTemplate(44, u"T_CLOCK"_s, u"1.0"_s, 1,
                u"<BODY><#at type=DATETIME><#amount type=NUMBER_BCD>"
                "<#note type=NUMBER_BCD tag=amount>"_s);
    const QString gap = u"2011-03-27 02:30:00"_s;
    // This order brings its own header, with the skipped hour as execute_dt, so batch() below gets
    // an empty header and the whole content as body.
    const QString order =
        u"<ORDER_HEADER><order_t_id>TC</order_t_id><deposit_c>DEP000000001</deposit_c>"
        "<contrag_c>QVT000000000</contrag_c><contr_d_id>N-7</contr_d_id>"
        "<createdate>2011-03-27</createdate><execute_dt>"_s +
        gap + u"</execute_dt></ORDER_HEADER><BODY><at>"_s + gap +
        u"</at><amount>12,5</amount></BODY>"_s;

    const int docId = LoadXMLDocument(write(u"clock.xml"_s, batch(QString(), order)), true);

    ASSERT_GT(docId, 0);
    // 12,5 times ten is 125 only if the comma was read as the decimal separator; note keeps the
    // comma.
    EXPECT_EQ(rows(u"select cast(at as varchar(30)), cast(amount * 10 as integer), note "
                   "from tst_clock where doc_id = %1"_s.arg(docId)),
              QStringList{gap + u"|125|12,5"_s});
    EXPECT_EQ(rows(u"select cast(execute_dt as varchar(30)) from orders where doc_id = %1"_s.arg(
                  docId)),
              QStringList{gap});
    // Read back as a page reads it: the same wall-clock time, not an invalid date.
    TQuerySlot stored;
    // A QDateTime built in the local zone from a skipped hour can be invalid or shifted, so both
    // validity and the printed time are checked.
    stored.Open(u"select execute_dt from orders where doc_id = :id"_s, {{u"id"_s, docId}});
    const QDateTime back = stored->GetDateTime(u"execute_dt"_s);
    EXPECT_TRUE(back.isValid());
    EXPECT_EQ(back.toString(u"yyyy-MM-dd HH:mm:ss"_s), gap);
}

TEST(OrderLoaderValues, ValueToSqlByType)
{
    // Called directly, no parser has joined the line end, so CR and LF each become a blank and z
    // follows two of them. NUMBER turns the comma into a point, while NUMBER_BCD without a column
    // type leaves it. A DATE gains midnight.
    const struct
    {
        QString value;
        QString type;
        QVariant expected;
    } cases[] = {
        {u"a &amp; b &lt;c&gt; 'q'\r\nz"_s, {}, u"a & b <c> 'q'  z"_s},
        {u"abcdefg"_s, u"STRING5"_s, u"abcde"_s},
        {u"12,5"_s, u"NUMBER"_s, u"12.5"_s},
        {u"12,5"_s, u"NUMBER_BCD"_s, u"12,5"_s},
        {u"2024-02-29"_s, u"DATE"_s, u"2024-02-29 00:00:00"_s},
        {u"2024-02-29 13:05:09"_s, u"DATETIME"_s, u"2024-02-29 13:05:09"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValueToSQL(c.value, c.type), c.expected) << c.type.toStdString();
    // The column decides the separator of a checked decimal: a numeric one takes ".".
    const struct
    {
        QString value;
        TFieldType column;
        QString expected;
    } decimals[] = {
        {u"12,5"_s, TFieldType::String, u"12,5"_s},  {u"12,5"_s, TFieldType::BCD, u"12.5"_s},
        {u"-0.25"_s, TFieldType::Float, u"-0.25"_s}, {u"7"_s, TFieldType::Integer, u"7"_s},
        {u"12.50"_s, TFieldType::Memo, u"12.50"_s},
    };
    for (const auto &d : decimals)
        EXPECT_EQ(ValueToSQL(d.value, u"NUMBER_BCD"_s, d.column), d.expected)
            << d.value.toStdString();
    // A second comma makes the text no decimal at all, so it is refused instead of being cut at
    // the first one.
    EXPECT_THROW(ValueToSQL(u"12,5,1"_s, u"NUMBER_BCD"_s, TFieldType::BCD), ELoadOrder);
    // A missing value becomes a null and not a zero or an error.
    EXPECT_TRUE(ValueToSQL({}, u"NUMBER"_s).isNull());
    // February 30 has the right form but is no calendar day; the failure comes from the date
    // conversion and so has another exception type than the refusals around it.
    EXPECT_THROW(ValueToSQL(u"2024-02-30"_s, u"DATE"_s), EConvertError);
    // Exponents are not accepted, though many number parsers would read 1e5 as 100000.
    EXPECT_THROW(ValueToSQL(u"1e5"_s, u"NUMBER"_s), ELoadOrder);
    // Type names are compared with case, so "number" is unknown even for a valid value.
    EXPECT_THROW(ValueToSQL(u"1"_s, u"number"_s), ELoadOrder);
    // The quotes around a filter attribute are stripped. With the last argument true the earlier
    // filter stays in front, joined by ";"; with false it is replaced, and an empty new filter
    // then leaves none.
    EXPECT_EQ(AppendFilter(u"A==1"_s, u"\"B==2\""_s, true), u"A==1;B==2"_s);
    EXPECT_EQ(AppendFilter(u"A==1"_s, u"\"B==2\""_s, false), u"B==2"_s);
    EXPECT_EQ(AppendFilter(u"A==1"_s, {}, false), QString());
}

// Every OrderLoader test runs once per database kind, with the kind's name in the test name.
INSTANTIATE_TEST_SUITE_P(BothKinds, OrderLoader,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// Transit documents: header from DOC_NUM/DOC_DATE or header/doc_num, the file itself kept as the
// transit parameter file when the kind has no body table.
class TransitLoader : public OrderLoader
{
protected:
    // Here the template names equal the root elements of the documents, and their versions 1, 2.0
    // and 3 are those the tests load. None of the three descriptors gets a body_table, so the
    // loaded file itself is kept.
    void SetUp() override
    {
        OrderLoader::SetUp();
        if (!m_ready)
            return;
        AddDescriptor(60, u"TRA"_s, 20);
        AddTemplate(20, u"TRANZIT_DOC_AGR_SELL"_s, u"1"_s, 1, u"<TRANZIT_DOC_AGR_SELL>"_s);
        AddDescriptor(61, u"TRR"_s, 21);
        AddTemplate(21, u"REGISTER_OF_SHAREHOLDERS"_s, u"2.0"_s, 1, u"<R>"_s);
        AddDescriptor(62, u"TRX"_s, 22);
        AddTemplate(22, u"TRX_DOC"_s, u"3"_s, 1, u"<R>"_s);
        // The schema is stored as bytes and tied to descriptor 62, since validation is given a
        // descriptor and not a schema.
        Run(u"insert into xml_schemas (xml_schema_id, xml_schema, version) values (7, :x, '3')"_s,
            {{u"x"_s, QByteArray(kSchema)}});
        Run(u"update order_descriptors set xml_schema_id = 7 where order_desc_id = 62"_s);
    }

    // The sequence fixes the order DOC_NUM, DOC_DATE, QTY. QTY may be missing but must be an
    // integer, and the version attribute is optional, as attributes are unless declared required.
    static constexpr char kSchema[] =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"TRX_DOC\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"DOC_NUM\" type=\"xs:string\"/>"
        "<xs:element name=\"DOC_DATE\" type=\"xs:date\"/>"
        "<xs:element name=\"QTY\" type=\"xs:integer\" minOccurs=\"0\"/>"
        "</xs:sequence><xs:attribute name=\"version\" type=\"xs:string\"/>"
        "</xs:complexType></xs:element></xs:schema>";

    // The left join keeps a document without a doc_file row visible, with null as its relation
    // type, so a missing file shows up as a wrong cell and not as an empty result.
    QStringList versionRow(int docId) const
    {
        return rows(
            u"select d.doc_type, d.doc_num, t.order_desc_id, t.is_current, df.relation_type "
            "from documents d inner join tranzit_docs t on t.doc_id = d.doc_id "
            "left join doc_file df on df.doc_id = d.doc_id where d.doc_id = %1"_s.arg(docId));
    }
};

TEST_P(TransitLoader, AgreementWithoutVersionLoadsAsVersionOne)
{
    // The root carries no version, yet template 20 with version "1" is found. The apostrophe in
    // the number must survive into doc_num.
    const int docId = LoadXMLDocument(
        write(u"agr.xml"_s, u"<TRANZIT_DOC_AGR_SELL><DOC_NUM>T'1</DOC_NUM><DOC_DATE>2024-03-05"
                            "</DOC_DATE></TRANZIT_DOC_AGR_SELL>"_s),
        true);
    EXPECT_EQ(versionRow(docId), QStringList{u"TRANZIT|T'1|60|Y|TRNZT_FILE"_s});
}

TEST_P(TransitLoader, OwnerRegisterNamedByCoveringLetterLoadsAsTransit)
{
    const QString reg =
        u"<REGISTER_OF_SHAREHOLDERS version=\"2.0\"><header><doc_num>R-1</doc_num>"
        "<doc_date><Dt>2024-03-05</Dt></doc_date></header></REGISTER_OF_SHAREHOLDERS>"_s;
    const QString file = write(u"reg.xml"_s, reg);
    // Without the letter it is an owner register, and no kind reads its version.
    expectRefused(reg, u"Не найден загрузчик для документа"_s);
    // Written after the refusal above, since the letter is read from the folder of the loaded
    // file. ORIGINAL_FILE_NAME matches reg.xml in spite of its upper case, and the code 4restr08
    // then gives kind 1.
    write(u"WINF.XML"_s, u"<WINF><DOC><FILE_NAME>other.xml</FILE_NAME><ORIGINAL_FILE_NAME>REG.XML"
                         "</ORIGINAL_FILE_NAME><IDENT_CODE>4restr08</IDENT_CODE></DOC></WINF>"_s);
    EXPECT_EQ(GetLoadKind(u"REGISTER_OF_SHAREHOLDERS"_s, file), 1);
    EXPECT_EQ(versionRow(LoadXMLDocument(file, true)),
              QStringList{u"TRANZIT|R-1|61|Y|TRNZT_FILE"_s});
    // Now FILE_NAME matches instead, so either name can tie the letter to the file. The code
    // 4restr09 changes the kind to 2.
    write(u"WINF.XML"_s, u"<WINF><DOC><FILE_NAME>reg.xml</FILE_NAME><ORIGINAL_FILE_NAME>x"
                         "</ORIGINAL_FILE_NAME><IDENT_CODE>4restr09</IDENT_CODE></DOC></WINF>"_s);
    EXPECT_EQ(GetLoadKind(u"REGISTER_OF_SHAREHOLDERS"_s, file), 2);
}

TEST_P(TransitLoader, SchemaFailureIsRefusedWithLineAndPosition)
{
    // Loading validates against the schema while this control variable is YES; the test turns it
    // to NO further down to see the difference.
    SetControlVar(u"SYS"_s, u"VALIDATE_AT_LOADING"_s, u"YES"_s);
    expectRefused(
        u"<TRX_DOC version=\"3\">\n<DOC_NUM>X-1</DOC_NUM>\n<DOC_DATE>2024-03-05</DOC_DATE>"
        "\n<QTY>many</QTY></TRX_DOC>"_s,
        u"Документ не прошел проверку на соответствие формату.\rСтрока:"_s);
    // Validation is also called directly. QTY stands where the schema demands DOC_DATE, so the
    // error has to name QTY.
    try {
        ValidateXMLFileBySchema(write(u"bad.xml"_s, u"<TRX_DOC><DOC_NUM/><QTY>1</QTY></TRX_DOC>"_s),
                                TDocDescriptorRef{false, 62});
        ADD_FAILURE() << "valid";
    } catch (const EValidateErorr &error) {
        // The line number must start from 1 and the position must be a number; the parser's own
        // wording is left open apart from the element name.
        static const QRegularExpression where(u"Строка:[1-9]\\d*; Символ:\\d+; Ошибка: .*QTY"_s);
        EXPECT_TRUE(where.match(error.Message()).hasMatch()) << error.Message().toStdString();
    }
    const QString valid = u"<TRX_DOC version=\"3\"><DOC_NUM>X-2</DOC_NUM><DOC_DATE>2024-03-05"
                          "</DOC_DATE><QTY>5</QTY></TRX_DOC>"_s;
    EXPECT_GT(LoadXMLDocument(write(u"valid.xml"_s, valid), true), 0);
    // With the check off, QTY "x" loads although the schema wants an integer. The document also
    // repeats the number and date of the one just loaded, so the duplicate refusal seen with
    // orders does not apply to it.
    SetControlVar(u"SYS"_s, u"VALIDATE_AT_LOADING"_s, u"NO"_s);
    EXPECT_GT(
        LoadXMLDocument(write(u"unchecked.xml"_s, QString(valid).replace(u"<QTY>5"_s, u"<QTY>x"_s)),
                        true),
        0);
}

// Our verdicts agree with xmllint's over valid and invalid files, and two threads validating at
// once each get their own answer.
TEST_P(TransitLoader, SchemaVerdictsAgreeWithXmllintAndThreadsDoNotMix)
{
    // xmllint needs the schema as a file, while our validation reads the copy stored for
    // descriptor 62; both come from kSchema.
    const QString schema = m_dir.writeFile(u"schema.xsd"_s, QByteArray(kSchema));
    // The first two are valid: an empty DOC_NUM is still a string and -7 is an integer. The others
    // fail for a missing date, a wrongly written date, a wrong order, an undeclared element, an
    // undeclared attribute and an undeclared root.
    const QString files[] = {
        u"<TRX_DOC><DOC_NUM>1</DOC_NUM><DOC_DATE>2024-03-05</DOC_DATE></TRX_DOC>"_s,
        u"<TRX_DOC version=\"3\"><DOC_NUM/><DOC_DATE>2024-03-05</DOC_DATE><QTY>-7</QTY></TRX_DOC>"_s,
        u"<TRX_DOC><DOC_NUM>1</DOC_NUM></TRX_DOC>"_s,
        u"<TRX_DOC><DOC_NUM>1</DOC_NUM><DOC_DATE>05.03.2024</DOC_DATE></TRX_DOC>"_s,
        u"<TRX_DOC><DOC_DATE>2024-03-05</DOC_DATE><DOC_NUM>1</DOC_NUM></TRX_DOC>"_s,
        u"<TRX_DOC><DOC_NUM>1</DOC_NUM><DOC_DATE>2024-03-05</DOC_DATE><X/></TRX_DOC>"_s,
        u"<TRX_DOC other=\"1\"><DOC_NUM>1</DOC_NUM><DOC_DATE>2024-03-05</DOC_DATE></TRX_DOC>"_s,
        u"<OTHER/>"_s,
    };
    int n = 0;
    for (const QString &text : files) {
        const QString file = write(u"v%1.xml"_s.arg(n++), text);
        QProcess xmllint;
        // The program must be on the path: if it cannot start, the wait returns false and the test
        // stops. It exits with 0 only for a valid file.
        xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file});
        ASSERT_TRUE(xmllint.waitForFinished());
        bool ours = true;
        try {
            // Just the validation error counts as a verdict; any other exception leaves the loop
            // and fails the test.
            ValidateXMLFileBySchema(file, TDocDescriptorRef{false, 62});
        } catch (const EValidateErorr &) {
            ours = false;
        }
        EXPECT_EQ(ours, xmllint.exitCode() == 0) << text.toStdString();
    }

    const QString good = write(u"good.xml"_s, files[0]);
    const QString bad = write(u"bad.xml"_s, files[2]);
    // Each thread writes to its own element and the main thread reads them after joining, so the
    // fields need no lock.
    struct Work
    {
        QString file;
        bool valid;
        int wrong = 0;
        QString failure;
    } works[] = {{good, true}, {bad, false}};
    std::atomic<int> ready = 0;
    auto run = [&](Work &work) {
        try {
            // A Qt database connection may be used only in the thread that opened it, so each
            // worker sets up its own module from the name of the test's connection.
            TWorkerDataModule module(m_db->connectionName());
            // Each thread reports ready and then waits for the other, so that the validations
            // really overlap; otherwise the first could finish before the second starts.
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            for (int round = 0; round < 20; ++round) {
                bool valid = true;
                try {
                    ValidateXMLFileBySchema(work.file, TDocDescriptorRef{false, 62});
                } catch (const EValidateErorr &) {
                    valid = false;
                }
                // Counts rounds whose verdict differs from the expected one, such as an error from
                // the bad file surfacing in the thread of the good one.
                work.wrong += valid != work.valid ? 1 : 0;
            }
        } catch (const std::exception &error) {
            // An exception leaving a thread function would end the whole program, so its text is
            // kept for the main thread to report.
            work.failure = QString::fromUtf8(error.what());
            // Counted here too, so that the other thread does not wait forever when this one fails
            // before reporting ready.
            ++ready;
        }
    };
    // std::thread copies its arguments; std::ref lets the worker write into the array itself.
    std::thread first(run, std::ref(works[0]));
    std::thread second(run, std::ref(works[1]));
    first.join();
    second.join();
    // The failure text is checked as well, because a thread that stopped early would still show no
    // wrong verdicts.
    for (const Work &work : works) {
        EXPECT_EQ(work.failure, QString());
        EXPECT_EQ(work.wrong, 0);
    }
}

// The derived suite needs its own instantiation. The tests declared for OrderLoader are not
// repeated here, although the fixture is inherited.
INSTANTIATE_TEST_SUITE_P(BothKinds, TransitLoader,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
