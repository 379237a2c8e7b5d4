/*
 * Puts one row of payment requisites on screen and checks it before saving, in a rouble frame and
 * a foreign-currency frame over a common base. Each constructor ties its edits to column names
 * through the field binder, and SetDataSet then supplies the row. SetupChecks fills the check
 * collection, and ResetChecks adjusts it by asking the derived frame's IsBlockEmpty whether the
 * row holds anything. CheckData runs these field checks together with rules that compare several
 * edits, and reports each failure to the syntax checker beside the edit concerned.
 */
#include "bank_requisites_frames.h"

#include "ui_currency_req2.h"
#include "ui_ruble_requisitions2.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/system/widget_utils.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Drops the typed characters NumericKeyFilter refuses.
class TNumericKeys final : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press before the edit sees it. Only a text of exactly one
    // character from the space upwards is tested, so Backspace (U+0008), Enter and keys without
    // text, such as the arrows, reach the edit.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (text.size() == 1 && text.front() >= u' ' && NumericKeyFilter(text.front()).isNull())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The characters the SWIFT-style blocks admit.
QValidator *makeSwiftCharacters(QObject *parent)
{
    // The validator matches the whole text, so one character outside the set, such as a Cyrillic
    // letter, makes an input unacceptable. The star also admits an empty text, without which an
    // edit could not be cleared. The parent owns the validator.
    return new QRegularExpressionValidator(
        QRegularExpression(u"[0-9A-Za-z .,\\-()/'+:?]*"_s), parent);
}

// Reads the row, not the edits. A missing or closed dataset counts as empty, and a column the row
// lacks is skipped, so rows with fewer columns can use the same list. The text is not trimmed: a
// single space counts as filled.
bool fieldTextsEmpty(const TDataSet *dataSet, const QStringList &names)
{
    if (!dataSet || !dataSet->Active())
        return true;
    for (const QString &name : names) {
        const TField *field = dataSet->FindField(name);
        if (field && !field->AsString().isEmpty())
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TframeCustomBankRequisition::TframeCustomBankRequisition(QWidget *parent)
    : TFrameBaseTypeF(parent)
{}

TframeCustomBankRequisition::~TframeCustomBankRequisition() = default;

// Works in two passes: it first copies the field and caption of each ckRequiredInBlock item, then
// changes the collection. Removing items while walking them by index would shift the rest, and the
// copied strings do not depend on items that may go.
void TframeCustomBankRequisition::ResetChecks()
{
    TCheckCollection &checks = GetChecks();
    QList<std::pair<QString, QString>> inBlock; // field, caption
    for (int i = 0; i < checks.Count(); ++i) {
        if (const auto *check = dynamic_cast<const TCustomCheckItem *>(&checks.GetItem(i));
            check && check->Kind == TCheckKind::ckRequiredInBlock)
            inBlock.append({check->FieldName, check->Caption});
    }
    // Without block-required fields the plain ckRequired checks set up elsewhere stay as they are.
    if (inBlock.isEmpty())
        return;
    // The removal comes before the emptiness test, so a block that has just been cleared loses its
    // requirements, and a filled one does not collect a second ckRequired for the same field.
    for (const auto &[field, caption] : std::as_const(inBlock))
        checks.RemoveCheck(field, TCheckKind::ckRequired);
    if (IsBlockEmpty())
        return;
    for (const auto &[field, caption] : std::as_const(inBlock))
        checks.AddCheck(field, caption, TCheckKind::ckRequired);
}

// ---------------------------------------------------------------------------------------------

TfrmRubleRequisitions2::TfrmRubleRequisitions2(QWidget *parent)
    : TframeCustomBankRequisition(parent)
    , ui(std::make_unique<Ui::TfrmRubleRequisitions2>())
{
    ui->setupUi(this);
    bindFields();
    // The width follows the length limit: an edit limited to 9 characters gets at least 120
    // pixels, one limited to 20 gets 260, as does one left at Qt's default limit of 32767.
    for (QLineEdit *edit : {ui->edBankName, ui->edBankCity, ui->edBankBIC, ui->edBankCorr,
                            ui->edPayAccoun, ui->edINN, ui->edPayName, ui->edKPP, ui->edAddition})
        edit->setMinimumWidth(edit->maxLength() <= 12 ? 120 : 260);
    // Each filter is a child of the edit it watches and is deleted with it.
    for (QLineEdit *account : {ui->edBankCorr, ui->edPayAccoun})
        account->installEventFilter(new TNumericKeys(account));
}

// Replaces five of the nine names; the bank name, city, recipient and KPP keep the defaults of the
// structure.
TRubleRequisiteFields TRubleRequisiteFields::OwnerListShareholder()
{
    TRubleRequisiteFields fields;
    fields.Bic = u"ruic"_s;
    fields.Corr = u"bank_corr_code"_s;
    fields.Account = u"pay_account_code"_s;
    fields.Inn = u"pay_inn"_s;
    fields.Addition = u"pay_add_info"_s;
    return fields;
}

// The names are stored before binding because bindFields reads them from m_fields. SetupChecks and
// IsBlockEmpty use the same names, so checks built earlier still refer to the old columns until
// SetupChecks runs again.
void TfrmRubleRequisitions2::SetFields(const TRubleRequisiteFields &fields)
{
    m_fields = fields;
    bindFields();
}

void TfrmRubleRequisitions2::bindFields()
{
    const std::pair<QLineEdit *, const QString *> bindings[] = {
        {ui->edBankName, &m_fields.BankName}, {ui->edBankCity, &m_fields.BankCity},
        {ui->edBankBIC, &m_fields.Bic},       {ui->edBankCorr, &m_fields.Corr},
        {ui->edPayAccoun, &m_fields.Account}, {ui->edINN, &m_fields.Inn},
        {ui->edPayName, &m_fields.PayName},   {ui->edKPP, &m_fields.Kpp},
        {ui->edAddition, &m_fields.Addition}};
    // A hidden KPP is passed over, so that a SetFields call after HideKpp does not bind it again.
    for (const auto &[edit, field] : bindings)
        if (!m_kppHidden || edit != ui->edKPP)
            ds().Bind(edit, *field);
}

// Defined here, where the generated Ui class is complete, as the unique_ptr must see the whole
// type to delete it.
TfrmRubleRequisitions2::~TfrmRubleRequisitions2() = default;

QLineEdit *TfrmRubleRequisitions2::edBankName() const { return ui->edBankName; }
QLineEdit *TfrmRubleRequisitions2::edBankCity() const { return ui->edBankCity; }
QLineEdit *TfrmRubleRequisitions2::edBankBIC() const { return ui->edBankBIC; }
QLineEdit *TfrmRubleRequisitions2::edBankCorr() const { return ui->edBankCorr; }
QLineEdit *TfrmRubleRequisitions2::edPayAccoun() const { return ui->edPayAccoun; }
QLineEdit *TfrmRubleRequisitions2::edINN() const { return ui->edINN; }
QLineEdit *TfrmRubleRequisitions2::edPayName() const { return ui->edPayName; }
QLineEdit *TfrmRubleRequisitions2::edKPP() const { return ui->edKPP; }
QLineEdit *TfrmRubleRequisitions2::edAddition() const { return ui->edAddition; }

void TfrmRubleRequisitions2::SetupChecks(TDataSet *dataSet)
{
    TframeCustomBankRequisition::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(m_fields.BankName, u"Банк получателя"_s, TCheckKind::ckRequired);
    checks.AddCheck(m_fields.BankCity, u"Город банка получателя"_s, TCheckKind::ckRequired);
    checks.AddCheck(m_fields.Bic, u"БИК"_s, TCheckKind::ckRequired);
    checks.AddCheck(m_fields.Corr, u"Сч.№"_s, TCheckKind::ckRequired);
    checks.AddCheck(m_fields.Account, u"Сч.№"_s, TCheckKind::ckRequired);
    if (InnRequired)
        checks.AddCheck(m_fields.Inn, u"ИНН"_s, TCheckKind::ckRequired);
    // Added whether or not the INN is required, so an optional INN has its characters checked too.
    checks.AddCheck(m_fields.Inn, u"ИНН"_s, TCheckKind::ckDigits);
    checks.AddCheck(m_fields.PayName, u"Получатель"_s, TCheckKind::ckRequired);
    if (!m_kppHidden)
        checks.AddLengthCheck(m_fields.Kpp, u"КПП"_s, 9);
}

void TfrmRubleRequisitions2::HideKpp()
{
    // The flag governs later bindFields and SetupChecks calls, while the lines below undo what
    // earlier ones did. Nothing sets it back, so hiding lasts for the life of the frame.
    m_kppHidden = true;
    ds().Unbind(ui->edKPP);
    ui->edKPP->hide();
    ui->lbKPP->hide();
    GetChecks().RemoveChecks(m_fields.Kpp);
}

// A rouble account of twenty characters carries the currency code 810 in its 6th to 8th
// places; twenty zeros stand for no account.
bool TfrmRubleRequisitions2::checkRoubleCode(QLineEdit *edit)
{
    const QString account = edit->text();
    // Counting from zero, mid(5, 3) takes the 6th to 8th characters: 40702810900000000001 gives
    // 810 and passes, while 40702840900000000001 gives 840 and is reported. A text of any other
    // length, an empty one included, is no error here.
    if (account.size() != 20 || account == QString(20, u'0') || account.mid(5, 3) == u"810"_s)
        return true;
    SyntaxChecker().AddError(lvError,
                             u"В 6,7,8 разрядах счета "_s + account +
                                 u" для рублевых счетов должен быть код 810"_s,
                             edit, -1);
    return false;
}

bool TfrmRubleRequisitions2::CheckData()
{
    // Each check stands to the left of the && so that it runs even after an earlier failure;
    // written the other way round, the first error would keep the later ones from being reported.
    bool result = CheckBankRequisiteEdits(ui->edBankBIC, ui->edBankCorr, ui->edPayAccoun);
    result = TframeCustomBankRequisition::CheckData() && result;
    result = checkRoubleCode(ui->edBankCorr) && result;
    result = checkRoubleCode(ui->edPayAccoun) && result;
    // An empty INN passes this test because whether it may be empty is decided by the required
    // check. A text of 11 characters is reported.
    const qsizetype innLength = ui->edINN->text().size();
    if (innLength != 0 && innLength != 10 && innLength != 12) {
        SyntaxChecker().AddError(lvError, u"ИНН должен быть строкой длиной 10 или 12 символов"_s,
                                 ui->edINN, -1);
        result = false;
    }
    return result;
}

// The KPP is not among the names, so a row with nothing but a KPP still counts as empty and does
// not bring the block's requirements into force.
bool TfrmRubleRequisitions2::IsBlockEmpty() const
{
    return fieldTextsEmpty(ds().DataSet(),
                           {m_fields.BankName, m_fields.BankCity, m_fields.Inn, m_fields.PayName,
                            m_fields.Bic, m_fields.Corr, m_fields.Account, m_fields.Addition});
}

// ---------------------------------------------------------------------------------------------

TfrmCurrencyReq2::TfrmCurrencyReq2(QWidget *parent)
    : TframeCustomBankRequisition(parent)
    , ui(std::make_unique<Ui::TfrmCurrencyReq2>())
{
    ui->setupUi(this);
    ui->ceCurrencyCode->setMaxLength(3);
    SetupCodeNameLookup(*ui->ceCurrencyCode, u"currency_code"_s, u"name"_s,
                        u"Код валюты/ Currency"_s, ui->edCurrencyName);
    ui->ceCurrencyCode->SetSQLText(
        u"select currency_code, name from currencies order by currency_code"_s);
    ui->ceCurrencyCode->SetNameNotFoundStr(u"Код валюты не найден!"_s);
    // The code edit is a composite control and goes through BindControl; the plain line edits
    // below use Bind.
    ds().BindControl(ui->ceCurrencyCode, u"currency_c"_s);
    const std::pair<QLineEdit *, const char16_t *> bindings[] = {
        {ui->edOwAcc, u"ow_acc"},         {ui->edOwSwift, u"ow_swift"},
        {ui->edOwAccN1, u"ow_acc_n1"},    {ui->edOwAccN2, u"ow_acc_n2"},
        {ui->edOwAddr1, u"ow_addr1"},     {ui->edOwAddr2, u"ow_addr2"},
        {ui->edOwnerInn, u"owner_inn"},   {ui->edOwnerIin, u"owner_iin"},
        {ui->edBankAccC, u"bank_acc_c"},  {ui->edOwBSwift, u"ow_b_swift"},
        {ui->edOwBnN1, u"ow_bn_n1"},      {ui->edOwBnN2, u"ow_bn_n2"},
        {ui->edOwBnA1, u"ow_bn_a1"},      {ui->edOwBnA2, u"ow_bn_a2"},
        {ui->edOwBBic, u"ow_b_bic"},      {ui->edMdBSwift, u"md_b_swift"},
        {ui->edMdBnN1, u"md_bn_n1"},      {ui->edMdBnN2, u"md_bn_n2"},
        {ui->edMdBnA1, u"md_bn_a1"},      {ui->edMdBnA2, u"md_bn_a2"},
        {ui->edMdBBic, u"md_b_bic"}};
    // Every edit gets a validator of its own, which it owns. The edits hidden further down are in
    // this list as well, so they stay bound to their columns.
    for (const auto &[edit, field] : bindings) {
        ds().Bind(edit, QString::fromUtf16(field));
        edit->setValidator(makeSwiftCharacters(edit));
        edit->setMinimumWidth(edit->maxLength() <= 12 ? 120 : 300);
    }
    // The blocks identify parties by name and SWIFT code; BIK and INN/IIN are not asked here.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             ui->edOwnerInn, ui->lbOwnerInn, ui->edOwnerIin, ui->lbOwnerIin, ui->edOwBBic,
             ui->lbOwBBic, ui->edMdBBic, ui->lbMdBBic, ui->pnAddInfo})
        hidden->hide();
    // textChanged fires for changes made by the program as well as for typing, so the slot also
    // runs when another row is shown and has to test the dataset's state itself.
    for (QLineEdit *edit : {ui->edOwSwift, ui->edOwBSwift, ui->edMdBSwift, ui->edBankAccC})
        connect(edit, &QLineEdit::textChanged, this, &TfrmCurrencyReq2::edOwSwiftChange);
}

TfrmCurrencyReq2::~TfrmCurrencyReq2() = default;

TDBCodeEdit *TfrmCurrencyReq2::ceCurrencyCode() const { return ui->ceCurrencyCode; }
QLineEdit *TfrmCurrencyReq2::edOwAcc() const { return ui->edOwAcc; }
QLineEdit *TfrmCurrencyReq2::edOwSwift() const { return ui->edOwSwift; }
QLineEdit *TfrmCurrencyReq2::edOwAccN1() const { return ui->edOwAccN1; }
QLineEdit *TfrmCurrencyReq2::edOwAddr1() const { return ui->edOwAddr1; }
QLineEdit *TfrmCurrencyReq2::edBankAccC() const { return ui->edBankAccC; }
QLineEdit *TfrmCurrencyReq2::edOwBSwift() const { return ui->edOwBSwift; }
QLineEdit *TfrmCurrencyReq2::edOwBnN1() const { return ui->edOwBnN1; }
QLineEdit *TfrmCurrencyReq2::edOwBnA1() const { return ui->edOwBnA1; }
QLineEdit *TfrmCurrencyReq2::edMdBSwift() const { return ui->edMdBSwift; }
QLineEdit *TfrmCurrencyReq2::edMdBnN1() const { return ui->edMdBnN1; }
QLineEdit *TfrmCurrencyReq2::edMdBnA1() const { return ui->edMdBnA1; }
QWidget *TfrmCurrencyReq2::pnAddInfo() const { return ui->pnAddInfo; }
QLineEdit *TfrmCurrencyReq2::edAddInfo() const { return ui->edAddInfo; }

void TfrmCurrencyReq2::SetDataSet(TDataSet *dataSet)
{
    // The panel is decided anew for each dataset, as some rows have no such column. The edit is
    // bound only when the column exists, and before the base takes the dataset over.
    const bool addInfo = dataSet && dataSet->FindField(u"bp_add_info"_s);
    ui->pnAddInfo->setVisible(addInfo);
    if (addInfo)
        ds().Bind(ui->edAddInfo, u"bp_add_info"_s);
    TframeCustomBankRequisition::SetDataSet(dataSet);
}

void TfrmCurrencyReq2::SetupChecks(TDataSet *dataSet)
{
    TframeCustomBankRequisition::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"currency_c"_s, u"Код валюты"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"ow_acc"_s, u"Номер счета/Ассоunt"_s, TCheckKind::ckRequired);
    // A party identified by its SWIFT code carries no name and address.
    const struct
    {
        QLineEdit *Swift;
        const char16_t *Name1, *Name2, *Address1, *Address2;
    } parties[] = {
        {ui->edOwSwift, u"ow_acc_n1", u"ow_acc_n2", u"ow_addr1", u"ow_addr2"},
        {ui->edOwBSwift, u"ow_bn_n1", u"ow_bn_n2", u"ow_bn_a1", u"ow_bn_a2"},
        {ui->edMdBSwift, u"md_bn_n1", u"md_bn_n2", u"md_bn_a1", u"md_bn_a2"},
    };
    // The rules depend on the text the SWIFT edits hold at this moment. With only the beneficiary
    // bank's code filled, two checks are added, for ow_bn_n1 with ow_bn_n2 and for ow_bn_a1 with
    // ow_bn_a2, and the other two parties get none.
    for (const auto &party : parties) {
        if (party.Swift->text().isEmpty())
            continue;
        checks.AddCheck(QString::fromUtf16(party.Name1), u"Наименование/Name"_s,
                        TCheckKind::ckMustBeEmpty, QString::fromUtf16(party.Name2));
        checks.AddCheck(QString::fromUtf16(party.Address1), u"Адрес/Address"_s,
                        TCheckKind::ckMustBeEmpty, QString::fromUtf16(party.Address2));
    }
}

void TfrmCurrencyReq2::edOwSwiftChange()
{
    // Merely displaying a row must not rebuild anything, so the slot leaves when there is no
    // dataset or it is neither in Edit nor in Insert. Otherwise the whole set is set up from the
    // new texts and applied to the controls.
    const TDataSet *dataSet = ds().DataSet();
    if (!dataSet || (dataSet->State() != TDataSetState::Edit &&
                     dataSet->State() != TDataSetState::Insert))
        return;
    SetupChecks(ds().DataSet());
    ApplyChecks();
}

// Asks for at least one of the two. Both being filled passes here; that case belongs to the
// ckMustBeEmpty checks from SetupChecks.
bool TfrmCurrencyReq2::checkSwiftOrName(QLineEdit *swift, QLineEdit *name)
{
    if (!swift->text().isEmpty() || !name->text().isEmpty())
        return true;
    SyntaxChecker().AddError(lvError,
                             u"Необходимо чтобы одно из полей \"Код SWIFT/BIC\" или "
                             "\"Наименование/Name\" было заполнено"_s,
                             swift, -1);
    return false;
}

// The rule runs one way: a name demands an address, but an address without a name passes.
bool TfrmCurrencyReq2::checkNameHasAddress(QLineEdit *name, QLineEdit *address)
{
    if (name->text().isEmpty() || !address->text().isEmpty())
        return true;
    SyntaxChecker().AddError(lvError,
                             u"При заполнении поля \"Наименование/Name\" должно быть заполнено "
                             "поле \"Адрес/Address\""_s,
                             address, -1);
    return false;
}

bool TfrmCurrencyReq2::CheckData()
{
    bool result = TframeCustomBankRequisition::CheckData();
    const std::pair<QLineEdit *, const char16_t *> swifts[] = {
        {ui->edOwSwift, u"Код SWIFT (BIC/BEI)"},
        {ui->edOwBSwift, u"Код SWIFT/BIC"},
        {ui->edMdBSwift, u"Код SWIFT/BIC"}};
    // CheckSWIFT supplies the message with a place for the caption, which FormatCheckMessage fills
    // in. The loop goes on after a failure, so all three codes are looked at.
    for (const auto &[edit, caption] : swifts) {
        QString error;
        if (CheckSWIFT(edit->text(), error))
            continue;
        SyntaxChecker().AddError(lvError,
                                 FormatCheckMessage(error, {QString::fromUtf16(caption)}), edit,
                                 -1);
        result = false;
    }
    result = checkSwiftOrName(ui->edOwSwift, ui->edOwAccN1) && result;
    result = checkNameHasAddress(ui->edOwAccN1, ui->edOwAddr1) && result;
    result = checkSwiftOrName(ui->edOwBSwift, ui->edOwBnN1) && result;
    result = checkNameHasAddress(ui->edOwBnN1, ui->edOwBnA1) && result;
    // The intermediary bank is optional until an account is entered in edBankAccC; then its SWIFT
    // code or its name must be there. With the account filled and both of these empty, the error
    // is attached to the SWIFT edit.
    if (!ui->edBankAccC->text().isEmpty() && ui->edMdBSwift->text().isEmpty() &&
        ui->edMdBnN1->text().isEmpty()) {
        SyntaxChecker().AddError(lvError,
                                 u"При заполнении поля \"Номер счета/Account\" необходимо "
                                 "заполнения одного из полей \"Код SWIFT/BIC\" или "
                                 "\"Наименование/Name\""_s,
                                 ui->edMdBSwift, -1);
        result = false;
    }
    // Applies with or without an account: an intermediary given by name needs an address in either
    // case.
    result = checkNameHasAddress(ui->edMdBnN1, ui->edMdBnA1) && result;
    return result;
}

// The hidden columns owner_inn, owner_iin, ow_b_bic and md_b_bic are not counted, nor is
// bp_add_info, so a row holding only these is still empty.
bool TfrmCurrencyReq2::IsBlockEmpty() const
{
    return fieldTextsEmpty(ds().DataSet(),
                           {u"currency_c"_s, u"ow_acc"_s, u"ow_swift"_s, u"ow_acc_n1"_s, u"ow_acc_n2"_s,
                            u"ow_addr1"_s, u"ow_addr2"_s, u"bank_acc_c"_s, u"ow_b_swift"_s, u"ow_bn_n1"_s,
                            u"ow_bn_n2"_s, u"ow_bn_a1"_s, u"ow_bn_a2"_s, u"md_b_swift"_s, u"md_bn_n1"_s,
                            u"md_bn_n2"_s, u"md_bn_a1"_s, u"md_bn_a2"_s});
}

} // namespace tarn
