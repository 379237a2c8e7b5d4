/*
 * Fills owner and shareholder rows from one row of a requisites file. For an owner, fixed tables
 * of column pairs copy the plain values, and ImportOwner then derives the coded fields from the
 * owner type, tax type and country. The phone, document and account methods append rows that take
 * their link from the current owner row, so that row must have its key before they are called. For
 * a shareholder, the calls are passed to m_shareholders after the two public switches are copied
 * into it. Values that had to be cut or blanked on the owner side reach the action log through
 * TRequisitesNotes.
 */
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

// Plain pointers to literals let the tables below be constexpr; addPairs makes the strings when an
// importer is built.
struct TFieldPair
{
    const char16_t *Source;
    const char16_t *Target;
};

// Country is copied to post_country only provisionally, as ImportOwner overwrites it with the
// converted code. The name pair matters beyond its own field, because short_name and receiver are
// derived from the copied name.
constexpr TFieldPair kOwnerPairs[] = {
    {u"OwnerID", u"person_code"}, {u"INN", u"inn"},
    {u"Ident_No", u"iin"},        {u"Birthday", u"Birthday"},
    {u"JIndeks", u"reg_index"},   {u"Country", u"post_country"},
    {u"Indeks", u"post_index"},   {u"JAdres", u"reg_address"},
    {u"Adres", u"post_address"},  {u"name", u"name"},
};

// BENEFIC lands in pay_name, which fillPayeeName later reads to decide whether the payee has to
// come from NAME.
constexpr TFieldPair kOwnerBankPairs[] = {
    {u"BANK_NAME", u"bank_name"}, {u"Bank_Town", u"bank_city"}, {u"BANK_BIK", u"bank_bic"},
    {u"CORR_ACC", u"bank_corr"},  {u"BENEF_INN", u"inn"},       {u"Bank_ACC", u"pay_accoun"},
    {u"Oper_ACC", u"addition"},   {u"BENEFIC", u"pay_name"},
};

template <size_t N>
void addPairs(TFieldMappingCollection &mapping, const TFieldPair (&pairs)[N])
{
    // The array size is deduced from the table, so a pair added there needs no change here.
    for (const TFieldPair &pair : pairs)
        mapping.Add(QString::fromUtf16(pair.Source), QString::fromUtf16(pair.Target));
}

// Where a person's phone or document row points at its person: the owner directory's and the
// owner list's data objects read person_id under the key of the person, a plain table row has
// person_id itself.
struct TPersonLink
{
    const char16_t *KeyField;
    // Written to person_type of the phone or document row, next to the link itself.
    const char16_t *PersonType;
};
constexpr TPersonLink kOwnerLink{u"owner_list_id", u"DO"};

bool isEditing(const TDataSet &rows)
{
    // Tells whether a row is already open for writing, so that the caller neither starts a second
    // edit nor posts one it did not open.
    return rows.State() == TDataSetState::Edit || rows.State() == TDataSetState::Insert;
}

QString fieldText(const TDataSet &rows, const QString &field)
{
    // A missing column reads like an empty one, which lets files without the optional columns pass
    // through the same code.
    const TField *found = rows.FindField(field);
    return found ? found->AsString() : QString();
}

// Says in the action log what of a row's values did not go in as read, naming the owner by its
// code as the file gives it: the user can put it right in the directory afterwards.
class TRequisitesNotes final
{
public:
    // The code is taken once, when the object is made, so the source must already stand on the
    // owner's row. Moving the source later does not change the name in the log lines.
    explicit TRequisitesNotes(const TDataSet &source)
        : m_owner(fieldText(source, u"OwnerID"_s))
    {}
    void operator()(const TImportedValueNote &note) const
    {
        ShowLogLine(RequisitesValueNoteLine(m_owner, note));
    }

private:
    QString m_owner;
};

// Sets a field the row may lack (the owner list's shareholder has no nationality, for one);
// an empty text leaves it empty.
void setText(TDataSet &rows, const QString &field, const QString &text,
             const TImportedValueNotes &notes = {})
{
    if (TField *target = rows.FindField(field))
        SetNotedFieldValue(*target, text.isEmpty() ? QVariant() : QVariant(text), notes);
}

void setPersonLink(TDataSet &rows, const TPersonLink &link, const TDataSet &person)
{
    const QString key = QString::fromUtf16(link.KeyField);
    TField *target = rows.FindField(key);
    // With an owner whose owner_list_id is 15, a row that has an owner_list_id field gets 15
    // there; one without it gets 15 in person_id. The value comes from the person's key field in
    // both cases.
    if (!target)
        target = &rows.FieldByName(u"person_id"_s);
    target->SetValue(person.FieldByName(key).Value());
    rows.FieldByName(u"person_type"_s).SetValue(QString::fromUtf16(link.PersonType));
}

void setNewId(TDataSet &rows, const QString &keyField)
{
    // The key field's name is also the name of its counter, so a new kind of row needs a counter
    // called like its key.
    rows.FieldByName(keyField).SetValue(DocCounters().NextId(keyField));
}

QString shortNameOf(const QString &personType, const QString &name)
{
    // A private person's name has no legal form to shorten and is kept whole; names of other types
    // go through AbbreviateLegalForms.
    return personType == u"INDV"_s ? name : AbbreviateLegalForms(name);
}

// Cuts the foreign identification number to its width and says so in the action log.
void cutIin(const TDataSet &source, TDataSet &target, const QString &codeField)
{
    // The length is measured on the file's text, because the copied value may already have been
    // cut by the field. A number "1234567" is logged and stored as "123456", while six characters
    // or fewer pass untouched.
    if (RequisitesText(source, u"Ident_No"_s).size() <= kIinWidth)
        return;
    ShowLogLine(u"[Предупреждение]У клиента \""_s + fieldText(target, codeField) +
                u"\" поле ИИН будет обрезано до 6 символов"_s);
    setText(target, u"iin"_s, fieldText(target, u"iin"_s).left(kIinWidth));
}

bool hasPostAddress(const TDataSet &rows)
{
    // One filled part of the address is enough.
    return !fieldText(rows, u"post_country"_s).isEmpty() ||
           !fieldText(rows, u"post_index"_s).isEmpty() ||
           !fieldText(rows, u"post_address"_s).isEmpty();
}

QDate documentDate(const TDataSet &source)
{
    const TField *field = source.FindField(u"Where1"_s);
    // A missing column and a null value both give an invalid date, as does a text that does not
    // read as one, so the kind of document is then chosen without a date.
    if (!field || field->IsNull())
        return {};
    if (field->DataType() == TFieldType::Date || field->DataType() == TFieldType::DateTime)
        return field->Value().toDateTime().date();
    return ProgramTextToDate(field->AsString().trimmed()).value_or(QDate());
}

void appendPhone(const TDataSet &source, TDataSet &phones, const TDataSet &person,
                 const TPersonLink &link, const TImportedValueNotes &notes)
{
    const QString phone = RequisitesText(source, u"Phone"_s);
    // No row is appended for an empty phone, and no number is drawn from the counter.
    if (phone.isEmpty())
        return;
    phones.Append();
    setNewId(phones, u"phone_id"_s);
    setPersonLink(phones, link, person);
    setText(phones, u"phone_type"_s, u"BIZZ"_s);
    setText(phones, u"phone_num"_s, phone, notes);
    phones.Post();
}

void appendRegDoc(const TDataSet &source, TDataSet &regDocs, const TDataSet &person,
                  const TPersonLink &link, const TImportedValueNotes &notes)
{
    const QString number = RequisitesText(source, u"NNDoc"_s);
    const QString issued = RequisitesText(source, u"Where1"_s);
    const QString issuer = RequisitesText(source, u"Where2"_s);
    const QString place = RequisitesText(source, u"Reg_place"_s);
    const QString series = RequisitesText(source, u"Ser"_s);
    // The document is left out only when all five of its own details are empty. The columns docum
    // and Type do not count, so a row that names a kind of document but gives no details adds
    // nothing.
    if (number.isEmpty() && issued.isEmpty() && issuer.isEmpty() && place.isEmpty() &&
        series.isEmpty())
        return;
    const QString docum = RequisitesText(source, u"docum"_s);
    // The kind is worked out from several columns together, and before Append, so the new row is
    // opened with its inputs ready.
    const QString kind = RequisitesDocKind({docum, RequisitesText(source, u"Country"_s),
                                            RequisitesText(source, u"TAX_TYPE"_s), series, number,
                                            RequisitesText(source, u"Type"_s),
                                            documentDate(source)});
    regDocs.Append();
    setNewId(regDocs, u"person_reg_doc_id"_s);
    setPersonLink(regDocs, link, person);
    setText(regDocs, u"doc_type"_s, kind);
    // The field's own value is passed instead of the text in issued, so a real date column goes in
    // as a date and only a text column is parsed. A non-empty issued also proves that Where1
    // exists, which FieldByName relies on.
    if (!issued.isEmpty())
        SetNotedFieldValue(regDocs.FieldByName(u"doc_date"_s),
                           source.FieldByName(u"Where1"_s).Value(), notes, u"doc_date (Where1)"_s);
    setText(regDocs, u"org"_s, issuer, notes);
    setText(regDocs, u"doc_place"_s, place, notes);
    setText(regDocs, u"doc_num"_s, number, notes);
    setText(regDocs, u"doc_ser"_s, series, notes);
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

QString RequisitesAccountCode(const TDataSet &source)
{
    // An OwnerID of "A17" gives "A17_01".
    return RequisitesText(source, u"OwnerID"_s) + u"_01"_s;
}

QString RequisitesValueNoteLine(const QString &owner, const TImportedValueNote &note)
{
    const QString value = note.Value.toString();
    // Every change other than Blanked gets the wording for a cut, so the function is meant for
    // notes and not for values that went in unchanged. Passing the texts to one arg call keeps a
    // percent sign inside a value from being taken for a placeholder.
    if (note.Change == TImportedValueChange::Blanked)
        return u"[Предупреждение]У клиента \"%1\" поле %2 не заполнено: \"%3\" не является "
               "датой"_s.arg(owner, note.Field, value);
    return u"[Предупреждение]У клиента \"%1\" поле %2 обрезано до %3 символов, в файле: "
           "\"%4\""_s.arg(owner, note.Field, QString::number(note.Width), value);
}

// ---------------------------------------------------------------------------------------------

TImportDbfToTarn::TImportDbfToTarn()
{
    addPairs(m_ownerFields, kOwnerPairs);
    addPairs(m_ownerBankFields, kOwnerBankPairs);
}

void TImportDbfToTarn::ImportOwner(const TDataSet &source, TDataSet &owner)
{
    // A row the caller has just inserted stays in its insert state; a row being browsed is opened
    // for editing.
    if (!isEditing(owner))
        owner.Edit();
    const TRequisitesNotes notes(source);
    // The foreign number's cut has a warning of its own, and the post country is written anew
    // from the country code below.
    m_ownerFields.CopyMappedFields(source, owner, [&notes](const TImportedValueNote &note) {
        // Takes "iin" out of a label such as "iin (Ident_No)". The two fields are compared by this
        // name, so the filter depends on the label that CopyMappedFields builds.
        const QString target = note.Field.section(u' ', 0, 0);
        if (target != u"iin"_s && target != u"post_country"_s)
            notes(note);
    });
    // Must follow the mapping, since it shortens the copied iin and reads the owner's code from
    // the target. Standing before the upper-casing, it logs the code in the file's own letter
    // case.
    cutIin(source, owner, u"person_code"_s);
    setText(owner, u"person_code"_s, fieldText(owner, u"person_code"_s).toUpper());
    const QString type = RequisitesText(source, u"Type"_s);
    const QString personType = RequisitesPersonType(type);
    setText(owner, u"person_type"_s, personType);
    // The name is read back from the owner row, so the short form starts from what was stored
    // there, after any cut to the field's width.
    setText(owner, u"short_name"_s, shortNameOf(personType, fieldText(owner, u"name"_s)), notes);
    const QString country = RequisitesCountry(RequisitesText(source, u"Country"_s));
    // One converted code fills all three fields and replaces the three-letter code the mapping
    // left in post_country. When no code is found, the three are left empty.
    for (const QString &field : {u"reg_country"_s, u"nationality"_s, u"post_country"_s})
        setText(owner, field, country);
    const QString taxType = RequisitesText(source, u"TAX_TYPE"_s);
    setText(owner, u"nonresident_type"_s, RequisitesNonresidentType(taxType, type));
    setText(owner, u"tax_category"_s, RequisitesTaxCategory(taxType, type));
    setText(owner, u"tm_own_status"_s, RequisitesOwnStatus(type));
    // This call takes the owner's type first and the tax type second, the reverse of the
    // nonresident and tax category calls. Both are strings, so the compiler will not notice a
    // swap.
    setText(owner, u"tm_tax_type"_s, RequisitesTaxType(type, taxType));
    setText(owner, u"tm_pay_type"_s, RequisitesPayType(type));
    setText(owner, u"tm_acc_type"_s, u"1"_s);
    // Checked after the country has been written, so it judges the final address fields and not
    // the copied ones.
    if (hasPostAddress(owner))
        setText(owner, u"receiver"_s, fieldText(owner, u"name"_s), notes);
    owner.Post();
}

void TImportDbfToTarn::ImportOwnerPhones(const TDataSet &source, TDataSet &phones,
                                         const TDataSet &owner)
{
    // The temporary is wrapped in a std::function for the length of the call and holds its own
    // copy of the owner's code.
    appendPhone(source, phones, owner, kOwnerLink, TRequisitesNotes(source));
}

void TImportDbfToTarn::ImportOwnerRegDocs(const TDataSet &source, TDataSet &regDocs,
                                          const TDataSet &owner)
{
    appendRegDoc(source, regDocs, owner, kOwnerLink, TRequisitesNotes(source));
}

void TImportDbfToTarn::ImportOwnerAccount(const TDataSet &source, TDataSet &accounts,
                                          const TDataSet &owner, TDataSet &bankPropAccounts,
                                          TDataSet &bankProps)
{
    // The beneficiary's name decides the whole branch: a depository sets transfer_income and
    // authorizat_receipt to "Y" and ends after the account row, while other names get "N" and go
    // on to the bank requisites.
    const bool depository = IsDepositoryName(RequisitesText(source, u"BENEFIC"_s));
    const QVariant ownerId = owner.FieldByName(u"owner_list_id"_s).Value();
    accounts.Append();
    // The account is tied to its owner directly by the key, without the person_type that phones
    // and documents carry.
    accounts.FieldByName(u"owner_list_id"_s).SetValue(ownerId);
    setNewId(accounts, u"owner_account_id"_s);
    setText(accounts, u"account_code"_s, RequisitesAccountCode(source));
    setText(accounts, u"account_type"_s, u"01"_s);
    setText(accounts, u"transfer_income"_s, depository ? u"Y"_s : u"N"_s);
    setText(accounts, u"tax_concession"_s, u"N"_s);
    if (depository)
        setText(accounts, u"authorizat_receipt"_s, u"Y"_s);
    accounts.Post();
    // Income paid to the depository itself needs no bank requisites of the owner.
    if (depository)
        return;

    // The requisites are posted before the row that joins them to the account, because that row
    // takes its bank_prop_id from the current bankProps row.
    bankProps.Append();
    setNewId(bankProps, u"bank_prop_id"_s);
    bankProps.FieldByName(u"owner_list_id"_s).SetValue(ownerId);
    const TRequisitesNotes notes(source);
    m_ownerBankFields.CopyMappedFields(source, bankProps, notes);
    bankProps.Post();

    bankPropAccounts.Append();
    setNewId(bankPropAccounts, u"bank_prop_acc_id"_s);
    bankPropAccounts.FieldByName(u"bank_prop_id"_s)
        .SetValue(bankProps.FieldByName(u"bank_prop_id"_s).Value());
    // Type and code are read back from the account row appended above, so accounts must still
    // stand on it; the two rows then agree even if a field had to shorten the code.
    setText(bankPropAccounts, u"account_type"_s, fieldText(accounts, u"account_type"_s));
    setText(bankPropAccounts, u"account_code"_s, fieldText(accounts, u"account_code"_s));
    bankPropAccounts.Post();
    // Runs on the requisites row that was posted above, so it reopens and posts that row itself.
    // It needs the mapping to have put BENEFIC into pay_name first.
    fillPayeeName(source, bankProps, notes);
}

// The shareholder half is the owner-list import's own mapping, over the source row read as
// that import reads a file's row.
const TDbfShareholderImporter &TImportDbfToTarn::shareholderImporter()
{
    // The switches are copied on each call, so a caller may change them between two imports and
    // the next shareholder call follows the new setting.
    m_shareholders.FillPayeeName = FillPayeeName;
    m_shareholders.CurrencyRequisites = CurrencyRequisites;
    return m_shareholders;
}

void TImportDbfToTarn::ImportShareholder(const TDataSet &source, TDataSet &shareholder)
{
    // The source is converted anew in each of the shareholder methods, so it must stand on the
    // same file row through all the calls for one shareholder.
    shareholderImporter().ImportShareholder(OwnerListImportRowOf(source), shareholder);
}

void TImportDbfToTarn::ImportShareholderPhones(const TDataSet &source, TDataSet &phones,
                                               const TDataSet &shareholder)
{
    shareholderImporter().ImportShareholderPhones(OwnerListImportRowOf(source), phones,
                                                  shareholder);
}

void TImportDbfToTarn::ImportShareholderRegDocs(const TDataSet &source, TDataSet &regDocs,
                                                const TDataSet &shareholder)
{
    shareholderImporter().ImportShareholderRegDocs(OwnerListImportRowOf(source), regDocs,
                                                   shareholder);
}

void TImportDbfToTarn::ImportShareholderBankProps(const TDataSet &source, TDataSet &shareholder,
                                                  TDataSet &bankProps)
{
    shareholderImporter().ImportShareholderBankProps(OwnerListImportRowOf(source), shareholder,
                                                     bankProps);
}

bool TImportDbfToTarn::ImportTaxExemptions(const TDataSet &source, TDataSet &taxExempts,
                                           TDataSet &shareholder)
{
    // The result is the importer's own and tells whether the file has exemption columns, not
    // whether an exemption was added.
    return shareholderImporter().ImportTaxExemptions(OwnerListImportRowOf(source), taxExempts,
                                                     shareholder);
}

void TImportDbfToTarn::fillPayeeName(const TDataSet &source, TDataSet &target,
                                     const TImportedValueNotes &notes) const
{
    // With the switch off, pay_name keeps what the mapping copied, and OPER_NAME is not added.
    if (!FillPayeeName)
        return;
    // The state is remembered so that the row is posted below only if it was opened here; an edit
    // the caller had begun stays open for the caller to finish.
    const bool browsing = !isEditing(target);
    if (browsing)
        target.Edit();
    QString payee = fieldText(target, u"pay_name"_s);
    if (payee.isEmpty())
        payee = RequisitesText(source, u"NAME"_s);
    const QString operatorName = RequisitesText(source, u"OPER_NAME"_s);
    // With an empty pay_name, NAME "Alfa" and OPER_NAME "Beta" the payee becomes "Alfa, Beta"; a
    // filled pay_name takes the place of "Alfa". The joined text may outgrow the field, and the
    // cut is then logged through notes.
    if (!operatorName.isEmpty())
        payee += u", "_s + operatorName;
    setText(target, u"pay_name"_s, payee, notes);
    if (browsing)
        target.Post();
}

} // namespace tarn
