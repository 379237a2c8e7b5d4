/*
 * Takes the four order forms 301 to 304 through their unloaders against a real database: an XML
 * file goes through LoadDoc into the body and detail tables, and UnloadDoc writes it back to XML
 * for comparison. A version from AddTransit has to exist before a read or a write, because its id
 * is the key of the body row and DocOf finds the document from it. The fixture fills its own
 * unloader collection, and the parameter at the end runs each fixture test on SQLite and on
 * PostgreSQL. The remaining test looks at the program-wide registry instead, and puts the previous
 * one back when it is done.
 */
#include <xml/typed/doc_unloader.h>
#include <xml/typed/rzq_unloaders.h>

#include "xml_test_support.h"
#include "xml_writer_fixture.h"

#include <foundation/connection/worker_data_module.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

struct TFormCase
{
    int orderDescId;
    QString root;
    QString data; // the test document, written with the root of its first form
    QString dataRoot;
};

// Tests pick entries by position: kForms[1] is 302 and kForms[2] is 303, so a new form goes at the
// end. 301 and 304 have no data file of their own and reuse the one of their neighbour under
// another root.
const TFormCase kForms[] = {
    {301, u"MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO"_s, u"rzq_adm.xml"_s,
     u"REQUEST_FOR_STATEMENT_DEPO"_s},
    {302, u"REQUEST_FOR_STATEMENT_DEPO"_s, u"rzq_adm.xml"_s, u"REQUEST_FOR_STATEMENT_DEPO"_s},
    {303, u"INSTRUCTION_TO_DELIVER_DEPO"_s, u"rzq_inv.xml"_s, u"INSTRUCTION_TO_DELIVER_DEPO"_s},
    {304, u"INSTRUCTION_TO_RECEIVE_DEPO"_s, u"rzq_inv.xml"_s, u"INSTRUCTION_TO_DELIVER_DEPO"_s},
};

// The document without the blanks between elements, in UTF-8 whatever it was written in.
QString canonicalXml(const QString &fileName)
{
    const test::XmlToolResult result =
        test::RunXmlTool(u"xmllint"_s, {u"--noblanks"_s, u"--encode"_s, u"UTF-8"_s, fileName});
    // A failure comes back as text instead of an exception, so the comparison in the test fails
    // and prints xmllint's own output.
    if (result.ExitCode != 0)
        return u"<xmllint failed: %1>"_s.arg(result.Output);
    // Drops the first line, the XML declaration, because the declared encoding would differ
    // between input and output. What is left starts at the root element, which is how the expected
    // strings in the tests are written.
    return result.Output.section(u'\n', 1).trimmed();
}

// Empty for a valid document, otherwise xmllint's output. Comparing the result with QString()
// therefore shows the schema errors in the test report.
QString schemaErrors(const QString &fileName)
{
    const test::XmlToolResult result = test::RunXmlTool(
        u"xmllint"_s,
        {u"--noout"_s, u"--schema"_s, test::XmlTestData(u"rzq/rzq_depo.xsd"_s), fileName});
    return result.ExitCode == 0 ? QString() : result.Output;
}

} // namespace

class RZQDocuments : public test::XmlWriterTest
{
protected:
    void SetUp() override
    {
        test::XmlWriterTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the fixture goes on.
        if (IsSkipped())
            return;
        RegisterRZQUnloaders(m_kinds);
    }

    const TCustomDocUnloader &Kind(int orderDescId) const
    {
        // The lookup result is dereferenced directly, so callers pass only the ids that
        // RegisterRZQUnloaders put into m_kinds.
        return *m_kinds.FindByOrderDescId(orderDescId);
    }
    // A transit document numbered "R-1" with its current version of the descriptor; the
    // version's id.
    int AddTransit(int orderDescId, const QString &number = u"R-1"_s)
    {
        return AddTranzitVersion(AddDocument(TDocType::dtTranzit, number), orderDescId);
    }
    // LoadDoc and UnloadDoc take the document's id as well as a version or a file. The tests keep
    // only the version id and look the document up here.
    int DocOf(int tranzitDocId) const
    {
        return Value(u"select doc_id from tranzit_docs where tranzit_doc_id = :t"_s,
                     {{u"t"_s, tranzitDocId}})
            .toInt();
    }
    // The form's test document with its root, as a file.
    QString FormFile(const TFormCase &form, const QString &name)
    {
        QString text = QString::fromUtf8(test::XmlReadBytes(test::XmlTestData(u"rzq/"_s + form.data)));
        // Replaces every occurrence, so the opening and the closing tag change together; for 302
        // and 303 the two names are equal and the text stays as it was. The text is decoded and
        // written again as UTF-8, so the data files have to be in that encoding.
        text.replace(form.dataRoot, form.root);
        const QString file = m_dir.filePath(name);
        test::XmlWriteBytes(file, text.toUtf8());
        return file;
    }
    // A document of the form in a file: version, header and the given body elements.
    QString BodyFile(const QString &root, const QString &body, const QString &name = u"in.xml"_s)
    {
        // The body goes in as it is given, without a schema check, which lets tests pass elements
        // that the schema might refuse, such as an overlong code or a wrong date.
        const QString file = m_dir.filePath(name);
        test::XmlWriteBytes(file, (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><"_s + root +
                                   u"><version>1.2</version><header><doc_num>R-1</doc_num>"
                                   "</header>"_s + body + u"</"_s + root + u'>')
                                      .toUtf8());
        return file;
    }
    QVariant BodyValue(const QString &table, const QString &column, int tranzitDocId) const
    {
        // Table and column names cannot be bound in SQL and are joined into the text, so they come
        // from literals or from the unloader's TableName. Only the version id is a bound value.
        return Value(u"select "_s + column + u" from "_s + table + u" where tranzit_doc_id = :t"_s,
                     {{u"t"_s, tranzitDocId}});
    }
    // The sql argument is whatever follows "from": a bare table name counts all its rows, and a
    // where clause takes its values from binds.
    int Count(const QString &sql, const QVariantMap &binds = {}) const
    {
        return Value(u"select count(*) from "_s + sql, binds).toInt();
    }
    // Writes the version's document and gives the file.
    QString Unload(int orderDescId, int tranzitDocId, const QString &name)
    {
        const QString file = m_dir.filePath(name);
        Kind(orderDescId).UnloadDoc(DocOf(tranzitDocId), file);
        return file;
    }

    // Filled anew for each test, so the program-wide registry is neither needed nor changed by the
    // fixture.
    TUnloaderCollection m_kinds;
};

TEST_P(RZQDocuments, FourFormsAreReadWrittenValidAndEqualToWhatWasRead)
{
    for (const TFormCase &form : kForms) {
        SCOPED_TRACE(form.root.toStdString());
        const QString input = FormFile(form, u"in%1.xml"_s.arg(form.orderDescId));
        // The input is checked before the read, so a mistake in the test data is not taken for a
        // fault of the reader or the writer.
        ASSERT_EQ(schemaErrors(input), QString());
        const TCustomDocUnloader *kind = m_kinds.FindByFile(input);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->OrderDescId(), form.orderDescId);
        // The root is passed in lower case to show that the lookup ignores case, and it must give
        // the very same object as the recognition by file.
        EXPECT_EQ(m_kinds.FindByRootVersion(form.root.toLower(), u"1.2"_s), kind);

        const int version = AddTransit(form.orderDescId);
        kind->LoadDoc(input, DocOf(version), version);
        const QString output = Unload(form.orderDescId, version, u"out%1.xml"_s.arg(version));
        EXPECT_EQ(schemaErrors(output), QString());
        EXPECT_EQ(canonicalXml(output), canonicalXml(input));
        // canonicalXml re-encodes to UTF-8 and drops the declaration, so the encoding the writer
        // declares can only be checked on the raw bytes.
        EXPECT_TRUE(test::XmlReadBytes(output).startsWith(
            "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"));

        // The two groups of forms keep their bodies in different tables with different columns, so
        // the checks below follow the table and not the form's id.
        const QString table = kind->TableName();
        if (table == u"depo_order_inv") {
            // Absent records read as -1; the pledgee is absent as a whole.
            for (const QString &column : {u"pledgee_account"_s, u"pledgee_party"_s,
                                          u"delivering_agent_account"_s,
                                          u"receiving_agent_party"_s})
                EXPECT_EQ(BodyValue(table, column, version).toInt(), -1) << column.toStdString();
            // The body row holds only the key of the holder's details. The ids hang on that key
            // through a link table, and two links mean that both ids in the document were read.
            const int holder = BodyValue(table, u"account_holder"_s, version).toInt();
            EXPECT_EQ(Count(u"depo_party_dtls_id where party_dtls = :p"_s, {{u"p"_s, holder}}), 2);
            EXPECT_EQ(Count(u"depo_order_inv_based_info where order_inv = :t"_s,
                            {{u"t"_s, version}}),
                      2);
            EXPECT_EQ(Count(u"depo_party_dtls where pk = :p and individual_document is null"_s,
                            {{u"p"_s, holder}}),
                      1)
                << "an entity's registration, never both";
            // The time of day has to survive as well: 9:00 on 16 May 2010, not midnight.
            EXPECT_EQ(Value(u"select trade_date from depo_trade_info where pk = :p"_s,
                            {{u"p"_s, BodyValue(table, u"trade_info"_s, version)}})
                          .toDateTime(),
                      QDateTime(QDate(2010, 5, 16), QTime(9, 0)));
        } else {
            // A null column would give 0 from toInt, so -1 proves that the absence was written
            // explicitly. In the same way a value above 0 on the next line rules out both a null
            // and an absent record.
            EXPECT_EQ(BodyValue(table, u"initiating_party"_s, version).toInt(), -1);
            EXPECT_GT(BodyValue(table, u"doc_link"_s, version).toInt(), 0);
        }
    }
}

// The depository's serial numbers and fractions run past 32 bits, signed or not: read, kept
// and written back whole.
TEST_P(RZQDocuments, NumbersPastThirtyTwoBitsAreKeptWhole)
{
    // Both numbers lie above 4294967295, the largest unsigned 32-bit value, and above the
    // 5000000000 that the check below compares with.
    const QString fraction = u"<fraction><numerator>5000000001</numerator>"
                             "<denominator>5000000003</denominator></fraction>"_s;
    struct Case
    {
        const TFormCase &form;
        QString from; // replaced by to in the form's test document
        QString to;
        QStringList columns; // each holds a number past 32 bits after the read
    };
    // Each case edits one place of a form's test document. The "<" at the end of the first pattern
    // limits it to a serial number followed directly by another tag; the second case adds a
    // fraction after the units, and the last one replaces an existing fraction.
    const Case cases[] = {
        {kForms[1], u"<serial_number>12</serial_number><"_s,
         u"<serial_number>5000000012</serial_number><"_s, {u"serial_number"_s}},
        {kForms[1], u"<units>2.5</units>"_s, u"<units>2.5</units>"_s + fraction,
         {u"fraction_numerator"_s, u"fraction_denominator"_s}},
        {kForms[2], u"<serial_number>3</serial_number>"_s,
         u"<serial_number>5000000012</serial_number>"_s, {u"serial_number"_s}},
        {kForms[2],
         u"<fraction><numerator>1</numerator><denominator>4</denominator></fraction>"_s, fraction,
         {u"fraction_numerator"_s, u"fraction_denominator"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to.toStdString());
        const QString input = FormFile(c.form, u"big.xml"_s);
        QString text = QString::fromUtf8(test::XmlReadBytes(input));
        // A replace without a match would leave the text unchanged and say nothing, so a changed
        // data file is caught here and not as a puzzling wrong number later.
        ASSERT_TRUE(text.contains(c.from));
        test::XmlWriteBytes(input, text.replace(c.from, c.to).toUtf8());
        ASSERT_EQ(schemaErrors(input), QString());

        const TCustomDocUnloader &kind = Kind(c.form.orderDescId);
        const int version = AddTransit(c.form.orderDescId);
        kind.LoadDoc(input, DocOf(version), version);
        for (const QString &column : c.columns) {
            // Any loss of the upper bits shows here: 5000000012 cut to 32 bits would be 705032716,
            // well under the limit. The name of the table comes from the unloader, since the cases
            // use both kinds of body.
            EXPECT_GT(BodyValue(kind.TableName(), column, version).toLongLong(), 5000000000LL)
                << column.toStdString();
        }
        const QString output = Unload(c.form.orderDescId, version, u"big_out.xml"_s);
        EXPECT_EQ(canonicalXml(output), canonicalXml(input));
    }
}

TEST_P(RZQDocuments, AnEmptyBodyWritesOnlyTheHeaderAndDanglingReferencesNothing)
{
    // No LoadDoc is called for this version, so it has no body row at all. The writer must still
    // give the version and the header, which come from the document and not from the body.
    const int missing = AddTransit(303);
    EXPECT_EQ(canonicalXml(Unload(303, missing, u"missing.xml"_s)),
              u"<INSTRUCTION_TO_DELIVER_DEPO><version>1.2</version><header><doc_num>R-1</doc_num>"
              "<doc_date><date>2024-03-01</date></doc_date></header>"
              "</INSTRUCTION_TO_DELIVER_DEPO>"_s);

    // The second version has a body row whose references lead nowhere in four ways: -1 for absent,
    // 0, a key without a row (987654) and null. Each must leave its element out, so only the
    // transaction type is written.
    const int version = AddTransit(303);
    Run(u"insert into depo_order_inv (tranzit_doc_id, transaction_type, account_dtls, "
        "account_holder, trade_info, contragent_doc_link, initiating_party) "
        "values (:t, 'FREE', -1, 0, 987654, null, -1)"_s,
        {{u"t"_s, version}});
    EXPECT_EQ(canonicalXml(Unload(303, version, u"dangling.xml"_s)),
              u"<INSTRUCTION_TO_DELIVER_DEPO><version>1.2</version><header><doc_num>R-1</doc_num>"
              "<doc_date><date>2024-03-01</date></doc_date></header><transaction>"
              "<transaction_type>FREE</transaction_type></transaction>"
              "</INSTRUCTION_TO_DELIVER_DEPO>"_s);
}

TEST_P(RZQDocuments, TextsAreStoredAsReceivedOrCutToTheirColumnWithALogLine)
{
    // The log goes to a file in the test's own folder, so that the lines about cut texts can be
    // read back at the end.
    GetTarnLogFile().SetFileName(m_dir.filePath(u"tarn.log"_s));
    // The quote would end an SQL literal if the text were joined into a statement. The name must
    // be stored unchanged, and the later count on depo_id also shows that the table is still
    // there.
    const QString hostile = u"x'); drop table depo_id; --"_s;
    const int inv = AddTransit(303);
    // One document holds several edge cases: an empty element, 40 digits for a column of 35, an id
    // element in capitals, an id after the name, a date without a time and two codes longer than
    // their columns.
    Kind(303).LoadDoc(
        BodyFile(u"INSTRUCTION_TO_DELIVER_DEPO"_s,
                 u"<form_code></form_code>"
                 "<account_dtls><sub_ledger_account>%1</sub_ledger_account></account_dtls>"
                 "<account_holder><id><id>1</id></id><id><id>2</id></id><ID><id>3</id></ID>"
                 "<name>%2</name><id><id>4</id></id></account_holder>"
                 "<trade_info><trade_date>2010-05-17</trade_date></trade_info>"
                 "<settlement_conditions><settlement_system_method>ABCD</settlement_system_method>"
                 "</settlement_conditions><transaction><settlement_parties><place_of_settlement>"
                 "<place_of_settlement_type>LONGTYPE</place_of_settlement_type>"
                 "</place_of_settlement></settlement_parties></transaction>"_s.arg(
                     QString(40, u'7'), hostile.toHtmlEscaped())),
        DocOf(inv), inv);
    // The second document covers the other body table. The name is 90 Cyrillic letters, so a cut
    // counted in UTF-8 bytes would keep 34 of them and not the expected 68.
    const int adm = AddTransit(302);
    Kind(302).LoadDoc(BodyFile(u"REQUEST_FOR_STATEMENT_DEPO"_s,
                               u"<section_type><section_type_code>ABCDEFGH</section_type_code>"
                               "<section_type_name>%1</section_type_name></section_type>"_s.arg(
                                   QString(90, u'Я'))),
                      DocOf(adm), adm);

    const QVariant account = BodyValue(u"depo_order_inv"_s, u"account_dtls"_s, inv);
    const QVariant holder = BodyValue(u"depo_order_inv"_s, u"account_holder"_s, inv);
    struct Stored
    {
        const char *what;
        QVariant value;
        QVariant expected;
    };
    const Stored stored[] = {
        {"an empty form code changes nothing",
         BodyValue(u"depo_order_inv"_s, u"form_code"_s, inv), QVariant()},
        {"the reader cuts to 35",
         Value(u"select sub_ledger_account from depo_account_dtls where pk = :p"_s,
               {{u"p"_s, account}}),
         QString(35, u'7')},
        {"a hostile name is kept as it came",
         Value(u"select name from depo_party_dtls where pk = :p"_s, {{u"p"_s, holder}}), hostile},
        {"ids run while the siblings are named id in any case",
         Count(u"depo_party_dtls_id where party_dtls = :p"_s, {{u"p"_s, holder}}), 3},
        {"a plain date in the trade's date-time",
         Value(u"select trade_date from depo_trade_info where pk = :p"_s,
               {{u"p"_s, BodyValue(u"depo_order_inv"_s, u"trade_info"_s, inv)}})
             .toDateTime(),
         QDateTime(QDate(2010, 5, 17), QTime(0, 0))},
        {"cut to the column of 3",
         BodyValue(u"depo_order_inv"_s, u"settlement_system_method"_s, inv), u"ABC"_s},
        {"the reader's unlimited text cut to the column of 4",
         BodyValue(u"depo_order_inv"_s, u"place_of_settlement_type"_s, inv), u"LONG"_s},
        {"cut to the column of 5", BodyValue(u"depo_order_adm"_s, u"section_type_code"_s, adm),
         u"ABCDE"_s},
        {"cut to the column of 68", BodyValue(u"depo_order_adm"_s, u"section_type_name"_s, adm),
         QString(68, u'Я')},
    };
    // Values are compared as text, so one table can hold strings, dates and counts. A null column
    // equals the empty QVariant() this way, and a count of 3 becomes "3" on both sides.
    for (const Stored &s : stored)
        EXPECT_EQ(s.value.toString(), s.expected.toString()) << s.what;
    EXPECT_EQ(Count(u"depo_id"_s), 3) << "the id after the name is not read";

    // The log file is released before it is read back through another handle.
    FreeTarnLogFile();
    const QString log = QString::fromUtf8(test::XmlReadBytes(m_dir.filePath(u"tarn.log"_s)));
    // Only texts cut to the width of their column are looked for in the log. The account that the
    // reader itself cuts to 35 is not among them.
    for (const QString &column : {u"depo_order_inv.settlement_system_method"_s,
                                  u"depo_order_inv.place_of_settlement_type"_s,
                                  u"depo_order_adm.section_type_code"_s,
                                  u"depo_order_adm.section_type_name"_s})
        EXPECT_TRUE(log.contains(column)) << column.toStdString() << "\n" << log.toStdString();
}

TEST_P(RZQDocuments, AnIdWithoutItsIdOrAWrongDateStopsTheRead)
{
    struct Case
    {
        const char *what;
        QString body;
        QString error;
    };
    // The messages are compared whole. A date has to come as year-month-day, and an empty date
    // element is an error, unlike the empty form code, which is accepted.
    const Case cases[] = {
        {"id without id",
         u"<account_holder><id><scheme_name>INN</scheme_name></id></account_holder>"_s,
         u"Не указан обязательный атрибут id_t/id."_s},
        {"a date in another form",
         u"<trade_info><trade_date>17.05.2010</trade_date></trade_info>"_s,
         u"'17.05.2010' is not a valid date"_s},
        {"an empty date", u"<trade_info><settlement_date/></trade_info>"_s,
         u"'' is not a valid date"_s},
    };
    for (const Case &c : cases) {
        // Each case reads into a version of its own, so nothing from a stopped read can affect the
        // next one.
        const int version = AddTransit(303);
        try {
            Kind(303).LoadDoc(BodyFile(u"INSTRUCTION_TO_DELIVER_DEPO"_s, c.body), DocOf(version),
                              version);
            // ADD_FAILURE reports and goes on, while FAIL would leave the function and skip the
            // remaining cases.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.error) << c.what;
        }
    }
}

TEST_P(RZQDocuments, ACopyGetsItsOwnDetailsAndTheFinalRecipient)
{
    const TFormCase &form = kForms[2];
    const int source = AddTransit(303);
    Kind(303).LoadDoc(FormFile(form, u"source.xml"_s), DocOf(source), source);
    // These three columns are set straight in the database to known values, so the copy can be
    // checked on them one by one, apart from the comparison of the written documents.
    Run(u"update tranzit_docs set depositary_code = 'RZQ-DC' where tranzit_doc_id = :t"_s,
        {{u"t"_s, source}});
    Run(u"update depo_order_inv set dc = 'RZQ', proprietary_security_code = 'SEC-1' "
        "where tranzit_doc_id = :t"_s,
        {{u"t"_s, source}});
    // Counted while only the source has details, so that after the copy the table must hold
    // exactly twice as many rows.
    const int details = Count(u"depo_party_dtls"_s);
    // The same number as the source, because it goes into the header and the two written documents
    // are compared whole.
    const int target = AddTransit(303, u"R-1"_s);

    Kind(303).InitNewDocument(source, target);

    EXPECT_EQ(Value(u"select depositary_code from tranzit_docs where tranzit_doc_id = :t"_s,
                    {{u"t"_s, target}}),
              u"RZQ-DC"_s);
    EXPECT_EQ(BodyValue(u"depo_order_inv"_s, u"dc"_s, target), u"RZQ"_s);
    EXPECT_EQ(BodyValue(u"depo_order_inv"_s, u"proprietary_security_code"_s, target), u"SEC-1"_s);
    EXPECT_EQ(canonicalXml(Unload(303, target, u"target.xml"_s)),
              canonicalXml(Unload(303, source, u"source_again.xml"_s)));
    // The documents would also be equal if both versions pointed to the same detail rows, and a
    // later change to one would then alter the other. So every key of the copy has to be real
    // (above 0) and different from the source's.
    for (const QString &column : {u"account_dtls"_s, u"account_holder"_s, u"trade_info"_s,
                                  u"contragent_party"_s, u"place_of_settlement_party"_s}) {
        const int of = BodyValue(u"depo_order_inv"_s, column, source).toInt();
        const int to = BodyValue(u"depo_order_inv"_s, column, target).toInt();
        EXPECT_GT(to, 0) << column.toStdString();
        EXPECT_NE(to, of) << column.toStdString();
    }
    EXPECT_EQ(Count(u"depo_party_dtls"_s), 2 * details);
    for (const int version : {source, target}) {
        EXPECT_EQ(Count(u"depo_order_inv_based_info where order_inv = :t"_s, {{u"t"_s, version}}),
                  2);
    }
    // Two based_info records for each of the two versions give 4 links and 4 records, so the copy
    // neither shares records nor leaves stray ones.
    EXPECT_EQ(Count(u"depo_order_inv_based_info"_s), 4);
    EXPECT_EQ(Count(u"depo_based_info"_s), 4);
    // No rzq_copy_* file may stay in the program's temporary folder after the copy, hidden ones
    // included.
    EXPECT_EQ(QDir(ProgramTempDir()).entryList({u"rzq_copy_*"_s}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_P(RZQDocuments, TwoConnectionsReadingAtOnceKeepTheirOwnDetails)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database lets one connection write at a time";
    constexpr int kRounds = 15;
    struct Work
    {
        QList<int> versions;
        QList<int> docs;
        QString file;
        QString failure;
    };
    // All versions and files are made before the threads start, so the threads do nothing but read
    // documents. Every value carries the number of its thread, such as "holder 0" with H0-a, H0-b
    // and B0, and a detail in the wrong document shows at once.
    Work works[2];
    for (int i = 0; i < 2; ++i) {
        works[i].file = BodyFile(
            u"INSTRUCTION_TO_DELIVER_DEPO"_s,
            u"<account_holder><id><id>H%1-a</id></id><id><id>H%1-b</id></id><name>holder %1</name>"
            "</account_holder><transaction><based_info><doc_num>B%1</doc_num></based_info>"
            "</transaction>"_s.arg(i),
            u"thread%1.xml"_s.arg(i));
        for (int round = 0; round < kRounds; ++round) {
            works[i].versions << AddTransit(303, u"T%1-%2"_s.arg(i).arg(round));
            works[i].docs << DocOf(works[i].versions.last());
        }
    }
    // Both threads use this one unloader object, so a read must not keep its state in it.
    const TCustomDocUnloader &kind = Kind(303);
    // Works as a starting gate: each thread opens its connection, adds one and waits for 2, so
    // that the reads really overlap.
    std::atomic<int> ready = 0;
    auto run = [&](Work &work) {
        try {
            // A database connection belongs to the thread that opened it, so each thread opens its
            // own from the name of the main one.
            TWorkerDataModule module(m_db->connectionName());
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            for (qsizetype k = 0; k < work.versions.size(); ++k)
                kind.LoadDoc(work.file, work.docs.at(k), work.versions.at(k));
        } catch (const std::exception &error) {
            // An exception that leaves a thread function ends the whole program, so it is kept as
            // text and checked after the join.
            work.failure = QString::fromUtf8(error.what());
            // Lets the other thread go if this one failed before the gate, where it would
            // otherwise wait for ever. After a later failure the counter only goes past 2, which
            // the loop condition allows.
            ++ready;
        }
    };
    std::thread first(run, std::ref(works[0]));
    std::thread second(run, std::ref(works[1]));
    first.join();
    second.join();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(works[i].failure, QString());
        for (const int version : works[i].versions) {
            const QVariantMap at{{u"t"_s, version}};
            EXPECT_EQ(Value(u"select p.name from depo_order_inv b inner join depo_party_dtls p "
                            "on p.pk = b.account_holder where b.tranzit_doc_id = :t"_s,
                            at),
                      u"holder %1"_s.arg(i));
            // Collects all ids linked to the holder in one ordered string, so a missing, doubled
            // or foreign id changes the result: thread 0 must give exactly "H0-a,H0-b".
            EXPECT_EQ(Value(u"select string_agg(i.id, ',' order by i.id) from depo_order_inv b "
                            "inner join depo_party_dtls_id l on l.party_dtls = b.account_holder "
                            "inner join depo_id i on i.pk = l.id where b.tranzit_doc_id = :t"_s,
                            at),
                      u"H%1-a,H%1-b"_s.arg(i));
            EXPECT_EQ(Value(u"select string_agg(bi.doc_num, ',') from depo_order_inv_based_info l "
                            "inner join depo_based_info bi on bi.pk = l.based_info "
                            "where l.order_inv = :t"_s,
                            at),
                      u"B%1"_s.arg(i));
        }
    }
}

// Their place after the owner register is the composition's (app_tests).
TEST(RZQDocumentKinds, TheProgramRegistryHoldsTheFour)
{
    // Takes the current registry out and keeps it, so that the registration below starts from
    // nothing and the result does not depend on tests that ran before.
    std::unique_ptr<TUnloaderCollection> previous = SetDocUnloaders(nullptr);
    RegisterDocUnloaders();
    const TUnloaderCollection &registry = DocUnloaders();
    // The roots are collected in the order of the registry, so the comparison checks the order and
    // the absence of duplicates as well as the names.
    QStringList rzq;
    for (int i = 0; i < registry.Count(); ++i) {
        if (registry.Items(i).OrderDescId() >= 301 && registry.Items(i).OrderDescId() <= 304)
            rzq << registry.Items(i).Root();
    }
    EXPECT_EQ(rzq, QStringList({u"MODIFICATION_CLIENT_OR_ACCOUNT_DTLS_DEPO"_s,
                                u"REQUEST_FOR_STATEMENT_DEPO"_s, u"INSTRUCTION_TO_DELIVER_DEPO"_s,
                                u"INSTRUCTION_TO_RECEIVE_DEPO"_s}));
    for (int i = 0; i < registry.Count(); ++i) {
        const TCustomDocUnloader &kind = registry.Items(i);
        if (kind.OrderDescId() >= 301 && kind.OrderDescId() <= 304) {
            // The version is an element of its own in these documents, <version>1.2</version>, and
            // not an attribute of the root.
            EXPECT_FALSE(kind.VersionAsAttribute());
            EXPECT_EQ(kind.Version(), u"1.2"_s);
        }
    }
    // Hands the ownership back, so later tests in the same process find the registry as it was.
    SetDocUnloaders(std::move(previous));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RZQDocuments,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
