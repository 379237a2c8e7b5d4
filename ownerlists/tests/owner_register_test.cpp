/*
 * Takes owner-list documents through their XML form and back on two databases: rows are inserted,
 * written to a file, checked against the schema, loaded again and compared as dumps. Further tests
 * feed handmade registers to the reader to pin down what is refused, cut off or shortened, and
 * what the program log then says. The last group loads a register into an existing corporate
 * action and checks the sums, differences and status kept there. The fixtures form a chain: each
 * SetUp runs its base first and stops if that skipped the test, and the global document loader and
 * settings store are put back or freed in TearDown.
 */
#include "owner_register_fixture.h"

#include <ownerlists/register/order62_unloader.h>
#include <ownerlists/register/register_reader.h>
#include <ownerlists/register/register_reading.h>

#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>
#include <xml/document_loader.h>
#include <xml/tests/xml_test_support.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <xml/xml_doc_helper.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The document loader is global state, so LoadXMLDocument is put in place for the length of one
// test and the loader found there before goes back afterwards. Tests that call LoadDocumentFromXML
// rely on this.
class OwnerRegister : public test::OwnerRegisterTest
{
protected:
    void SetUp() override
    {
        OwnerRegisterTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the rest of the setup would still run for a skipped test.
        if (IsSkipped())
            return;
        m_previousLoader = SetDocumentLoader(LoadXMLDocument);
    }
    void TearDown() override
    {
        if (m_previousLoader)
            SetDocumentLoader(m_previousLoader);
        OwnerRegisterTest::TearDown();
    }

    // DocToXMLFile into the fixture's folder; the file's text without the blanks that stand
    // where empty elements were.
    QString Write(int docId, const QString &name)
    {
        // The returned text is for substring checks only; schema checks and reloads use the file
        // itself, blanks included. The bytes are decoded from Windows-1251, the encoding the file
        // declares, so that Cyrillic expectations can be compared as QString.
        const QString file = m_dir.filePath(name);
        DocToXMLFile(docId, file, false);
        // Only blanks that fill the whole gap between two tags go; spaces inside a text stay. The
        // pattern is compiled once and reused by later calls.
        static const QRegularExpression blanks(u">\\s+<"_s);
        return FromWin1251(test::XmlReadBytes(file)).replace(blanks, u"><"_s);
    }

    // Files a write left beside its target.
    QStringList Leftovers() const
    {
        // A tilde anywhere in the name marks a file as a leftover, so test files that are meant to
        // stay in this folder must be named without one.
        return QDir(m_dir.filePath({})).entryList({u"*~*"_s}, QDir::Files);
    }

    TDocumentLoader m_previousLoader;
};

// The strongest check on writer and reader together: the file must satisfy the schema, and the
// document read from it must dump exactly as its source. A column lost on either side shows up as
// a differing line.
TEST_P(OwnerRegister, FullListsValidateAndLoadBackEqualColumnByColumn)
{
    // Both kinds run in the same database, one after the other, so the second pass also shows that
    // the rows of the first list do not leak into its file or dump.
    for (const bool amend : {false, true}) {
        SCOPED_TRACE(amend ? "AMND" : "NEWM");
        const int source = AddFullList(amend ? u"L-2"_s : u"L-1"_s, amend);
        const QString name = amend ? u"amnd.xml"_s : u"newm.xml"_s;
        const QString text = Write(source, name);
        EXPECT_TRUE(text.startsWith(u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"
                                    "<REGISTER_OF_SHAREHOLDERS><version>1.0</version>"_s))
            << text.left(200).toStdString();
        EXPECT_EQ(SchemaErrors(m_dir.filePath(name)), QString());
        // Removed owners first, each with its documents only.
        EXPECT_TRUE(text.contains(u"<register_list_category>"_s +
                                  (amend ? u"CHN"_s : u"ADD"_s) +
                                  u"</register_list_category><shareholder_id><id>OLD_1</id>"_s));
        EXPECT_TRUE(text.contains(u"<frozen><quantity><units>2.25</units></quantity>"_s));
        EXPECT_TRUE(text.contains(u"<add_info><note>A &amp; B</note></add_info>"_s));

        const int loaded = LoadDocumentFromXML(m_dir.filePath(name), false);
        // The load has to create a document of its own. If it returned the source's id, the next
        // comparison would set a dump against itself and prove nothing.
        ASSERT_NE(loaded, source);
        EXPECT_EQ(Dump(loaded), Dump(source));
        EXPECT_EQ(Leftovers(), QStringList());
    }
}

TEST_P(OwnerRegister, WriterLeavesOutWhatHasNoData)
{
    // A case builds its document and lists fragments its file must and must not contain. Fragments
    // are matched after the blanks between tags are gone, so one that spans several elements also
    // proves that nothing stands between them.
    struct Case
    {
        const char *name;
        // Called inside the loop, so a case's rows are inserted just before its file is written
        // and a failing case does not keep the later ones from being built.
        std::function<int()> make;
        QStringList present;
        QStringList absent;
    };
    // The header always has a function and a closing note; extra names one more column, which gets
    // a date with a zero time. The dates left out here are what the absent lists look for.
    const auto header = [](const QString &extra) {
        QVariantMap row{{u"message_function"_s, u"NEWM"_s}, {u"add_info"_s, u"конец"_s}};
        if (!extra.isEmpty())
            row.insert(extra, u"2024-01-01 00:00:00"_s);
        return row;
    };
    // In the first case the function, the note and the closing root tag are expected side by side,
    // so even an empty register_list element would fail it. The remaining cases add rows step by
    // step and check which of them produce elements.
    const Case cases[] = {
        {"no register lists",
         [&] { return AddOwnerList(u"E-1"_s, header({})); },
         {u"<message_function>NEWM</message_function><add_info>конец</add_info>"
          "</REGISTER_OF_SHAREHOLDERS>"_s},
         {u"register_list"_s, u"record_date"_s, u"out_doc_date"_s, u"<issuer>"_s}},
        {"only removed owners",
         [&] {
             const int doc = AddOwnerList(u"E-2"_s, header({}));
             const int list = AddRegisterList(doc, u"DEL"_s);
             // Two removed owners must share one register_list, in the order they were inserted,
             // and neither may open a shareholder element.
             for (const char16_t *code : {u"A", u"B"})
                 AddShareholder(list, {{u"shareholder_category"_s, u"DEL"_s},
                                       {u"shareholder_code"_s, QString::fromUtf16(code)}});
             return doc;
         },
         {u"<register_list><register_list_category>DEL</register_list_category><shareholder_id>"
          "<id>A</id></shareholder_id><shareholder_id><id>B</id></shareholder_id></register_list>"_s},
         {u"<shareholder>"_s}},
        {"an added owner with nothing but its code, and an owner of no category",
         [&] {
             // The owner EMPTY still gets its shareholder element with the code alone, without
             // hollow tax, bank or balance blocks. The owner with category XXX has a code too, yet
             // must not appear at all.
             const int doc = AddOwnerList(u"E-3"_s, header({}));
             const int list = AddRegisterList(doc, u"ADD"_s);
             AddShareholder(list, {{u"shareholder_category"_s, u"ADD"_s},
                                   {u"shareholder_code"_s, u"EMPTY"_s},
                                   {u"tax_exempt_indicator"_s, u""_s}});
             AddShareholder(list, {{u"shareholder_category"_s, u"XXX"_s},
                                   {u"shareholder_code"_s, u"NONE"_s}});
             return doc;
         },
         {u"<shareholder><shareholder_id><id>EMPTY</id></shareholder_id></shareholder>"_s},
         {u"tax_category"_s, u"bank_prop"_s, u"security_balances"_s, u"NONE"_s}},
        {"a zero balance goes with its parts; two balances give two elements",
         [&] {
             const int doc = AddOwnerList(u"E-4"_s, header({}));
             const int owner = AddShareholder(AddRegisterList(doc, u"ADD"_s),
                                              {{u"shareholder_category"_s, u"ADD"_s},
                                               {u"shareholder_code"_s, u"Z"_s}});
             // A total of 0 drops the whole balance, so the encumbrance of 1 under it has to
             // vanish as well; the next balance, with no total set, is dropped in the same way.
             const int zero = AddBalance(owner, {{u"proprietary_security_code"_s, u"ZERO"_s},
                                                 {u"total_quantity"_s, u"0"_s}});
             AddBlocked(zero, u"BLK"_s, {{u"blocked_quantity"_s, u"1"_s}});
             AddBalance(owner, {{u"proprietary_security_code"_s, u"NULL"_s}});
             // S1 and S2 each come in a security_balances wrapper of their own. The expected text
             // therefore ends with a second opening wrapper directly after the first one closes.
             for (const char16_t *code : {u"S1", u"S2"})
                 AddBalance(owner, {{u"proprietary_security_code"_s, QString::fromUtf16(code)},
                                    {u"total_quantity"_s, u"5"_s}});
             return doc;
         },
         {u"<security_balances><security_balance><security><proprietary_security_code><id>S1"
          "</id></proprietary_security_code></security><total><units>5</units></total>"
          "</security_balance></security_balances><security_balances>"_s},
         {u"ZERO"_s, u"NULL"_s, u"<blocked>"_s}},
        {"registration documents only for INDV and LEGL",
         [&] {
             const int doc = AddOwnerList(u"E-5"_s, header({}));
             const int list = AddRegisterList(doc, u"ADD"_s);
             // The person row exists in the table, but for the kind OTHR the writer must pass it
             // over while still writing the kind itself.
             const int other = AddShareholder(list, {{u"shareholder_category"_s, u"ADD"_s},
                                                     {u"shareholder_code"_s, u"O"_s},
                                                     {u"individual_or_entity"_s, u"OTHR"_s}});
             AddPersonRow(u"person_reg_docs"_s, u"O2"_s, other, {{u"doc_num"_s, u"HIDDEN"_s}});
             return doc;
         },
         {u"<individual_or_entity>OTHR</individual_or_entity>"_s},
         {u"HIDDEN"_s}},
        {"a name with an ampersand and a line break; dates present when set",
         [&] {
             // The line break inside the name is removed without a space in its place, which joins
             // the two words, and the ampersand is escaped. The date column loses its time part:
             // 2024-01-01 00:00:00 becomes 2024-01-01.
             const int doc = AddOwnerList(u"E-6"_s, header(u"out_doc_date"_s));
             AddShareholder(AddRegisterList(doc, u"ADD"_s),
                            {{u"shareholder_category"_s, u"ADD"_s},
                             {u"name"_s, u"Смит & Сын\r\nЛтд"_s}});
             return doc;
         },
         {u"<name>Смит &amp; СынЛтд</name>"_s,
          u"<out_doc_date><date>2024-01-01</date></out_doc_date>"_s},
         {u"record_date"_s, u"in_reg_date"_s}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"edge%1.xml"_s.arg(++n);
        // The document is made first and then written under a name of its own, edge1.xml,
        // edge2.xml and so on, so the schema check below cannot pick up the file of an earlier
        // case.
        const QString text = Write(c.make(), name);
        EXPECT_EQ(SchemaErrors(m_dir.filePath(name)), QString());
        for (const QString &part : c.present)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(text.contains(part)) << part.toStdString();
    }
}

// Markup, quotes and SQL in column values must come through as plain text. Escaping is checked by
// the schema and the reload, SQL handling by the tables still being there with the right contents.
TEST_P(OwnerRegister, HostileTextInEveryKindOfColumnGivesAWellFormedFileAndReadsBack)
{
    // The two characters at the end are control characters that XML 1.0 cannot carry even when
    // escaped, so the writer has to drop them; everything before them must survive. That makes
    // expected the same text without its last two characters.
    const QString hostile = u"a&b <c> ]]> \"q\" 'x'); drop table documents; --\x01\x1f"_s;
    const QString expected = u"a&b <c> ]]> \"q\" 'x'); drop table documents; --"_s;
    QVariantMap header{{u"message_function"_s, u"NEWM"_s}};
    // Columns of every kind the register carries: header, owner, person rows, balance parts.
    const QString code = u"&<'\">]]>;--"_s; // for the narrow code columns
    for (const char16_t *column : {u"issuer_name", u"owner_name", u"address", u"plain"})
        header.insert(QString::fromUtf16(column), hostile);
    for (const char16_t *column : {u"owner_code", u"account_code", u"corporate_action_reference"})
        header.insert(QString::fromUtf16(column), code);
    const int doc = AddOwnerList(u"H-1"_s, header);
    const int list = AddRegisterList(doc, u"ADD"_s);
    const int owner = AddShareholder(list, {{u"shareholder_category"_s, u"ADD"_s},
                                            {u"shareholder_code"_s, u"H&<"_s},
                                            {u"sh_dtl_code"_s, u"H&<"_s},
                                            {u"name"_s, hostile},
                                            {u"address"_s, hostile},
                                            {u"add_info"_s, hostile},
                                            {u"individual_or_entity"_s, u"INDV"_s},
                                            {u"tax_narrative"_s, hostile},
                                            {u"pay_name"_s, hostile}});
    AddPersonRow(u"person_reg_docs"_s, u"O2"_s, owner, {{u"org"_s, hostile}});
    AddPersonRow(u"phones"_s, u"O2"_s, owner, {{u"phone_type"_s, u"<&>"_s}});
    AddPersonRow(u"ol_codes"_s, u"O2"_s, owner, {{u"id"_s, code}});
    AddTaxExempt(owner, {{u"comment"_s, hostile}});
    const int balance = AddBalance(owner, {{u"security_type"_s, code}, {u"total_quantity"_s, u"1"_s}});
    AddBlocked(balance, u"FRZ"_s, {{u"blocked_quantity"_s, u"1"_s}, {u"order_reg_num"_s, u"R&<"_s}});

    const QString text = Write(doc, u"hostile.xml"_s);
    EXPECT_EQ(SchemaErrors(m_dir.filePath(u"hostile.xml"_s)), QString());
    // The letter c stands in angle brackets in the value, so this tag can occur in the file only
    // if a value was written unescaped.
    EXPECT_FALSE(text.contains(u"<c>"_s));
    const int loaded = LoadDocumentFromXML(m_dir.filePath(u"hostile.xml"_s), false);
    QStringList want = Dump(doc);
    // The source rows still hold the control characters, so they are taken out of the wanted dump
    // before the comparison. Values from the narrow code columns need no such change and must
    // match exactly.
    want.replaceInStrings(hostile, expected);
    EXPECT_EQ(Dump(loaded), want);
    // One document for the source and one for the load. The count also shows that the table named
    // in the hostile text still exists.
    EXPECT_EQ(Value(u"select count(*) from documents"_s).toInt(), 2);
    // Reads the stored name directly, so the check does not depend on how Dump formats values. The
    // join down to the document id is needed because the source's owner is in the same table with
    // a different name.
    EXPECT_EQ(Value(u"select name from ol_shareholders sh inner join ol_register_list rl on "
                    "rl.ol_register_id = sh.ol_register_id where rl.doc_id = :d"_s,
                    {{u"d"_s, loaded}})
                  .toString(),
              expected);
}

// The target already has contents before the write starts, so a writer that emptied it before
// finding out that the document cannot be written would fail the byte comparison.
TEST_P(OwnerRegister, AWriteThatFailsLeavesTheTargetAsItWasAndNoFileBeside)
{
    const QString target = m_dir.filePath(u"kept.xml"_s);
    test::XmlWriteBytes(target, "old");
    // No document was added under this id. The unloader is called directly, so the exception
    // reaches the test from the writer itself.
    EXPECT_THROW(TORDER62v1Unloader().UnloadDoc(424242, target), Exception);
    EXPECT_EQ(test::XmlReadBytes(target), QByteArray("old"));
    EXPECT_EQ(Leftovers(), QStringList());
}

// A register of one added owner whose record is body; the list's category "ADD".
static QString registerWith(const QString &body, const QString &header = {})
{
    // Both arguments go in as raw XML: header between the header element and message_function,
    // body straight after the category. A body may therefore close the register_list and open
    // another, as one of the reader's cases does, or be malformed on purpose.
    return u"<REGISTER_OF_SHAREHOLDERS><version>1.0</version><header><doc_num>R-1</doc_num>"
           "<doc_date><date>2024-03-05</date></doc_date></header>"_s +
           header +
           u"<message_function>NEWM</message_function><register_list>"
           "<register_list_category>ADD</register_list_category>"_s +
           body + u"</register_list></REGISTER_OF_SHAREHOLDERS>"_s;
}

// A load is all or nothing: one bad value anywhere must undo the document, its order, lists,
// owners and balances, and the message must let the user find the value.
TEST_P(OwnerRegister, BadValuesAreRefusedNamingTheElementAndLeaveNoRow)
{
    struct Case
    {
        // The error is only a part of the expected message: the element's path for a number, the
        // rejected value itself for a date.
        const char *name;
        QString text;
        QString error;
    };
    const QString owner = u"<shareholder><shareholder_id><id>X</id></shareholder_id>"_s;
    // The faults sit in different places: deep in an owner's balance, in the owner's details,
    // ahead of the register list, and in the tags themselves, where shareholder_info is never
    // closed. Dates are accepted as year, month, day, so 31.01.1970 fails by its form and
    // 2024-13-01 by its month.
    const Case cases[] = {
        {"units that are no number",
         registerWith(owner + u"<security_balances><security_balance><security><state_reg_num>1"
                              "</state_reg_num></security><total><units>12a</units></total>"
                              "</security_balance></security_balances></shareholder>"_s),
         u"total/units"_s},
        {"a date that is no date",
         registerWith(owner + u"<shareholder_info><birthday>31.01.1970</birthday>"
                              "</shareholder_info></shareholder>"_s),
         u"'31.01.1970' is not a valid date"_s},
        {"a header date that is no date", registerWith(owner + u"</shareholder>"_s,
                                                       u"<record_date>2024-13-01</record_date>"_s),
         u"'2024-13-01' is not a valid date"_s},
        {"a broken file", registerWith(owner + u"<shareholder_info></shareholder>"_s),
         u"shareholder_info"_s},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Documents are compared with the count taken before the load, the other tables with zero.
        // Since no case loads successfully, a row left by an earlier case would show here too.
        const int documents = Count(u"documents"_s);
        const QString file = WriteRegister(u"bad%1.xml"_s.arg(++n), c.text);
        try {
            LoadDocumentFromXML(file, false);
            // Reached only if the load did not throw. The row counts below are checked in either
            // event.
            ADD_FAILURE() << "loaded";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.Message().contains(c.error)) << error.Message().toStdString();
        }
        EXPECT_EQ(Count(u"documents"_s), documents);
        EXPECT_EQ(Count(u"ol_order62"_s), 0);
        EXPECT_EQ(Count(u"ol_register_list"_s), 0);
        EXPECT_EQ(Count(u"ol_shareholders"_s), 0);
        EXPECT_EQ(Count(u"ol_sec_balances"_s), 0);
    }
}

TEST_P(OwnerRegister, ReaderEdgeCases)
{
    struct Case
    {
        const char *name;
        QString body;
        QStringList expected; // Dump lines after the header
    };
    // In the first case the lower-case yes is not stored, while in the second Yes becomes Y, so
    // the value is matched by case. An owner given as a bare shareholder_id gets the category DEL,
    // one inside a shareholder element gets ADD. In the last case the body closes the list it was
    // put into and opens two more; only the list that has an owner appears in the dump, although
    // it has no category.
    const Case cases[] = {
        {"an unknown child stops the record's reading",
         u"<shareholder><shareholder_id><id>U</id></shareholder_id><tax_category>"
         "<tax_status_code>1</tax_status_code><tax_exempt_indicator>yes</tax_exempt_indicator>"
         "</tax_category><unknown>x</unknown><bank_prop_rub><pay_name>P</pay_name>"
         "</bank_prop_rub><authorization_info>A</authorization_info></shareholder>"_s,
         {u"list: register_list_category=ADD"_s,
          u"  owner: shareholder_code=U; shareholder_category=ADD; tax_status_code=1"_s}},
        {"a phone of 40 characters is cut to 30; Yes stores Y",
         u"<shareholder><shareholder_contacts><phone_or_fax><phone_num>"_s +
             QString(40, u'7') +
             u"</phone_num><phone_type>PHON</phone_type></phone_or_fax></shareholder_contacts>"
             "<tax_category><tax_exempt_indicator>Yes</tax_exempt_indicator></tax_category>"
             "</shareholder>"_s,
         {u"list: register_list_category=ADD"_s,
          u"  owner: shareholder_category=ADD; tax_exempt_indicator=Y"_s,
          u"    phones: person_type=O2; phone_type=PHON; phone_num="_s + QString(30, u'7')}},
        {"INDV stores its first document, LEGL every one",
         u"<shareholder_id><id>D</id><individual_or_entity>INDV</individual_or_entity>"
         "<individual_document><doc_num>1</doc_num></individual_document><individual_document>"
         "<doc_num>2</doc_num></individual_document></shareholder_id><shareholder>"
         "<shareholder_info><shareholder_dtls><individual_or_entity>LEGL</individual_or_entity>"
         "<entity_reg_dtls><reg_num>3</reg_num></entity_reg_dtls><entity_reg_dtls><reg_num>4"
         "</reg_num></entity_reg_dtls></shareholder_dtls></shareholder_info></shareholder>"_s,
         {u"list: register_list_category=ADD"_s,
          u"  owner: shareholder_code=D; shareholder_category=DEL; individual_or_entity=INDV"_s,
          u"    person_reg_docs: person_type=O2; doc_num=1"_s,
          u"  owner: shareholder_category=ADD; individual_or_entity=LEGL"_s,
          u"    person_reg_docs: person_type=O2; doc_num=3"_s,
          u"    person_reg_docs: person_type=O2; doc_num=4"_s}},
        {"a list whose first child is an owner, and a list without owners",
         u"</register_list><register_list><shareholder_id><id>F</id></shareholder_id>"
         "</register_list><register_list><register_list_category>REP</register_list_category>"_s,
         {u"list: "_s, u"  owner: shareholder_code=F; shareholder_category=DEL"_s}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and Dump picks out the lines of this document by its id.
        // The first line, the header, is the same for every case and is taken off before
        // comparing.
        const int doc = LoadDocumentFromXML(WriteRegister(u"edge%1.xml"_s.arg(++n), registerWith(c.body)), false);
        QStringList lines = Dump(doc);
        lines.removeFirst();
        EXPECT_EQ(lines, c.expected);
    }
}

// A record is read in the format's order of its elements: one that comes out of that order (or
// is unknown) ends the record's reading. What came before it is stored, and the program log
// names the record, its row and every element left unread, so the cut is not silent.
TEST_P(OwnerRegister, ARecordCutAtAnElementOutOfOrderKeepsItsStartAndSaysSoInTheLog)
{
    // Two records break off at different levels. In U, account_dtls comes after tax_category, so
    // the rest of the owner goes unread, balances included. In W, the unknown element ends only
    // the security_balance: the balance keeps its security and total of 7, loses the frozen part,
    // and its owner is unaffected.
    const QString body =
        u"<shareholder><shareholder_id><id>U</id></shareholder_id><tax_category>"
        "<tax_status_code>1</tax_status_code></tax_category>"
        "<account_dtls><account_id><id>ACC1</id></account_id></account_dtls>"
        "<authorization_info>A</authorization_info>"
        "<security_balances><security_balance><total><units>5</units></total>"
        "<security><state_reg_num>1-01</state_reg_num></security></security_balance>"
        "</security_balances></shareholder>"
        "<shareholder><shareholder_id><id>W</id></shareholder_id>"
        "<security_balances><security_balance><security><state_reg_num>2-02</state_reg_num>"
        "</security><total><units>7</units></total><unknown>x</unknown><frozen><quantity>"
        "<units>1</units></quantity></frozen></security_balance></security_balances>"
        "</shareholder>"_s;
    // The log is directed into the test's folder only around the load and released again before it
    // is read back.
    GetTarnLogFile().SetFileName(m_dir.filePath(u"tarn.log"_s));
    const int doc = LoadDocumentFromXML(WriteRegister(u"cut.xml"_s, registerWith(body)), false);
    FreeTarnLogFile();
    QStringList lines = Dump(doc);
    lines.removeFirst();
    EXPECT_EQ(lines, (QStringList{
                         u"list: register_list_category=ADD"_s,
                         u"  owner: shareholder_code=U; shareholder_category=ADD; tax_status_code=1"_s,
                         u"  owner: shareholder_code=W; shareholder_category=ADD"_s,
                         u"    balance: state_reg_num=2-02; total_quantity=7"_s,
                     }));
    const QStringList logged = FromWin1251(test::XmlReadBytes(m_dir.filePath(u"tarn.log"_s)))
                                   .split(u'\n')
                                   .filter(u"прочитана не полностью"_s);
    // Two breaks, two lines: the misplaced total inside U's balance is not reported separately,
    // because that balance is never entered. The size is asserted because the lines are then
    // addressed by index.
    ASSERT_EQ(logged.size(), 2) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged[0].contains(u"запись shareholder (ol_shareholders.ol_shareholder_id = "_s))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(u"элемент account_dtls стоит не на своем месте"_s))
        << logged[0].toStdString();
    // The list of unread elements starts with the one that stopped the reading and names direct
    // children only, in file order. Trimming removes a line ending that would defeat endsWith.
    EXPECT_TRUE(logged[0].trimmed().endsWith(
        u"не прочитаны: account_dtls, authorization_info, security_balances"_s))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[1].contains(u"запись security_balance (ol_sec_balances.ol_sec_balance_id = "_s))
        << logged[1].toStdString();
    // This line belongs to the balance record, so it names the balance's children and not those of
    // the owner around it.
    EXPECT_TRUE(logged[1].trimmed().endsWith(u"не прочитаны: unknown, frozen"_s)) << logged[1].toStdString();
}

// A register as the depository writes it, with texts wider than the workstation's columns or
// the format's widths: such a text is cut, and the program log names the element, the column
// and the text as received; a column as wide as the format keeps the whole text.
TEST_P(OwnerRegister, TextsLongerThanTheirColumnAreCutWithALogLine)
{
    const QString file = m_dir.filePath(u"long_texts.xml"_s);
    // The load works on a copy in the test's folder, so the shared sample stays as it is. Without
    // the copy there is nothing to check, hence the assert.
    ASSERT_TRUE(QFile::copy(test::XmlTestData(u"register/long_texts.xml"_s), file));
    GetTarnLogFile().SetFileName(m_dir.filePath(u"tarn.log"_s));
    LoadDocumentFromXML(file, false);
    FreeTarnLogFile();
    const QStringList cutLines =
        FromWin1251(test::XmlReadBytes(m_dir.filePath(u"tarn.log"_s)))
            .split(u'\n')
            .filter(u"Реестр владельцев: значение элемента"_s);

    // The column is used twice: split at the dot to build the query, and whole to find its line in
    // the log.
    struct Case
    {
        const char *column; // table.column
        QString received;
        int width; // the width it is cut to; 0: kept whole
    };
    // A width above 0 means the stored text is the first characters of the received one: ABCDEFGH
    // with width 6 is kept as ABCDEF, OWNER1 with width 4 as OWNE. A width of 0 means that all of
    // it is stored and nothing is logged.
    const Case cases[] = {
        // The Parts give 20 as the column's width, 35 as the format's.
        {"ol_shareholders.shareholder_code", u"ВЛАДЕЛЕЦ-0000000000000000000001"_s, 20},
        // The owner directory's code.
        {"ol_shareholders.sh_dtl_code", u"КЛИЕНТ-000000000000000000000001"_s, 25},
        {"ol_codes.id", u"ИНН-ИНОСТРАННОГО-ГОСУДАРСТВА-00000000000001"_s, 35},
        {"ol_shareholders.index", u"101000-МОСКВА-01"_s, 10},
        {"person_reg_docs.doc_ser", u"ПАСПОРТ-ИНОСТРАННОГО-ОБРАЗЦА"_s, 0},
        {"person_reg_docs.doc_num", u"1234567890-1234567890-1234567890"_s, 0},
        {"ol_shareholders.inn", u"123456789012345678901"_s, 12},
        {"ol_shareholders.iin", u"ABCDEFGH"_s, 6},
        {"phones.phone_num", u"+7 (495) 123-45-67, доб. 1234567890"_s, 30},
        {"ol_shareholders.pay_inn", u"987654321098765432109"_s, 12},
        {"ol_shareholders.pay_account_code", u"40817810000000000001-СЧЕТ-КАРТЫ-01"_s, 0},
        {"ol_shareholders.bank_corr_code", u"30101810400000000225-КОРР-СЧЕТ-01"_s, 0},
        {"ol_shareholders.tm_own_status", u"OWNER1"_s, 4},
        {"ol_sec_balances.financial_instrument_type", u"ОБЛИГАЦИЯ КП"_s, 4},
        {"ol_sec_balances.security_type", u"Облигация корпоративная"_s, 0},
        {"ol_sec_balances.isin_identifier", u"RU000A0JX0J2"_s, 0},
        {"ol_sec_balances.proprietary_security_code", u"SEC000000001"_s, 0},
        {"ol_blocked.spb_code", u"ХРАНИЛИЩЕ-НРД-0000000000001"_s, 0},
    };
    int cuts = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QString table = QString::fromLatin1(c.column).section(u'.', 0, 0);
        const QString column = QString::fromLatin1(c.column).section(u'.', 1);
        // One row of each table holds the owner's value (ol_codes: the second id).
        const QString stored =
            Value(u"select max(\""_s + column + u"\") from "_s + table).toString();
        if (c.width == 0) {
            EXPECT_EQ(stored, c.received);
            continue;
        }
        ++cuts;
        EXPECT_EQ(stored, c.received.left(c.width));
        // The spaces on both sides keep a column from matching the log line of another whose name
        // merely begins the same way.
        const QStringList lines = cutLines.filter(u' ' + QString::fromLatin1(c.column) + u' ');
        ASSERT_EQ(lines.size(), 1) << cutLines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.first().contains(u"до %1 симв."_s.arg(c.width)))
            << lines.first().toStdString();
        EXPECT_TRUE(lines.first().contains(u"получено: «"_s + c.received + u'»'))
            << lines.first().toStdString();
    }
    // The total closes the gap left by the loop: a log line for a column that should be whole, or
    // for one the table of cases does not list, makes the count too high.
    EXPECT_EQ(cutLines.size(), cuts) << cutLines.join(u'\n').toStdString();
}

// Without any list the header must still be stored, and the dump must be that one line. The number
// under the header's link goes to out_doc_num and the one under doc_link to before_out_doc_num, so
// the two cannot be swapped unnoticed.
TEST_P(OwnerRegister, AFileWithoutRegisterListsStoresItsHeader)
{
    const QString file = WriteRegister(
        u"header.xml"_s,
        u"<REGISTER_OF_SHAREHOLDERS><version>1.0</version><header><doc_num>H-1</doc_num>"
        "<doc_date><date>2024-03-05</date></doc_date><link><out_doc_num>O-9</out_doc_num></link>"
        "</header><issuer><id><id>ISS</id></id><name>Эмитент</name></issuer>"
        "<doc_link><out_doc_num>PREV-1</out_doc_num></doc_link>"
        "<message_function>AMND</message_function><add_info>нет</add_info>"
        "</REGISTER_OF_SHAREHOLDERS>"_s);
    const int doc = LoadDocumentFromXML(file, false);
    EXPECT_EQ(Dump(doc), QStringList{u"order: message_function=AMND; out_doc_num=O-9; "
                                     "issuer_code=ISS; issuer_name=Эмитент; "
                                     "before_out_doc_num=PREV-1; add_info=нет"_s});
}

// ---- the registered list of a corporate action ------------------------------------------------

class RegisteredList : public OwnerRegister
{
protected:
    // Prepares one corporate action with id 1 on the document m_caDoc; the tests load registers
    // into it by its reference.
    void SetUp() override
    {
        OwnerRegister::SetUp();
        if (IsSkipped())
            return;
        CreateSettingsStore();
        // Tells TearDown that the store was created, so that a skipped test does not free one it
        // never had.
        m_settings = true;
        SettingsStore()->SetStr(u"UserID"_s, u"1"_s);
        m_caDoc = AddDocument(TDocType::dtReport, u"CA-1"_s);
        // The doubled quote is SQL escaping; the stored reference is CA'REF. Each load by this
        // reference thereby also checks that a quote in it does not break the lookup.
        Run(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
            "(1, :d, 'CA''REF')"_s,
            {{u"d"_s, m_caDoc}});
    }

    // A rest of the corporate action.
    void AddRest(int id, const QString &type, const QString &security, const QString &account,
                 const QVariant &rest)
    {
        // The row always belongs to corporate action 1. The loaded amounts and the difference are
        // left unset, so a test that finds values there knows that the load put them in.
        Insert(u"ol_corp_action_rests"_s, {{u"ol_carest_id"_s, id},
                                           {u"corp_action_id"_s, 1},
                                           {u"rest_type"_s, type},
                                           {u"security_c"_s, security},
                                           {u"depo_acc_c"_s, account},
                                           {u"rest"_s, rest}});
    }

    // An added owner on an account of the type with a balance of the security.
    static QString owner(const QString &accountType, const QString &security, const QString &units)
    {
        // The three values are filled in by a single arg call, so a percent sign inside one of
        // them would not be taken for a placeholder of the next.
        return u"<shareholder><account_dtls><account_type>%1</account_type></account_dtls>"
               "<security_balances><security_balance><security><proprietary_security_code><id>%2"
               "</id></proprietary_security_code></security><total><units>%3</units></total>"
               "</security_balance></security_balances></shareholder>"_s.arg(accountType,
                                                                            security, units);
    }

    // shareholders.xml (named as given) in a folder of its own; the folder.
    QString Folder(const QString &body, const QString &name = u"shareholders.xml"_s)
    {
        // The counter gives each call a new folder, so registers of earlier calls cannot be picked
        // up by a later load. Threads must not call this, since the counter is not guarded.
        const QString folder = m_dir.filePath(u"report%1"_s.arg(++m_folders));
        QDir().mkpath(folder);
        test::XmlWriteBytes(folder + u'/' + name,
                            (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + registerWith(body))
                                .toUtf8());
        return folder;
    }

    QString Rest(int id, const QString &column) const
    {
        // A column name cannot be bound, so it is joined into the query and must come from the
        // test itself. NULL is returned as the word null to tell it from zero, and numbers lose
        // trailing zeros, so both databases give the same text.
        const QVariant value = Value(u"select "_s + column +
                                         u" from ol_corp_action_rests where "
                                         "ol_carest_id = :id"_s,
                                     {{u"id"_s, id}});
        return value.isNull() ? u"null"_s : TBcd::FromText(value.toString())->Normalized().ToText();
    }

    QString CaStatus() const
    {
        return Value(u"select doc_status from documents where doc_id = :d"_s, {{u"d"_s, m_caDoc}})
            .toString();
    }

    void TearDown() override
    {
        // The settings store was created after the base setup but is freed after the base
        // teardown, so it is still there while the base cleans up.
        OwnerRegister::TearDown();
        if (m_settings)
            FreeSettingsStore();
    }

    int m_caDoc = 0;
    int m_folders = 0;
    bool m_settings = false;
};

TEST_P(RegisteredList, LoadingTwiceKeepsOneCopyAndMarksTheListCalculated)
{
    // The flag starts as Y so that the N found after the loads must have been written by them.
    Run(u"update ol_corp_actions set calcreglist = 'Y'"_s);
    // The file name is in capitals here while the other tests use small letters; both have to be
    // found, also where file names are case-sensitive.
    const QString folder = Folder(owner(u"01"_s, u"SEC1"_s, u"5"_s), u"SHAREHOLDERS.XML"_s);
    // The second round must replace the list of the first. If it only added to it, the counts
    // below would be 2.
    for (int round = 0; round < 2; ++round)
        TReestrOfShareholderReader::LoadShareholdersRegister(folder, u"CA'REF"_s);
    EXPECT_EQ(Value(u"select count(*) from ol_register_list where doc_id = :d"_s, {{u"d"_s, m_caDoc}})
                  .toInt(),
              1);
    EXPECT_EQ(Count(u"ol_shareholders"_s), 1);
    EXPECT_EQ(Count(u"ol_sec_balances"_s), 1);
    EXPECT_EQ(Value(u"select calcreglist from ol_corp_actions"_s).toString(), u"N"_s);
    // No file: nothing happens.
    TReestrOfShareholderReader::LoadShareholdersRegister(m_dir.filePath(u"nowhere"_s), u"CA'REF"_s);
    EXPECT_EQ(Count(u"ol_shareholders"_s), 1);
}

TEST_P(RegisteredList, AmountsAreSummedSplitAndCompared)
{
    struct Case
    {
        const char *name;
        QString body;
        QString security;
        // Expected columns of rest 3: the loaded total, the two parts split off by account type,
        // the depository's own rest, and that rest minus the loaded total.
        QString open, openH, openN, rest, diff;
        QString status;
    };
    // In the first case 10.5 + 4 + 0.5 gives 15. Account type 01 goes to the first part and 02 to
    // the second, while 99 counts in the total only; sec1 and SEC1 are one security. In the second
    // case type 03 counts in the first part, and 15 - 14 = 1 changes the status.
    const Case cases[] = {
        {"01 and 02 summed and split",
         owner(u"01"_s, u"SEC1"_s, u"10.5"_s) + owner(u"02"_s, u"sec1"_s, u"4"_s) +
             owner(u"99"_s, u"SEC1"_s, u"0.5"_s),
         u"SEC1"_s, u"15"_s, u"10.5"_s, u"4"_s, u"15"_s, u"0"_s, u"OLNEW"_s},
        {"a difference sets OLPROGRESS", owner(u"03"_s, u"SEC1"_s, u"14"_s), u"SEC1"_s, u"14"_s,
         u"14"_s, u"0"_s, u"15"_s, u"1"_s, u"OLPROGRESS"_s},
        {"a security without loads", owner(u"01"_s, u"SEC1"_s, u"15"_s), u"SEC2"_s, u"0"_s,
         u"0"_s, u"0"_s, u"7"_s, u"7"_s, u"OLPROGRESS"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the rests and resetting the status lets the cases use the same ids and start
        // alike; otherwise an OLPROGRESS from one case would carry over to the next.
        Run(u"delete from ol_corp_action_rests"_s);
        Run(u"update documents set doc_status = 'OLNEW' where doc_id = :d"_s, {{u"d"_s, m_caDoc}});
        // The type 1 row on ML0001 supplies the 15 that rest 3 receives. The 99 on MS0002 is a
        // decoy: if it were counted, the rest would become 114.
        AddRest(1, u"1"_s, u"SEC1"_s, u"ML0001"_s, u"15"_s);
        AddRest(2, u"1"_s, u"SEC1"_s, u"MS0002"_s, u"99"_s);
        // For SEC1 the starting 0 has to be overwritten with 15. For SEC2 there is no type 1 row,
        // so its own 7 stays, and with nothing loaded the difference is 7 as well.
        AddRest(3, u"5"_s, c.security, u"ML0001"_s, c.security == u"SEC2" ? u"7"_s : u"0"_s);
        TReestrOfShareholderReader::LoadShareholdersRegister(Folder(c.body), u"CA'REF"_s);
        EXPECT_EQ(Rest(3, u"open_rest"_s), c.open);
        EXPECT_EQ(Rest(3, u"open_hrest"_s), c.openH);
        EXPECT_EQ(Rest(3, u"open_nrest"_s), c.openN);
        EXPECT_EQ(Rest(3, u"rest"_s), c.rest);
        EXPECT_EQ(Rest(3, u"diff_rest"_s), c.diff);
        EXPECT_EQ(CaStatus(), c.status);
    }
}

// SEC1 differs by 15 - 10 = 5 and SEC2 matches at 20. Swapping their ids puts the differing row
// first, then last, so a status decided by one of the two rows alone would fail in one of the
// rounds.
TEST_P(RegisteredList, AnyDifferenceSetsOlProgressWhateverTheRowOrder)
{
    for (const bool differingFirst : {true, false}) {
        SCOPED_TRACE(differingFirst);
        Run(u"delete from ol_corp_action_rests"_s);
        Run(u"update documents set doc_status = 'OLNEW' where doc_id = :d"_s, {{u"d"_s, m_caDoc}});
        AddRest(1, u"1"_s, u"SEC1"_s, u"ML0001"_s, u"15"_s);
        AddRest(2, u"1"_s, u"SEC2"_s, u"ML0001"_s, u"20"_s);
        AddRest(differingFirst ? 3 : 4, u"5"_s, u"SEC1"_s, u"ML0001"_s, u"0"_s);
        AddRest(differingFirst ? 4 : 3, u"5"_s, u"SEC2"_s, u"ML0001"_s, u"0"_s);
        TReestrOfShareholderReader::LoadShareholdersRegister(
            Folder(owner(u"01"_s, u"SEC1"_s, u"10"_s) + owner(u"01"_s, u"SEC2"_s, u"20"_s)),
            u"CA'REF"_s);
        EXPECT_EQ(CaStatus(), u"OLPROGRESS"_s);
    }
}

TEST_P(RegisteredList, AMissingDepoRestIsKeptAndLogged)
{
    // There is no type 1 row to take a rest from, so the 12 already present is kept and compared
    // with the 2 loaded, which leaves 10.
    AddRest(3, u"5"_s, u"SEC1"_s, u"ML0001"_s, u"12"_s);
    TReestrOfShareholderReader::LoadShareholdersRegister(Folder(owner(u"01"_s, u"SEC1"_s, u"2"_s)),
                                                         u"CA'REF"_s);
    EXPECT_EQ(Rest(3, u"rest"_s), u"12"_s);
    EXPECT_EQ(Rest(3, u"diff_rest"_s), u"10"_s);
}

TEST_P(RegisteredList, AnUnknownReferenceOrABadFileKeepsThePreviousList)
{
    const QString good = Folder(owner(u"01"_s, u"SEC1"_s, u"5"_s));
    TReestrOfShareholderReader::LoadShareholdersRegister(good, u"CA'REF"_s);
    const QStringList before = Dump(m_caDoc);
    // Asserting the size first makes sure that the comparisons below do not pass merely because
    // both dumps are empty.
    ASSERT_EQ(before.size(), 3);
    try {
        TReestrOfShareholderReader::LoadShareholdersRegister(good, u"UNKNOWN"_s);
        ADD_FAILURE() << "loaded";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  u"Корпоративное действие, имеющее референс КД(ЖВТ) [UNKNOWN] не найдено."_s);
    }
    // The good list is already stored when these loads begin, so each failure must also bring back
    // whatever was removed to make room for the new one.
    for (const QString &bad :
         {owner(u"01"_s, u"SEC1"_s, u"five"_s),
          u"<shareholder><shareholder_info><birthday>x</birthday></shareholder_info>"
          "</shareholder>"_s}) {
        EXPECT_THROW(TReestrOfShareholderReader::LoadShareholdersRegister(Folder(bad), u"CA'REF"_s),
                     Exception);
        EXPECT_EQ(Dump(m_caDoc), before);
    }
    // Inside a caller's transaction the failure takes back only its own work.
    TTransactionScope outer;
    EXPECT_THROW(TReestrOfShareholderReader::LoadShareholdersRegister(
                     Folder(owner(u"01"_s, u"SEC1"_s, u"x"_s)), u"CA'REF"_s),
                 Exception);
    ExecSQL(u"update ol_corp_actions set calcreglist = 'Y'"_s);
    outer.Commit();
    EXPECT_EQ(Dump(m_caDoc), before);
    // The first good load leaves the flag at N, so a Y here can only come from the update
    // committed after the failure.
    EXPECT_EQ(Value(u"select calcreglist from ol_corp_actions"_s).toString(), u"Y"_s);
}

// Two registered lists read at once on two threads, each into its own corporate action: each
// load's sums, rows and currency are its own. The file database lets one writer at a time, so
// there the second load waits for the first.
TEST_P(RegisteredList, TwoRegistersReadAtOnceKeepTheirOwnCurrenciesAndSums)
{
    // SQLite needs preparation for two connections. The timeout makes a blocked writer wait up to
    // 20 seconds instead of failing at once; Qt reads such options when a connection is opened, so
    // they matter for connections made later from this one's settings. Write-ahead logging lets
    // one connection read while another writes.
    if (!m_db->isPostgres()) {
        QSqlDatabase source = m_db->db();
        source.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=20000"_s);
        Run(u"pragma journal_mode=wal"_s);
    }
    const int secondDoc = AddDocument(TDocType::dtReport, u"CA-2"_s);
    Run(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values (2, :d, 'B')"_s,
        {{u"d"_s, secondDoc}});
    // The failure text is written by the work's own thread and read only after both joins, so it
    // needs no lock.
    struct Work
    {
        QString reference;
        QString folder;
        int doc = 0;
        int restId = 0;
        QString currency;
        QString units;
        QString failure;
    };
    // Thirty owners keep a load busy long enough for the other to overlap it, and every one of
    // them has bank details in the list's currency, so a single mix-up can be counted.
    const auto body = [&](const QString &currency, const QString &units) {
        QString text;
        for (int i = 0; i < 30; ++i)
            text += u"<shareholder><account_dtls><account_type>01</account_type></account_dtls>"
                    "<bank_prop_curr><ccy_code>%1</ccy_code></bank_prop_curr><security_balances>"
                    "<security_balance><security><proprietary_security_code><id>SEC1</id>"
                    "</proprietary_security_code></security><total><units>%2</units></total>"
                    "</security_balance></security_balances></shareholder>"_s.arg(currency, units);
        return text;
    };
    // The totals follow from 30 owners with 1 unit and 30 with 2 units, that is 30 and 60. They
    // differ, as do the currencies, so sums shared between the loads would show. The folders are
    // made here, before any thread starts.
    Work works[2] = {{u"CA'REF"_s, Folder(body(u"USD"_s, u"1"_s)), m_caDoc, 11, u"USD"_s, u"30"_s},
                     {u"B"_s, Folder(body(u"EUR"_s, u"2"_s)), secondDoc, 12, u"EUR"_s, u"60"_s}};
    for (int ca : {1, 2})
        Insert(u"ol_corp_action_rests"_s, {{u"ol_carest_id"_s, 10 + ca},
                                           {u"corp_action_id"_s, ca},
                                           {u"rest_type"_s, u"5"_s},
                                           {u"security_c"_s, u"SEC1"_s}});
    // A starting gate: each thread opens its own data module, reports itself and spins until both
    // have done so, which makes the two loads begin together.
    std::atomic<int> ready = 0;
    const auto run = [&](Work &work) {
        try {
            TWorkerDataModule module(m_db->connectionName());
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            TReestrOfShareholderReader::LoadShareholdersRegister(work.folder, work.reference);
        } catch (const std::exception &error) {
            work.failure = QString::fromUtf8(error.what());
            // Also counts a thread that failed before reaching the gate, since the other would
            // otherwise wait forever. If the failure came later the counter goes past 2, which the
            // less-than test tolerates.
            ++ready;
        }
    };
    // The reference wrapper is needed because std::thread copies its arguments, and a failure
    // noted in a copy would be lost.
    std::thread first(run, std::ref(works[0]));
    std::thread second(run, std::ref(works[1]));
    first.join();
    second.join();
    for (const Work &work : works) {
        SCOPED_TRACE(work.reference.toStdString());
        EXPECT_EQ(work.failure, QString());
        EXPECT_EQ(Rest(work.restId, u"open_rest"_s), work.units);
        EXPECT_EQ(Rest(work.restId, u"open_hrest"_s), work.units);
        EXPECT_EQ(Rest(work.restId, u"open_nrest"_s), u"0"_s);
        // Leads from a bank details row through its owner and list to the document. Counting 30
        // rows in all and 30 in the expected currency rules out both missing rows and rows with
        // the other load's currency.
        const QString ofTheDoc =
            u" from bank_props b join ol_shareholders s on s.ol_shareholder_id = b.person_id "
            "join ol_register_list l on l.ol_register_id = s.ol_register_id "
            "where b.person_type = 'O2' and l.doc_id = :d"_s;
        EXPECT_EQ(Value(u"select count(*)"_s + ofTheDoc, {{u"d"_s, work.doc}}).toInt(), 30);
        EXPECT_EQ(Value(u"select count(*)"_s + ofTheDoc + u" and b.currency_c = :c"_s,
                        {{u"d"_s, work.doc}, {u"c"_s, work.currency}})
                      .toInt(),
                  30);
        EXPECT_EQ(Value(u"select count(*) from ol_register_list where doc_id = :d"_s,
                        {{u"d"_s, work.doc}})
                      .toInt(),
                  1);
    }
}

TEST_P(OwnerRegister, TheCurrencyOfTheFirstRequisitesBecomesTheListsCurrency)
{
    // Two owners with different currencies: the list must take EUR from the first and not be
    // overwritten by USD from the second, while both owners still get their own bank details row.
    const QString body = u"<shareholder><bank_prop_curr><ccy_code>EUR</ccy_code><ow_acc>1</ow_acc>"
                         "</bank_prop_curr></shareholder><shareholder><bank_prop_curr><ccy_code>"
                         "USD</ccy_code></bank_prop_curr></shareholder>"_s;
    const int doc = LoadDocumentFromXML(WriteRegister(u"ccy.xml"_s, registerWith(body)), false);
    EXPECT_EQ(Value(u"select currency_code from ol_order62 where doc_id = :d"_s, {{u"d"_s, doc}})
                  .toString(),
              u"EUR"_s);
    EXPECT_EQ(Value(u"select count(*) from bank_props where prop_curr = 'C'"_s).toInt(), 2);
}

// A record's children are found by name ignoring case, beyond ASCII too, with the prefix as
// part of the name; the first of the name and the run of its like that follows.
TEST(RegisterChildren, AreFoundByNameIgnoringCase)
{
    TXMLDocHelper doc;
    // ID and Id stand next to each other, and a further id comes only after other elements. The
    // run for that name is therefore 2 and not 3, which shows that the search stops at the first
    // sibling with another name.
    doc.LoadFromString(u"<r xmlns:p=\"urn:p\"><ID>1</ID><Id>2</Id><id_x>3</id_x><x/><id>4</id>"
                       "<p:code>5</p:code><Код>6</Код></r>"_s);
    const TXMLNode root = doc.GetDocumentElement();
    struct Case
    {
        QString name;
        QString first; // text of the first found, "-" for none
        int run;       // ChildrenNamed's count
    };
    // A name must match in full: i and id_xy find nothing next to id and id_x, and code does not
    // find p:code, which needs its prefix. The element x is found although it has no text, so its
    // entry differs from the dash that stands for no match.
    const Case cases[] = {
        {u"id"_s, u"1"_s, 2},        {u"iD"_s, u"1"_s, 2},       {u"id_x"_s, u"3"_s, 1},
        {u"i"_s, u"-"_s, 0},         {u"id_xy"_s, u"-"_s, 0},    {u"code"_s, u"-"_s, 0},
        {u"P:CODE"_s, u"5"_s, 1},    {u"кОД"_s, u"6"_s, 1},      {u"x"_s, QString(), 1},
        {QString(), u"-"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const TXMLNode found = FirstChildNamed(root, c.name);
        EXPECT_EQ(found ? found.Text() : u"-"_s, c.first);
        EXPECT_EQ(ChildrenNamed(root, c.name).size(), c.run);
    }
}

// Every TEST_P of the suite runs once on SQLite and once on PostgreSQL, with the database in the
// test's name. RegisterChildren is a plain TEST, needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(Databases, OwnerRegister,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);
// RegisteredList is a suite of its own to GoogleTest although it derives from OwnerRegister, so it
// needs its own instantiation; the base suite's tests are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Databases, RegisteredList,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
