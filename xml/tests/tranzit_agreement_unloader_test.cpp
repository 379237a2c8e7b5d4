/*
 * Checks that transit sell agreements and credit letters survive the trip between database rows
 * and the XML files that peers exchange. The fixture seeds rows with plain SQL, a small registry
 * supplies the unloaders, and the results are judged by rows joined into strings, by file bytes,
 * by xmllint or by the exception raised. Writing is addressed by document id, while loading takes
 * both the document id and the version id, so a test holds the version and derives the document
 * from it. The whole suite runs once on each of two database kinds.
 */
#include <xml/typed/credi_letter_unloader.h>
#include <xml/typed/tranzit_agreement_unloader.h>

#include "agreement_test_xsd.h"
#include "xml_test_support.h"
#include "xml_writer_fixture.h"

#include <xml/xml_doc_helper.h>

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <platform/codec/text_codec.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// The body columns a peer sends, and the own ones it never may.
const QString kAgreementColumns =
    u"agrement_code, prop_curr, agreement_name, agreement_num, agreement_date, "
    "with_deponent_code, with_represent, dep_deponent_code, dep_inn, security_code, quantity, "
    "qty_type, price, price_type, ammount, deal_price, currency_deal, value_date, add_info, "
    "with_rep_deponent_code"_s;
// Nine names, so a row that has none of them filled reads back as eight bars. The list is also
// split on a comma and one space to get element names, so that separator has to stay exact, even
// where two literal pieces join.
const QString kOwnColumns =
    u"agreed, file_id, with_person, dep_person, with_name, dep_name, with_bp_code, "
    "dep_bp_code, clearing_org_bp_code"_s;

} // namespace

// Seeds and reads the tables by SQL instead of through the unloaders, so a mistake made alike in
// writing and in reading still shows in the rows.
class TranzitAgreementKinds : public test::XmlWriterTest
{
protected:
    void TearDown() override
    {
        // The unloaders are destroyed while the base fixture is still up; its own tear-down
        // follows.
        m_registry.reset();
        test::XmlWriterTest::TearDown();
    }

    // A dated transit document from originator with its current version; the version's id.
    int AddVersion(const QString &number, const QString &originator = u"DEP0001"_s)
    {
        const int doc = AddDocument(TDocType::dtTranzit, number);
        // Loads that recognise the currency move the descriptor to 86 or 87, so a version still at
        // 900 afterwards shows that the load left it alone.
        const int version = AddTranzitVersion(doc, 900);
        // The originator matters to the credit letter test, where the start of this code becomes
        // the start of the letter's reference.
        Run(u"update tranzit_docs set originator_code = :o where tranzit_doc_id = :t"_s,
            {{u"o"_s, originator}, {u"t"_s, version}});
        return version;
    }
    int DocOf(int tranzitDocId) const { return GetTranzitDocDocId(tranzitDocId); }

    // Writes one agreement row and its two requisite rows. Only the currency, price, quantity and
    // their types vary; the rest is fixed so that cases differ in nothing else.
    void AddAgreement(int version, const QString &propCurr, const QVariant &priceType,
                      const QVariant &price, const QVariant &qtyType, const QVariant &quantity)
    {
        // The fixed values are chosen to be awkward: 'A & <B>' needs escaping in XML, and the
        // dates carry a midnight time that the file must drop. Several own columns are filled
        // (agreed 'Y', file_id 77, with_person 5), so a leak into the file or into the loaded row
        // would be seen.
        Run(u"insert into tranzit_doc_agr_sell (tranzit_doc_id, agrement_code, prop_curr, "
            "agreement_name, agreement_num, agreement_date, with_deponent_code, with_represent, "
            "dep_deponent_code, dep_inn, security_code, quantity, qty_type, price, price_type, "
            "ammount, deal_price, currency_deal, value_date, add_info, with_rep_deponent_code, "
            "agreed, file_id, with_person, with_name, with_bp_code, clearing_org_bp_code) "
            "values (:t, 'GA-1', :pc, 'Договор', '17/2', '2024-02-28 00:00:00', 'SELLER01', "
            "'Иванов И.И.', 'BUYER001', '7701234567', 'SEC0001', :q, :qt, :p, :pt, 12.25, "
            "1012.25, 'RUB', '2024-03-04 00:00:00', 'A & <B>', 'GUAR0001', 'Y', 77, 5, 'Own', "
            "'BP1', 'BP2')"_s,
            {{u"t"_s, version},
             {u"pc"_s, propCurr},
             {u"q"_s, quantity},
             {u"qt"_s, qtyType},
             {u"p"_s, price},
             {u"pt"_s, priceType}});
        // Requisites live in a table per currency: "R" goes to trzt_agr_r_prop, and any other
        // value here goes to trzt_agr_c_prop.
        const QString table = propCurr == u"R"_s ? u"trzt_agr_r_prop"_s : u"trzt_agr_c_prop"_s;
        // The two tables name the same three things differently, so both lists must keep the order
        // bank, account, tax number to match the values below.
        const QString columns = propCurr == u"R"_s ? u"bank_name, pay_accoun, inn"_s
                                                   : u"ow_bn_n1, ow_acc, owner_inn"_s;
        // The side is built into the values, "40702810S" for the seller and "40702810B" for the
        // buyer, so swapped sides would not compare equal.
        for (const QString &side : {u"S"_s, u"B"_s})
            Run(u"insert into "_s + table + u" (tranzit_doc_id, seller_or_buyer, "_s + columns +
                    u") values (:t, :s, 'Банк ' || :s, '40702810' || :s, '77012')"_s,
                {{u"t"_s, version}, {u"s"_s, side}});
    }

    // The columns of a version's rows, "|"-joined: the body, then each requisite row.
    QString Rows(int version, const QString &columns = kAgreementColumns) const
    {
        // An empty column adds an empty string and so leaves just its bar. The position of a value
        // in the joined text therefore tells its column.
        QStringList values;
        const auto read = [&](const QString &sql) {
            TQuerySlot slot;
            TQVTQuery &rows = slot.Open(sql, {{u"t"_s, version}});
            PreScan(&rows);
            while (Scan(rows))
                for (int i = 0; i < rows.FieldCount(); ++i)
                    values << rows.Field(i)->AsString();
        };
        read(u"select "_s + columns + u" from tranzit_doc_agr_sell where tranzit_doc_id = :t"_s);
        // Sorting by side puts B before S whatever the order of insertion, which keeps two
        // versions comparable.
        read(u"select seller_or_buyer, bank_name, pay_accoun, inn from trzt_agr_r_prop "
             "where tranzit_doc_id = :t order by seller_or_buyer"_s);
        // Both requisite tables are read whatever the currency, so a row put into the wrong one
        // changes the string.
        read(u"select seller_or_buyer, ow_bn_n1, ow_acc, owner_inn from trzt_agr_c_prop "
             "where tranzit_doc_id = :t order by seller_or_buyer"_s);
        return values.join(u'|');
    }
    // Expects the agreement row to exist already, since it reads the fields straight after opening
    // the query and does not scan.
    QString OwnColumns(int version) const
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(u"select "_s + kOwnColumns +
                                       u" from tranzit_doc_agr_sell where tranzit_doc_id = :t"_s,
                                   {{u"t"_s, version}});
        QStringList values;
        for (int i = 0; i < row.FieldCount(); ++i)
            values << row.Field(i)->AsString();
        return values.join(u'|');
    }
    // A load records the kind it recognised here, so this is how the tests see which agreement
    // kind was applied.
    int Descriptor(int version) const
    {
        return Value(u"select order_desc_id from tranzit_docs where tranzit_doc_id = :t"_s,
                     {{u"t"_s, version}})
            .toInt();
    }
    // The registry of the program's agreement kinds.
    const TUnloaderCollection &Registry()
    {
        // Built on first use, then kept for the test. The order of registration is part of the
        // contract: tests reach Items(0) for the rouble kind and Items(1) for the currency kind,
        // and the expected indexes in the received file cases count on it.
        if (!m_registry) {
            m_registry = std::make_unique<TUnloaderCollection>();
            m_registry->Register(std::make_unique<TTranzitDocAgrSellRuUnloader>());
            m_registry->Register(std::make_unique<TTranzitDocAgrSellCuUnloader>());
            m_registry->Register(std::make_unique<TCrediLetterUnloader>());
        }
        return *m_registry;
    }

    // The agreement's test schema, written once into the test's folder.
    QString Schema()
    {
        // Several calls within a test share one file, so the schema is written only when it is not
        // there yet.
        const QString path = m_dir.filePath(u"agreement.xsd"_s);
        if (!QFile::exists(path))
            test::XmlWriteBytes(path, AgreementTestXsd().toUtf8());
        return path;
    }

    std::unique_ptr<TUnloaderCollection> m_registry;
};

// Writes a seeded agreement, checks the file, then loads it into a second document and expects the
// same body and requisites but none of the own columns.
TEST_P(TranzitAgreementKinds, AnAgreementRoundTripsWithItsTypeCodesAndRequisites)
{
    // priceText and quantityText are the element texts expected in the file, where the type code
    // and the number are joined into one value.
    struct Case
    {
        const char *name;
        QString propCurr;
        QVariant priceType, price, qtyType, quantity;
        QString priceText, quantityText;
        int descriptor;
    };
    // With type ACTU and price 1000.5 the element reads "ACTU1000,5", with a decimal comma.
    // Without a type only "99,75" is left, and without a number only "PRCT". Loading has to split
    // each form back into its two columns.
    const Case cases[] = {
        {"rouble, both typed", u"R"_s, u"ACTU"_s, 1000.5, u"UNIT"_s, 100, u"ACTU1000,5"_s,
         u"UNIT100"_s, 86},
        {"currency, untyped price", u"C"_s, {}, 99.75, u"FAMT"_s, 5000, u"99,75"_s,
         u"FAMT5000"_s, 87},
        {"type without a number", u"R"_s, u"PRCT"_s, {}, {}, 7, u"PRCT"_s, u"7"_s, 86},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int source = AddVersion(u"A-1"_s);
        AddAgreement(source, c.propCurr, c.priceType, c.price, c.qtyType, c.quantity);
        const QString file = m_dir.filePath(u"SELL_AGR.XML"_s);
        // The same root and version are asked for in every case, so the writer found must serve
        // both currencies. It is only on reading that the file's currency decides the kind.
        const TCustomDocUnloader *writer =
            Registry().FindByRootVersion(u"TRANZIT_DOC_AGR_SELL"_s, u"1"_s);
        ASSERT_NE(writer, nullptr);
        writer->UnloadDoc(DocOf(source), file);

        TXMLDocHelper doc;
        ASSERT_TRUE(doc.LoadFromFile(file, true));
        const TXMLNode root = doc.GetDocumentElement();
        EXPECT_EQ(doc.GetNodeValue(root, u"PRICE"_s, false), c.priceText);
        EXPECT_EQ(doc.GetNodeValue(root, u"QUANTITY"_s, false), c.quantityText);
        EXPECT_EQ(doc.GetNodeValue(root, u"AGREEMENT_RULES"_s, false),
                  TTranzitDocAgrSellUnloader::AgreementRules());
        EXPECT_EQ(doc.GetNodeValue(root, u"DOC_NUM"_s, false), u"A-1"_s);
        // The stored value is '2024-02-28 00:00:00'; only the date part belongs in the file.
        EXPECT_EQ(doc.GetNodeValue(root, u"AGREEMENT_DATE"_s, false), u"2024-02-28"_s);
        for (const QString &own : kOwnColumns.split(u", "_s))
            EXPECT_FALSE(doc.NodeExists(root, own.toUpper())) << own.toStdString();
        // The file is what the peers' schema takes.
        const test::XmlToolResult lint =
            test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, Schema(), file});
        // xmllint exits with 0 only when the file is well formed and valid against the schema.
        EXPECT_EQ(lint.ExitCode, 0) << lint.Output.toStdString();
        // The elements keep the order of the peers' files: the price follows the quantity
        // behind the security code, and the requisites come last.
        const QString bytes = QString::fromUtf8(test::XmlReadBytes(file));
        EXPECT_LT(bytes.indexOf(u"<SECURITY_CODE>"_s), bytes.indexOf(u"<QUANTITY>"_s));
        EXPECT_LT(bytes.indexOf(u"<QUANTITY>"_s), bytes.indexOf(u"<PRICE>"_s));
        EXPECT_LT(bytes.indexOf(u"<AGREEMENT_RULES>"_s), bytes.indexOf(u"<TRANZIT_AGR_"_s));
        EXPECT_TRUE(bytes.contains(u"_PROP><SELLER_OR_BUYER>S</SELLER_OR_BUYER>"_s))
            << bytes.toStdString();

        // The reader is chosen from the file alone, as for a file that has just arrived, and its
        // descriptor must match the currency written.
        const TCustomDocUnloader *reader = Registry().FindByFile(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->OrderDescId(), c.descriptor);
        // A second document, so the rows compared below can only have come through the file.
        const int target = AddVersion(u"A-1"_s);
        reader->LoadDoc(file, DocOf(target), target);
        EXPECT_EQ(Rows(target), Rows(source));
        EXPECT_EQ(Descriptor(target), c.descriptor);
        // The source row had own values such as 'Y' and 77; eight bars mean that all nine columns
        // stayed empty in the target.
        EXPECT_EQ(OwnColumns(target), u"||||||||"_s);
    }
}

// The test schema is no blank cheque: a written file passes it, and each change a peer would
// not read as written fails it.
TEST_P(TranzitAgreementKinds, TheTestSchemaRefusesWhatThePeersWouldNotRead)
{
    const int version = AddVersion(u"A-1"_s);
    AddAgreement(version, u"R"_s, u"ACTU"_s, 1000.5, u"UNIT"_s, 100);
    const QString written = m_dir.filePath(u"SELL_AGR.XML"_s);
    Registry().Items(0).UnloadDoc(DocOf(version), written);
    // Changed as text and written back in the file's own encoding.
    const QByteArray bytes = test::XmlReadBytes(written);
    // The file's own declaration decides how it is decoded and encoded again. A mismatch would
    // garble the Cyrillic text, and the schema would then refuse the file for the wrong reason.
    const bool win1251 = bytes.contains("encoding=\"Windows-1251\"");
    const QString text = win1251 ? FromWin1251(bytes) : QString::fromUtf8(bytes);
    const auto passes = [&](const QString &content) {
        const QString file = m_dir.filePath(u"changed.xml"_s);
        test::XmlWriteBytes(file, win1251 ? ToWin1251(content) : content.toUtf8());
        return test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, Schema(), file})
                   .ExitCode == 0;
    };
    // The unchanged text must pass first, otherwise the refusals below would prove nothing about
    // the changes.
    EXPECT_TRUE(passes(text)) << text.toStdString();
    // Each entry breaks one rule of the schema: number form, date form, element order, unknown
    // element, fixed wording, required side, and requisites that match the currency. The wording
    // entry alters a single letter.
    const struct
    {
        const char *name;
        QString from, to;
    } changes[] = {
        {"a decimal point", u"ACTU1000,5"_s, u"ACTU1000.5"_s},
        {"a date of another form", u"<AGREEMENT_DATE>2024-02-28"_s,
         u"<AGREEMENT_DATE>28.02.2024"_s},
        {"the price before the quantity", u"<QUANTITY>UNIT100</QUANTITY><PRICE>ACTU1000,5</PRICE>"_s,
         u"<PRICE>ACTU1000,5</PRICE><QUANTITY>UNIT100</QUANTITY>"_s},
        {"an own column", u"<SECURITY_CODE>"_s, u"<AGREED>Y</AGREED><SECURITY_CODE>"_s},
        {"rules reworded", u"указанныи"_s, u"указанный"_s},
        {"a requisite without its side", u"<SELLER_OR_BUYER>S</SELLER_OR_BUYER>"_s, QString()},
        {"another currency's requisites", u"<TRANZIT_AGR_R_PROP><SELLER_OR_BUYER>B"_s,
         u"<TRANZIT_AGR_C_PROP><SELLER_OR_BUYER>B"_s},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        // A replacement that finds nothing would test the unchanged file, so the fragment has to
        // be there before it is changed.
        ASSERT_TRUE(text.contains(change.from)) << text.toStdString();
        QString changed = text;
        changed.replace(change.from, change.to);
        // Renaming only the opening tag would leave a file that is not well formed, so the last
        // closing tag is renamed too; 21 is the length of "</TRANZIT_AGR_R_PROP>". The buyer's
        // requisites must be the last element for the two tags to pair.
        if (change.from.startsWith(u"<TRANZIT_AGR_R_PROP>"_s))
            changed.replace(changed.lastIndexOf(u"</TRANZIT_AGR_R_PROP>"_s), 21,
                            u"</TRANZIT_AGR_C_PROP>"_s);
        EXPECT_FALSE(passes(changed));
    }
}

TEST_P(TranzitAgreementKinds, AReceivedFileFillsOnlyThePeersColumns)
{
    // Elements named after own columns and after the row's key. None may reach the database: the
    // key would tie the row to document version 1 instead of the target.
    const QByteArray own =
        "<AGREED>Y</AGREED><FILE_ID>5</FILE_ID><WITH_BP_CODE>BP9</WITH_BP_CODE>"
        "<WITH_PERSON>3</WITH_PERSON><TRANZIT_DOC_ID>1</TRANZIT_DOC_ID>";
    struct FileCase
    {
        const char *name;
        QByteArray content;
        int kind; // registry index of the kind that reads it, -1 none
        QString rows;
        int descriptor;
    };
    // The expected rows follow the twenty body columns: "GA-2" and "X" are two, and 18 bars stand
    // for the empty rest. In the second case "|B||4070|" adds the requisite with its side, no
    // bank, the account and no tax number. A lower case root and currency are accepted, and the
    // currency is stored as "C".
    const FileCase files[] = {
        {"an unknown currency opens no other table",
         "<TRANZIT_DOC_AGR_SELL><AGREMENT_CODE>GA-2</AGREMENT_CODE><PROP_CURR>X</PROP_CURR>" +
             own +
             "<TRANZIT_AGR_X_PROP><SELLER_OR_BUYER>S</SELLER_OR_BUYER></TRANZIT_AGR_X_PROP>"
             "</TRANZIT_DOC_AGR_SELL>",
         -1, u"GA-2|X"_s + QString(18, u'|'), 900},
        {"lower case currency, a requisite with foreign columns",
         "<tranzit_doc_agr_sell><AGREMENT_CODE>GA-2</AGREMENT_CODE><PROP_CURR>c</PROP_CURR>" +
             own +
             "<TRANZIT_AGR_C_PROP><SELLER_OR_BUYER>B</SELLER_OR_BUYER><OW_ACC>4070</OW_ACC>"
             "<TRZT_AGR_PROP_ID>1</TRZT_AGR_PROP_ID><TRANZIT_DOC_ID>1</TRANZIT_DOC_ID>"
             "</TRANZIT_AGR_C_PROP><OTHER/></tranzit_doc_agr_sell>",
         1, u"GA-2|C"_s + QString(18, u'|') + u"|B||4070|"_s, 87},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.writeFile(u"received.xml"_s, c.content);
        const TCustomDocUnloader *kind = Registry().FindByFile(file);
        // Compares addresses, so it must be the very unloader held by the registry; an unknown
        // currency gives null and no exception.
        EXPECT_EQ(kind, c.kind < 0 ? nullptr : &Registry().Items(c.kind));
        const int target = AddVersion(u"B-1"_s);
        // Whatever kind reads it, the received rows are the same.
        Registry().Items(1).LoadDoc(file, DocOf(target), target);
        EXPECT_EQ(Rows(target), c.rows);
        EXPECT_EQ(OwnColumns(target), u"||||||||"_s);
        // With currency X the body is loaded but the version keeps the descriptor 900 it was
        // created with, while C sets 87.
        EXPECT_EQ(Descriptor(target), c.descriptor);
        EXPECT_EQ(Value(u"select count(*) from trzt_agr_r_prop where tranzit_doc_id = :t"_s,
                        {{u"t"_s, target}})
                      .toInt(),
                  0);
    }
    // A file without the currency is no agreement the kinds could tell apart.
    const QString bare = m_dir.writeFile(
        u"bare.xml"_s, "<TRANZIT_DOC_AGR_SELL><AGREMENT_CODE>1</AGREMENT_CODE>"
                       "</TRANZIT_DOC_AGR_SELL>");
    // Unlike an unknown currency, a missing one is an error and not a null result.
    EXPECT_THROW(Registry().FindByFile(bare), EXMLMustGetValue);
}

// The version exists but has no agreement row, so writing must fail with a message and leave no
// file behind.
TEST_P(TranzitAgreementKinds, AMissingAgreementIsReported)
{
    const int version = AddVersion(u"A-1"_s);
    try {
        Registry().Items(0).UnloadDoc(DocOf(version), m_dir.filePath(u"x.xml"_s));
        FAIL() << "no exception";
    } catch (const Exception &error) {
        // The message names the document id that the caller passed, not the version id.
        EXPECT_EQ(error.Message(),
                  u"Не найдены данные в таблице tranzit_doc_agr_sell по Doc_ID = %1"_s.arg(
                      DocOf(version)));
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"x.xml"_s)));
}

// Follows a credit letter through its three ways: written to a file, received from one, and copied
// to a new document. Writing keeps the stored reference, while the other two make a new one.
TEST_P(TranzitAgreementKinds, ACreditLetterGetsTheReferenceOfItsOwnDocument)
{
    const int source = AddVersion(u"R-1"_s, u"DEPOSITOR12"_s);
    Run(u"insert into rc_credi_letter (tranzit_doc_id, reference, type, debtor_code, "
        "account_code, section_code, security_c, quantity) values (:t, 'OLDREF', '5', "
        "'DEPOSITOR12', 'ACC-1', 'SECTION-0000001', 'SEC0001', 1500)"_s,
        {{u"t"_s, source}});
    const QString file = m_dir.filePath(u"letter.xml"_s);
    const TCustomDocUnloader *kind = Registry().FindByOrderDescId(311);
    ASSERT_NE(kind, nullptr);
    kind->UnloadDoc(DocOf(source), file);
    // The letter is compared byte for byte in Windows-1251, so element order, the absence of
    // indentation and the final line feed all count.
    EXPECT_EQ(test::XmlReadBytes(file),
              ToWin1251(u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<CREDI_LETTER>"
                        "<version>1.0</version><header><doc_num>R-1</doc_num><doc_date><date>"
                        "2024-03-01</date></doc_date></header><operation_ref>OLDREF"
                        "</operation_ref><letter_code>5</letter_code><debtor><code>DEPOSITOR12"
                        "</code><account>ACC-1</account><section>SECTION-0000001</section>"
                        "</debtor><credi_sec><qvt_code>SEC0001</qvt_code><qty>1500</qty>"
                        "</credi_sec></CREDI_LETTER>\n"_s));

    // A received letter: the first character of its code, its reference made here.
    const QString received = m_dir.writeFile(
        u"received.xml"_s,
        "<CREDI_LETTER><version>1.0</version><operation_ref>THEIRS</operation_ref>"
        "<letter_code>5X</letter_code><debtor><code>D1</code></debtor><credi_sec>"
        "<qty>20,0</qty></credi_sec></CREDI_LETTER>");
    const int target = AddVersion(u"R-2"_s, u"QVT"_s);
    kind->LoadDoc(received, DocOf(target), target);
    // Joining with a null gives null in both databases, so the account, which a received letter
    // may lack, is replaced by '-'.
    const QString letter =
        u"select reference || '|' || type || '|' || debtor_code || '|' || "
        "coalesce(account_code, '-') from rc_credi_letter where tranzit_doc_id = :t"_s;
    // The reference is the originator code, the document date as ddMMyy and the last three digits
    // of the document id, padded with zeros. For originator QVT, 1 March 2024 and id 5 that is
    // "QVT010324005"; id 1234 would end in "234".
    EXPECT_EQ(Value(letter, {{u"t"_s, target}}),
              u"QVT010324%1|5|D1|-"_s.arg(
                  QString::number(DocOf(target)).rightJustified(3, u'0').right(3)));
    // Read as text and then as a number, so it does not matter how a database spells the value.
    // The file had "20,0" with a decimal comma.
    EXPECT_EQ(Value(u"select quantity from rc_credi_letter where tranzit_doc_id = :t"_s,
                    {{u"t"_s, target}})
                  .toString()
                  .toDouble(),
              20);

    // A copy keeps the letter and takes the reference of the new document.
    const int copy = AddVersion(u"R-3"_s, u"DEPOSITOR12"_s);
    // Takes two version ids, source first, and no file.
    kind->InitNewDocument(source, copy);
    // The originator code is cut to seven characters, so "DEPOSITOR12" gives "DEPOSIT"; the type,
    // debtor and account come over unchanged.
    EXPECT_EQ(Value(letter, {{u"t"_s, copy}}),
              u"DEPOSIT010324%1|5|DEPOSITOR12|ACC-1"_s.arg(
                  QString::number(DocOf(copy)).rightJustified(3, u'0').right(3)));
}

// The kinds here are databases, not agreements. SQL in the tests and helpers has to be understood
// by both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitAgreementKinds,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
