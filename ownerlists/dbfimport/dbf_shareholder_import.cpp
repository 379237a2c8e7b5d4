/*
 * Turns one row of an owner file into a shareholder record and its rows of documents, phones, tax
 * exemptions and bank requisites. Columns and fields are found by name but addressed by enum
 * place, through the reference lists that TFields keeps for the importer. Each import method binds
 * those lists to the row and dataset it is given, copies or derives values, and writes them with
 * putField, which skips a field the dataset lacks. The Dbf functions derive the codes and depend
 * on their arguments, apart from the country query. The shareholder needs its id before any child
 * row is made, since the child copies it.
 */
#include "dbf_shareholder_import.h"

#include <ownerlists/model/field_refs.h>

#include <documents/lookups/text_helpers.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <foundation/text/text_utils.h>

#include <QRegularExpression>

#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

// A file column and the shareholder field it fills. The two names are later split into separate
// lists, so a pair is held together only by its position.
struct TColumnPair
{
    const char16_t *Source;
    const char16_t *Target;
};

// These pairs are copied before ImportShareholder derives anything, so a later put wins: Ident_NO
// first reaches iin as it stands and is then rewritten trimmed and cut to 6 characters.
constexpr TColumnPair kShareholderColumns[] = {
    {u"inn", u"inn"},
    {u"Ident_NO", u"iin"},
    {u"Birthday", u"Birthday"},
    {u"JAdres", u"address"},
    {u"Adres", u"post_address"},
    {u"JIndeks", u"index"},
    {u"Indeks", u"post_index"},
    {u"name", u"name"},
    {u"OWN_STATUS", u"tm_own_status"},
    {u"TM_TAX_T", u"tm_tax_type"},
    {u"PAY_TYPE", u"tm_pay_type"},
    {u"ACC_TYPE", u"tm_acc_type"},
    {u"GENDR_INDICATION", u"gendr_indicator"},
    {u"AUTH_INF", u"authorization_info"},
};

// Rouble requisites go into the shareholder row itself, whereas the currency ones below get a row
// of their own in the requisites dataset.
constexpr TColumnPair kRoubleColumns[] = {
    {u"BANK_NAME", u"bank_name"},       {u"BENEFIC", u"pay_name"},
    {u"BENEF_INN", u"pay_inn"},         {u"CORR_ACC", u"bank_corr_code"},
    {u"Bank_ACC", u"pay_account_code"}, {u"Bank_BIK", u"ruic"},
    {u"Bank_Town", u"bank_city"},       {u"OPER_ACC", u"pay_add_info"},
};

// Here the file column and the target field share one name, so a single list serves both sides.
// Its order gives the place of each field after bpCurrencyFirst.
constexpr const char16_t *kCurrencyColumns[] = {
    u"currency_c", u"ow_acc_n1", u"ow_acc_n2",  u"ow_addr1",   u"ow_addr2",   u"owner_inn",
    u"owner_iin",  u"ow_acc",    u"ow_swift",   u"ow_bn_n1",   u"ow_bn_n2",   u"ow_bn_a1",
    u"ow_bn_a2",   u"ow_b_swift", u"ow_b_bic",  u"bank_acc_c", u"md_bn_n1",   u"md_bn_n2",
    u"md_bn_a1",   u"md_bn_a2",  u"md_b_swift", u"md_b_bic",
};

// The file's columns read by name (TOwnerListColumnRefs places).
enum TDbfColumn : int {
    // The order must follow kDbfColumns name by name. The assertion below compares only the
    // counts, so two swapped names would compile and read the wrong columns.
    dcIdentNo, dcType, dcTaxType, dcName, dcCountry, dcDepoType, dcIndeks, dcAdres, dcBenefic,
    dcAddInfo, dcOperName, dcNNDoc, dcWhere1, dcWhere2, dcRegPlace, dcSer, dcDocum, dcPhone,
    dcTaxExempt, dcTaxDoc
};
constexpr const char16_t *kDbfColumns[] = {
    u"Ident_NO", u"Type",  u"TAX_TYPE", u"Name",   u"Country",   u"DEPO_TYPE", u"Indeks",
    u"Adres",    u"BENEFIC", u"add_info", u"OPER_NAME", u"NNDoc", u"Where1",   u"Where2",
    u"Reg_place", u"Ser",  u"Docum",    u"Phone",  u"TAX_EXEMPT", u"TAX_DOC"};
static_assert(std::size(kDbfColumns) == dcTaxDoc + 1);

using TRowColumns = TOwnerListColumnRefs::TRowColumns;

// The shareholder's fields written by name (TFieldRefs places).
enum TDbfHolderField : int {
    // Must keep the order of kHolderFields. hfShareholderId has to stay 0 because it also indexes
    // LinkedHolder, a list that holds this one name.
    hfShareholderId, hfShDtlCode, hfIin, hfIndividualOrEntity, hfShortName, hfNationality,
    hfCountry, hfPostCountry, hfAccountType, hfTaxStatusCode, hfTaxExemptIndicator,
    hfPaymentFromNominee, hfNonresidentType, hfAccountCode, hfPostName, hfTmOwnStatus,
    hfTmTaxType, hfTmPayType, hfTmAccType, hfPayName
};
constexpr const char16_t *kHolderFields[] = {
    u"ol_shareholder_id", u"sh_dtl_code", u"iin", u"individual_or_entity", u"short_name",
    u"nationality", u"country", u"post_country", u"account_type", u"tax_status_code",
    u"tax_exempt_indicator", u"payment_from_nominee", u"nonresident_type", u"account_code",
    u"post_name", u"tm_own_status", u"tm_tax_type", u"tm_pay_type", u"tm_acc_type", u"pay_name"};
static_assert(std::size(kHolderFields) == hfPayName + 1 && hfShareholderId == 0);

// A row under a shareholder: its link fields come first, then the row's own (from kRowFirst).
enum TDbfLinkField : int { lfShareholderId, lfPersonId, lfPersonType, kRowFirst };
// Own fields start at place 3, after the three link names that dbfRowNames puts in front: dfId is
// 3, dfDocType 4, and so on in the order of the names given to TFields::Docs.
enum TDbfDocField : int {
    dfId = kRowFirst, dfDocType, dfDocDate, dfOrg, dfDocPlace, dfDocNum, dfDocSer, dfDocTypeName
};
enum TDbfPhoneField : int { pfId = kRowFirst, pfPhoneType, pfPhoneNum };
enum TDbfExemptField : int { efId = kRowFirst, efDocumentType, efNarrative };
// kCurrencyColumns follow bpAddInfo.
enum TDbfBankPropField : int { bpId = kRowFirst, bpPropCurr, bpAddInfo, bpCurrencyFirst };

QStringList dbfNames(std::initializer_list<const char16_t *> names)
{
    QStringList list;
    for (const char16_t *name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

template <size_t N>
QStringList dbfNames(const char16_t *const (&names)[N])
{
    QStringList list;
    for (const char16_t *name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

template <size_t N>
QStringList dbfPairNames(const TColumnPair (&pairs)[N], bool targets)
{
    QStringList list;
    for (const TColumnPair &pair : pairs)
        list.append(QString::fromUtf16(targets ? pair.Target : pair.Source));
    return list;
}

QStringList dbfRowNames(std::initializer_list<const char16_t *> own)
{
    return dbfNames({u"ol_shareholder_id", u"person_id", u"person_type"}) + dbfNames(own);
}

// Writes value into the field when the dataset has it; the field's width cuts the text.
void putField(TField *target, const QVariant &value)
{
    if (!target)
        return;
    // A size of 0 means no width to cut to. Values that are not text, such as a document date or
    // an id, are passed on unchanged.
    if (target->Size() > 0 && value.typeId() == QMetaType::QString)
        target->SetValue(value.toString().left(target->Size()));
    else
        target->SetValue(value);
}

// The same for a text, without reading it back out of a variant.
void putField(TField *target, const QString &text)
{
    if (target)
        target->SetValue(target->Size() > 0 ? text.left(target->Size()) : text);
}

QString fieldText(const TField *field)
{
    return field ? field->AsString() : QString();
}

// Only the mapped columns: a column the file does not have leaves the field alone. sources are
// the row's columns, targets their fields, place by place.
void copyColumnPairs(const TRowColumns &sources, const TFieldRefs &targets, int count)
{
    for (int i = 0; i < count; ++i)
        if (const QString *text = sources.Find(i))
            putField(targets.Find(i), *text);
}

// Narrower than DbfPersonType, which answers INDV for everything but "2". An empty type is
// therefore stored as INDV, yet does not count as an individual here and gets no own status or
// individual tax type.
bool isIndividual(const QString &type)
{
    return type == u"1"_s || type == u"3"_s;
}

void editShareholder(TDataSet &set)
{
    // A record that is already being edited or was just appended keeps its state and the values
    // not yet posted.
    if (set.State() != TDataSetState::Edit && set.State() != TDataSetState::Insert)
        set.Edit();
}

qint32 rowImportId(const QString &key)
{
    return DocCounters().NextId(key);
}

// A row of the shareholder's phones, documents or requisites points at it: the owner list's
// data sets through ol_shareholder_id, a plain table row (person_id) otherwise.
void putShareholderLink(const TFieldRefs &row, const TFieldRefs &shareholder)
{
    const QVariant id = shareholder.Get(hfShareholderId).Value();
    if (TField *link = row.Find(lfShareholderId))
        putField(link, id);
    else
        putField(row.Find(lfPersonId), id);
    // The person kind is written in both cases, wherever the row has such a field.
    putField(row.Find(lfPersonType), u"O2"_s);
}

} // namespace

// Each list of names is kept with the dataset its fields were last looked up in.
struct TDbfShareholderImporter::TFields
{
    TOwnerListColumnRefs Columns{dbfNames(kDbfColumns)};
    TOwnerListColumnRefs ShareholderSources{dbfPairNames(kShareholderColumns, false)};
    TOwnerListColumnRefs RoubleSources{dbfPairNames(kRoubleColumns, false)};
    TOwnerListColumnRefs CurrencySources{dbfNames(kCurrencyColumns)};
    TFieldRefs ShareholderTargets{dbfPairNames(kShareholderColumns, true)};
    TFieldRefs RoubleTargets{dbfPairNames(kRoubleColumns, true)};
    TFieldRefs Holder{dbfNames(kHolderFields)};
    // The shareholder a row links to; only its id is read (hfShareholderId).
    TFieldRefs LinkedHolder{dbfNames({u"ol_shareholder_id"})};
    TFieldRefs Docs{dbfRowNames({u"person_reg_doc_id", u"doc_type", u"doc_date", u"org",
                                 u"doc_place", u"doc_num", u"doc_ser", u"doc_type_name"})};
    TFieldRefs Phones{dbfRowNames({u"phone_id", u"phone_type", u"phone_num"})};
    TFieldRefs Exempts{
        dbfRowNames({u"ol_tax_exempt_id", u"tax_document_type_code", u"narrative"})};
    // The three link names and three own names take places 0 to 5, so bpCurrencyFirst is 6 and
    // currency column i sits at 6 + i: ow_acc_n1, with i = 1, is at 7. A new own field must be
    // added to the enum and to this list together.
    TFieldRefs BankProps{dbfRowNames({u"bank_prop_id", u"prop_curr", u"bp_add_info"}) +
                         dbfNames(kCurrencyColumns)};
};

// The constructor and destructor are defined here because std::unique_ptr needs the complete
// TFields to delete it.
TDbfShareholderImporter::TDbfShareholderImporter() : m_fields(std::make_unique<TFields>()) {}

TDbfShareholderImporter::~TDbfShareholderImporter() = default;

// Makes an import row from the dataset's current record, so that a table opened as a dataset goes
// through the same import as other rows. The record position is not moved.
TOwnerListImportRow OwnerListImportRowOf(const TDataSet &source)
{
    TOwnerListImportRow row;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField &field = *source.Field(i);
        const bool date =
            field.DataType() == TFieldType::Date || field.DataType() == TFieldType::DateTime;
        // Null is tested first and becomes an empty text. Dates are written as yyyy-MM-dd,
        // independent of the locale, and a time part is dropped.
        row.Set(field.FieldName(),
                field.IsNull() ? QString()
                : date         ? field.Value().toDate().toString(Qt::ISODate)
                               : field.AsString());
    }
    return row;
}

QString DbfPersonType(const QString &type)
{
    return type == u"2"_s ? u"LEGL"_s : u"INDV"_s;
}

QString DbfCountryCode(const QString &alpha3)
{
    if (alpha3.isEmpty())
        return {};
    if (alpha3 == u"RUS"_s)
        return u"RU"_s;
    // RUS is answered above without a query. The answer "-1" is treated as no country and becomes
    // an empty text, so it does not land in the country fields.
    const QString code = GetCachedSQLValue(
        u"select country_code from countries where country_code_a3 = :a3"_s, {{u"a3"_s, alpha3}});
    return code == u"-1"_s ? QString() : code;
}

QString DbfTaxCategory(const QString &taxType, const QString &type)
{
    if (taxType == u"1"_s)
        return u"1"_s;
    if (taxType == u"3"_s)
        return u"2"_s;
    // Tax type 5 counts only together with type 2; with any other type the category stays empty.
    if (taxType == u"5"_s && type == u"2"_s)
        return u"2"_s;
    return {};
}

// Gives a value in just those cases where DbfTaxCategory gives "2": tax type 3 yields "00", tax
// type 5 with type 2 yields "01". A change to one function's conditions has to be matched in the
// other.
QString DbfNonresidentType(const QString &taxType, const QString &type)
{
    if (taxType == u"3"_s)
        return u"00"_s;
    if (taxType == u"5"_s && type == u"2"_s)
        return u"01"_s;
    return {};
}

QString DbfOwnerStatus(const QString &type)
{
    return isIndividual(type) ? u"1"_s : QString();
}

QString DbfPayType(const QString &type)
{
    return type == u"2"_s ? u"1"_s : QString();
}

QString DbfTmTaxType(const QString &type, const QString &taxType)
{
    QString result;
    // The two conditions exclude each other, as type 2 is not an individual. Type 1 with tax type
    // 1 gives "5", type 3 with tax type 5 gives "6", type 2 with tax type 3 gives "2", and type 2
    // with tax type 1 stays empty.
    if ((taxType == u"1"_s || taxType == u"3"_s || taxType == u"5"_s) && isIndividual(type))
        result = taxType == u"1"_s ? u"5"_s : u"6"_s;
    if ((taxType == u"3"_s || taxType == u"5"_s) && type == u"2"_s)
        result = u"2"_s;
    return result;
}

QString DbfAccountType(const QString &depoType)
{
    static const QHash<QString, QString> types = {
        {u"0"_s, u"01"_s}, {u"1"_s, u"02"_s}, {u"2"_s, u"03"_s}, {u"3"_s, u"04"_s}};
    // An empty or unlisted depo type falls back to "01", the same as "0", so the account code
    // built from it always has a suffix.
    return types.value(depoType, u"01"_s);
}

namespace {

// Reads the document number code together with the person type. A code meant for the other kind of
// person falls through to the last line: code 4 gives "03" for an individual but "OTHR" otherwise,
// and code 9 gives "00" for an individual.
QString documentKind(const TRowColumns &row)
{
    const QString docum = row.Trimmed(dcDocum);
    const bool person = isIndividual(row.Trimmed(dcType));
    static const QRegularExpression series(u"^[0-9 \\-]*$"_s);
    static const QRegularExpression number(u"^[0-9]*$"_s);
    if (docum == u"1"_s && person) {
        // All four conditions are needed for "21". Both patterns accept an empty text, so a
        // missing series or number does not prevent it. The series may hold spaces and hyphens,
        // the number only digits: "45 08" passes as a series, while "123 456" as a number turns
        // the kind into "00".
        const bool passport = row.TrimmedView(dcCountry) == u"RUS" &&
                              row.TrimmedView(dcTaxType) == u"1" &&
                              series.match(row.Value(dcSer)).hasMatch() &&
                              number.match(row.Trimmed(dcNNDoc)).hasMatch();
        return passport ? u"21"_s : u"00"_s;
    }
    if (docum == u"1"_s || docum == u"2"_s || docum == u"3"_s)
        return person ? u"00"_s : u"OTHR"_s;
    if (docum == u"4"_s && person)
        return u"03"_s;
    if (docum == u"6"_s && !person) {
        // The date decides between two kinds: 1 July 2002 or later gives REGN, 30 June 2002 gives
        // STIC. A date that is missing or cannot be read also gives STIC.
        const QDate issued = OwnerListImportDate(row.Value(dcWhere1));
        return issued.isValid() && issued >= QDate(2002, 7, 1) ? u"REGN"_s : u"STIC"_s;
    }
    if (docum == u"7"_s && !person)
        return u"LICS"_s;
    if (docum == u"9"_s && !person)
        return u"INCR"_s;
    return person ? u"00"_s : u"OTHR"_s;
}

} // namespace

QString DbfDocumentKind(const TOwnerListImportRow &row)
{
    // Builds and looks up its own column list on each call. The importer calls documentKind with
    // columns it has already bound, which spares this work per row.
    TOwnerListColumnRefs columns(dbfNames(kDbfColumns));
    return documentKind(columns.Of(row));
}

// Only the general kinds "00" and "OTHR" get a text; the others return an empty one, as with code
// 4 of an individual, whose kind is "03". Kind "00" with a code outside 1 to 3 is named as not
// specified.
QString DbfDocumentName(const QString &docum, const QString &kind)
{
    if (kind == u"00"_s) {
        if (docum == u"1"_s)
            return u"1 - Паспорт"_s;
        if (docum == u"2"_s)
            return u"2 - Удостоверение личности"_s;
        if (docum == u"3"_s)
            return u"3 - Военный билет"_s;
        return u"Документ не указан"_s;
    }
    if (kind == u"OTHR"_s)
        return u"Документ не указан"_s;
    return {};
}

void TDbfShareholderImporter::ImportShareholder(const TOwnerListImportRow &row,
                                                TDataSet &shareholder) const
{
    // The method neither opens nor posts the record, so the caller must have it in edit or insert.
    // sh_dtl_code must be filled beforehand too, because the code is taken from the record and not
    // from the file row.
    copyColumnPairs(m_fields->ShareholderSources.Of(row),
                    m_fields->ShareholderTargets.Of(shareholder),
                    int(std::size(kShareholderColumns)));
    const TRowColumns columns = m_fields->Columns.Of(row);
    const TFieldRefs &holder = m_fields->Holder.Of(shareholder);
    const auto put = [&holder](TDbfHolderField field, const auto &value) {
        putField(holder.Find(field), value);
    };
    const QString given = fieldText(holder.Find(hfShDtlCode));
    const QString iin = columns.Trimmed(dcIdentNo);
    // Only a warning: the import goes on and "1234567" is stored as "123456". The message names
    // the client by the code as it was before upper-casing.
    if (iin.size() > 6)
        ShowLogLine(u"[Предупреждение]У клиента \"%1\" поле ИИН будет обрезано до 6 символов"_s
                        .arg(given));
    const QString code = given.toUpper();
    put(hfIin, iin.left(6));
    put(hfShDtlCode, code);

    const QString type = columns.Trimmed(dcType);
    const QString taxType = columns.Trimmed(dcTaxType);
    const QString personType = DbfPersonType(type);
    const QString name = columns.Value(dcName);
    put(hfIndividualOrEntity, personType);
    // An individual's name is kept whole; only names of other owners have their legal forms
    // abbreviated.
    put(hfShortName, personType == u"INDV"_s ? name : AbbreviateLegalForms(name));
    // One code serves nationality, country and postal country. When the lookup finds nothing, an
    // empty text is written to all three.
    const QString country = DbfCountryCode(columns.Trimmed(dcCountry));
    put(hfNationality, country);
    put(hfCountry, country);
    put(hfPostCountry, country);
    const QString accountType = DbfAccountType(columns.Trimmed(dcDepoType));
    put(hfAccountType, accountType);
    put(hfTaxStatusCode, DbfTaxCategory(taxType, type));
    // Only an empty indicator becomes "No", so a "Yes" already in the record survives a repeated
    // import.
    if (fieldText(holder.Find(hfTaxExemptIndicator)).isEmpty())
        put(hfTaxExemptIndicator, u"No"_s);
    // This is the starting value. PutShareholderBankProps raises it to "Y" for a depository payee
    // and so has to run after this method, or its answer would be overwritten.
    put(hfPaymentFromNominee, u"N"_s);
    put(hfNonresidentType, DbfNonresidentType(taxType, type));
    // Joins the upper-cased code and the account type: code "ab1" with depo type "1" gives
    // "AB1_02".
    put(hfAccountCode, QString(code + u"_"_s + accountType));
    // The postal name is set only when there is some address to go with it. The test uses the
    // country found by the lookup, so an unknown country code alone does not count.
    if (!country.isEmpty() || !columns.TrimmedView(dcIndeks).isEmpty() ||
        !columns.TrimmedView(dcAdres).isEmpty())
        put(hfPostName, name);
    // The tm_ fields may already hold values copied from the file's own columns, and those win.
    // The derived value goes in only where the field is empty or blank, which is why these calls
    // follow the copying.
    const auto fillEmpty = [&](TDbfHolderField field, const QString &value) {
        if (fieldText(holder.Find(field)).trimmed().isEmpty())
            put(field, value);
    };
    fillEmpty(hfTmOwnStatus, DbfOwnerStatus(type));
    fillEmpty(hfTmTaxType, DbfTmTaxType(type, taxType));
    fillEmpty(hfTmPayType, DbfPayType(type));
    fillEmpty(hfTmAccType, u"1"_s);
}

void TDbfShareholderImporter::ImportShareholderBankProps(const TOwnerListImportRow &row,
                                                         TDataSet &shareholder,
                                                         TDataSet &bankProps) const
{
    PutShareholderBankProps(row, shareholder, bankProps);
    // The currency branch has already posted the shareholder, so the state is checked first; after
    // the nominee and rouble branches the record is still open and is posted here.
    if (shareholder.State() == TDataSetState::Edit || shareholder.State() == TDataSetState::Insert)
        shareholder.Post();
}

void TDbfShareholderImporter::PutShareholderBankProps(const TOwnerListImportRow &row,
                                                      TDataSet &shareholder,
                                                      TDataSet &bankProps) const
{
    // Opens the shareholder if needed, and leaves it open except in the currency branch. A caller
    // that uses this method directly must post the record itself.
    editShareholder(shareholder);
    const TFieldRefs &holder = m_fields->Holder.Of(shareholder);
    const TRowColumns columns = m_fields->Columns.Of(row);
    // A blank payee names nobody (and the name check is dear on every row).
    if (!columns.TrimmedView(dcBenefic).isEmpty() && IsDepositoryName(columns.Value(dcBenefic))) {
        // For a depository payee the flag is all that is recorded: neither rouble nor currency
        // requisites from the file are copied.
        putField(holder.Find(hfPaymentFromNominee), u"Y"_s);
        return;
    }
    if (CurrencyRequisites) {
        // The flag and other pending values are stored before a row that points at this
        // shareholder is appended. From here on the shareholder is no longer being edited.
        shareholder.Post();
        bankProps.Append();
        const TFieldRefs &props = m_fields->BankProps.Of(bankProps);
        putField(props.Find(bpId), rowImportId(u"bank_prop_id"_s));
        putShareholderLink(props, m_fields->LinkedHolder.Of(shareholder));
        putField(props.Find(bpPropCurr), u"C"_s);
        const TRowColumns currency = m_fields->CurrencySources.Of(row);
        for (int i = 0; i < int(std::size(kCurrencyColumns)); ++i)
            if (const QString *text = currency.Find(i))
                putField(props.Find(bpCurrencyFirst + i), *text);
        if (const QString *text = columns.Find(dcAddInfo))
            putField(props.Find(bpAddInfo), *text);
        bankProps.Post();
        return;
    }
    copyColumnPairs(m_fields->RoubleSources.Of(row), m_fields->RoubleTargets.Of(shareholder),
                    int(std::size(kRoubleColumns)));
    if (FillPayeeName) {
        // The bank's branch follows the payee, whether the file named one or not.
        QString payee = fieldText(holder.Find(hfPayName));
        // The payee is read back from the record after the copy, so it may be a value the record
        // held before when the file has no BENEFIC column. With name "Alfa" and branch "Office 7"
        // the result is "Alfa, Office 7"; putField then cuts it to the field's width, losing the
        // end of the branch first.
        if (payee.trimmed().isEmpty())
            payee = columns.Value(dcName);
        if (const QStringView branch = columns.TrimmedView(dcOperName); !branch.isEmpty())
            payee.append(u", ").append(branch);
        putField(holder.Find(hfPayName), payee);
    }
}

void TDbfShareholderImporter::ImportShareholderRegDocs(const TOwnerListImportRow &row,
                                                       TDataSet &docs,
                                                       const TDataSet &shareholder) const
{
    const TRowColumns columns = m_fields->Columns.Of(row);
    // A row is made when at least one of these five columns has text. The document code alone is
    // not enough, so a file that fills Docum everywhere does not create empty documents.
    const bool none = columns.TrimmedView(dcNNDoc).isEmpty() &&
                      columns.TrimmedView(dcWhere1).isEmpty() &&
                      columns.TrimmedView(dcWhere2).isEmpty() &&
                      columns.TrimmedView(dcRegPlace).isEmpty() &&
                      columns.TrimmedView(dcSer).isEmpty();
    if (none)
        return;
    const QString kind = documentKind(columns);
    docs.Append();
    const TFieldRefs &doc = m_fields->Docs.Of(docs);
    putField(doc.Find(dfId), rowImportId(u"person_reg_doc_id"_s));
    putShareholderLink(doc, m_fields->LinkedHolder.Of(shareholder));
    putField(doc.Find(dfDocType), kind);
    const QDate issued = OwnerListImportDate(columns.Value(dcWhere1));
    // An unreadable date leaves doc_date untouched, and the document is still saved with its other
    // fields.
    if (issued.isValid())
        putField(doc.Find(dfDocDate), issued);
    putField(doc.Find(dfOrg), columns.Value(dcWhere2));
    putField(doc.Find(dfDocPlace), columns.Value(dcRegPlace));
    putField(doc.Find(dfDocNum), columns.Value(dcNNDoc));
    putField(doc.Find(dfDocSer), columns.Value(dcSer));
    putField(doc.Find(dfDocTypeName), DbfDocumentName(columns.Trimmed(dcDocum), kind));
    docs.Post();
}

void TDbfShareholderImporter::ImportShareholderPhones(const TOwnerListImportRow &row,
                                                      TDataSet &phones,
                                                      const TDataSet &shareholder) const
{
    // The whole trimmed column becomes one phone row, even if it lists several numbers; a blank
    // one adds no row.
    const QString number = m_fields->Columns.Of(row).Trimmed(dcPhone);
    if (number.isEmpty())
        return;
    phones.Append();
    const TFieldRefs &phone = m_fields->Phones.Of(phones);
    putField(phone.Find(pfId), rowImportId(u"phone_id"_s));
    putShareholderLink(phone, m_fields->LinkedHolder.Of(shareholder));
    putField(phone.Find(pfPhoneType), u"BIZZ"_s);
    putField(phone.Find(pfPhoneNum), number);
    phones.Post();
}

bool TDbfShareholderImporter::ImportTaxExemptions(const TOwnerListImportRow &row,
                                                  TDataSet &exempts, TDataSet &shareholder) const
{
    const TRowColumns columns = m_fields->Columns.Of(row);
    // False means that the file lacks one of the two columns, not that the owner has no exemption.
    // Once both exist the answer is true, even for a row with nothing to import.
    if (!columns.Has(dcTaxExempt) || !columns.Has(dcTaxDoc))
        return false;
    // The comparison is exact: "y" or "1" does not count and leaves the shareholder's indicator as
    // it was.
    if (columns.TrimmedView(dcTaxExempt) != u"Y")
        return true;
    // The indicator is set even when no document is named; only the exemption row depends on that
    // text. The shareholder is neither opened nor posted here, so the caller does both.
    putField(m_fields->Holder.Of(shareholder).Find(hfTaxExemptIndicator), u"Yes"_s);
    if (const QString document = columns.Trimmed(dcTaxDoc); !document.isEmpty()) {
        exempts.Append();
        const TFieldRefs &exempt = m_fields->Exempts.Of(exempts);
        // Only the id: a tax exemption has no person columns.
        putField(exempt.Find(lfShareholderId),
                 m_fields->LinkedHolder.Of(shareholder).Get(hfShareholderId).Value());
        putField(exempt.Find(efId), rowImportId(u"ol_tax_exempt_id"_s));
        putField(exempt.Find(efDocumentType), u"OTHR"_s);
        putField(exempt.Find(efNarrative), document);
        exempts.Post();
    }
    return true;
}

} // namespace tarn
