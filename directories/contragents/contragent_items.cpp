/*
 * Edits one contragent with its identity documents and accounts, and each account in a form of its
 * own. The contragent form's InitData opens the shared data object and hands its documents and
 * accounts to two embedded frames, the second of which is given the account form as its item
 * class. The column f_or_p holds the kind of contragent and steers the radio buttons, the OGRN
 * edit and the documents frame. Both forms bind their edits in the constructor, and values without
 * an edit of their own are written straight into the row, followed by a refresh of the bound
 * controls. Saving the contragent ends with posting its row.
 */
#include "contragent_items.h"

#include "reestr_contragents.h"
#include "ui_contragent_account_item.h"
#include "ui_contragent_item.h"

#include <directories/lists/custom_list.h>
#include <directories/lists/person_reg_docs.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QButtonGroup>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// This value and the next are stored in f_or_p and passed on to the documents frame, so their
// spelling is part of the data.
const QString kLegal = u"LEGL"_s;
const QString kIndividual = u"INDV"_s;
// Holds capitals only: a small letter is refused, not converted. The key filter and CheckData
// share this set, so typing and the final check follow one rule.
const QString kPostalIndexChars = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;

// The box of schema types: its items and the values stored for them.
struct TSchemaTypeItem
{
    const char16_t *Caption;
    const char16_t *Value;
};
// The value becomes the item's data, which SetDataSet searches for and SaveData writes; the
// caption is only shown. The literals stay char16_t so that the table can be constexpr.
constexpr TSchemaTypeItem kSchemaTypes[] = {
    {u"Не для паев", u"PARTAD"}, {u"Для паев", u"PARTAD_RCI"}, {u"Для всех", u"FORALL"}};

// A code edit over the values of one of the association's dictionaries, unit-fund family.
void setupRciDictionary(TDBCodeEdit &edit, const QString &dictId, const QString &caption,
                        QLineEdit *nameEdit)
{
    // The code is what the edit holds and the display value goes to the name edit. The dictionary
    // is chosen by a query parameter, so one statement serves every caller.
    SetupCodeNameLookup(edit, u"partad_code"_s, u"display_value"_s, caption, nameEdit);
    edit.SetSQLText(u"select partad_code, display_value from v_partad_dicts_rci "
                    "where partad_dict_id = :dict order by display_order"_s,
                    {{u"dict"_s, dictId}});
}

// Returns false and leaves the value alone when the row is missing, closed, empty, read-only or
// cannot be put into an edit state. The order matters: the null test guards the calls after it,
// and EnsureEditState comes last because it can change the dataset's state.
bool writeRowField(TDataSet *row, const QString &fieldName, const QVariant &value)
{
    if (!row || !row->Active() || row->IsEmpty() || row->ReadOnly() || !EnsureEditState(*row))
        return false;
    row->FieldByName(fieldName).SetValue(value);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// An account of a contragent

TfrmDirectoryItemContrAccounts::TfrmDirectoryItemContrAccounts(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemContrAccounts>())
{
    // The controls go into the body panel of the base form, not into the form itself.
    ui->setupUi(pnBody());
    setWindowTitle(u"Счет контрагента"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edAccountNum, u"account_code"_s);
    source.BindControl(ui->edAccountType, u"account_type"_s);
    source.Bind(ui->edComment, u"comment"_s);
    source.BindControl(ui->edSecurityCode, u"security_c"_s);
    source.BindControl(ui->edStateRegi, u"state_regi"_s);
    source.BindControl(ui->edIdType, u"id_type"_s);
    source.Bind(ui->edOrganization, u"organization"_s);
    source.BindControl(ui->edSchemeName, u"scheme_name"_s);
    for (const TSchemaTypeItem &item : kSchemaTypes)
        ui->cbSchemaType->addItem(QString::fromUtf16(item.Caption),
                                  QString::fromUtf16(item.Value));

    setupRciDictionary(*ui->edAccountType, u"ACCT"_s, u"Типы счетов"_s, ui->edAccountTypeName);
    setupRciDictionary(*ui->edIdType, u"IDTP"_s, u"Типы идентификаторов"_s, ui->edIdTypeName);
    setupRciDictionary(*ui->edSchemeName, u"SCHM"_s, u"Схемы кодирования"_s,
                       ui->edSchemeNameName);
    // This edit and edStateRegi look into the same table from two sides, one by security code and
    // the other by state registration number. The handlers connected below keep the two columns in
    // step.
    SetupCodeNameLookup(*ui->edSecurityCode, u"security_c"_s, u"state_regi"_s,
                        u"Ценные бумаги"_s, ui->edSecurityName, u"Гос. рег. номер"_s);
    // edSecurityCodeCodeChange reads state_regi from this result, so the column has to remain in
    // the query.
    ui->edSecurityCode->SetSQLText(u"select * from securities"_s);
    SetupCodeNameLookup(*ui->edStateRegi, u"state_regi"_s, u"short_name"_s, u"Ценные бумаги"_s,
                        ui->edStateRegiName);
    ui->edStateRegi->SetSQLText(u"select * from securities"_s);
    connect(ui->edSecurityCode, &TCustomCodeEdit::codeChanged, this,
            &TfrmDirectoryItemContrAccounts::edSecurityCodeCodeChange);
    connect(ui->edStateRegi, &TCustomCodeEdit::codeChanged, this,
            &TfrmDirectoryItemContrAccounts::edStateRegiCodeChange);
    connect(ui->edIdType, &TCustomCodeEdit::codeChanged, this,
            &TfrmDirectoryItemContrAccounts::edIdTypeChange);

    // The unit-fund extension and the choice of documents are not offered.
    ui->pnlRCIExtension->hide();
    // Though hidden, the box keeps its items: SetDataSet still selects by the row's schema_type,
    // and SaveData compares the selection with the row.
    ui->lbSchemaType->hide();
    ui->cbSchemaType->hide();
    // Called last, when the controls, bindings and lookups it may rely on are in place.
    FormCreate();
}

TfrmDirectoryItemContrAccounts::~TfrmDirectoryItemContrAccounts() = default;

QLineEdit *TfrmDirectoryItemContrAccounts::edAccountNum() const { return ui->edAccountNum; }
TDBCodeEdit *TfrmDirectoryItemContrAccounts::edAccountType() const { return ui->edAccountType; }
TDBCodeEdit *TfrmDirectoryItemContrAccounts::edSecurityCode() const { return ui->edSecurityCode; }
TDBCodeEdit *TfrmDirectoryItemContrAccounts::edStateRegi() const { return ui->edStateRegi; }
QComboBox *TfrmDirectoryItemContrAccounts::cbSchemaType() const { return ui->cbSchemaType; }
QWidget *TfrmDirectoryItemContrAccounts::pnlRCIExtension() const { return ui->pnlRCIExtension; }

// Clears all kinds of checks for the three identifier columns, since a user could not fill in a
// field of a hidden panel to satisfy them.
void TfrmDirectoryItemContrAccounts::removeExtensionChecks()
{
    TCheckCollection &checks = GetChecks();
    for (const QString &field : {u"id_type"_s, u"organization"_s, u"scheme_name"_s})
        checks.RemoveChecks(field);
}

void TfrmDirectoryItemContrAccounts::SetupChecks(TDataSet *dataSet)
{
    // The base goes first, so that the removal at the end also catches whatever it set up for the
    // identifier's columns.
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"account_code"_s, u"Номер счета"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"account_type"_s, u"Тип счета"_s, TCheckKind::ckRequired);
    // The identifier's fields belong to the hidden extension: nothing of it is demanded.
    removeExtensionChecks();
}

void TfrmDirectoryItemContrAccounts::edIdTypeChange()
{
    if (CheckMode())
        return;
    // The removal is repeated before the checks are applied, so that a change of identifier type
    // leaves the extension without demands.
    removeExtensionChecks();
    ApplyChecks();
}

void TfrmDirectoryItemContrAccounts::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // The box is not tied to the binder, so its value is fetched by hand. Trimming and upper case
    // make a stored " partad_rci " match the second item. A missing field or an unmatched value
    // gives index -1, which leaves no item selected.
    const TField *field = dataSet ? dataSet->FindField(u"schema_type"_s) : nullptr;
    const QString value = field ? field->AsString().trimmed().toUpper() : QString();
    ui->cbSchemaType->setCurrentIndex(ui->cbSchemaType->findData(value));
}

// The value goes into the row behind the controls' backs, so the refresh is needed for the bound
// edits to show it.
void TfrmDirectoryItemContrAccounts::setRowField(const QString &fieldName, const QVariant &value)
{
    writeRowField(DataSource().DataSet(), fieldName, value);
    DataSource().Refresh();
}

void TfrmDirectoryItemContrAccounts::SaveData()
{
    TfrmDirectoryItemBase::SaveData();
    const QString choice = ui->cbSchemaType->currentData().toString();
    TDataSet *row = DataSource().DataSet();
    const TField *field = row ? row->FindField(u"schema_type"_s) : nullptr;
    // The comparison keeps an unchanged row from being put into an edit state for nothing. It uses
    // the stored text as it is, so "partad" is rewritten as "PARTAD". No selection is stored as
    // NULL, not as an empty text.
    if (field && field->AsString() != choice)
        writeRowField(row, u"schema_type"_s, choice.isEmpty() ? QVariant() : QVariant(choice));
}

void TfrmDirectoryItemContrAccounts::edSecurityCodeCodeChange(TChangeCircumstances circumstances)
{
    // Only a choice made in the lookup dialog copies the registration number. The same test in
    // edStateRegiCodeChange matters here: without it, the refresh after writing state_regi could
    // lead to security_c, just chosen, being cleared.
    if (CheckMode() || circumstances != TChangeCircumstances::ccAfterDialog)
        return;
    const TField *stateRegi = ui->edSecurityCode->GetLookupDataSet().FindField(u"state_regi"_s);
    if (stateRegi)
        setRowField(u"state_regi"_s, stateRegi->Value());
}

void TfrmDirectoryItemContrAccounts::edStateRegiCodeChange(TChangeCircumstances circumstances)
{
    if (CheckMode() || circumstances != TChangeCircumstances::ccAfterDialog)
        return;
    // The null value empties the security code, as the one in the row may belong to another
    // security than the number just chosen. The reverse is not symmetrical: choosing a code fills
    // in the number.
    setRowField(u"security_c"_s, QVariant());
}

// ---------------------------------------------------------------------------------------------
// A contragent

TfrmDirectoryItemContragentForm::TfrmDirectoryItemContragentForm(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmDirectoryItemContragentForm>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Контрагент в реестре / депозитарии"_s);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edContragentCode, u"person_code"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->mmFullName, u"name"_s);
    source.BindControl(ui->edCountryCode, u"country_code"_s);
    source.Bind(ui->edPostalIndex, u"postal_index"_s);
    source.Bind(ui->edPostalAddress, u"postal_address"_s);
    source.Bind(ui->edOGRN, u"ogrn"_s);
    source.Bind(ui->edBIC, u"bic"_s);
    source.Bind(ui->edINN, u"inn"_s);
    source.Bind(ui->edOKPO, u"okpo"_s);
    SetupCodeNameLookup(*ui->edCountryCode, u"country_code"_s, u"russian_name"_s, u"Страны"_s,
                        ui->edCountryName);
    ui->edCountryCode->SetSQLText(
        u"select country_code, russian_name from countries order by country_code"_s);
    // The form itself is the filter; its eventFilter recognises this edit by its address.
    ui->edPostalIndex->installEventFilter(this);

    m_kinds = new QButtonGroup(this);
    m_kinds->addButton(ui->rbLegal);
    m_kinds->addButton(ui->rbIndividual);
    // clicked is raised by the user and not by setChecked, so showKind can set the buttons without
    // starting another change of kind. The buttons have no binding, and the row remains the one
    // source of the kind.
    connect(ui->rbLegal, &QRadioButton::clicked, this, [this] { rgContragentTypeClick(kLegal); });
    connect(ui->rbIndividual, &QRadioButton::clicked, this,
            [this] { rgContragentTypeClick(kIndividual); });
    FormCreate();
}

TfrmDirectoryItemContragentForm::~TfrmDirectoryItemContragentForm() = default;

QLineEdit *TfrmDirectoryItemContragentForm::edContragentCode() const
{
    return ui->edContragentCode;
}
QPlainTextEdit *TfrmDirectoryItemContragentForm::mmFullName() const { return ui->mmFullName; }
TDBCodeEdit *TfrmDirectoryItemContragentForm::edCountryCode() const { return ui->edCountryCode; }
QLineEdit *TfrmDirectoryItemContragentForm::edPostalIndex() const { return ui->edPostalIndex; }
QLineEdit *TfrmDirectoryItemContragentForm::edOGRN() const { return ui->edOGRN; }
QAbstractButton *TfrmDirectoryItemContragentForm::rbLegal() const { return ui->rbLegal; }
QAbstractButton *TfrmDirectoryItemContragentForm::rbIndividual() const
{
    return ui->rbIndividual;
}
TfrmPersonRegDocs *TfrmDirectoryItemContragentForm::frmPersonRegDocs() const
{
    return ui->frmPersonRegDocs;
}
TfrmCustomList *TfrmDirectoryItemContragentForm::frmContragentAccounts() const
{
    return ui->frmContragentAccounts;
}
QWidget *TfrmDirectoryItemContragentForm::pnContragentId() const { return ui->pnContragentId; }

void TfrmDirectoryItemContragentForm::InitData()
{
    TfrmDirectoryItemBase::InitData();
    // The object has to be there before the frames are set up, because they receive references to
    // datasets and an index list inside it. The exception stops the form before any of them is
    // connected.
    m_data = OpenReestrContragents();
    if (!m_data)
        throw Exception(
            u"TfrmDirectoryItemContragentForm.InitData: справочник контрагентов не открыт"_s);
    KeyFields = u"person_code"_s;
    TQuerySlot slot;
    TQVTQuery &types = slot.Open(u"select partad_code, display_value from v_partad_dicts "
                                 "where partad_dict_id = 'ACCT' order by display_order"_s);
    // The dictionary is read once into a map, so the account list can show names without a query
    // for each cell it draws.
    for (types.First(); !types.Eof(); types.Next())
        m_accountTypes.insert(types.FieldByName(u"partad_code"_s).AsString(),
                              types.FieldByName(u"display_value"_s).AsString());

    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    // Documents and accounts are given the same index list, and each frame gets it before its
    // dataset.
    docs.SetIndexList(&m_data->IndexList());
    docs.SetPersonType(u"DR"_s);
    docs.SetDataSet(&m_data->Documents());

    TfrmCustomList &accounts = *ui->frmContragentAccounts;
    accounts.SetCaption(u"Счета контрагента"_s);
    accounts.SetHeaderRowCount(1);
    accounts.SetIndexList(&m_data->IndexList());
    // Tells the list which form edits a single account.
    accounts.SetItemClass(TItemClass::Of<TfrmDirectoryItemContrAccounts>());
    accounts.AddColumn(u"account_code"_s, u"Номер счета"_s, 20);
    // The column shows the name from the map in place of the stored code. A code the dictionary
    // lacks is shown as it is, so the cell does not turn blank.
    accounts.AddColumn(u"account_type"_s, u"Тип счета"_s, 40,
                       [this](const TDataSet &rows, int row) {
                           const QString code =
                               rows.RowValue(row, rows.FieldByName(u"account_type"_s).Index())
                                   .toString();
                           return m_accountTypes.value(code, code);
                       });
    accounts.AddColumn(u"security_c"_s, u"Код ц/б (ЖВТ)"_s, 20);
    accounts.AddColumn(u"state_regi"_s, u"Гос. рег. номер/ идентификационный номер"_s, 20);
    accounts.SetMinCount(0);
    accounts.SetDataSet(&m_data->Accounts());
    accounts.SetKeyFieldName(u"contragent_acc_id"_s);

    // The party identifiers are not kept for contragents: the panel goes with its height.
    const int idHeight = ui->pnContragentId->sizeHint().height();
    ui->pnContragentId->hide();
    // The window shrinks by the panel's preferred height but not below its minimum: at height 700
    // with a panel of 60 it becomes 640, or 660 if that is the minimum.
    resize(width(), std::max(minimumHeight(), height() - idHeight));
}

// Gives an empty text when the row is missing or closed or has no f_or_p. Trimming lets a padded
// "INDV " compare equal to the constant.
QString TfrmDirectoryItemContragentForm::kind() const
{
    const TDataSet *row = DataSource().DataSet();
    const TField *field = row && row->Active() ? row->FindField(u"f_or_p"_s) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

void TfrmDirectoryItemContragentForm::showKind()
{
    const QString current = kind();
    // Exclusive buttons cannot all be unchecked while the group is exclusive.
    m_kinds->setExclusive(false);
    // A kind that is neither constant unchecks both buttons, which is why the group's
    // exclusiveness is lifted for a moment.
    ui->rbLegal->setChecked(current == kLegal);
    ui->rbIndividual->setChecked(current == kIndividual);
    m_kinds->setExclusive(true);
}

// Does nothing in check mode or on a read-only form, and gives the caller no sign of it. Unlike
// its namesake in the account form it does not refresh the controls, so callers do that when their
// changes are complete.
void TfrmDirectoryItemContragentForm::setRowField(const QString &fieldName, const QVariant &value)
{
    if (!CheckMode() && !IsReadOnly())
        writeRowField(DataSource().DataSet(), fieldName, value);
}

void TfrmDirectoryItemContragentForm::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    if (CheckMode() || !dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    // A row without a kind becomes a legal entity. If the write is refused, kind() stays empty and
    // neither button is checked.
    if (kind().isEmpty())
        setRowField(u"f_or_p"_s, kLegal);
    rgContragentTypeChange();
}

void TfrmDirectoryItemContragentForm::rgContragentTypeClick(const QString &wanted)
{
    // The button has already switched when this runs, while the row still holds the old kind. A
    // click on the current kind therefore ends here.
    if (wanted == kind())
        return;
    // The documents frame is asked before anything is written. On a refusal showKind reads the old
    // kind from the row and puts the buttons back.
    if (IsReadOnly() || !ui->frmPersonRegDocs->ConfirmPersonKindChange(wanted)) {
        showKind();
        return;
    }
    setRowField(u"f_or_p"_s, wanted);
    rgContragentTypeChange();
}

void TfrmDirectoryItemContragentForm::rgContragentTypeChange()
{
    // The kind is read back from the row and not taken from the click, so the controls follow what
    // was actually stored. SetDataSet and the click handler both end here.
    const QString current = kind();
    showKind();
    TfrmPersonRegDocs &docs = *ui->frmPersonRegDocs;
    if (current == kLegal || current == kIndividual)
        docs.SetPersonKind(current);
    const bool individual = current == kIndividual;
    // An individual's one document is a passport unless the user says otherwise.
    docs.SetNewRowValues(individual ? QVariantMap{{u"doc_type"_s, u"21"_s}} : QVariantMap{});
    // An individual cannot have the OGRN edited, even when the rest of the form is writable.
    SetControlsReadOnly({ui->edOGRN}, individual || IsReadOnly(),
                        {.SetColor = true, .TabStop = true});
    const TDataSet *row = DataSource().DataSet();
    const bool editing = row && (row->State() == TDataSetState::Edit ||
                                 row->State() == TDataSetState::Insert);
    // Limited to a row already being edited, so that opening a stored individual for viewing does
    // not change it. The null test avoids a needless write.
    if (individual && editing && !row->FieldByName(u"ogrn"_s).IsNull())
        setRowField(u"ogrn"_s, QVariant());
    // A new individual's identity document (the requisites registrar instructions take over)
    // is a passport until said otherwise.
    const bool newRow = row && (row->State() == TDataSetState::Insert ||
                                row->UpdateStatus() == TUpdateStatus::Inserted);
    if (individual && editing && newRow && row->FieldByName(u"docum_type"_s).IsNull())
        setRowField(u"docum_type"_s, u"21"_s);
    // Shows the values written above, since setRowField leaves the controls as they were.
    DataSource().Refresh();
}

bool TfrmDirectoryItemContragentForm::edPostalIndexKeyPress(QChar key)
{
    // Control characters such as Backspace (U+0008) lie below the space and must pass, or the edit
    // could not be corrected. Of the letters, "A" passes and "a" does not.
    return key <= QChar(u' ') || kPostalIndexChars.contains(key);
}

bool TfrmDirectoryItemContragentForm::eventFilter(QObject *watched, QEvent *event)
{
    // A key without text, such as an arrow, has size 0 and goes on to the base. Returning true
    // drops the key press.
    if (watched == ui->edPostalIndex && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && !edPostalIndexKeyPress(text.front()))
            return true;
    }
    return TfrmDirectoryItemBase::eventFilter(watched, event);
}

bool TfrmDirectoryItemContragentForm::CheckData()
{
    // As each call stands before the &&, all parts are checked and their errors gathered in one
    // run, the base's checks at the very end included.
    bool result = CheckRequiredControl(ui->edContragentCode, u"Код контрагента"_s);
    result = CheckRequiredControl(ui->mmFullName, QString()) && result;
    result = ui->frmContragentAccounts->CheckData() && result;
    result = ui->frmPersonRegDocs->CheckData() && result;
    const QString index = ui->edPostalIndex->text();
    // The key filter sees single key presses only, so a pasted or previously stored index is
    // examined here as a whole. An empty index passes, because all_of holds for an empty range.
    if (!std::all_of(index.cbegin(), index.cend(),
                     [](QChar c) { return kPostalIndexChars.contains(c); })) {
        SyntaxChecker().AddError(lvError,
                                 u"Поле \"Индекс\" может содержать только заглавные латинские "
                                 "буквы и цифры"_s,
                                 ui->edPostalIndex, -1);
        result = false;
    }
    return TfrmDirectoryItemBase::CheckData() && result;
}

void TfrmDirectoryItemContragentForm::CheckBeforeSave(QString &errorText)
{
    // A code made of spaces alone counts as missing. The message goes back through errorText, and
    // the base is consulted only once there is a code.
    if (ui->edContragentCode->text().trimmed().isEmpty()) {
        errorText = u"Вы должны заполнить поле \"Код контрагента\"!"_s;
        return;
    }
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
}

bool TfrmDirectoryItemContragentForm::IsDataModified() const
{
    // The documents and accounts live in datasets of their own, so a change there does not show in
    // the contragent's row and has to be asked for separately.
    return TfrmDirectoryItemBase::IsDataModified() || ui->frmPersonRegDocs->Modified() ||
           ui->frmContragentAccounts->Modified();
}

void TfrmDirectoryItemContragentForm::SaveData()
{
    // Recorded before the save, since afterwards the form may no longer count as modified.
    m_changed = IsModified();
    TfrmDirectoryItemBase::SaveData();
    TDataSet *row = DataSource().DataSet();
    // Post is called only for a row that is being edited or inserted; a row left untouched needs
    // no posting.
    if (row && (row->State() == TDataSetState::Edit || row->State() == TDataSetState::Insert))
        row->Post();
}

void TfrmDirectoryItemContragentForm::CancelData()
{
    // Clears the mark that an earlier SaveData may have set. The pending edit or insert of the row
    // is dropped before the base does its own cancelling.
    m_changed = false;
    TDataSet *row = DataSource().DataSet();
    if (row && (row->State() == TDataSetState::Edit || row->State() == TDataSetState::Insert))
        row->Cancel();
    TfrmDirectoryItemBase::CancelData();
}

} // namespace tarn
