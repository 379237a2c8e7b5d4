/*
 * Writes an agreement, its body row and its settlement requisites to XML, and reads such a file
 * into new rows. The column tables drive both directions: a name serves as the column and, in
 * upper case, as the element, so a file cannot introduce columns of its own. Price and quantity
 * are handled apart, because each shares its element with a type code. The currency code R or C
 * selects the requisites table and, after loading, the document's kind. Reading collects the
 * values in a map first, so the body is inserted with one statement, followed by one insert for
 * each requisite element.
 */
#include "tranzit_agreement_unloader.h"

#include <xml/templates/load_order_error.h>
#include <xml/xml_doc_helper.h>

#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_locale.h>
#include <foundation/dm/data_module.h>
#include <foundation/text/number_text.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

using K = TReceivedColumnKind;

// The body columns a peer's file may fill, in the order the writer puts them: the sides'
// persons, names and directory codes of the own database (with_person, with_bp_code, ...), the
// text file and the agreed flag never come from outside. PRICE and QUANTITY carry their type
// codes in front and are read apart.
constexpr TReceivedColumn kBodyColumns[] = {
    {u"agrement_code", K::Text},
    {u"prop_curr", K::Text},
    {u"agreement_name", K::Text},
    {u"agreement_num", K::Text},
    {u"agreement_date", K::Date},
    {u"with_deponent_code", K::Text},
    {u"with_represent", K::Text},
    {u"with_base_on", K::Text},
    {u"dep_deponent_code", K::Text},
    {u"dep_represent", K::Text},
    {u"dep_base_on", K::Text},
    {u"security_code", K::Text},
    {u"ammount", K::Number},
    {u"deal_price", K::Number},
    {u"currency_deal", K::Text},
    {u"currency_settle", K::Text},
    {u"value_date", K::Date},
    {u"with_deponent_name", K::Text},
    {u"with_depo_acc_code", K::Text},
    {u"with_acc_ow_code", K::Text},
    {u"with_section_code", K::Text},
    {u"dep_deponent_name", K::Text},
    {u"dep_depo_acc_code", K::Text},
    {u"dep_acc_ow_code", K::Text},
    {u"dep_section_code", K::Text},
    {u"add_info", K::Text},
    {u"dep_address", K::Text},
    {u"dep_location", K::Text},
    {u"with_address", K::Text},
    {u"with_location", K::Text},
    {u"send_text_with_doc", K::Text},
    {u"with_inn", K::Text},
    {u"dep_inn", K::Text},
    {u"with_deponent_fullname", K::Text},
    {u"dep_deponent_fullname", K::Text},
    {u"with_repr_inn", K::Text},
    {u"dep_repr_inn", K::Text},
    {u"with_repr_deponent_fullname", K::Text},
    {u"dep_repr_deponent_fullname", K::Text},
    {u"with_rep_acc_ow_code", K::Text},
    {u"with_rep_deponent_name", K::Text},
    {u"with_rep_depo_acc_code", K::Text},
    {u"with_rep_section_code", K::Text},
    {u"with_rep_address", K::Text},
    {u"with_rep_location", K::Text},
    {u"with_rep_deponent_code", K::Text},
    {u"with_represent_code", K::Text},
    {u"dep_rep_acc_ow_code", K::Text},
    {u"dep_rep_deponent_name", K::Text},
    {u"dep_rep_depo_acc_code", K::Text},
    {u"dep_rep_section_code", K::Text},
    {u"dep_rep_address", K::Text},
    {u"dep_rep_location", K::Text},
    {u"dep_rep_deponent_code", K::Text},
    {u"dep_represent_code", K::Text},
};

// The requisite columns of a side, seller_or_buyer first.
constexpr TReceivedColumn kRoubleProps[] = {
    {u"seller_or_buyer", K::Text}, {u"bank_name", K::Text}, {u"bank_city", K::Text},
    {u"bank_bic", K::Text},        {u"bank_corr", K::Text}, {u"inn", K::Text},
    {u"pay_name", K::Text},        {u"pay_accoun", K::Text}, {u"addition", K::Text},
    {u"proper_cod", K::Text},
};
// A column listed here takes part in the writer's select and in the reader alike, so adding one
// changes both directions and requires it in the table trzt_agr_c_prop.
constexpr TReceivedColumn kCurrencyProps[] = {
    {u"seller_or_buyer", K::Text}, {u"currency_c", K::Text}, {u"ow_acc_n1", K::Text},
    {u"ow_acc_n2", K::Text},       {u"ow_addr1", K::Text},   {u"ow_addr2", K::Text},
    {u"owner_inn", K::Text},       {u"owner_iin", K::Text},  {u"ow_acc", K::Text},
    {u"ow_swift", K::Text},        {u"ow_bn_n1", K::Text},   {u"ow_bn_n2", K::Text},
    {u"ow_bn_a1", K::Text},        {u"ow_bn_a2", K::Text},   {u"ow_b_swift", K::Text},
    {u"ow_b_bic", K::Text},        {u"bank_acc_c", K::Text}, {u"md_bn_n1", K::Text},
    {u"md_bn_n2", K::Text},        {u"md_bn_a1", K::Text},   {u"md_bn_a2", K::Text},
    {u"md_b_swift", K::Text},      {u"md_b_bic", K::Text},   {u"proper_cod", K::Text},
};

// The requisites of one kind of settlement: table, element and columns.
struct TPropKind
{
    QString Table;
    QString Element;
    // Only a view of one of the constant tables above, which it does not own.
    std::span<const TReceivedColumn> Columns;
};

// "R" and "C" only (either case): the file never names another table.
std::optional<TPropKind> propKind(const QString &propCurr)
{
    // " r " and "R" give the same kind. Anything else, an empty text included, gives none, and the
    // callers then leave the requisites out.
    const QString kind = propCurr.trimmed().toUpper();
    if (kind == u"R"_s)
        return TPropKind{u"trzt_agr_r_prop"_s, u"TRANZIT_AGR_R_PROP"_s, kRoubleProps};
    if (kind == u"C"_s)
        return TPropKind{u"trzt_agr_c_prop"_s, u"TRANZIT_AGR_C_PROP"_s, kCurrencyProps};
    return std::nullopt;
}

// The alias must bring its own dot: "tdas." gives "tdas.agrement_code, tdas.prop_curr", and an
// empty alias gives bare names.
QString columnList(std::span<const TReceivedColumn> columns, const QString &alias)
{
    QStringList names;
    for (const TReceivedColumn &column : columns)
        names << alias + QString::fromUtf16(column.Name);
    return names.join(u", "_s);
}

// A four-character type code the writer put in front of a number, as the peer's program does:
// a text of at least 4 characters whose first character comes after "9".
struct TTypedNumber
{
    QString Type;
    QString Number;
};

// "UNIT100" splits into "UNIT" and "100", because "U" comes after "9". "1500" and "-250" stay
// whole, as digits and the minus sign do not. "UNIT" alone gives a type with an empty number.
TTypedNumber splitTypedNumber(const QString &text)
{
    if (text.size() >= 4 && text.at(0).unicode() > u'9')
        return {text.left(4), text.mid(4)};
    return {{}, text};
}

} // namespace

TReceivedRowReader::TReceivedRowReader(const TXMLDocHelper &doc, TXMLNode element)
    : m_doc(doc)
    , m_element(element)
{}

QString TReceivedRowReader::Text(const QString &name) const
{
    return m_doc.SelectNode(m_element, name, false, 1).Text();
}

// Keeps three cases apart. A missing element gets no entry, so the insert does not mention its
// column; an empty one gets a null; any other text is converted or refused. Columns not asked for
// are ignored even if the file has them.
QVariantMap TReceivedRowReader::Read(std::span<const TReceivedColumn> columns) const
{
    QVariantMap values;
    for (const TReceivedColumn &column : columns) {
        const QString name = QString::fromUtf16(column.Name);
        const TXMLNode element = m_doc.SelectNode(m_element, name.toUpper(), false, 1);
        if (element.IsNull())
            continue;
        const QString text = element.Text();
        // The path is passed along just for the error message, so that the user can find the
        // element in the file.
        values.insert(name, text.isEmpty() ? QVariant()
                                           : Convert(column, text,
                                                     TXMLDocHelper::GetNodePathText(
                                                         m_element, name.toUpper())));
    }
    return values;
}

// Needs no element, only a text, so that LoadAgreementRows can also use it for a number whose type
// code has been split off.
QVariant TReceivedRowReader::Convert(const TReceivedColumn &column, const QString &text,
                                     const QString &path)
{
    // Builds the exception without throwing it, so each branch below shares one message with the
    // element, its text and the column.
    const auto refuse = [&] {
        return EConvertError(
            u"Значение элемента «%1» \"%2\" не подходит для поля %3"_s.arg(
                path, text, QString::fromUtf16(column.Name)));
    };
    switch (column.Kind) {
    case K::Text:
        return text;
    case K::Date: {
        // Text that does not parse in this one form is refused; the stored value is the start of
        // that day.
        const std::optional<QDate> date = TextToDate(text, u"yyyy-MM-dd");
        if (!date)
            throw refuse();
        return date->startOfDay();
    }
    case K::Integer: {
        bool ok = false;
        // The whole text must be an integer: " 12 " gives 12, while "10.5" or a number beyond 64
        // bits is refused.
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw refuse();
        return number;
    }
    case K::Number:
        try {
            return StrToFloatDotOrComma(text.trimmed());
        } catch (const EConvertError &) {
            // Replaces the converter's own error with the one that names the element and the
            // column.
            throw refuse();
        }
    }
    return text;
}

// Builds both lists in one pass, so names and binds agree in order: inn and tranzit_doc_id give
// "(inn, tranzit_doc_id) values (:inn, :tranzit_doc_id)". The map must not be empty, and its keys
// become SQL text, so they must be the program's own column names and never names taken from a
// file.
void TReceivedRowReader::Insert(const QString &table, const QVariantMap &values)
{
    QStringList columns;
    QStringList binds;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        binds << u':' + it.key();
    }
    ExecSQLFmt(u"insert into %1 (%2) values (%3)"_s.arg(table, columns.join(u", "_s),
                                                         binds.join(u", "_s)),
               values);
}

// Both kinds share the root element and the body table; m_propCurr is what tells them apart in
// MatchesFile.
TTranzitDocAgrSellUnloader::TTranzitDocAgrSellUnloader(int orderDescId, QString propCurr)
    : TCustomDocUnloader(u"TRANZIT_DOC_AGR_SELL"_s, u"1"_s, {}, orderDescId, false)
    , m_propCurr(std::move(propCurr))
{}

// LoadDoc sets the same numbers, 86 for R and 87 for C, so a change here must be made there too.
TTranzitDocAgrSellRuUnloader::TTranzitDocAgrSellRuUnloader()
    : TTranzitDocAgrSellUnloader(86, u"R"_s)
{}

TTranzitDocAgrSellCuUnloader::TTranzitDocAgrSellCuUnloader()
    : TTranzitDocAgrSellUnloader(87, u"C"_s)
{}

const QString &TTranzitDocAgrSellUnloader::AgreementRules()
{
    // The peers' program compares and prints this text as it is, typos included.
    static const QString rules =
        u"Настоящий договор (далее - Договор) составлен в соответствии с Соглашением, указанныи "
        "в п.1 настоящего договора (далее - Соглашение), действующим на момент подписание "
        "договора. Стороны согласились со всем отношением, вытекающим из Договора, применять "
        "условия и принципы Соглашения. Значение полей Договора определяется в соответствии с "
        "п.2 Приложением №1 к настоящему Соглашению."_s;
    return rules;
}

bool TTranzitDocAgrSellUnloader::MatchesFile(const QString &fileName) const
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    // A file that cannot be loaded is simply not a match, so the search for a fitting kind can go
    // on.
    if (!doc.LoadFromFile(fileName, false))
        return false;
    const TXMLNode root = doc.GetDocumentElement();
    if (root.IsNull() || root.NodeName().compare(Root(), Qt::CaseInsensitive) != 0)
        return false;
    // The root alone does not decide, as both kinds use it; the currency code does, in either case
    // of letter.
    return doc.MustGetNodeValue(root, u"PROP_CURR"_s).compare(m_propCurr, Qt::CaseInsensitive) ==
           0;
}

void TTranzitDocAgrSellUnloader::UnloadDoc(int docId, const QString &fileName) const
{
    const int tranzitDocId = GetCurrentTranzitDocId(docId);
    TXMLDocHelper doc;
    doc.NewDocument(Root(), true, false);
    const TXMLNode root = doc.GetDocumentElement();
    QString propCurr;
    {
        TQuerySlot slot;
        // Only the current transit document is taken, and doc_date and doc_num come from the
        // documents row beside it.
        TQVTQuery &body = slot.Open(
            u"select "_s + columnList(kBodyColumns, u"tdas."_s) +
                u", d.doc_date, d.doc_num, tdas.price, tdas.quantity, tdas.price_type, "
                "tdas.qty_type from tranzit_doc_agr_sell tdas "
                "inner join tranzit_docs td on td.tranzit_doc_id = tdas.tranzit_doc_id "
                "inner join documents d on d.doc_id = td.doc_id "
                "where d.doc_id = :doc and td.is_current = 'Y'"_s,
            {{u"doc"_s, docId}});
        // Thrown before anything is saved, so no file is written for a document without a body.
        if (body.IsEmpty())
            throw ELoadOrder(
                u"Не найдены данные в таблице tranzit_doc_agr_sell по Doc_ID = %1"_s.arg(docId));
        // The four listed columns are kept out of the plain elements, because they are joined in
        // pairs below.
        doc.RecordToXML(root, body, {u"price_type"_s, u"qty_type"_s, u"price"_s, u"quantity"_s},
                        true, false);
        // Copied out here because the query ends with this block, while the requisites are chosen
        // after it.
        propCurr = body.GetStr(u"prop_curr"_s);
        // The price and the quantity follow the security code, each behind its type code.
        TXMLNode security = doc.SelectNode(root, u"SECURITY_CODE"_s, false, 1);
        // Each call places its element after the last one and makes it the new anchor, so the
        // order of the two calls gives SECURITY_CODE, QUANTITY, PRICE.
        const auto typed = [&](const QString &typeColumn, const QString &numberColumn) {
            const TField &number = body.FieldByName(numberColumn);
            // Type "UNIT" and 100 give "UNIT100"; with a null number the type stands alone. The
            // reader recognises a type only as four characters, so a shorter code would not be
            // split off again.
            const QString text = body.GetStr(typeColumn) + (number.IsNull() ? QString()
                                                                            : number.AsString());
            security = doc.InsertElementAfter(security, numberColumn.toUpper());
            security.SetText(text);
        };
        typed(u"qty_type"_s, u"quantity"_s);
        typed(u"price_type"_s, u"price"_s);
    }
    doc.AppendElement(root, u"AGREEMENT_RULES"_s).SetText(AgreementRules());
    if (const std::optional<TPropKind> kind = propKind(propCurr)) {
        TQuerySlot slot;
        // Ordered by key, so that the sides come out in the same sequence each time.
        TQVTQuery &props = slot.Open(u"select "_s + columnList(kind->Columns, {}) + u" from "_s +
                                         kind->Table +
                                         u" where tranzit_doc_id = :t order by trzt_agr_prop_id"_s,
                                     {{u"t"_s, tranzitDocId}});
        PreScan(&props);
        while (Scan(props))
            doc.RecordToXML(doc.AppendElement(root, kind->Element), props, {}, true, false);
    }
    // Comes after all parts have been added, so one pass covers the body, the joined numbers and
    // the requisites. When read back, a removed element counts as missing.
    doc.RemoveEmptyElements();
    doc.SaveToFile(fileName);
}

// Inserts the body row and then the requisites, and returns the currency code trimmed and in upper
// case. It opens no transaction itself, so a caller that wants all rows or none must hold one.
QString TTranzitDocAgrSellUnloader::LoadAgreementRows(const QString &fileName, int tranzitDocId)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, true);
    const TXMLNode root = doc.GetDocumentElement();
    const TReceivedRowReader reader(doc, root);
    QVariantMap body = reader.Read(kBodyColumns);
    // The type code in front of the number, when the peer wrote one.
    const auto typed = [&](const TReceivedColumn &number, const QString &typeColumn) {
        const QString element = QString::fromUtf16(number.Name).toUpper();
        const TTypedNumber split = splitTypedNumber(reader.Text(element));
        if (!split.Type.isEmpty())
            body.insert(typeColumn, split.Type);
        if (!split.Number.isEmpty())
            body.insert(QString::fromUtf16(number.Name),
                        TReceivedRowReader::Convert(
                            number, split.Number, TXMLDocHelper::GetNodePathText(root, element)));
    };
    typed({u"price", K::Number}, u"price_type"_s);
    // As an Integer the quantity refuses "UNIT10.5", which the price, a Number, would accept.
    typed({u"quantity", K::Integer}, u"qty_type"_s);
    const QString propCurr = body.value(u"prop_curr"_s).toString().trimmed().toUpper();
    // Stores the normalised code that is also used to choose the table. An empty element stays
    // null and a missing one stays out of the insert.
    if (body.contains(u"prop_curr"_s) && !propCurr.isEmpty())
        body.insert(u"prop_curr"_s, propCurr);
    // The key comes from the caller and is not among the columns a file may fill.
    body.insert(u"tranzit_doc_id"_s, tranzitDocId);
    TReceivedRowReader::Insert(u"tranzit_doc_agr_sell"_s, body);

    const std::optional<TPropKind> kind = propKind(propCurr);
    // With an unknown currency code the body row stays, and requisite elements in the file are not
    // read.
    if (!kind)
        return propCurr;
    // Other siblings are skipped and do not end the loop, so the requisite elements need not stand
    // together. Those of the other currency kind are passed over as well.
    for (TXMLNode element = doc.SelectNode(root, kind->Element, false, 1); !element.IsNull();
         element = element.NextSiblingElement()) {
        if (element.NodeName() != kind->Element)
            continue;
        // A separate reader for each element keeps the equally named children of the two sides
        // apart.
        QVariantMap prop = TReceivedRowReader(doc, element).Read(kind->Columns);
        prop.insert(u"tranzit_doc_id"_s, tranzitDocId);
        TReceivedRowReader::Insert(kind->Table, prop);
    }
    return propCurr;
}

void TTranzitDocAgrSellUnloader::LoadDoc(const QString &fileName, int, int tranzitDocId) const
{
    const QString propCurr = LoadAgreementRows(fileName, tranzitDocId);
    // Without a known currency code the document keeps the kind it has.
    if (!propKind(propCurr))
        return;
    // The kind follows the code in the file and not m_propCurr, so it agrees with the requisites
    // table just filled, whichever of the two classes did the loading.
    ExecSQLFmt(u"update tranzit_docs set order_desc_id = :desc where tranzit_doc_id = :t"_s,
               {{u"desc"_s, propCurr == u"R"_s ? 86 : 87}, {u"t"_s, tranzitDocId}});
}

void TTranzitDocAgrSellUnloader::InitNewDocument(int, int) const {}

} // namespace tarn
