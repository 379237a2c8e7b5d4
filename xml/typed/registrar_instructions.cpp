/*
 * Writes and reads two kinds of registrar documents, the instruction to deliver and the request
 * for a statement, each in several format versions. TRegistrarDocUnloader holds the shared blocks
 * (issuer, person, security, quantity, transaction), and the two descendants put them together in
 * matching WriteBody and ReadBody methods. Writing takes values from the body row and from the
 * person, document and basis tables. Loading parses the file, draws the ids, inserts the body row
 * and then fills it and its child rows element by element. One-letter person types link a party's
 * place in the document to its rows, so writer and reader must use the same letter.
 */
#include "registrar_instructions.h"

#include <xml/templates/load_order_error.h>

#include <foundation/data/column_info.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/text/bcd.h>

#include <QHash>
#include <QSqlDatabase>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The position of an entry matters: RegisterRegistrarDocUnloaders pairs entry i here with entry i
// of ReqForStatementVersions, so a version is added to both lists at the same place. The static
// list is built on first use and lives to the end of the program, which keeps the returned
// reference valid.
const QList<TRegistrarFormatVersion> &InstToDeliverVersions()
{
    static const QList<TRegistrarFormatVersion> versions{
        {u"2"_s, true, 126, u"entity_reg_doc_code"_s, false},
        {u"1.1"_s, false, 139, u"entity_reg_doc_type_code"_s, false},
        {u"1.2"_s, false, 139, u"entity_reg_doc_type_code"_s, false},
        {u"2.0"_s, false, 139, u"entity_reg_doc_type_code"_s, false},
        {u"FRD_07_01"_s, false, 139, u"entity_reg_doc_type_code"_s, false},
        // The unit-fund family has no layout of its own: written as the latest format.
        {u"FRCI_08_02"_s, false, 139, u"entity_reg_doc_type_code"_s, false},
    };
    return versions;
}

// Has the same six versions in the same order as InstToDeliverVersions but cannot share its list:
// the number in each entry differs, and the last flag is true here from "1.2" on, while it is
// false throughout the other list.
const QList<TRegistrarFormatVersion> &ReqForStatementVersions()
{
    static const QList<TRegistrarFormatVersion> versions{
        {u"2"_s, true, 127, u"entity_reg_doc_code"_s, false},
        {u"1.1"_s, false, 140, u"entity_reg_doc_type_code"_s, false},
        {u"1.2"_s, false, 140, u"entity_reg_doc_type_code"_s, true},
        {u"2.0"_s, false, 140, u"entity_reg_doc_type_code"_s, true},
        {u"FRD_07_01"_s, false, 140, u"entity_reg_doc_type_code"_s, true},
        {u"FRCI_08_02"_s, false, 140, u"entity_reg_doc_type_code"_s, true},
    };
    return versions;
}

// The ids of the rows one received file makes, drawn from their counters before the first row
// is written: a draw on the file database waits for a connection of its own, which a written
// transaction of the caller would keep waiting. One id per element that can make a row; ids
// left over are a gap, as any counter may leave.
class TRegistrarLoadIds
{
public:
    explicit TRegistrarLoadIds(const TXMLDocHelper &doc)
    {
        // Counts by element name at every depth, not by what the reader will use. A file with one
        // account_holder below the root and one below contragent gives 2, so two person ids are
        // drawn.
        QHash<QString, int> counts;
        countElements(doc.GetDocumentElement(), counts);
        draw(u"person_dtl_id"_s, counts.value(u"account_holder"_s));
        // Both kinds of registration document share one counter and one table, so their counts are
        // added: 2 entity_reg_dtls and 1 individual_document draw 3 ids.
        draw(u"person_reg_doc_id"_s,
             counts.value(u"entity_reg_dtls"_s) + counts.value(u"individual_document"_s));
        draw(u"based_info_id"_s, counts.value(u"based_info"_s));
    }

    // Hands the ids out in the order they were drawn, each one once.
    qint32 Next(const QString &counter)
    {
        // The index operator creates an empty list for a counter that was not drawn, which then
        // takes the same path as a list that has run out: the id comes straight from the counter.
        // A row made from an element name the constructor does not count would depend on this late
        // draw.
        QList<qint32> &ids = m_ids[counter];
        return ids.isEmpty() ? GetCounterList(DU()->Connection()).NextId(counter)
                             : ids.takeFirst();
    }

private:
    // Walks the element children depth first and counts each by name. The starting node itself is
    // not counted, so the document's root does not appear in the counts.
    static void countElements(TXMLNode node, QHash<QString, int> &counts)
    {
        for (TXMLNode child = node.FirstChildElement(); child; child = child.NextSiblingElement()) {
            ++counts[child.NodeName()];
            countElements(child, counts);
        }
    }

    void draw(const QString &counter, int count)
    {
        QList<qint32> &ids = m_ids[counter];
        for (int i = 0; i < count; ++i)
            ids << GetCounterList(DU()->Connection()).NextId(counter);
    }

    // The drawn ids still waiting to be used, by counter name.
    QHash<QString, QList<qint32>> m_ids;
};

namespace {

// The table names for the rows the readers update. The inserts and selects below spell the same
// names inside their SQL, so a renamed table has to be changed in both places.
const QString kPersons = u"pg_person_dtl_info"_s;
const QString kPersonDocs = u"person_reg_docs"_s;
const QString kBases = u"pg_based_info"_s;

// The shorter of the element's limit and the width the column has in this database, so a
// received text is cut to what the column takes rather than refused by the server.
int regInstFittedLength(const QString &table, const QString &column, int maxLength)
{
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const TColumnInfo &info : TableColumns(db, table)) {
        // Compared without regard to case, because the database may report a column name in
        // another case than the code uses.
        if (info.Name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // With a limit of 254 and a column of 100 the result is 100; with a limit of 35 and a
        // column of 50 it stays 35. A limit of 0 means none, so a column of 60 gives 60.
        if (info.DataType == TFieldType::String && info.Size > 0 &&
            (maxLength <= 0 || info.Size < maxLength))
            return info.Size;
        // The column is found but gives no tighter width, so the caller's limit holds, just as it
        // does for a column that is not in the list.
        break;
    }
    return maxLength;
}

void regInstText(const TXMLDocHelper &doc, TXMLNode parent, const QString &path, int maxLength,
                 const TBodyRow &row, const QString &column)
{
    // The readers take a null parent as the document element. Without this check a missing
    // "issuer" would make its path "name" be looked up below the root, and a foreign value could
    // land in the column.
    if (parent)
        ReadNodeText(doc, parent, path, regInstFittedLength(row.Table, column, maxLength), row,
                     column);
}

// A number text with "." as its decimal mark, as the files carry numbers.
QString regInstPointText(const QString &text)
{
    // The text columns may hold the program's decimal separator, so "12,5" becomes "12.5". Blanks
    // around it go too, which lets WriteQuantity treat a blank column as empty.
    return text.trimmed().replace(u',', u'.');
}

// A decimal column as the file writes it: no trailing zeros, "." before the decimals.
QString regInstNumber(const TQVTQuery &query, const QString &column)
{
    const TField &field = query.FieldByName(column);
    // NULL gives an empty text, whose element UnloadDoc later removes, so no amount is invented. A
    // stored 100.5000 is written as "100.5".
    return field.IsNull() ? QString() : field.AsBcd().Normalized().ToText();
}

TXMLNode regInstChild(const TXMLDocHelper &doc, TXMLNode parent, const QString &name)
{
    // Keeps a null parent null, so lookups can be chained: a missing element gives a null child
    // instead of a search from the document element.
    return parent ? doc.SelectNode(parent, name, false, 1) : TXMLNode();
}

} // namespace

// Base classes are initialized before members, so the base has copied what it needs from format by
// the time the rest is moved into m_format. The table name passes the base's identifier check.
TRegistrarDocUnloader::TRegistrarDocUnloader(const QString &root, const QString &tableName,
                                             TRegistrarFormatVersion format,
                                             bool hasTransactionType)
    : TCustomReestrDocUnloader(root, format.Version, tableName, format.OrderDescId,
                               format.VersionAsAttribute)
    , m_format(std::move(format))
    , m_hasTransactionType(hasTransactionType)
{}

// Replaces the base's sequence and calls neither PrepareLoad nor LoadBody, because the ids have to
// be drawn between parsing the file and the first insert. It opens no transaction of its own, so
// when a reader throws, the rows written up to then are the caller's to roll back.
void TRegistrarDocUnloader::LoadDoc(const QString &fileName, int docId, int tranzitDocId) const
{
    TReestrDocCall call(docId, tranzitDocId, TBodyRow{TableName(), u"tranzit_doc_id"_s, tranzitDocId});
    call.XMLDoc.SetValidateOnParse(false);
    call.XMLDoc.LoadFromFile(fileName, false);
    // Needs the parsed document for its counts and must stand before the insert below; swapping
    // the two would draw ids after this call has already written.
    TRegistrarLoadIds ids(call.XMLDoc);
    ExecSQLFmt(u"insert into "_s + TableName() + u" (tranzit_doc_id) values (:key)"_s,
               {{u"key"_s, tranzitDocId}});
    // A file that could not be loaded still leaves the inserted body row behind, with only its key
    // filled.
    if (call.XMLDoc.IsLoaded())
        ReadBody(call, ids);
}

void TRegistrarDocUnloader::WriteIssuer(TReestrDocCall &call, TXMLNode parent) const
{
    // Requires the body query, so this and the other body writers run only inside WriteBody.
    const TQVTQuery &body = *call.BodyQuery;
    const TXMLNode issuer = call.XMLDoc.AppendElement(parent, u"issuer"_s);
    // Produces the nested path issuer/id/id, the same path ReadIssuer looks up. The fixed text
    // beside it is written for each document and is not read back.
    const TXMLNode id = call.XMLDoc.AppendElement(issuer, u"id"_s);
    AppendTextElement(call, id, u"id"_s, body.GetStr(u"issuer_code"_s));
    AppendTextElement(call, id, u"issuer"_s, u"FCSM"_s);
    AppendTextElement(call, issuer, u"name"_s, body.GetStr(u"issuer_name"_s));
}

// Writes the account and the party of one person type below parent. If several rows match, the one
// with the lowest person_dtl_id is used and the others are ignored.
void TRegistrarDocUnloader::WritePerson(TReestrDocCall &call, const QString &personType,
                                        const QString &elementName, TXMLNode parent) const
{
    TQuerySlot personSlot;
    const TQVTQuery &person =
        personSlot.Open(u"select * from pg_person_dtl_info where tranzit_doc_id = :t "
                        "and person_type = :p order by person_dtl_id"_s,
                        {{u"t"_s, call.TranzitDocId}, {u"p"_s, personType}});
    // The party is mandatory on writing. The exception leaves UnloadDoc before its save, so an
    // unfinished document does not reach the file.
    if (person.IsEmpty())
        throw ELoadOrder(u"Неправильно сформирован документ, нет описания лица типа [%1] в "
                         "таблице [pg_person_dtl_info]"_s.arg(personType));
    const QString unknown = QString::fromUtf16(UnknownCode);

    const TXMLNode account = call.XMLDoc.AppendElement(parent, u"account_dtls"_s);
    const TXMLNode accountId = call.XMLDoc.AppendElement(account, u"account_id"_s);
    const QString accountNumber = person.GetStr(u"account_number"_s);
    AppendTextElement(call, accountId, u"id"_s, accountNumber);
    // Written only beside a real account number. Otherwise this fixed text would be the only
    // content of account_id and would keep the element from being removed as empty.
    if (!accountNumber.trimmed().isEmpty())
        AppendTextElement(call, accountId, u"issuer"_s, unknown);
    AppendTextElement(call, account, u"account_type"_s, person.GetStr(u"account_type"_s));

    const TXMLNode holder = call.XMLDoc.AppendElement(parent, elementName);
    const TXMLNode id = call.XMLDoc.AppendElement(holder, u"id"_s);
    const QString adId = person.GetStr(u"ad_id"_s);
    const QString adIssuer = person.GetStr(u"ad_issuer"_s);
    const QString adScheme = person.GetStr(u"ad_scheme_name"_s);
    // The identifier is written in any case: an empty ad_id is replaced by the unknown code.
    AppendTextElement(call, id, u"id"_s, adId.isEmpty() ? unknown : adId);
    // Exactly one of issuer and scheme_name is written, and the issuer wins when both columns are
    // filled. With neither filled, the unknown code stands in as the issuer.
    if (!adIssuer.isEmpty())
        AppendTextElement(call, id, u"issuer"_s, adIssuer);
    else if (!adScheme.isEmpty())
        AppendTextElement(call, id, u"scheme_name"_s, adScheme);
    else
        AppendTextElement(call, id, u"issuer"_s, unknown);
    AppendTextElement(call, holder, u"name"_s, person.GetStr(u"person_name"_s));
    AppendTextElement(call, holder, u"ogrn"_s, person.GetStr(u"ogrn"_s));
    // The result is used as the parent of the address parts, so they end up at address/partad,
    // where ReadPerson looks for them.
    const TXMLNode partad = call.XMLDoc.CreateNodePath(holder, {u"address"_s, u"partad"_s}, false);
    AppendTextElement(call, partad, u"country"_s, person.GetStr(u"country"_s));
    AppendTextElement(call, partad, u"index"_s, person.GetStr(u"postal_index"_s));
    AppendTextElement(call, partad, u"address"_s, person.GetStr(u"address"_s));
    const QString kind = person.GetStr(u"firm_or_person"_s);
    AppendTextElement(call, holder, u"individual_or_entity"_s, kind);
    // The kind decides below which shape the registration documents take, so any other value, an
    // empty one included, stops the writing here.
    if (kind != u"LEGL" && kind != u"INDV")
        throw ELoadOrder(
            u"Не указан тип лица [%1] в таблице [pg_person_dtl_info]"_s.arg(personType));

    TQuerySlot docSlot;
    // Filtered by the person's id and type together, so a document row whose type differs from its
    // person's is not written.
    TQVTQuery &docs = docSlot.Open(u"select * from person_reg_docs where person_id = :id "
                                   "and person_type = :p order by person_reg_doc_id"_s,
                                   {{u"id"_s, person.GetInt(u"person_dtl_id"_s)},
                                    {u"p"_s, personType}});
    PreScan(&docs);
    while (Scan(docs)) {
        // A legal entity gets one entity_reg_dtls element for each row; the continue skips the
        // individual's form below, which ends the loop after its first row.
        if (kind == u"LEGL") {
            const TXMLNode reg = call.XMLDoc.AppendElement(holder, u"entity_reg_dtls"_s);
            const TXMLNode type = call.XMLDoc.AppendElement(reg, u"reg_doc_type"_s);
            // The tag of the type code depends on the format version: "entity_reg_doc_code" in
            // version "2", "entity_reg_doc_type_code" in the others. ReadPerson builds its path
            // from the same tag.
            AppendTextElement(call, type, EntityRegDocTag(), docs.GetStr(u"doc_type"_s));
            AppendTextElement(call, type, u"narrative"_s, docs.GetStr(u"doc_type_name"_s));
            AppendTextElement(call, reg, u"reg_num"_s, docs.GetStr(u"doc_num"_s));
            AppendTextElement(call, reg, u"reg_doc_part"_s, docs.GetStr(u"doc_ser"_s));
            // False puts the date directly into the element, without a "date" child; the path in
            // ReadPerson expects this form.
            WriteDateElement(call, reg, u"date_of_incorporation"_s, false,
                             docs.GetDateTime(u"doc_date"_s));
            AppendTextElement(call, reg, u"reg_org"_s, docs.GetStr(u"org"_s));
            continue;
        }
        // An individual is described by one document, the first.
        const TXMLNode doc = call.XMLDoc.AppendElement(holder, u"individual_document"_s);
        const TXMLNode type = call.XMLDoc.AppendElement(doc, u"doc_type"_s);
        AppendTextElement(call, type, u"individual_document_type_code"_s,
                          docs.GetStr(u"doc_type"_s));
        AppendTextElement(call, type, u"narrative"_s, docs.GetStr(u"doc_type_name"_s));
        AppendTextElement(call, doc, u"doc_ser"_s, docs.GetStr(u"doc_ser"_s));
        AppendTextElement(call, doc, u"doc_num"_s, docs.GetStr(u"doc_num"_s));
        WriteDateElement(call, doc, u"doc_date"_s, false, docs.GetDateTime(u"doc_date"_s));
        AppendTextElement(call, doc, u"org"_s, docs.GetStr(u"org"_s));
        AppendTextElement(call, doc, u"place"_s, docs.GetStr(u"doc_place"_s));
        break;
    }
}

// Used both for a transaction and for a statement, and always fed from the body row, so one
// document describes one security.
void TRegistrarDocUnloader::WriteSecurity(TReestrDocCall &call, TXMLNode parent) const
{
    const TQVTQuery &body = *call.BodyQuery;
    const TXMLNode security = call.XMLDoc.AppendElement(parent, u"security"_s);
    // Element and column names cross here: the element security_classification comes from the
    // column security_type, while the element security_type below comes from sec_type_name.
    // ReadSecurity makes the same crossing in reverse, so match the pairs and not the names.
    AppendTextElement(call, security, u"security_classification"_s,
                      body.GetStr(u"security_type"_s));
    AppendTextElement(call, security, u"security_category"_s, body.GetStr(u"issue_category"_s));
    AppendTextElement(call, security, u"security_type"_s, body.GetStr(u"sec_type_name"_s));
    const TXMLNode nominal = call.XMLDoc.AppendElement(security, u"nominal_value"_s);
    AppendTextElement(call, nominal, u"ccy_code"_s, body.GetStr(u"nom_currency_code"_s));
    AppendTextElement(call, nominal, u"amount"_s, regInstNumber(body, u"nominal_value"_s));
    AppendTextElement(call, security, u"state_reg_num"_s, body.GetStr(u"state_reg_num"_s));
    WriteDateElement(call, security, u"state_reg_date"_s, false,
                     body.GetDateTime(u"state_reg_date"_s));
    AppendTextElement(call, security, u"ISIN_identifier"_s, body.GetStr(u"isin_code"_s));
}

void TRegistrarDocUnloader::WriteQuantity(TReestrDocCall &call, TXMLNode parent) const
{
    const TQVTQuery &body = *call.BodyQuery;
    const QString units = regInstPointText(body.GetStr(u"quantity_bcd"_s));
    const QString numerator = regInstPointText(body.GetStr(u"fraction_numerator"_s));
    const QString denominator = regInstPointText(body.GetStr(u"fraction_denominator"_s));
    // Nothing is appended when all three parts are blank.
    if (units.isEmpty() && numerator.isEmpty() && denominator.isEmpty())
        return;
    const TXMLNode quantity = call.XMLDoc.AppendElement(parent, u"quantity"_s);
    if (!units.isEmpty())
        AppendTextElement(call, quantity, u"units"_s, units);
    // One filled part is enough to create the fraction. The other is then appended empty and
    // removed by UnloadDoc before the save. Units "10" with fraction 1 and 3 give units, numerator
    // and denominator as three separate texts.
    if (!numerator.isEmpty() || !denominator.isEmpty()) {
        const TXMLNode fraction = call.XMLDoc.AppendElement(quantity, u"fraction"_s);
        AppendTextElement(call, fraction, u"numerator"_s, numerator);
        AppendTextElement(call, fraction, u"denominator"_s, denominator);
    }
}

// The code has two shapes, by format version: directly as the text of block_type, or in a child
// block_type_code. LoadBlockType tests the same flag, so both must change together.
void TRegistrarDocUnloader::WriteBlockType(TReestrDocCall &call, TXMLNode transaction) const
{
    const QString blockType = call.BodyQuery->GetStr(u"block_type"_s);
    if (!m_format.BlockTypeAsCode) {
        AppendTextElement(call, transaction, u"block_type"_s, blockType);
        return;
    }
    // With an empty column neither the outer element nor its child is created.
    if (!blockType.isEmpty()) {
        AppendTextElement(call, call.XMLDoc.AppendElement(transaction, u"block_type"_s),
                          u"block_type_code"_s, blockType);
    }
}

void TRegistrarDocUnloader::WriteTransaction(TReestrDocCall &call, const QString &contragentType,
                                             TXMLNode parent) const
{
    const TQVTQuery &body = *call.BodyQuery;
    const TXMLNode transaction = call.XMLDoc.AppendElement(parent, u"transaction"_s);
    // The column is read only where the table has it; the instruction's table does not, so its
    // documents carry a fixed text instead.
    AppendTextElement(call, transaction, u"transaction_type"_s,
                      m_hasTransactionType ? body.GetStr(u"transaction_type"_s) : u"DELI"_s);
    WriteSecurity(call, transaction);
    WriteQuantity(call, transaction);
    AppendTextElement(call, transaction, u"block_indicator"_s, body.GetStr(u"block_indicator"_s));
    WriteBlockType(call, transaction);
    const TXMLNode settlement = call.XMLDoc.AppendElement(transaction, u"settlement_amount"_s);
    AppendTextElement(call, settlement, u"ccy_code"_s, body.GetStr(u"deal_currency_code"_s));
    AppendTextElement(call, settlement, u"amount"_s, regInstNumber(body, u"deal_amount"_s));
    // The other party uses the same element name as the main one but sits below contragent and has
    // its own person type. A missing row of that type throws, so a transaction cannot be written
    // without it.
    WritePerson(call, contragentType, u"account_holder"_s,
                call.XMLDoc.AppendElement(transaction, u"contragent"_s));

    TQuerySlot basesSlot;
    TQVTQuery &bases =
        basesSlot.Open(u"select * from pg_based_info where tranzit_doc_id = :t "
                       "order by based_info_id"_s,
                       {{u"t"_s, call.TranzitDocId}});
    PreScan(&bases);
    while (Scan(bases)) {
        const TXMLNode base = call.XMLDoc.AppendElement(transaction, u"based_info"_s);
        const TXMLNode contract = call.XMLDoc.AppendElement(base, u"contract_type"_s);
        AppendTextElement(call, contract, u"contract_code"_s, bases.GetStr(u"contract_code"_s));
        AppendTextElement(call, contract, u"narrative"_s, bases.GetStr(u"narrative"_s));
        AppendTextElement(call, base, u"doc_num"_s, bases.GetStr(u"doc_num"_s));
        // Like the other dates inside a transaction, this one has no "date" child, unlike doc_date
        // in the header.
        WriteDateElement(call, base, u"doc_date"_s, false, bases.GetDateTime(u"doc_date"_s));
    }
}

void TRegistrarDocUnloader::ReadIssuer(TReestrDocCall &call, TXMLNode root) const
{
    const TXMLNode issuer = regInstChild(call.XMLDoc, root, u"issuer"_s);
    // A limit of 0 leaves the width of the column as the only limit. If the issuer is missing, its
    // null node makes both calls do nothing.
    regInstText(call.XMLDoc, issuer, u"id/id"_s, 0, call.Row, u"issuer_code"_s);
    regInstText(call.XMLDoc, issuer, u"name"_s, 0, call.Row, u"issuer_name"_s);
}

// Reads one party below parent into a new person row, then its registration documents into rows of
// their own. Each row is inserted with its keys first, because the readers only update.
void TRegistrarDocUnloader::ReadPerson(TReestrDocCall &call, TRegistrarLoadIds &ids,
                                       const QString &personType, const QString &elementName,
                                       TXMLNode parent) const
{
    const TXMLDocHelper &doc = call.XMLDoc;
    // No party element, no party row: a received document without it names nobody.
    const TXMLNode holder = regInstChild(doc, parent, elementName);
    if (!holder)
        return;
    // Drawn after the check for the party, so a missing element uses up no id.
    const qint32 personId = ids.Next(u"person_dtl_id"_s);
    ExecSQLFmt(u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type) "
               "values (:id, :t, :p)"_s,
               {{u"id"_s, personId}, {u"t"_s, call.TranzitDocId}, {u"p"_s, personType}});
    const TBodyRow person{kPersons, u"person_dtl_id"_s, personId};
    // The account is a sibling of the party element, not a child, so it is looked up from parent.
    // When it is missing, its columns simply stay unset.
    const TXMLNode account = regInstChild(doc, parent, u"account_dtls"_s);
    regInstText(doc, account, u"account_type"_s, 2, person, u"account_type"_s);
    regInstText(doc, account, u"account_id/id"_s, 35, person, u"account_number"_s);

    // Issuer and scheme name are both stored if the file has both. On writing, the issuer then
    // takes precedence.
    regInstText(doc, holder, u"id/id"_s, 35, person, u"ad_id"_s);
    regInstText(doc, holder, u"id/issuer"_s, 4, person, u"ad_issuer"_s);
    regInstText(doc, holder, u"id/scheme_name"_s, 4, person, u"ad_scheme_name"_s);
    regInstText(doc, holder, u"name"_s, 254, person, u"person_name"_s);
    regInstText(doc, holder, u"ogrn"_s, 13, person, u"ogrn"_s);
    // May be null when there is no address; regInstText then skips the three fields instead of
    // searching from the document element.
    const TXMLNode partad = doc.SelectNode(holder, u"address/partad"_s);
    regInstText(doc, partad, u"country"_s, 2, person, u"country"_s);
    regInstText(doc, partad, u"index"_s, 16, person, u"postal_index"_s);
    regInstText(doc, partad, u"address"_s, 254, person, u"address"_s);
    // Stored as received, without checking the value. WritePerson is stricter and refuses anything
    // but "LEGL" and "INDV".
    regInstText(doc, holder, u"individual_or_entity"_s, 0, person, u"firm_or_person"_s);

    // A new registration document of the person; its row to read into.
    const auto newDocument = [&]() {
        const qint32 docId = ids.Next(u"person_reg_doc_id"_s);
        ExecSQLFmt(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type) "
                   "values (:id, :person, :p)"_s,
                   {{u"id"_s, docId}, {u"person"_s, personId}, {u"p"_s, personType}});
        return TBodyRow{kPersonDocs, u"person_reg_doc_id"_s, docId};
    };
    // Taken from the file and not from the stored column. Any other text, or none, is handled as
    // an entity, so only an exact "INDV" leads to the individual's document.
    const bool individual = doc.GetNodeValue(holder, u"individual_or_entity"_s, false) == u"INDV";
    if (!individual) {
        // Goes through the direct children only and makes one row for each entity_reg_dtls; other
        // elements of the party are passed over.
        for (TXMLNode reg = holder.FirstChildElement(); reg; reg = reg.NextSiblingElement()) {
            if (reg.NodeName() != u"entity_reg_dtls")
                continue;
            const TBodyRow row = newDocument();
            // The path follows the format version's tag. A file that carries the other version's
            // tag leaves doc_type unset, but its row is still made.
            regInstText(doc, reg, u"reg_doc_type/"_s + EntityRegDocTag(), 0, row, u"doc_type"_s);
            regInstText(doc, reg, u"reg_num"_s, 0, row, u"doc_num"_s);
            // Unlike the text fields around it, which tolerate a refused value, a malformed date
            // throws and ends the whole load.
            ReadNodeDate(doc, reg, u"date_of_incorporation"_s, row, u"doc_date"_s);
            regInstText(doc, reg, u"reg_org"_s, 0, row, u"org"_s);
            regInstText(doc, reg, u"reg_doc_part"_s, 35, row, u"doc_ser"_s);
            regInstText(doc, reg, u"reg_doc_type/narrative"_s, 60, row, u"doc_type_name"_s);
        }
        return;
    }
    const TXMLNode document = regInstChild(doc, holder, u"individual_document"_s);
    // Without the element no document row is made; the person row from above remains.
    if (!document)
        return;
    const TBodyRow row = newDocument();
    regInstText(doc, document, u"doc_type/individual_document_type_code"_s, 0, row,
                u"doc_type"_s);
    regInstText(doc, document, u"doc_num"_s, 0, row, u"doc_num"_s);
    ReadNodeDate(doc, document, u"doc_date"_s, row, u"doc_date"_s);
    regInstText(doc, document, u"org"_s, 0, row, u"org"_s);
    regInstText(doc, document, u"doc_ser"_s, 35, row, u"doc_ser"_s);
    regInstText(doc, document, u"doc_type/narrative"_s, 60, row, u"doc_type_name"_s);
    regInstText(doc, document, u"place"_s, 128, row, u"doc_place"_s);
}

void TRegistrarDocUnloader::ReadSecurity(TReestrDocCall &call, TXMLNode security) const
{
    // ReadDate and ReadNumber below have no guard against a null parent and would search from the
    // document element, so a missing security has to stop here.
    if (!security)
        return;
    const TXMLDocHelper &doc = call.XMLDoc;
    // The counterpart of WriteSecurity with the same crossed names: security_classification goes
    // to security_type, and the element security_type goes to sec_type_name.
    regInstText(doc, security, u"security_classification"_s, 4, call.Row, u"security_type"_s);
    regInstText(doc, security, u"state_reg_num"_s, 20, call.Row, u"state_reg_num"_s);
    regInstText(doc, security, u"security_category"_s, 4, call.Row, u"issue_category"_s);
    regInstText(doc, security, u"security_type"_s, 120, call.Row, u"sec_type_name"_s);
    regInstText(doc, security, u"ISIN_identifier"_s, 12, call.Row, u"isin_code"_s);
    ReadDate(call, security, u"state_reg_date"_s, u"state_reg_date"_s);
    // Stored as a number in the column's scale, whereas the parts of a quantity are stored as
    // text.
    ReadNumber(call, security, u"nominal_value/amount"_s, u"nominal_value"_s);
    regInstText(doc, security, u"nominal_value/ccy_code"_s, 3, call.Row, u"nom_currency_code"_s);
}

void TRegistrarDocUnloader::ReadQuantity(TReestrDocCall &call, TXMLNode quantity) const
{
    // Guards the three unguarded reads below, as in ReadSecurity.
    if (!quantity)
        return;
    // Kept as text with the program's decimal separator: "12.5" may be stored as "12,5", and
    // regInstPointText turns it back when the document is written. A text that is no number
    // throws.
    ReadNumberText(call, quantity, u"units"_s, u"quantity_bcd"_s);
    ReadNumberText(call, quantity, u"fraction/numerator"_s, u"fraction_numerator"_s);
    ReadNumberText(call, quantity, u"fraction/denominator"_s, u"fraction_denominator"_s);
}

void TRegistrarDocUnloader::LoadBlockType(TReestrDocCall &call, TXMLNode transaction) const
{
    // Looked up for both shapes, so a transaction without block_type leaves the column untouched
    // in either version.
    const TXMLNode blockType = regInstChild(call.XMLDoc, transaction, u"block_type"_s);
    if (!blockType)
        return;
    // From the versions that write the code as a child on, only that child counts: a code
    // written directly in block_type leaves the column as it was.
    if (m_format.BlockTypeAsCode)
        regInstText(call.XMLDoc, blockType, u"block_type_code"_s, 4, call.Row, u"block_type"_s);
    else
        regInstText(call.XMLDoc, transaction, u"block_type"_s, 4, call.Row, u"block_type"_s);
}

void TRegistrarDocUnloader::ReadTransaction(TReestrDocCall &call, TRegistrarLoadIds &ids,
                                            const QString &contragentType,
                                            TXMLNode transaction) const
{
    // The caller passes whatever regInstChild found, so a document without a transaction ends here
    // with no further rows.
    if (!transaction)
        return;
    const TXMLDocHelper &doc = call.XMLDoc;
    // An instruction's table has no transaction type: it is always a delivery.
    if (m_hasTransactionType)
        regInstText(doc, transaction, u"transaction_type"_s, 4, call.Row, u"transaction_type"_s);
    ReadSecurity(call, regInstChild(doc, transaction, u"security"_s));
    ReadQuantity(call, regInstChild(doc, transaction, u"quantity"_s));
    regInstText(doc, transaction, u"block_indicator"_s, 3, call.Row, u"block_indicator"_s);
    LoadBlockType(call, transaction);
    const TXMLNode settlement = regInstChild(doc, transaction, u"settlement_amount"_s);
    // The check is needed for ReadNumber, which would otherwise look for "amount" below the
    // document element.
    if (settlement) {
        ReadNumber(call, settlement, u"amount"_s, u"deal_amount"_s);
        regInstText(doc, settlement, u"ccy_code"_s, 3, call.Row, u"deal_currency_code"_s);
    }
    const TXMLNode contragent = regInstChild(doc, transaction, u"contragent"_s);
    // Unlike the writer, the reader accepts a transaction without the other party; the document
    // then has no person row of that type.
    if (contragent)
        ReadPerson(call, ids, contragentType, u"account_holder"_s, contragent);

    // Repeated elements need this loop, as regInstChild gives a single node. Only direct children
    // of the transaction count, and each makes one row, even when it is empty.
    for (TXMLNode base = transaction.FirstChildElement(); base; base = base.NextSiblingElement()) {
        if (base.NodeName() != u"based_info")
            continue;
        const qint32 baseId = ids.Next(u"based_info_id"_s);
        ExecSQLFmt(u"insert into pg_based_info (based_info_id, tranzit_doc_id) values (:id, :t)"_s,
                   {{u"id"_s, baseId}, {u"t"_s, call.TranzitDocId}});
        const TBodyRow row{kBases, u"based_info_id"_s, baseId};
        regInstText(doc, base, u"contract_type/contract_code"_s, 0, row, u"contract_code"_s);
        regInstText(doc, base, u"doc_num"_s, 0, row, u"doc_num"_s);
        ReadNodeDate(doc, base, u"doc_date"_s, row, u"doc_date"_s);
        regInstText(doc, base, u"contract_type/narrative"_s, 254, row, u"narrative"_s);
    }
}

// The last argument says that the table has no transaction_type column: WriteTransaction then
// writes the fixed text, and ReadTransaction ignores the element.
TREESTR01Unloder::TREESTR01Unloder(const TRegistrarFormatVersion &format)
    : TRegistrarDocUnloader(u"INSTRUCTION_TO_DELIVER"_s, u"pg_InstToDeliver"_s, format, false)
{}

// The order of the calls is the order of the elements in the file. Type "S" is the holder below
// the root and "R" the other party of the transaction; ReadBody stores them under the same
// letters.
void TREESTR01Unloder::WriteBody(TReestrDocCall &call) const
{
    WriteHeader(call);
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    WriteIssuer(call, root);
    WritePerson(call, u"S"_s, u"account_holder"_s, root);
    WriteTransaction(call, u"R"_s, root);
    WriteAddInfo(call, root);
}

void TREESTR01Unloder::ReadBody(TReestrDocCall &call, TRegistrarLoadIds &ids) const
{
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    ReadIssuer(call, root);
    ReadPerson(call, ids, u"S"_s, u"account_holder"_s, root);
    // The transaction sits directly below the root here, while the request keeps its own below
    // confirmation. Null is allowed and skips the whole block.
    ReadTransaction(call, ids, u"R"_s, regInstChild(call.XMLDoc, root, u"transaction"_s));
    ReadAddInfo(call, root);
}

// The kinds of statement a request may ask for; a confirmation has its own group.
static bool regInstIsStatement(const QString &repForm)
{
    return repForm == u"HOLD" || repForm == u"AVAI" || repForm == u"TRAN";
}

// True because this table has a transaction_type column, so the type is written from the row and
// read back into it.
TREESTR02Unloder::TREESTR02Unloder(const TRegistrarFormatVersion &format)
    : TRegistrarDocUnloader(u"REQUEST_FOR_STATEMENT"_s, u"pg_ReqForStatement"_s, format, true)
{}

// The common part comes first, then rep_form picks one group: "HOLD", "AVAI" and "TRAN" give a
// statement, "CONF" a confirmation. Any other value writes statement_type and neither group.
void TREESTR02Unloder::WriteBody(TReestrDocCall &call) const
{
    WriteHeader(call);
    const TQVTQuery &body = *call.BodyQuery;
    const TXMLNode root = call.XMLDoc.GetDocumentElement();
    WriteIssuer(call, root);
    WritePerson(call, u"D"_s, u"account_holder"_s, root);
    const QString repForm = body.GetStr(u"rep_form"_s);
    AppendTextElement(call, root, u"statement_type"_s, repForm);
    if (regInstIsStatement(repForm)) {
        const TXMLNode statement = call.XMLDoc.AppendElement(root, u"statement"_s);
        // The element is called date but its column is balance_date; ReadBody uses the same pair.
        WriteDateElement(call, statement, u"date"_s, false, body.GetDateTime(u"balance_date"_s));
        WriteDateElement(call, statement, u"start_date"_s, false,
                         body.GetDateTime(u"start_date"_s));
        WriteDateElement(call, statement, u"end_date"_s, false, body.GetDateTime(u"end_date"_s));
        WriteSecurity(call, statement);
        WriteQuantity(call, statement);
    } else if (repForm == u"CONF") {
        const TXMLNode confirmation = call.XMLDoc.AppendElement(root, u"confirmation"_s);
        // The first column fills out_doc_num and the third out_doc_date, so the link carries
        // instr_to_deliver_id as the outgoing number. ReadBody must pass the four columns in this
        // same order.
        WriteDocLink(call, call.XMLDoc.AppendElement(confirmation, u"doc_link"_s),
                     u"instr_to_deliver_id"_s, u"in_doc_num"_s, u"accept_date"_s,
                     u"in_reg_date"_s);
        // Type "C" keeps the other party of a confirmed transaction apart from the account holder,
        // which is stored as "D" under the same transit document.
        WriteTransaction(call, u"C"_s, confirmation);
    }
    WriteAddInfo(call, root);
}

void TREESTR02Unloder::ReadBody(TReestrDocCall &call, TRegistrarLoadIds &ids) const
{
    const TXMLDocHelper &doc = call.XMLDoc;
    const TXMLNode root = doc.GetDocumentElement();
    ReadIssuer(call, root);
    ReadPerson(call, ids, u"D"_s, u"account_holder"_s, root);
    regInstText(doc, root, u"statement_type"_s, 0, call.Row, u"rep_form"_s);
    // Read again from the file because the line above may have cut the stored text to the column's
    // width, or stored nothing if the update was refused. The choice of group does not depend on
    // either.
    const QString repForm = doc.GetNodeValue(root, u"statement_type"_s, false);
    if (regInstIsStatement(repForm)) {
        const TXMLNode statement = regInstChild(doc, root, u"statement"_s);
        // ReadDate would take a null statement for the document element, so the group is read only
        // when its element exists.
        if (statement) {
            ReadDate(call, statement, u"date"_s, u"balance_date"_s);
            ReadDate(call, statement, u"start_date"_s, u"start_date"_s);
            ReadDate(call, statement, u"end_date"_s, u"end_date"_s);
            ReadSecurity(call, regInstChild(doc, statement, u"security"_s));
            ReadQuantity(call, regInstChild(doc, statement, u"quantity"_s));
        }
    } else if (repForm == u"CONF") {
        const TXMLNode confirmation = regInstChild(doc, root, u"confirmation"_s);
        if (confirmation) {
            // A missing doc_link comes in as null, which ReadDocLink accepts by doing nothing, so
            // it needs no check of its own.
            ReadDocLink(call, regInstChild(doc, confirmation, u"doc_link"_s),
                        u"instr_to_deliver_id"_s, u"in_doc_num"_s, u"accept_date"_s,
                        u"in_reg_date"_s);
            ReadTransaction(call, ids, u"C"_s, regInstChild(doc, confirmation, u"transaction"_s));
        }
    }
    ReadAddInfo(call, root);
}

void RegisterRegistrarDocUnloaders(TUnloaderCollection &registry)
{
    // The lookups keep the last kind that matches: the versions go in the order the stored
    // documents were written, the instruction of a version after the request of the same one.
    const QList<TRegistrarFormatVersion> &instructions = InstToDeliverVersions();
    const QList<TRegistrarFormatVersion> &requests = ReqForStatementVersions();
    // The first instruction goes in ahead of the loop, before the request of its version; the test
    // for i > 0 keeps it from being registered twice.
    registry.Register(std::make_unique<TREESTR01Unloder>(instructions.at(0)));
    // The resulting order is instruction 0, request 0, request 1, instruction 1, request 2,
    // instruction 2 and so on. The loop runs over the requests but also indexes the instructions,
    // so that list must be at least as long.
    for (qsizetype i = 0; i < requests.size(); ++i) {
        registry.Register(std::make_unique<TREESTR02Unloder>(requests.at(i)));
        if (i > 0)
            registry.Register(std::make_unique<TREESTR01Unloder>(instructions.at(i)));
    }
}

} // namespace tarn
