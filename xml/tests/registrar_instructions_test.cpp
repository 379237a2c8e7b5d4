/*
 * Seeds registrar instructions and requests into database tables, writes them to XML through the
 * registered unloaders, and reads them back. The main round trip fills a source version, unloads
 * it to a file, checks that file with xmllint against a generated schema, loads it into an empty
 * second version and compares the rows of the two. Other tests look at single elements of written
 * files, feed hand-made files to the loader, or provoke a refusal. The tests that write or load
 * fill a registry first, pick an unloader from it by root and version, and share the fixture's
 * seeding helpers and temporary directory. A second fixture works on the shipped catalog and
 * checks that its version rows, unloaders and editor pages agree. Both suites run on SQLite and on
 * PostgreSQL.
 */
#include <xml/typed/registrar_instructions.h>

#include "registrar_test_xsd.h"
#include "xml_test_support.h"
#include "xml_writer_fixture.h"

#include <xml/doc_versions.h>
#include <xml/templates/load_order_error.h>
#include <xml/xml_doc_helper.h>

#include <documents/store/doc_orders.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <platform/codec/text_codec.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// Pairs a format with the root it is written under, so that one loop can run over both kinds.
struct RegInstKindRow
{
    // True selects the REQUEST_FOR_STATEMENT root and the pg_ReqForStatement table, false
    // INSTRUCTION_TO_DELIVER and pg_InstToDeliver.
    bool request = false;
    TRegistrarFormatVersion format;
};

// Joins the two version lists, instructions first, so a format added to either list enters the
// round trip without a change here.
QList<RegInstKindRow> regInstKindRows()
{
    QList<RegInstKindRow> rows;
    for (const TRegistrarFormatVersion &format : InstToDeliverVersions())
        rows.append({false, format});
    for (const TRegistrarFormatVersion &format : ReqForStatementVersions())
        rows.append({true, format});
    return rows;
}

// Columns that both body tables have. The list is pasted into the select as it stands, so a name
// must exist in both tables.
const QStringList kRegInstBodyColumns{
    u"issuer_code"_s,     u"issuer_name"_s,          u"security_type"_s,
    u"issue_category"_s,  u"sec_type_name"_s,        u"nom_currency_code"_s,
    u"nominal_value"_s,   u"state_reg_num"_s,        u"state_reg_date"_s,
    u"isin_code"_s,       u"quantity_bcd"_s,         u"fraction_numerator"_s,
    u"fraction_denominator"_s, u"block_indicator"_s, u"block_type"_s,
    u"deal_currency_code"_s, u"deal_amount"_s,       u"add_info"_s};
// Columns selected from pg_ReqForStatement only; Content appends them to the shared ones when the
// version is a request.
const QStringList kRegInstRequestColumns{
    u"rep_form"_s,     u"transaction_type"_s, u"instr_to_deliver_id"_s, u"in_doc_num"_s,
    u"accept_date"_s,  u"in_reg_date"_s,      u"balance_date"_s,        u"start_date"_s,
    u"end_date"_s};
// The party's own id and its version id are left out, because they differ between a source and its
// copy. ad_scheme_name is compared although AddPerson leaves it unset, so a reader that filled it
// in would be noticed.
const QStringList kRegInstPersonColumns{
    u"person_type"_s, u"account_number"_s, u"account_type"_s, u"ad_id"_s,
    u"ad_issuer"_s,   u"ad_scheme_name"_s, u"person_name"_s,  u"ogrn"_s,
    u"country"_s,     u"postal_index"_s,   u"address"_s,      u"firm_or_person"_s};
// Names without a table alias; Content prefixes them, since person_type occurs in both tables of
// its join.
const QStringList kRegInstDocColumns{u"person_type"_s, u"doc_type"_s, u"doc_type_name"_s,
                                     u"doc_ser"_s,     u"doc_num"_s,  u"doc_date"_s,
                                     u"org"_s,         u"doc_place"_s};
const QStringList kRegInstBaseColumns{u"contract_code"_s, u"narrative"_s, u"doc_num"_s,
                                      u"doc_date"_s};

// Holds the seeding and comparing helpers. A "version" here is a tranzit_doc_id, while the
// unloaders also want the doc_id above it, which DocOf supplies.
class RegistrarInstructions : public test::XmlWriterTest
{
protected:
    void TearDown() override
    {
        // The counter list was obtained through the fixture's connection, so it is released before
        // the base class takes its own things down.
        FreeCounterList();
        test::XmlWriterTest::TearDown();
    }

    // Creates a document with one version under descriptor 139 and returns the version's id.
    // Requests are seeded under the same descriptor; their kind comes from the body table and from
    // the unloader that a test picks, not from here.
    int AddTransit(const QString &number)
    {
        return AddTranzitVersion(AddDocument(TDocType::dtTranzit, number), 139);
    }
    // Turns a version id back into its document id, which UnloadDoc and LoadDoc take.
    int DocOf(int tranzitDocId) const
    {
        return Value(u"select doc_id from tranzit_docs where tranzit_doc_id = :t"_s,
                     {{u"t"_s, tranzitDocId}})
            .toInt();
    }
    // Draws keys from the named counter, so that rows seeded here and rows inserted by the loader
    // do not collide as long as both use the same counter.
    int NextId(const QString &counter) const
    {
        return GetCounterList(DU()->Connection()).NextId(counter);
    }

    // A body of the kind: issuer, security, a quantity with a fraction, block, amount, request
    // fields (a confirmation), additional information with markup.
    void AddBody(int version, bool request, const QString &repForm = u"CONF"_s,
                 const QString &blockType = u"PLED"_s)
    {
        // A table name cannot be a bound parameter, so it is joined into the statement; the
        // version, issuer name and block type are bound.
        const QString table = request ? u"pg_ReqForStatement"_s : u"pg_InstToDeliver"_s;
        // The values are picked to need conversion on the way out: the quantity has a decimal
        // comma, the amounts have trailing zeros, the dates carry a time, and the issuer name has
        // quotes and an ampersand that XML must escape. Since the round trip compares stored text,
        // the loader has to restore these very forms, for example 10.5 in the file back to 10,5 in
        // the row.
        Run(u"insert into "_s + table +
                u" (tranzit_doc_id, issuer_code, issuer_name, security_type, issue_category, "
                "sec_type_name, nom_currency_code, nominal_value, state_reg_num, state_reg_date, "
                "isin_code, quantity_bcd, fraction_numerator, fraction_denominator, "
                "block_indicator, block_type, deal_currency_code, deal_amount, add_info) values "
                "(:t, 'ISS-1', :iname, 'SHAR', 'ORDN', 'Обыкновенные', 'RUB', '1000.500000', "
                "'1-01-00001-A', '2004-05-06 00:00:00', 'RU0001234567', '10,5', '1', '3', "
                "'Yes', :bt, 'RUB', '12345.670000', '<note>Без <b>обременения</b></note>')"_s,
            {{u"t"_s, version}, {u"iname"_s, u"ОАО «Эмитент» \"A&B\""_s}, {u"bt"_s, blockType}});
        // The balance date is set only when the form is not CONF. A confirmation has no place for
        // it in the file, so a stored one would not come back and the round trip would report a
        // difference.
        if (request) {
            Run(u"update pg_ReqForStatement set rep_form = :rf, transaction_type = 'DELI', "
                "instr_to_deliver_id = 'OUT-7', in_doc_num = 'IN-7', "
                "accept_date = '2024-02-01 00:00:00', in_reg_date = '2024-02-02 00:00:00', "
                "balance_date = :bd where tranzit_doc_id = :t"_s,
                {{u"t"_s, version},
                 {u"rf"_s, repForm},
                 {u"bd"_s, repForm == u"CONF" ? QVariant() : QVariant(u"2024-01-31"_s)}});
        }
    }
    // A party with its registration documents ("type|number|series|date|name|org|place").
    int AddPerson(int version, const QString &type, const QString &kind, const QString &account,
                  const QString &adId, const QStringList &docs)
    {
        // Taken before the insert because the registration documents below refer to the party by
        // this id.
        const int id = NextId(u"person_dtl_id"_s);
        // The issuer of the identifier is given only together with the identifier. The name
        // contains the party's type, so swapping the two parties on reading changes the compared
        // rows.
        Run(u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type, "
            "account_number, account_type, ad_id, ad_issuer, person_name, ogrn, country, "
            "postal_index, address, firm_or_person) values (:id, :t, :p, :acc, 'OW', :ad, "
            ":adi, :name, '1027700000001', 'RU', '101000', 'Москва, ул. Тверская, 1', "
            ":kind)"_s,
            {{u"id"_s, id},
             {u"t"_s, version},
             {u"p"_s, type},
             {u"acc"_s, account},
             {u"ad"_s, adId},
             {u"adi"_s, adId.isEmpty() ? QString() : u"NSDR"_s},
             {u"name"_s, u"ООО «Сторона %1»"_s.arg(type)},
             {u"kind"_s, kind}});
        for (const QString &doc : docs) {
            // A part beyond the end of the list reads as an empty string, so trailing parts may be
            // dropped. "LIC|Л-2||||Лицензирующий орган|" gives type LIC, number Л-2, empty series,
            // date and name, then the organisation and an empty place.
            const QStringList f = doc.split(u'|');
            // An empty date is bound as null, because an empty string is not a date; the other
            // parts go in as text.
            Run(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser, doc_date, doc_type_name, org, doc_place) values "
                "(:id, :p, :t, :dt, :dn, :ds, :dd, :name, :org, :place)"_s,
                {{u"id"_s, NextId(u"person_reg_doc_id"_s)},
                 {u"p"_s, id},
                 {u"t"_s, type},
                 {u"dt"_s, f.value(0)},
                 {u"dn"_s, f.value(1)},
                 {u"ds"_s, f.value(2)},
                 {u"dd"_s, f.value(3).isEmpty() ? QVariant() : QVariant(f.value(3))},
                 {u"name"_s, f.value(4)},
                 {u"org"_s, f.value(5)},
                 {u"place"_s, f.value(6)}});
        }
        return id;
    }
    // Adds one basis with a fixed date. Content orders bases by based_info_id, so the order of
    // calls is the order expected back.
    void AddBase(int version, const QString &code, const QString &narrative, const QString &num)
    {
        Run(u"insert into pg_based_info (based_info_id, tranzit_doc_id, contract_code, "
            "narrative, doc_num, doc_date) values (:id, :t, :c, :n, :num, "
            "'2023-12-01 00:00:00')"_s,
            {{u"id"_s, NextId(u"based_info_id"_s)},
             {u"t"_s, version},
             {u"c"_s, code},
             {u"n"_s, narrative},
             {u"num"_s, num}});
    }
    // A whole document of the kind: both parties (an entity with two documents, an individual
    // with one) and two bases.
    void AddFullDocument(int version, bool request)
    {
        // The parties and bases are tied to the version by its id alone, so the body row carries
        // no reference to them.
        AddBody(version, request);
        // The party types depend on the kind: D and C for a request, S and R for an instruction.
        // The entity's documents have an empty place, since the entity registration element has no
        // child to carry one.
        AddPerson(version, request ? u"D"_s : u"S"_s, u"LEGL"_s, u"40701"_s, u"ID-1"_s,
                  {u"OGRN|1027700000001|77|2001-05-17|Свидетельство|ИФНС № 1|"_s,
                   u"LIC|Л-2||||Лицензирующий орган|"_s});
        // One document only, because a single identity document of an individual is written; a
        // second would be missing from the copy.
        AddPerson(version, request ? u"C"_s : u"R"_s, u"INDV"_s, u"40817"_s, u"ID-2"_s,
                  {u"PASS|123456|4501|2010-10-10|Паспорт|ОВД Тверской|Москва"_s});
        // Two bases, so that the repeated element and its order are exercised.
        AddBase(version, u"SALE"_s, u"Купля-продажа"_s, u"Д-1"_s);
        AddBase(version, u"OTHR"_s, u"Дарение"_s, u"Д-2"_s);
    }

    // The rows of a statement, one "|"-joined line per row.
    QStringList Rows(const QString &sql, int key) const
    {
        QStringList lines;
        // The slot has to live as long as the rows reference, which is obtained from it.
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(sql, {{u"k"_s, key}});
        PreScan(&rows);
        while (Scan(rows)) {
            QStringList values;
            for (int i = 0; i < rows.FieldCount(); ++i)
                values << rows.Field(i)->AsString();
            // Values are joined without escaping, so splitting a line back at the bar works only
            // while no value contains one.
            lines << values.join(u'|');
        }
        return lines;
    }
    // What a version holds, without its ids: body, parties with their documents, bases.
    QStringList Content(int version, bool request) const
    {
        const QString table = request ? u"pg_ReqForStatement"_s : u"pg_InstToDeliver"_s;
        // The same list must be used for source and copy; that is why the kind is passed in and
        // not worked out from the version.
        const QStringList body =
            request ? kRegInstBodyColumns + kRegInstRequestColumns : kRegInstBodyColumns;
        // The result is one flat list: the body line, then parties, their documents and the bases.
        // A lost or added row changes its length or shifts what follows, so a plain comparison of
        // two lists finds it.
        QStringList content =
            Rows(u"select "_s + body.join(u", "_s) + u" from "_s + table +
                     u" where tranzit_doc_id = :k"_s,
                 version);
        // Sorted by type and not by id, so the order in which the loader inserts the two parties
        // does not matter.
        content += Rows(u"select "_s + kRegInstPersonColumns.join(u", "_s) +
                            u" from pg_person_dtl_info where tranzit_doc_id = :k "
                            "order by person_type"_s,
                        version);
        QStringList docColumns;
        for (const QString &column : kRegInstDocColumns)
            docColumns << u"d."_s + column;
        // Within one party the documents are sorted by id, so here the order does matter: the
        // loader must insert them in the order of the source.
        content += Rows(u"select "_s + docColumns.join(u", "_s) +
                            u" from person_reg_docs d inner join pg_person_dtl_info p on "
                            "p.person_dtl_id = d.person_id where p.tranzit_doc_id = :k "
                            "order by d.person_type, d.person_reg_doc_id"_s,
                        version);
        content += Rows(u"select "_s + kRegInstBaseColumns.join(u", "_s) +
                            u" from pg_based_info where tranzit_doc_id = :k "
                            "order by based_info_id"_s,
                        version);
        return content;
    }

    // xmllint's verdict on the file against the schema: empty when it validates.
    QString Lint(const QString &file, const QString &xsd) const
    {
        // The schema file is overwritten on each call, which suits a loop over versions: a call
        // uses only the schema it has just written.
        const QString schema = m_dir.writeFile(u"schema.xsd"_s, xsd.toUtf8());
        const test::XmlToolResult lint =
            test::RunXmlTool(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file});
        // On failure the tool's own output is returned, so the failed expectation prints xmllint's
        // explanation.
        return lint.ExitCode == 0 ? QString() : lint.Output;
    }

    // Throws where the registry returns null, so callers can use a reference without checking. The
    // registry must outlive that reference.
    static const TCustomDocUnloader &Kind(const TUnloaderCollection &registry, bool request,
                                          const QString &version)
    {
        const TCustomDocUnloader *kind = registry.FindByRootVersion(
            request ? u"REQUEST_FOR_STATEMENT"_s : u"INSTRUCTION_TO_DELIVER"_s, version);
        if (kind == nullptr)
            throw Exception(u"no kind of version "_s + version);
        return *kind;
    }
};

// The full round trip for both kinds in all their formats. The schema check and the comparison
// complement each other: a mistake that writer and reader share would survive the comparison, but
// not if it breaks the schema.
TEST_P(RegistrarInstructions, EveryVersionValidatesAndReadsBackEqual)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    // Five registrar formats and the unit-fund format of each kind.
    ASSERT_EQ(registry.Count(), 12);
    // A document made under a version-1 or version-2 descriptor is written by the latest
    // version of its kind.
    EXPECT_EQ(registry.FindByOrderDescId(139)->Version(), u"FRCI_08_02"_s);
    // Descriptor 127 belongs to the requests, which shows that the lookup by descriptor keeps the
    // two kinds apart.
    EXPECT_EQ(registry.FindByOrderDescId(127)->Root(), u"REQUEST_FOR_STATEMENT"_s);

    for (const RegInstKindRow &row : regInstKindRows()) {
        // Puts the kind and version into failure messages, since the expectations below are the
        // same lines for all twelve rows.
        SCOPED_TRACE((row.request ? "request " : "instruction ") + row.format.Version.toStdString());
        const TCustomDocUnloader &kind = Kind(registry, row.request, row.format.Version);
        EXPECT_EQ(kind.OrderDescId(), row.format.OrderDescId);
        const int source = AddTransit(u"R-1"_s);
        AddFullDocument(source, row.request);
        // The same name in each pass, so each unload replaces the file of the pass before.
        const QString file = m_dir.filePath(u"DOC.XML"_s);
        kind.UnloadDoc(DocOf(source), file);
        // The schema is built from the same format row, so a file written in another version's
        // form fails on its version, its registration code element or its block type.
        EXPECT_EQ(Lint(file, RegistrarTestXsd(row.format, row.format.BlockTypeAsCode)), QString());

        const int copy = AddTransit(u"R-2"_s);
        // The copy has no body, parties or bases until this call, so what Content finds for it
        // came from the file.
        kind.LoadDoc(file, DocOf(copy), copy);
        EXPECT_EQ(Content(copy, row.request), Content(source, row.request));
    }
}

// Covers a sparse instruction, where the writer has to leave elements out or put a substitute in,
// by looking up single paths in the file.
TEST_P(RegistrarInstructions, WrittenElementsFollowTheDocument)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    const int version = AddTransit(u"R-1"_s);
    // The empty block type is the point of this call; the empty statement form has no effect,
    // because it is used for requests only.
    AddBody(version, false, {}, {});
    Run(u"update pg_InstToDeliver set block_indicator = 'No' where tranzit_doc_id = :t"_s,
        {{u"t"_s, version}});
    // A holder with nothing to identify it and no account; an individual with two documents.
    Run(u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type, "
        "firm_or_person) values (:id, :t, 'S', 'LEGL')"_s,
        {{u"id"_s, NextId(u"person_dtl_id"_s)}, {u"t"_s, version}});
    AddPerson(version, u"R"_s, u"INDV"_s, u"40817"_s, u"ID-R"_s,
              {u"PASS|1|||||"_s, u"MILI|2|||||"_s});
    const QString file = m_dir.filePath(u"DOC.XML"_s);
    Kind(registry, false, u"1.2"_s).UnloadDoc(DocOf(version), file);

    TXMLDocHelper doc;
    // Only the structure is wanted here, so the document is parsed without validation.
    doc.SetValidateOnParse(false);
    // Asserted and not merely expected, since the lookups below need a loaded document.
    ASSERT_TRUE(doc.LoadFromFile(file, false));
    const TXMLNode root = doc.GetDocumentElement();
    struct Case
    {
        // Relative to the document element, so the root's name is not part of it.
        const char *path;
        QString text; // null: no such element
    };
    // UKWN fills the id and issuer of a holder without an identifier, and the issuer of an
    // account, for which a party row has no column. DELI is expected although the body row sets no
    // transaction type. The stored 10,5 becomes 10.5 and 1000.500000 becomes 1000.5. The holder
    // without an account has no account_dtls at all, not an empty one.
    const Case cases[] = {
        {"version", u"1.2"_s},
        {"transaction/transaction_type", u"DELI"_s},
        {"transaction/block_indicator", u"No"_s},
        {"transaction/block_type", QString()},
        {"account_holder/id/id", u"UKWN"_s},
        {"account_holder/id/issuer", u"UKWN"_s},
        {"account_dtls", QString()},
        {"transaction/contragent/account_dtls/account_id/issuer", u"UKWN"_s},
        {"transaction/contragent/account_holder/id/issuer", u"NSDR"_s},
        {"transaction/contragent/account_holder/individual_document/doc_num", u"1"_s},
        {"transaction/quantity/units", u"10.5"_s},
        {"transaction/security/nominal_value/amount", u"1000.5"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const TXMLNode node = doc.SelectNode(root, QString::fromLatin1(c.path), false, 1);
        // A null text stands for an absent element. An empty but non-null text would demand an
        // element that is there and has no content, so the two must not be mixed up in the table.
        EXPECT_EQ(node.IsNull(), c.text.isNull());
        if (node) {
            EXPECT_EQ(node.Text(), c.text);
        }
    }
    // The path lookup above shows that the first document was written; the count shows that the
    // second, MILI, was not.
    int documents = 0;
    const TXMLNode holder = doc.SelectNode(root, u"transaction/contragent/account_holder"_s);
    for (TXMLNode n = holder.FirstChildElement(); n; n = n.NextSiblingElement())
        documents += n.NodeName() == u"individual_document" ? 1 : 0;
    EXPECT_EQ(documents, 1);
    // Read as raw bytes, because the parsed document no longer shows the declaration as it was
    // written. The text is 45 bytes long and both sides are cut to 44, so the closing bracket is
    // not compared.
    EXPECT_EQ(test::XmlReadBytes(file).left(44),
              QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>").left(44));
}

// The stored rep_form decides which group a request gets: statement, confirmation or neither. The
// body row is filled alike for all forms except the balance date, so a group that is missing was
// left out because of the form and not for want of data.
TEST_P(RegistrarInstructions, RequestGroupsFollowTheStatementType)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    const TCustomDocUnloader &kind = Kind(registry, true, u"2.0"_s);
    struct Case
    {
        QString repForm;
        bool statement, confirmation;
    };
    // XXXX is an unknown form: neither group is written, and the file must still validate, which
    // works because the schema makes the choice between the groups optional.
    const Case cases[] = {
        {u"TRAN"_s, true, false}, {u"HOLD"_s, true, false}, {u"CONF"_s, false, true},
        {u"XXXX"_s, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.repForm.toStdString());
        const int source = AddTransit(u"R-1"_s);
        AddBody(source, true, c.repForm);
        AddPerson(source, u"D"_s, u"LEGL"_s, u"40701"_s, u"ID-1"_s, {});
        AddPerson(source, u"C"_s, u"LEGL"_s, u"40702"_s, u"ID-2"_s, {});
        const QString file = m_dir.filePath(u"DOC.XML"_s);
        kind.UnloadDoc(DocOf(source), file);
        TXMLDocHelper doc;
        doc.SetValidateOnParse(false);
        ASSERT_TRUE(doc.LoadFromFile(file, false));
        const TXMLNode root = doc.GetDocumentElement();
        EXPECT_EQ(!doc.SelectNode(root, u"statement"_s, false, 1).IsNull(), c.statement);
        EXPECT_EQ(!doc.SelectNode(root, u"confirmation"_s, false, 1).IsNull(), c.confirmation);
        // Index 3 has to be the 2.0 entry of the list, as the schema fixes the version and a file
        // of another version would fail in each case.
        EXPECT_EQ(Lint(file, RegistrarTestXsd(ReqForStatementVersions().at(3), true)), QString());

        // A statement's date comes back from below the statement, a confirmation's document
        // link from below the confirmation; the quantity of either from its own group.
        const int copy = AddTransit(u"R-2"_s);
        kind.LoadDoc(file, DocOf(copy), copy);
        // The lines below pick columns by position, so their order here must stay as it is.
        const QString columns =
            u"select quantity_bcd, balance_date, instr_to_deliver_id, accept_date from "
            "pg_ReqForStatement where tranzit_doc_id = :k"_s;
        const QStringList read = Rows(columns, copy);
        // Asserted because the next line takes the first row without looking.
        ASSERT_EQ(read.size(), 1);
        const QStringList got = read.at(0).split(u'|');
        const QStringList had = Rows(columns, source).at(0).split(u'|');
        // The quantity travels in either group, so it is lost only for XXXX, although the source
        // has one there too.
        EXPECT_EQ(got.at(0), c.statement || c.confirmation ? had.at(0) : QString());
        // For TRAN and HOLD the source has 2024-01-31 and it must come back; in the other cases
        // nothing may appear.
        EXPECT_EQ(got.at(1), c.statement ? had.at(1) : QString());
        // The two link columns are joined, so one comparison demands that both return, or that
        // both stay empty even though the source has OUT-7 and an accept date.
        EXPECT_EQ(got.at(2) + got.at(3), c.confirmation ? had.at(2) + had.at(3) : QString());
    }
}

// Feeds both spellings of the block type to loaders of different versions: a bare code, and a code
// inside an element of its own.
TEST_P(RegistrarInstructions, BlockTypeIsReadInTheFormOfTheVersion)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    struct Case
    {
        QString version;
        QByteArray blockType;
        QString stored;
    };
    // In 1.2 the bare code is not taken and the column stays empty, so a loader does not fall back
    // to the older spelling. The last case stores the longer code PLEDGE as PLED.
    const Case cases[] = {
        {u"1.1"_s, "<block_type>PLED</block_type>", u"PLED"_s},
        {u"1.2"_s, "<block_type><block_type_code>ARST</block_type_code></block_type>", u"ARST"_s},
        {u"1.2"_s, "<block_type>PLED</block_type>", QString()},
        {u"FRD_07_01"_s, "<block_type><block_type_code>PLEDGE</block_type_code></block_type>",
         u"PLED"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString() + " " + c.blockType.toStdString());
        const int target = AddTransit(u"R"_s);
        // A minimal file without header, issuer or parties, which would not pass the schema; the
        // loader is expected to take what is there. The CONF form and the confirmation element are
        // what lead it to the transaction.
        const QString file = m_dir.writeFile(
            u"block.xml"_s, "<REQUEST_FOR_STATEMENT><version>" + c.version.toLatin1() +
                                "</version><statement_type>CONF</statement_type><confirmation>"
                                "<transaction><transaction_type>DELI</transaction_type>" +
                                c.blockType + "</transaction></confirmation>"
                                              "</REQUEST_FOR_STATEMENT>");
        Kind(registry, true, c.version).LoadDoc(file, DocOf(target), target);
        EXPECT_EQ(Value(u"select block_type from pg_ReqForStatement where tranzit_doc_id = :t"_s,
                        {{u"t"_s, target}})
                      .toString(),
                  c.stored);
    }
}

// Loads texts with quotes, SQL punctuation and excess length, and checks that they reach the
// columns as plain data, whole or cut to a fixed width.
TEST_P(RegistrarInstructions, ReceivedTextsAreStoredAsTheyCameOrCutToTheirColumn)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    // 27 characters long, with a blank as the 25th; the expected cuts to 4, 10 and 25 below depend
    // on this.
    const QString hostile = u"'; drop table documents; --"_s;
    const QString quoted = u"ООО \"Кавычки\" и 'апостроф'"_s;
    // A Cyrillic letter takes two bytes in UTF-8, so the expected 254 can only be met by counting
    // characters, not bytes.
    const QString longText = QString(300, u'Ж');
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><INSTRUCTION_TO_DELIVER><version>2.0</version>"
        "<issuer><id><id>%1</id></id><name>%2</name></issuer>"
        "<account_dtls><account_id><id>%1</id></account_id><account_type>OWNR</account_type>"
        "</account_dtls><account_holder><id><id>%1</id><issuer>NSDR</issuer></id>"
        "<name>%3</name><address><partad><address>%3</address></partad></address>"
        "<individual_or_entity>LEGL</individual_or_entity><entity_reg_dtls><reg_doc_type>"
        "<entity_reg_doc_type_code>%1</entity_reg_doc_type_code><narrative>%3</narrative>"
        "</reg_doc_type><reg_num>%3</reg_num><reg_doc_part>%1</reg_doc_part>"
        "<date_of_incorporation>2001-05-17</date_of_incorporation><reg_org>%2</reg_org>"
        "</entity_reg_dtls></account_holder><transaction><transaction_type>%1</transaction_type>"
        "<based_info><contract_type><contract_code>%1</contract_code><narrative>%2</narrative>"
        "</contract_type><doc_num>%1</doc_num><doc_date>2023-12-01</doc_date></based_info>"
        "</transaction></INSTRUCTION_TO_DELIVER>"_s;
    // The ampersand is replaced first; done later, it would also change the ampersands that the
    // other two replacements bring in.
    const auto escaped = [](QString text) {
        return text.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'"', u"&quot;"_s);
    };
    // The three values are put in with one arg call, so a placeholder-like sequence inside a value
    // would not be expanded again. The long text needs no escaping.
    const QString file = m_dir.writeFile(
        u"hostile.xml"_s, xml.arg(escaped(hostile), escaped(quoted), longText).toUtf8());
    const int target = AddTransit(u"R"_s);
    // Counted after AddTransit, which adds a document of its own, so the load alone could change
    // the number.
    const QVariant documents = Value(u"select count(*) from documents"_s);
    Kind(registry, false, u"2.0"_s).LoadDoc(file, DocOf(target), target);
    EXPECT_EQ(Value(u"select count(*) from documents"_s), documents);

    // Returns the single row, or a note such as "<0 rows>", so that a wrong row count shows up in
    // the failed comparison and does not end in an index error.
    const auto one = [&](const QString &sql) {
        const QStringList rows = Rows(sql, target);
        return rows.size() == 1 ? rows.at(0) : u"<%1 rows>"_s.arg(rows.size());
    };
    EXPECT_EQ(one(u"select issuer_code, issuer_name from pg_InstToDeliver "
                  "where tranzit_doc_id = :k"_s),
              hostile + u'|' + quoted);
    // The account type arrives as OWNR and is stored as OW. The name and the address are cut from
    // 300 characters to 254, while the 27 characters of the number and the identifier fit.
    EXPECT_EQ(one(u"select account_number, account_type, ad_id, person_name, address "
                  "from pg_person_dtl_info where tranzit_doc_id = :k"_s),
              QStringList({hostile, u"OW"_s, hostile, longText.left(254), longText.left(254)})
                  .join(u'|'));
    // Registration documents: the code cut to its column, the number to its 35; the series fits.
    EXPECT_EQ(one(u"select d.doc_type, d.doc_num, d.doc_ser, d.doc_type_name, d.org from "
                  "person_reg_docs d inner join pg_person_dtl_info p on p.person_dtl_id = "
                  "d.person_id where p.tranzit_doc_id = :k"_s),
              QStringList({hostile.left(10), longText.left(35), hostile, longText.left(60),
                           quoted})
                  .join(u'|'));
    // The code keeps its first four characters, the narrative is whole, and the number is cut to
    // 25.
    EXPECT_EQ(one(u"select contract_code, narrative, doc_num from pg_based_info "
                  "where tranzit_doc_id = :k"_s),
              // (the dataset gives the cut text without its last blank)
              QStringList({hostile.left(4), quoted, hostile.left(25).trimmed()}).join(u'|'));
}

// A document without a usable holder must raise ELoadOrder with the exact message and leave an
// existing target file as it was.
TEST_P(RegistrarInstructions, WritingRefusesAMissingOrUnknownParty)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    const TCustomDocUnloader &kind = Kind(registry, false, u"2.0"_s);
    const int version = AddTransit(u"R-1"_s);
    AddBody(version, false);
    // Known content is put at the target path beforehand, so any write to it would be visible.
    const QString file = m_dir.writeFile(u"DOC.XML"_s, "old");
    struct Case
    {
        const char *name;
        QString sql;
        QString message;
    };
    // The cases build on one another: the first runs with no party at all, the second adds a
    // holder of unknown kind to the same version. Their order therefore matters.
    const Case cases[] = {
        {"no holder", {},
         u"Неправильно сформирован документ, нет описания лица типа [S] в таблице "
         "[pg_person_dtl_info]"_s},
        {"holder of no kind",
         u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type, "
         "firm_or_person) values (900001, :t, 'S', 'XXXX')"_s,
         u"Не указан тип лица [S] в таблице [pg_person_dtl_info]"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sql.isEmpty())
            Run(c.sql, {{u"t"_s, version}});
        try {
            kind.UnloadDoc(DocOf(version), file);
            // Reached only when the unload returned normally, which is the failure this test looks
            // for.
            ADD_FAILURE() << "no exception";
        } catch (const ELoadOrder &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        // Checked after the exception, so a writer that emptied or replaced the file before
        // finding the fault would not pass.
        EXPECT_EQ(test::XmlReadBytes(file), QByteArray("old"));
    }
}

// The shipped catalog: both types offer their versions under the active descriptor, every
// version has its writer and its pages, in order, the standard page first.
class RegistrarInstructionTypes : public test::OnBothDatabasesWithDataModule
{
protected:
    // Set in the constructor because googletest calls SetUp after it, and the catalog choice has
    // to be in place by then.
    RegistrarInstructionTypes() { m_catalog = test::TestCatalog::AsShipped; }
};

// First asks the catalog functions what a user is offered for each type, then walks the version
// rows themselves and matches each with the registry and the editor pages.
TEST_P(RegistrarInstructionTypes, EveryVersionHasItsWriterAndItsPages)
{
    TUnloaderCollection registry;
    RegisterRegistrarDocUnloaders(registry);
    struct Case
    {
        QString type;
        int activeDesc;
        QStringList versions;
    };
    // Only versions under the active descriptor appear here, which is why the lists are shorter
    // than the set of registered unloaders.
    const Case cases[] = {
        {u"4RESTR01"_s, 139, {u"1.1"_s, u"1.2"_s, u"2.0"_s, u"FRD_07_01"_s}},
        {u"4RESTR02"_s, 140, {u"1.1"_s, u"1.2"_s, u"2.0"_s, u"FRD_07_01"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(GetActiveOrderDescId(c.type), c.activeDesc);
        EXPECT_TRUE(IsRegistrarDocType(c.type));
        QStringList versions;
        GetOrderTypeSchemaVersions(c.type, versions, u"PARTAD"_s);
        EXPECT_EQ(versions, c.versions);
        QStringList unitFund;
        // The unit-fund version is kept under a schema name of its own, so it must not show up in
        // the list above.
        GetOrderTypeSchemaVersions(c.type, unitFund, u"PARTAD_RCI"_s);
        EXPECT_EQ(unitFund, QStringList{u"FRCI_08_02"_s});
    }
    // Every version row of the four descriptors: a writer of its root and version, the pages.
    TQuerySlot slot;
    // Starts from the version rows and reaches the template through the descriptor but the version
    // text through the schema, so a row linked to the wrong schema is caught by the registry
    // lookup.
    TQVTQuery &rows = slot.Open(
        u"select dv.doc_version_id, xt.xml_template_name, xs.version, xt.xml_template, "
        "od.body_table from "
        "doc_versions dv inner join order_descriptors od on od.order_desc_id = dv.order_desc_id "
        "inner join xml_templates xt on xt.xml_template_id = od.xml_template_id "
        "inner join xml_schemas xs on xs.xml_schema_id = dv.xml_schema_id "
        "where od.order_type_id in ('4RESTR01', '4RESTR02') order by dv.doc_version_id"_s);
    int count = 0;
    PreScan(&rows);
    while (Scan(rows)) {
        ++count;
        const int version = rows.GetInt(u"doc_version_id"_s);
        SCOPED_TRACE(version);
        EXPECT_EQ(rows.GetStr(u"xml_template"_s), u"doc_unloader"_s);
        // Lowered before comparing, so the spelling of the table name in the catalog does not
        // matter.
        EXPECT_EQ(rows.GetStr(u"body_table"_s).toLower(),
                  rows.GetStr(u"xml_template_name"_s) == u"INSTRUCTION_TO_DELIVER"
                      ? u"pg_insttodeliver"_s
                      : u"pg_reqforstatement"_s);
        EXPECT_NE(registry.FindByRootVersion(rows.GetStr(u"xml_template_name"_s),
                                             rows.GetStr(u"version"_s)),
                  nullptr);
        // A slot of its own, so that the inner query does not disturb the outer scan still
        // running.
        TQuerySlot pagesSlot;
        TQVTQuery &pages = pagesSlot.Open(
            u"select editor_uid from order_views where doc_version_id = :v order by page_number"_s,
            {{u"v"_s, version}});
        QStringList names;
        PreScan(&pages);
        while (Scan(pages))
            names << pages.GetStr(u"editor_uid"_s);
        const bool first = version == 12600 || version == 12700;
        // Sorts version ids into kinds by range: 12600 is an instruction, 12700 a request, 13901
        // to 13999 instructions again, and 14000 onwards requests. Ids added outside these ranges
        // need this line changed.
        const bool instruction = version < 12700 || (version > 13900 && version < 14000);
        // The unit-fund version is entered on the later formats' pages.
        const QString page = instruction ? (first ? u"pg_InstToDeliver"_s : u"pg_InstToDeliver2"_s)
                                         : (first ? u"Pg_ReqForStatement"_s
                                                  : u"Pg_ReqForStatement2"_s);
        // An ordered comparison, so a missing, extra or misplaced page fails alike.
        EXPECT_EQ(names, QStringList({u"trz_stnd"_s, page, u"trzfiles"_s}));
    }
    // Without the count, a query that returned no rows would let the loop pass with nothing
    // checked. Twelve is also the number of registered unloaders.
    EXPECT_EQ(count, 12);
}

// Instantiated apart from the other suite because the parameters belong to a fixture class, not to
// the file.
INSTANTIATE_TEST_SUITE_P(Db, RegistrarInstructionTypes,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

INSTANTIATE_TEST_SUITE_P(Db, RegistrarInstructions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
