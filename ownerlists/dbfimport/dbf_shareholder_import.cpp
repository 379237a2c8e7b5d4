#include "dbf_shareholder_import.h"

#include <documents/lookups/text_helpers.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/log_viewer.h>
#include <foundation/text/text_utils.h>

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

namespace {

struct TColumnPair
{
    const char16_t *Source;
    const char16_t *Target;
};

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

constexpr TColumnPair kRoubleColumns[] = {
    {u"BANK_NAME", u"bank_name"},       {u"BENEFIC", u"pay_name"},
    {u"BENEF_INN", u"pay_inn"},         {u"CORR_ACC", u"bank_corr_code"},
    {u"Bank_ACC", u"pay_account_code"}, {u"Bank_BIK", u"ruic"},
    {u"Bank_Town", u"bank_city"},       {u"OPER_ACC", u"pay_add_info"},
};

constexpr const char16_t *kCurrencyColumns[] = {
    u"currency_c", u"ow_acc_n1", u"ow_acc_n2",  u"ow_addr1",   u"ow_addr2",   u"owner_inn",
    u"owner_iin",  u"ow_acc",    u"ow_swift",   u"ow_bn_n1",   u"ow_bn_n2",   u"ow_bn_a1",
    u"ow_bn_a2",   u"ow_b_swift", u"ow_b_bic",  u"bank_acc_c", u"md_bn_n1",   u"md_bn_n2",
    u"md_bn_a1",   u"md_bn_a2",  u"md_b_swift", u"md_b_bic",
};

// Writes value into the field when the dataset has it; the field's width cuts the text.
void putField(TDataSet &set, const QString &field, const QVariant &value)
{
    if (TField *target = set.FindField(field)) {
        if (target->Size() > 0 && value.typeId() == QMetaType::QString)
            target->SetValue(value.toString().left(target->Size()));
        else
            target->SetValue(value);
    }
}

QString fieldText(const TDataSet &set, const QString &field)
{
    const TField *found = set.FindField(field);
    return found ? found->AsString() : QString();
}

// Only the mapped columns: a column the file does not have leaves the field alone.
void copyColumnPairs(const TOwnerListImportRow &row, TDataSet &set, const TColumnPair *begin,
               const TColumnPair *end)
{
    for (const TColumnPair *pair = begin; pair != end; ++pair) {
        const QString source = QString::fromUtf16(pair->Source);
        if (row.Has(source))
            putField(set, QString::fromUtf16(pair->Target), row.Value(source));
    }
}

bool isIndividual(const QString &type)
{
    return type == u"1"_s || type == u"3"_s;
}

void editShareholder(TDataSet &set)
{
    if (set.State() != TDataSetState::Edit && set.State() != TDataSetState::Insert)
        set.Edit();
}

qint32 rowImportId(const QString &key)
{
    return DocCounters().NextId(key);
}

// A row of the shareholder's phones, documents or requisites points at it: the owner list's
// data sets through ol_shareholder_id, a plain table row (person_id) otherwise.
void putShareholderLink(TDataSet &set, const TDataSet &shareholder)
{
    const QVariant id = shareholder.FieldByName(u"ol_shareholder_id"_s).Value();
    if (set.FindField(u"ol_shareholder_id"_s))
        putField(set, u"ol_shareholder_id"_s, id);
    else
        putField(set, u"person_id"_s, id);
    putField(set, u"person_type"_s, u"O2"_s);
}

} // namespace

TOwnerListImportRow OwnerListImportRowOf(const TDataSet &source)
{
    TOwnerListImportRow row;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField &field = *source.Field(i);
        const bool date =
            field.DataType() == TFieldType::Date || field.DataType() == TFieldType::DateTime;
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
    if (taxType == u"5"_s && type == u"2"_s)
        return u"2"_s;
    return {};
}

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
    return types.value(depoType, u"01"_s);
}

QString DbfDocumentKind(const TOwnerListImportRow &row)
{
    const QString docum = row.Trimmed(u"Docum"_s);
    const bool person = isIndividual(row.Trimmed(u"Type"_s));
    static const QRegularExpression series(u"^[0-9 \\-]*$"_s);
    static const QRegularExpression number(u"^[0-9]*$"_s);
    if (docum == u"1"_s && person) {
        const bool passport = row.Trimmed(u"Country"_s) == u"RUS"_s &&
                              row.Trimmed(u"TAX_TYPE"_s) == u"1"_s &&
                              series.match(row.Value(u"Ser"_s)).hasMatch() &&
                              number.match(row.Trimmed(u"NNDoc"_s)).hasMatch();
        return passport ? u"21"_s : u"00"_s;
    }
    if (docum == u"1"_s || docum == u"2"_s || docum == u"3"_s)
        return person ? u"00"_s : u"OTHR"_s;
    if (docum == u"4"_s && person)
        return u"03"_s;
    if (docum == u"6"_s && !person) {
        const QDate issued = OwnerListImportDate(row.Value(u"Where1"_s));
        return issued.isValid() && issued >= QDate(2002, 7, 1) ? u"REGN"_s : u"STIC"_s;
    }
    if (docum == u"7"_s && !person)
        return u"LICS"_s;
    if (docum == u"9"_s && !person)
        return u"INCR"_s;
    return person ? u"00"_s : u"OTHR"_s;
}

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
    copyColumnPairs(row, shareholder, std::begin(kShareholderColumns), std::end(kShareholderColumns));
    const QString given = fieldText(shareholder, u"sh_dtl_code"_s);
    if (row.Trimmed(u"Ident_NO"_s).size() > 6)
        ShowLogLine(u"[Предупреждение]У клиента \"%1\" поле ИИН будет обрезано до 6 символов"_s
                        .arg(given));
    const QString code = given.toUpper();
    putField(shareholder, u"iin"_s, row.Trimmed(u"Ident_NO"_s).left(6));
    putField(shareholder, u"sh_dtl_code"_s, code);

    const QString type = row.Trimmed(u"Type"_s);
    const QString taxType = row.Trimmed(u"TAX_TYPE"_s);
    const QString personType = DbfPersonType(type);
    const QString name = row.Value(u"Name"_s);
    putField(shareholder, u"individual_or_entity"_s, personType);
    putField(shareholder, u"short_name"_s,
        personType == u"INDV"_s ? name : AbbreviateLegalForms(name));
    const QString country = DbfCountryCode(row.Trimmed(u"Country"_s));
    putField(shareholder, u"nationality"_s, country);
    putField(shareholder, u"country"_s, country);
    putField(shareholder, u"post_country"_s, country);
    const QString accountType = DbfAccountType(row.Trimmed(u"DEPO_TYPE"_s));
    putField(shareholder, u"account_type"_s, accountType);
    putField(shareholder, u"tax_status_code"_s, DbfTaxCategory(taxType, type));
    if (fieldText(shareholder, u"tax_exempt_indicator"_s).isEmpty())
        putField(shareholder, u"tax_exempt_indicator"_s, u"No"_s);
    putField(shareholder, u"payment_from_nominee"_s, u"N"_s);
    putField(shareholder, u"nonresident_type"_s, DbfNonresidentType(taxType, type));
    putField(shareholder, u"account_code"_s, QString(code + u"_"_s + accountType));
    if (!country.isEmpty() || !row.Trimmed(u"Indeks"_s).isEmpty() ||
        !row.Trimmed(u"Adres"_s).isEmpty())
        putField(shareholder, u"post_name"_s, name);
    const auto fillEmpty = [&](const QString &field, const QString &value) {
        if (fieldText(shareholder, field).trimmed().isEmpty())
            putField(shareholder, field, value);
    };
    fillEmpty(u"tm_own_status"_s, DbfOwnerStatus(type));
    fillEmpty(u"tm_tax_type"_s, DbfTmTaxType(type, taxType));
    fillEmpty(u"tm_pay_type"_s, DbfPayType(type));
    fillEmpty(u"tm_acc_type"_s, u"1"_s);
}

void TDbfShareholderImporter::ImportShareholderBankProps(const TOwnerListImportRow &row,
                                                         TDataSet &shareholder,
                                                         TDataSet &bankProps) const
{
    editShareholder(shareholder);
    if (IsDepositoryName(row.Value(u"BENEFIC"_s))) {
        putField(shareholder, u"payment_from_nominee"_s, u"Y"_s);
        shareholder.Post();
        return;
    }
    if (CurrencyRequisites) {
        shareholder.Post();
        bankProps.Append();
        putField(bankProps, u"bank_prop_id"_s, rowImportId(u"bank_prop_id"_s));
        putShareholderLink(bankProps, shareholder);
        putField(bankProps, u"prop_curr"_s, u"C"_s);
        for (const char16_t *column : kCurrencyColumns) {
            const QString name = QString::fromUtf16(column);
            if (row.Has(name))
                putField(bankProps, name, row.Value(name));
        }
        if (row.Has(u"add_info"_s))
            putField(bankProps, u"bp_add_info"_s, row.Value(u"add_info"_s));
        bankProps.Post();
        return;
    }
    copyColumnPairs(row, shareholder, std::begin(kRoubleColumns), std::end(kRoubleColumns));
    if (FillPayeeName) {
        // The bank's branch follows the payee, whether the file named one or not.
        QString payee = fieldText(shareholder, u"pay_name"_s);
        if (payee.trimmed().isEmpty())
            payee = row.Value(u"Name"_s);
        if (!row.Trimmed(u"OPER_NAME"_s).isEmpty())
            payee += u", "_s + row.Trimmed(u"OPER_NAME"_s);
        putField(shareholder, u"pay_name"_s, payee);
    }
    shareholder.Post();
}

void TDbfShareholderImporter::ImportShareholderRegDocs(const TOwnerListImportRow &row,
                                                       TDataSet &docs,
                                                       const TDataSet &shareholder) const
{
    const bool none = row.Trimmed(u"NNDoc"_s).isEmpty() && row.Trimmed(u"Where1"_s).isEmpty() &&
                      row.Trimmed(u"Where2"_s).isEmpty() &&
                      row.Trimmed(u"Reg_place"_s).isEmpty() && row.Trimmed(u"Ser"_s).isEmpty();
    if (none)
        return;
    const QString kind = DbfDocumentKind(row);
    docs.Append();
    putField(docs, u"person_reg_doc_id"_s, rowImportId(u"person_reg_doc_id"_s));
    putShareholderLink(docs, shareholder);
    putField(docs, u"doc_type"_s, kind);
    const QDate issued = OwnerListImportDate(row.Value(u"Where1"_s));
    if (issued.isValid())
        putField(docs, u"doc_date"_s, issued);
    putField(docs, u"org"_s, row.Value(u"Where2"_s));
    putField(docs, u"doc_place"_s, row.Value(u"Reg_place"_s));
    putField(docs, u"doc_num"_s, row.Value(u"NNDoc"_s));
    putField(docs, u"doc_ser"_s, row.Value(u"Ser"_s));
    putField(docs, u"doc_type_name"_s, DbfDocumentName(row.Trimmed(u"Docum"_s), kind));
    docs.Post();
}

void TDbfShareholderImporter::ImportShareholderPhones(const TOwnerListImportRow &row,
                                                      TDataSet &phones,
                                                      const TDataSet &shareholder) const
{
    if (row.Trimmed(u"Phone"_s).isEmpty())
        return;
    phones.Append();
    putField(phones, u"phone_id"_s, rowImportId(u"phone_id"_s));
    putShareholderLink(phones, shareholder);
    putField(phones, u"phone_type"_s, u"BIZZ"_s);
    putField(phones, u"phone_num"_s, row.Trimmed(u"Phone"_s));
    phones.Post();
}

bool TDbfShareholderImporter::ImportTaxExemptions(const TOwnerListImportRow &row,
                                                  TDataSet &exempts, TDataSet &shareholder) const
{
    if (!row.Has(u"TAX_EXEMPT"_s) || !row.Has(u"TAX_DOC"_s))
        return false;
    if (row.Trimmed(u"TAX_EXEMPT"_s) != u"Y"_s)
        return true;
    putField(shareholder, u"tax_exempt_indicator"_s, u"Yes"_s);
    if (!row.Trimmed(u"TAX_DOC"_s).isEmpty()) {
        exempts.Append();
        putField(exempts, u"ol_shareholder_id"_s,
            shareholder.FieldByName(u"ol_shareholder_id"_s).Value());
        putField(exempts, u"ol_tax_exempt_id"_s, rowImportId(u"ol_tax_exempt_id"_s));
        putField(exempts, u"tax_document_type_code"_s, u"OTHR"_s);
        putField(exempts, u"narrative"_s, row.Trimmed(u"TAX_DOC"_s));
        exempts.Post();
    }
    return true;
}

} // namespace tarn
