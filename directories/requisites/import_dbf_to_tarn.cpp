#include "import_dbf_to_tarn.h"

#include "requisites_codes.h"

#include <documents/lookups/text_helpers.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/core/program_locale.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <foundation/text/text_utils.h>
#include <ownerlists/dbfimport/dbf_shareholder_import.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The width the owner and shareholder rows keep of a foreign identification number.
constexpr int kIinWidth = 6;

struct TFieldPair
{
    const char16_t *Source;
    const char16_t *Target;
};

constexpr TFieldPair kOwnerPairs[] = {
    {u"OwnerID", u"person_code"}, {u"INN", u"inn"},
    {u"Ident_No", u"iin"},        {u"Birthday", u"Birthday"},
    {u"JIndeks", u"reg_index"},   {u"Country", u"post_country"},
    {u"Indeks", u"post_index"},   {u"JAdres", u"reg_address"},
    {u"Adres", u"post_address"},  {u"name", u"name"},
};

constexpr TFieldPair kShareholderPairs[] = {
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

constexpr TFieldPair kOwnerBankPairs[] = {
    {u"BANK_NAME", u"bank_name"}, {u"Bank_Town", u"bank_city"}, {u"BANK_BIK", u"bank_bic"},
    {u"CORR_ACC", u"bank_corr"},  {u"BENEF_INN", u"inn"},       {u"Bank_ACC", u"pay_accoun"},
    {u"Oper_ACC", u"addition"},   {u"BENEFIC", u"pay_name"},
};

constexpr TFieldPair kShareholderRoublePairs[] = {
    {u"BANK_NAME", u"bank_name"},         {u"BENEFIC", u"pay_name"},
    {u"BENEF_INN", u"pay_inn"},           {u"CORR_ACC", u"bank_corr_code"},
    {u"Bank_ACC", u"pay_account_code"},   {u"Bank_BIK", u"ruic"},
    {u"Bank_Town", u"bank_city"},         {u"OPER_ACC", u"pay_add_info"},
};

// Copied each into the field of its own name.
constexpr const char16_t *kCurrencyColumns[] = {
    u"currency_c", u"ow_acc_n1",  u"ow_acc_n2",  u"ow_addr1",   u"ow_addr2",   u"owner_inn",
    u"owner_iin",  u"ow_acc",     u"ow_swift",   u"ow_bn_n1",   u"ow_bn_n2",   u"ow_bn_a1",
    u"ow_bn_a2",   u"ow_b_swift", u"ow_b_bic",   u"bank_acc_c", u"md_bn_n1",   u"md_bn_n2",
    u"md_bn_a1",   u"md_bn_a2",   u"md_b_swift", u"md_b_bic",
};

template <size_t N>
void addPairs(TFieldMappingCollection &mapping, const TFieldPair (&pairs)[N])
{
    for (const TFieldPair &pair : pairs)
        mapping.Add(QString::fromUtf16(pair.Source), QString::fromUtf16(pair.Target));
}

// Where a person's phone or document row points at its person: the owner directory's and the
// owner list's data objects read person_id under the key of the person, a plain table row has
// person_id itself.
struct TPersonLink
{
    const char16_t *KeyField;
    const char16_t *PersonType;
};
constexpr TPersonLink kOwnerLink{u"owner_list_id", u"DO"};
constexpr TPersonLink kShareholderLink{u"ol_shareholder_id", u"O2"};

bool isEditing(const TDataSet &rows)
{
    return rows.State() == TDataSetState::Edit || rows.State() == TDataSetState::Insert;
}

// Sets a field the row may lack (the owner list's shareholder has no nationality, for one);
// an empty text leaves it empty.
void setText(TDataSet &rows, const QString &field, const QString &text)
{
    if (TField *target = rows.FindField(field))
        SetImportedFieldValue(*target, text.isEmpty() ? QVariant() : QVariant(text));
}

QString fieldText(const TDataSet &rows, const QString &field)
{
    const TField *found = rows.FindField(field);
    return found ? found->AsString() : QString();
}

void setPersonLink(TDataSet &rows, const TPersonLink &link, const TDataSet &person)
{
    const QString key = QString::fromUtf16(link.KeyField);
    TField *target = rows.FindField(key);
    if (!target)
        target = &rows.FieldByName(u"person_id"_s);
    target->SetValue(person.FieldByName(key).Value());
    rows.FieldByName(u"person_type"_s).SetValue(QString::fromUtf16(link.PersonType));
}

void setNewId(TDataSet &rows, const QString &keyField)
{
    rows.FieldByName(keyField).SetValue(DocCounters().NextId(keyField));
}

QString shortNameOf(const QString &personType, const QString &name)
{
    return personType == u"INDV"_s ? name : AbbreviateLegalForms(name);
}

// Cuts the foreign identification number to its width and says so in the action log.
void cutIin(const TDataSet &source, TDataSet &target, const QString &codeField)
{
    if (RequisitesText(source, u"Ident_No"_s).size() <= kIinWidth)
        return;
    ShowLogLine(u"[Предупреждение]У клиента \""_s + fieldText(target, codeField) +
                u"\" поле ИИН будет обрезано до 6 символов"_s);
    setText(target, u"iin"_s, fieldText(target, u"iin"_s).left(kIinWidth));
}

bool hasPostAddress(const TDataSet &rows)
{
    return !fieldText(rows, u"post_country"_s).isEmpty() ||
           !fieldText(rows, u"post_index"_s).isEmpty() ||
           !fieldText(rows, u"post_address"_s).isEmpty();
}

QDate documentDate(const TDataSet &source)
{
    const TField *field = source.FindField(u"Where1"_s);
    if (!field || field->IsNull())
        return {};
    if (field->DataType() == TFieldType::Date || field->DataType() == TFieldType::DateTime)
        return field->Value().toDateTime().date();
    return ProgramTextToDate(field->AsString().trimmed()).value_or(QDate());
}

void appendPhone(const TDataSet &source, TDataSet &phones, const TDataSet &person,
                 const TPersonLink &link)
{
    const QString phone = RequisitesText(source, u"Phone"_s);
    if (phone.isEmpty())
        return;
    phones.Append();
    setNewId(phones, u"phone_id"_s);
    setPersonLink(phones, link, person);
    setText(phones, u"phone_type"_s, u"BIZZ"_s);
    setText(phones, u"phone_num"_s, phone);
    phones.Post();
}

void appendRegDoc(const TDataSet &source, TDataSet &regDocs, const TDataSet &person,
                  const TPersonLink &link)
{
    const QString number = RequisitesText(source, u"NNDoc"_s);
    const QString issued = RequisitesText(source, u"Where1"_s);
    const QString issuer = RequisitesText(source, u"Where2"_s);
    const QString place = RequisitesText(source, u"Reg_place"_s);
    const QString series = RequisitesText(source, u"Ser"_s);
    if (number.isEmpty() && issued.isEmpty() && issuer.isEmpty() && place.isEmpty() &&
        series.isEmpty())
        return;
    const QString docum = RequisitesText(source, u"docum"_s);
    const QString kind = RequisitesDocKind({docum, RequisitesText(source, u"Country"_s),
                                            RequisitesText(source, u"TAX_TYPE"_s), series, number,
                                            RequisitesText(source, u"Type"_s),
                                            documentDate(source)});
    regDocs.Append();
    setNewId(regDocs, u"person_reg_doc_id"_s);
    setPersonLink(regDocs, link, person);
    setText(regDocs, u"doc_type"_s, kind);
    if (!issued.isEmpty())
        SetImportedFieldValue(regDocs.FieldByName(u"doc_date"_s),
                              source.FieldByName(u"Where1"_s).Value());
    setText(regDocs, u"org"_s, issuer);
    setText(regDocs, u"doc_place"_s, place);
    setText(regDocs, u"doc_num"_s, number);
    setText(regDocs, u"doc_ser"_s, series);
    setText(regDocs, u"doc_type_name"_s, RequisitesDocKindName(docum, kind));
    regDocs.Post();
}

} // namespace

QString RequisitesText(const TDataSet &source, const QString &column)
{
    return fieldText(source, column);
}

QString RequisitesCountry(const QString &alpha3)
{
    return DbfCountryCode(alpha3);
}

// ---------------------------------------------------------------------------------------------

bool TTaxExemptImporter::Import(const TDataSet &source, TDataSet &taxExempts,
                                TDataSet &shareholder)
{
    if (!m_columnsChecked) {
        m_hasColumns = source.FindField(u"tax_exempt"_s) && source.FindField(u"tax_doc"_s);
        m_columnsChecked = true;
    }
    if (!m_hasColumns)
        return false;
    if (RequisitesText(source, u"tax_exempt"_s) != u"Y"_s)
        return true;
    setText(shareholder, u"tax_exempt_indicator"_s, u"Yes"_s);
    const QString document = RequisitesText(source, u"tax_doc"_s);
    if (!document.isEmpty()) {
        taxExempts.Append();
        const QString key = QString::fromUtf16(kShareholderLink.KeyField);
        taxExempts.FieldByName(key).SetValue(shareholder.FieldByName(key).Value());
        setNewId(taxExempts, u"ol_tax_exempt_id"_s);
        setText(taxExempts, u"tax_document_type_code"_s, u"OTHR"_s);
        setText(taxExempts, u"narrative"_s, document);
        taxExempts.Post();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

TImportDbfToTarn::TImportDbfToTarn()
{
    addPairs(m_ownerFields, kOwnerPairs);
    addPairs(m_shareholderFields, kShareholderPairs);
    addPairs(m_ownerBankFields, kOwnerBankPairs);
    addPairs(m_shareholderRoubleFields, kShareholderRoublePairs);
    for (const char16_t *column : kCurrencyColumns)
        m_shareholderCurrencyFields.Add(QString::fromUtf16(column), QString::fromUtf16(column));
    m_shareholderCurrencyFields.Add(u"add_info"_s, u"bp_add_info"_s);
}

void TImportDbfToTarn::ImportOwner(const TDataSet &source, TDataSet &owner)
{
    if (!isEditing(owner))
        owner.Edit();
    m_ownerFields.CopyMappedFields(source, owner);
    cutIin(source, owner, u"person_code"_s);
    setText(owner, u"person_code"_s, fieldText(owner, u"person_code"_s).toUpper());
    const QString type = RequisitesText(source, u"Type"_s);
    const QString personType = RequisitesPersonType(type);
    setText(owner, u"person_type"_s, personType);
    setText(owner, u"short_name"_s, shortNameOf(personType, fieldText(owner, u"name"_s)));
    const QString country = RequisitesCountry(RequisitesText(source, u"Country"_s));
    for (const QString &field : {u"reg_country"_s, u"nationality"_s, u"post_country"_s})
        setText(owner, field, country);
    const QString taxType = RequisitesText(source, u"TAX_TYPE"_s);
    setText(owner, u"nonresident_type"_s, RequisitesNonresidentType(taxType, type));
    setText(owner, u"tax_category"_s, RequisitesTaxCategory(taxType, type));
    setText(owner, u"tm_own_status"_s, RequisitesOwnStatus(type));
    setText(owner, u"tm_tax_type"_s, RequisitesTaxType(type, taxType));
    setText(owner, u"tm_pay_type"_s, RequisitesPayType(type));
    setText(owner, u"tm_acc_type"_s, u"1"_s);
    if (hasPostAddress(owner))
        setText(owner, u"receiver"_s, fieldText(owner, u"name"_s));
    owner.Post();
}

void TImportDbfToTarn::ImportOwnerPhones(const TDataSet &source, TDataSet &phones,
                                         const TDataSet &owner)
{
    appendPhone(source, phones, owner, kOwnerLink);
}

void TImportDbfToTarn::ImportOwnerRegDocs(const TDataSet &source, TDataSet &regDocs,
                                          const TDataSet &owner)
{
    appendRegDoc(source, regDocs, owner, kOwnerLink);
}

void TImportDbfToTarn::ImportOwnerAccount(const TDataSet &source, TDataSet &accounts,
                                          const TDataSet &owner, TDataSet &bankPropAccounts,
                                          TDataSet &bankProps)
{
    const bool depository = IsDepositoryName(RequisitesText(source, u"BENEFIC"_s));
    const QVariant ownerId = owner.FieldByName(u"owner_list_id"_s).Value();
    accounts.Append();
    accounts.FieldByName(u"owner_list_id"_s).SetValue(ownerId);
    setNewId(accounts, u"owner_account_id"_s);
    setText(accounts, u"account_code"_s, RequisitesText(source, u"OwnerID"_s) + u"_01"_s);
    setText(accounts, u"account_type"_s, u"01"_s);
    setText(accounts, u"transfer_income"_s, depository ? u"Y"_s : u"N"_s);
    setText(accounts, u"tax_concession"_s, u"N"_s);
    if (depository)
        setText(accounts, u"authorizat_receipt"_s, u"Y"_s);
    accounts.Post();
    // Income paid to the depository itself needs no bank requisites of the owner.
    if (depository)
        return;

    bankProps.Append();
    setNewId(bankProps, u"bank_prop_id"_s);
    bankProps.FieldByName(u"owner_list_id"_s).SetValue(ownerId);
    m_ownerBankFields.CopyMappedFields(source, bankProps);
    bankProps.Post();

    bankPropAccounts.Append();
    setNewId(bankPropAccounts, u"bank_prop_acc_id"_s);
    bankPropAccounts.FieldByName(u"bank_prop_id"_s)
        .SetValue(bankProps.FieldByName(u"bank_prop_id"_s).Value());
    setText(bankPropAccounts, u"account_type"_s, fieldText(accounts, u"account_type"_s));
    setText(bankPropAccounts, u"account_code"_s, fieldText(accounts, u"account_code"_s));
    bankPropAccounts.Post();
    fillPayeeName(source, bankProps);
}

void TImportDbfToTarn::ImportShareholder(const TDataSet &source, TDataSet &shareholder)
{
    m_shareholderFields.CopyMappedFields(source, shareholder);
    cutIin(source, shareholder, u"sh_dtl_code"_s);
    setText(shareholder, u"sh_dtl_code"_s, fieldText(shareholder, u"sh_dtl_code"_s).toUpper());
    const QString type = RequisitesText(source, u"Type"_s);
    const QString personType = RequisitesPersonType(type);
    setText(shareholder, u"individual_or_entity"_s, personType);
    setText(shareholder, u"short_name"_s, shortNameOf(personType, fieldText(shareholder, u"name"_s)));
    const QString country = RequisitesCountry(RequisitesText(source, u"Country"_s));
    for (const QString &field : {u"nationality"_s, u"country"_s, u"post_country"_s})
        setText(shareholder, field, country);
    const QString accountType = RequisitesAccountType(RequisitesText(source, u"Depo_Type"_s));
    setText(shareholder, u"account_type"_s, accountType);
    const QString taxType = RequisitesText(source, u"TAX_TYPE"_s);
    setText(shareholder, u"tax_status_code"_s, RequisitesTaxCategory(taxType, type));
    if (fieldText(shareholder, u"tax_exempt_indicator"_s).isEmpty())
        setText(shareholder, u"tax_exempt_indicator"_s, u"No"_s);
    setText(shareholder, u"payment_from_nominee"_s, u"N"_s);
    setText(shareholder, u"nonresident_type"_s, RequisitesNonresidentType(taxType, type));
    setText(shareholder, u"account_code"_s,
            fieldText(shareholder, u"sh_dtl_code"_s) + u'_' + accountType);
    if (hasPostAddress(shareholder))
        setText(shareholder, u"post_name"_s, fieldText(shareholder, u"name"_s));

    // The bank's own codes, when the file did not bring them.
    const std::pair<const char16_t *, QString> ownListCodes[] = {
        {u"tm_own_status", RequisitesOwnStatus(type)},
        {u"tm_tax_type", RequisitesTaxType(type, taxType)},
        {u"tm_pay_type", RequisitesPayType(type)},
        {u"tm_acc_type", u"1"_s},
    };
    for (const auto &[field, code] : ownListCodes)
        if (fieldText(shareholder, QString::fromUtf16(field)).isEmpty())
            setText(shareholder, QString::fromUtf16(field), code);
}

void TImportDbfToTarn::ImportShareholderPhones(const TDataSet &source, TDataSet &phones,
                                               const TDataSet &shareholder)
{
    appendPhone(source, phones, shareholder, kShareholderLink);
}

void TImportDbfToTarn::ImportShareholderRegDocs(const TDataSet &source, TDataSet &regDocs,
                                                const TDataSet &shareholder)
{
    appendRegDoc(source, regDocs, shareholder, kShareholderLink);
}

void TImportDbfToTarn::ImportShareholderBankProps(const TDataSet &source, TDataSet &shareholder,
                                                  TDataSet &bankProps)
{
    if (!isEditing(shareholder))
        shareholder.Edit();
    if (IsDepositoryName(RequisitesText(source, u"BENEFIC"_s))) {
        setText(shareholder, u"payment_from_nominee"_s, u"Y"_s);
    } else if (CurrencyRequisites) {
        bankProps.Append();
        setNewId(bankProps, u"bank_prop_id"_s);
        setPersonLink(bankProps, kShareholderLink, shareholder);
        setText(bankProps, u"prop_curr"_s, u"C"_s);
        m_shareholderCurrencyFields.CopyMappedFields(source, bankProps);
        bankProps.Post();
    } else {
        m_shareholderRoubleFields.CopyMappedFields(source, shareholder);
        fillPayeeName(source, shareholder);
    }
    shareholder.Post();
}

bool TImportDbfToTarn::ImportTaxExemptions(const TDataSet &source, TDataSet &taxExempts,
                                           TDataSet &shareholder)
{
    return m_taxExempts.Import(source, taxExempts, shareholder);
}

void TImportDbfToTarn::fillPayeeName(const TDataSet &source, TDataSet &target) const
{
    if (!FillPayeeName)
        return;
    const bool browsing = !isEditing(target);
    if (browsing)
        target.Edit();
    QString payee = fieldText(target, u"pay_name"_s);
    if (payee.isEmpty())
        payee = RequisitesText(source, u"NAME"_s);
    const QString operatorName = RequisitesText(source, u"OPER_NAME"_s);
    if (!operatorName.isEmpty())
        payee += u", "_s + operatorName;
    setText(target, u"pay_name"_s, payee);
    if (browsing)
        target.Post();
}

} // namespace tarn
