/*
 * Edits one securities owner together with its depo accounts and bank requisites, and has a small
 * dialog that lists lines of text and copies them to the clipboard. InitData must run before
 * anything that uses m_owners, since it takes the open owner directory and stores the owner there
 * for a later cancel. The questionnaire is a separate form made on demand over the same owner
 * dataset, so its edits land in the row edited here and m_anketModified remembers them. Person
 * type and state are not bound to controls: they are written with writeField and drawn by
 * showCodedValues. Saving or cancelling a modified owner refreshes its item in the directory.
 */
#include "owner_list_item.h"

#include "account_items.h"
#include "owner_anket_items.h"
#include "owner_directory_access.h"
#include "ui_info_list_form.h"
#include "ui_owner_list_item.h"

#include <directories/bank/bank_prop_items.h>
#include <directories/lists/custom_list.h>

#include <documents/lookups/text_helpers.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/system/widget_utils.h>
#include <ownerlists/codes/owner_codes.h>
#include <ownerlists/directory/owner_directory.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

#include <QButtonGroup>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// The list of lines

TInfoListForm::TInfoListForm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TInfoListForm>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    ui->lCopy->setStyleSheet(u"color: palette(link); text-decoration: underline;"_s);
    // A label has no clicked signal, so the dialog watches its mouse events in eventFilter.
    ui->lCopy->installEventFilter(this);
}

TInfoListForm::~TInfoListForm() = default;

QListWidget *TInfoListForm::lbInfoList() const { return ui->lbInfoList; }
QLabel *TInfoListForm::lMessage() const { return ui->lMessage; }
QLabel *TInfoListForm::lCopy() const { return ui->lCopy; }

QStringList TInfoListForm::Items() const
{
    QStringList items;
    for (int i = 0; i < ui->lbInfoList->count(); ++i)
        items << ui->lbInfoList->item(i)->text();
    return items;
}

void TInfoListForm::SetItems(const QStringList &items)
{
    ui->lbInfoList->clear();
    ui->lbInfoList->addItems(items);
}

void TInfoListForm::SetMessage(const QString &text) { ui->lMessage->setText(text); }

// Flashes the label blue for 200 ms as feedback, then puts back the style read on entry. The label
// is the timer's context object, so closing the dialog within that time drops the callback.
void TInfoListForm::lCopyClick()
{
    const QString look = ui->lCopy->styleSheet();
    ui->lCopy->setStyleSheet(u"color: blue; text-decoration: underline;"_s);
    CopyTextToClipboard(Items().join(u'\n'));
    QTimer::singleShot(200, ui->lCopy, [label = ui->lCopy, look] { label->setStyleSheet(look); });
}

bool TInfoListForm::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid because the event type is tested first. A left release is consumed here;
    // other buttons and events go on to QDialog.
    if (watched == ui->lCopy && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lCopyClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The inner select goes from the shareholder lines with this code through their register lists to
// document ids; the outer one lists the actions of those documents. Because the joins stay inside
// the subquery, an owner found in several registers of one document does not repeat its actions.
QStringList OwnerCorpActionReferences(const QString &personCode)
{
    TQuerySlot slot;
    TQVTQuery &actions = slot.Open(
        u"select * from ol_corp_actions where doc_id in (select distinct ca.doc_id from "
        "(ol_shareholders sh inner join ol_register_list rl on sh.ol_register_id = "
        "rl.ol_register_id) inner join ol_corp_actions ca on rl.doc_id = ca.doc_id "
        "where sh.sh_dtl_code = :code) order by reference"_s,
        {{u"code"_s, personCode}});
    QStringList references;
    for (actions.First(); !actions.Eof(); actions.Next())
        references << actions.FieldByName(u"reference"_s).AsString();
    return references;
}

// ---------------------------------------------------------------------------------------------
// The owner

namespace {

// The two person_type values the form tells apart. The empty string personType() gives without a
// row matches neither.
const QString kLegal = u"LEGL"_s;
const QString kIndividual = u"INDV"_s;

// Text for a Y/N cell of the given row: "Y" gives "Да", "N" gives "Нет", and another value, also
// an empty one, is shown as it is.
QString yesNoText(const TDataSet &rows, int row, const QString &field)
{
    const QString value = rows.RowValue(row, rows.FieldByName(field).Index()).toString();
    if (value == u"Y"_s)
        return u"Да"_s;
    if (value == u"N"_s)
        return u"Нет"_s;
    return value;
}

} // namespace

TfrmOwnerListItem::TfrmOwnerListItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmOwnerListItem>())
    , m_personTypes(new QButtonGroup(this))
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Клиент/Владелец ценных бумаг"_s);
    setSizeGripEnabled(true);
    TFieldBinder &source = DataSource();
    source.Bind(ui->edName, u"name"_s);
    source.Bind(ui->edShortName, u"short_name"_s);
    source.Bind(ui->edPersonCode, u"person_code"_s);
    source.BindControl(ui->edHolderCode, u"holder_code"_s);
    ui->edName->setMaxLength(254);
    ui->edPersonCode->setMaxLength(20);
    SetupCodeNameLookup(*ui->edHolderCode, u"holder_code"_s, u"holder_name"_s,
                        u"Номинальные держатели"_s, ui->edHolderName,
                        u"Наименование клиента"_s);
    ui->edHolderCode->SetCaptionCode(u"Код клиента"_s);
    ui->edHolderCode->SetSQLText(TOwnerCollection::GetHolderSQL());
    m_personTypes->addButton(ui->rbLegal);
    m_personTypes->addButton(ui->rbIndividual);
    // The clicked signal comes from the user, not from setChecked, so showCodedValues can set the
    // buttons without starting the type change and its question. The same holds for the state box
    // below.
    connect(ui->rbLegal, &QRadioButton::clicked, this, [this] { edPersonTypeClick(kLegal); });
    connect(ui->rbIndividual, &QRadioButton::clicked, this,
            [this] { edPersonTypeClick(kIndividual); });
    connect(ui->cbState, &QCheckBox::clicked, this, [this](bool checked) {
        writeField(u"state"_s, checked ? u"A"_s : u"D"_s);
    });
    connect(ui->btSearch, &QPushButton::clicked, this, &TfrmOwnerListItem::btSearchClick);
    connect(ui->btAnket, &QPushButton::clicked, this, &TfrmOwnerListItem::btAnketClick);
    connect(ui->edPersonCode, &QLineEdit::textChanged, this,
            &TfrmOwnerListItem::edPersonCodeChange);
    // The type is read each time a short name is made, so after a change of person type the next
    // name follows the new rule. The result goes through writeField, which leaves a read-only row
    // alone.
    m_shortName = new TShortNameFollower(
        ui->edName, ui->edShortName,
        [this](const QString &name) {
            return personType() == kLegal ? AbbreviateLegalForms(name) : name;
        },
        [this](const QString &value) { writeField(u"short_name"_s, value); });
    FormCreate();
}

TfrmOwnerListItem::~TfrmOwnerListItem()
{
    // The name edit may lose the focus while the children go, after the field binder.
    delete m_shortName;
}

QAbstractButton *TfrmOwnerListItem::rbLegal() const { return ui->rbLegal; }
QAbstractButton *TfrmOwnerListItem::rbIndividual() const { return ui->rbIndividual; }
QCheckBox *TfrmOwnerListItem::cbState() const { return ui->cbState; }
QPushButton *TfrmOwnerListItem::btSearch() const { return ui->btSearch; }
QPushButton *TfrmOwnerListItem::btAnket() const { return ui->btAnket; }
QLineEdit *TfrmOwnerListItem::edName() const { return ui->edName; }
QLineEdit *TfrmOwnerListItem::edShortName() const { return ui->edShortName; }
QLineEdit *TfrmOwnerListItem::edPersonCode() const { return ui->edPersonCode; }
TDBCodeEdit *TfrmOwnerListItem::edHolderCode() const { return ui->edHolderCode; }
TfrmCustomList *TfrmOwnerListItem::frameAccountList() const { return ui->frameAccountList; }
TfrmBankPropList *TfrmOwnerListItem::frameBankPropList() const
{
    return ui->frameBankPropList;
}

// Gives an empty string when there is no open dataset or no row. CreateAnketItem and
// IsLegalResident rely on this: the first then returns null, the second false.
QString TfrmOwnerListItem::personType() const
{
    const TDataSet *owners = DataSource().DataSet();
    return owners && owners->Active() && !owners->IsEmpty()
        ? owners->FieldByName(u"person_type"_s).AsString()
        : QString();
}

// Writes a value the field binder does not handle. It silently does nothing without an open
// dataset, on a read-only form or when the row cannot be edited. EnsureEditState is tested last,
// so a read-only form never puts the row into edit state.
void TfrmOwnerListItem::writeField(const QString &field, const QVariant &value)
{
    TDataSet *owners = DataSource().DataSet();
    if (!owners || !owners->Active() || IsReadOnly() || !EnsureEditState(*owners))
        return;
    TField &target = owners->FieldByName(field);
    // An equal value is not set again, which spares a needless change of the field.
    if (target.Value() != value)
        target.SetValue(value);
}

void TfrmOwnerListItem::showCodedValues()
{
    const QString type = personType();
    const QSignalBlocker blocker(m_personTypes);
    // An exclusive group refuses to uncheck its checked button, so an empty person type could not
    // be shown with both buttons off. Exclusivity is lifted for the two calls and then restored.
    m_personTypes->setExclusive(false);
    ui->rbLegal->setChecked(type == kLegal);
    ui->rbIndividual->setChecked(type == kIndividual);
    m_personTypes->setExclusive(true);
    const TDataSet *owners = DataSource().DataSet();
    // Any state other than "A", a null one included, shows as unchecked; a click writes "A" or
    // "D".
    ui->cbState->setChecked(owners && owners->Active() && !owners->IsEmpty() &&
                            owners->FieldByName(u"state"_s).AsString() == u"A"_s);
    const bool editable = !IsReadOnly();
    ui->edPersonType->setEnabled(editable);
    ui->cbState->setEnabled(editable);
}

void TfrmOwnerListItem::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_owners = OpenOwnerDirectory();
    // The form works on the directory's own datasets and cannot run without one, so a missing
    // TOwnerDirectoryScope stops it here.
    if (!m_owners)
        throw Exception(u"TfrmOwnerListItem.InitData: справочник владельцев не открыт"_s);
    m_anketModified = false;
    KeyFields = u"person_code"_s;
    TfrmCustomList &accounts = *ui->frameAccountList;
    accounts.SetCaption(u"Счета депо клиента"_s);
    accounts.SetItemClass(TItemClass::Of<TfrmAccountItem>());
    accounts.AddColumn(u"account_type"_s, u"Тип счета депо"_s, 10);
    accounts.AddColumn(u"account_code"_s, u"Номер счета депо"_s, 15);
    // These three fields hold Y/N codes, so their columns get a text function. Each function keeps
    // its own copy of the field name, because it runs after the loop variable is gone.
    for (const auto &[field, caption] :
         {std::pair{u"tax_concession"_s, u"Налоговые льготы"_s},
          std::pair{u"authorizat_receipt"_s, u"Полномочия НД на получение дохода"_s},
          std::pair{u"transfer_income"_s,
                    u"Перечисление дохода через расчетный счет ЖВТ"_s}})
        accounts.AddColumn(field, caption, 15, [name = field](const TDataSet &rows, int row) {
            return yesNoText(rows, row, name);
        });
    accounts.AddColumn(u"add_info"_s, u"Доп. информация"_s, 30);
    accounts.SetKeyFieldName(u"owner_account_id"_s);
    // The list gets a pointer to the directory's index list, not a copy, so both work on the same
    // one.
    accounts.SetIndexList(&m_owners->IndexList());

    TfrmBankPropList &props = *ui->frameBankPropList;
    props.SetupForOwnerDirectory(*m_owners);
    props.SetCaption(u"Банковские реквизиты получателя дохода"_s);
    // Drops the columns the frame already has, so that the set below replaces them instead of
    // being added to them.
    props.ClearColumns();
    const auto field = [](const TDataSet &rows, int row, const QString &name) {
        return rows.RowValue(row, rows.FieldByName(name).Index()).toString();
    };
    // A blank currency code is displayed as "RUB", while "USD" stays "USD". This concerns the
    // display; the row keeps its blank value.
    props.AddColumn(u"currency_c"_s, u"Валюта"_s, 10, [field](const TDataSet &rows, int row) {
        const QString code = field(rows, row, u"currency_c"_s).trimmed();
        return code.isEmpty() ? u"RUB"_s : code;
    });
    // The shares fill the grid (10 + 35 + 35 + 20), so no column is cut at the right.
    // Currency requisites show their beneficiary's account lines in the rouble columns.
    for (const auto &[rouble, currency, caption, width] :
         {std::tuple{u"pay_name"_s, u"ow_acc_n1"_s, u"Наименование получателя"_s, 35},
          std::tuple{u"bank_name"_s, u"ow_bn_n1"_s, u"Банк получателя"_s, 35},
          std::tuple{u"pay_accoun"_s, u"ow_acc"_s, u"Счет получателя"_s, 20}})
        props.AddColumn(rouble, caption, width,
                        [field, r = rouble, c = currency](const TDataSet &rows, int row) {
                            // A requisite without a type counts as a rouble one. With type "R" or
                            // none, the account column shows pay_accoun; with another type it
                            // shows ow_acc.
                            return field(rows, row, u"bank_prop_type"_s) == u"R"_s ||
                                           field(rows, row, u"bank_prop_type"_s).isEmpty()
                                       ? field(rows, row, r)
                                       : field(rows, row, c);
                        });
    // The requirement is worked out at each call, so it follows a tax category or person type
    // changed since InitData. Forms of another kind fail the cast and are left as they are.
    props.OnItemForm = [this](TfrmDirectoryItemBase &form) {
        if (auto *rouble = dynamic_cast<TfrmBankPropRurItem *>(&form))
            rouble->SetInnRequired(IsLegalResident());
    };
    // The copy that CancelData goes back to through RestoreOwner.
    m_owners->StoreOwner();
}

void TfrmOwnerListItem::SetDataSets(TDataSet *owners, TDataSet *accounts, TDataSet *bankProps)
{
    SetDataSet(owners);
    // Fills in defaults for a row that lacks them: state "A" and a legal entity. Values already
    // present are kept, and a read-only form changes nothing.
    if (owners && owners->Active() && !owners->IsEmpty() && !IsReadOnly()) {
        if (owners->FieldByName(u"state"_s).IsNull() && EnsureEditState(*owners))
            owners->FieldByName(u"state"_s).SetValue(u"A"_s);
        if (owners->FieldByName(u"person_type"_s).IsNull() && EnsureEditState(*owners))
            owners->FieldByName(u"person_type"_s).SetValue(kLegal);
    }
    TfrmCustomList &accountList = *ui->frameAccountList;
    accountList.SetDataSet(accounts);
    accountList.SetMinCount(1);
    accountList.MinCountMessage = u"Должна быть указана информация хоть об одном счете депо."_s;
    ui->frameBankPropList->SetDataSet(bankProps);
    // Both lists share one handler; DeleteChildren tells them apart by address.
    for (TfrmCustomList *list : {&accountList, static_cast<TfrmCustomList *>(ui->frameBankPropList)})
        list->OnDelete = [this](TfrmCustomList &sender) { DeleteChildren(sender); };
    // Without this, a second call would leave the earlier connection alive, and the form would go
    // on reacting to the previous dataset or redraw twice for one change.
    disconnect(m_fieldChanges);
    if (owners)
        m_fieldChanges =
            connect(owners, &TDataSet::fieldChanged, this, [this] { showCodedValues(); });
    // Values already in the row raise no change signal, so the first display is made here.
    showCodedValues();
}

void TfrmOwnerListItem::DeleteChildren(TfrmCustomList &list)
{
    // The requisites list deletes a row's linked accounts itself, before this.
    if (&list == ui->frameAccountList)
        m_owners->DeleteTaxExemptions();
}

// Tells whether the owner, its questionnaire, accounts or requisites changed, and also passes this
// on to the directory. The directory's flag can be raised here but not lowered: with nothing
// changed in this form and the flag already set, the result is false and the flag stays true.
bool TfrmOwnerListItem::IsOwnerModified() const
{
    const TDataSet *owners = DataSource().DataSet();
    const bool modified = m_anketModified || (owners && owners->Modified()) ||
                          ui->frameAccountList->Modified() ||
                          ui->frameBankPropList->Modified();
    if (m_owners)
        m_owners->SetModified(modified || m_owners->IsModified());
    return modified;
}

bool TfrmOwnerListItem::IsDataModified() const
{
    return TfrmDirectoryItemBase::IsDataModified() || IsOwnerModified();
}

// Makes the questionnaire that fits the current person type, on the same owner dataset, and hands
// it to the caller. The result is null when the type is empty or unknown, so callers must test it.
std::unique_ptr<TfrmCustomOwnerAnketItem> TfrmOwnerListItem::CreateAnketItem() const
{
    std::unique_ptr<TfrmCustomOwnerAnketItem> anket;
    const QString type = personType();
    if (type == kLegal)
        anket = std::make_unique<TfrmOwnerAnketJItem>();
    else if (type == kIndividual)
        anket = std::make_unique<TfrmOwnerAnketIItem>();
    if (anket)
        anket->SetDataSet(DataSource().DataSet());
    return anket;
}

// A legal entity counts as resident unless its trimmed tax category is "2"; an empty category
// therefore counts as resident. The person type is tested first because it is non-empty only with
// an open row, which the field access needs.
bool TfrmOwnerListItem::IsLegalResident() const
{
    const TDataSet *owners = DataSource().DataSet();
    return personType() == kLegal && owners &&
           owners->FieldByName(u"tax_category"_s).AsString().trimmed() != u"2"_s;
}

void TfrmOwnerListItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"person_code"_s, u"Код клиента"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"name"_s, u"ФИО / Полное наименование Клиента"_s, TCheckKind::ckRequired);
    checks.AddDirectoryCheck(ui->edHolderCode, u"Код номинального держателя"_s);
}

void TfrmOwnerListItem::GetKeyErrorText(QString &text) const
{
    text = u"Код клиента должен быть уникальным"_s;
}

void TfrmOwnerListItem::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    // The message is appended on a new line, so what the base class reported stays. A code of
    // spaces alone counts as empty.
    if (ui->edPersonCode->text().trimmed().isEmpty())
        errorText += u"\nКод клиента должен быть заполнен"_s;
}

bool TfrmOwnerListItem::CheckData()
{
    // Must be set before the requisites are checked below, since the tax category may have changed
    // in the questionnaire.
    ui->frameBankPropList->InnRequired = IsLegalResident();
    bool result = ui->frameAccountList->CheckData();
    // The call stands to the left of && on purpose: with result first, one failed part would skip
    // the later checks, and the user would not see all errors in one run.
    result = TfrmDirectoryItemBase::CheckData() && result;
    result = ui->frameBankPropList->CheckData() && result;
    if (std::unique_ptr<TfrmCustomOwnerAnketItem> anket = CreateAnketItem()) {
        // The questionnaire was maybe never opened: its errors lead to its button.
        const int before = SyntaxChecker().Results().Count();
        const bool anketValid = anket->CheckHidden();
        // The count taken before the hidden check marks where the questionnaire's results begin.
        // With 3 results already there, those three keep their own controls and the later ones
        // move to the button.
        SyntaxChecker().RebindErrors(before, ui->btAnket, -1);
        result = anketValid && result;
    }
    return result;
}

void TfrmOwnerListItem::btAnketClick()
{
    std::unique_ptr<TfrmCustomOwnerAnketItem> anket = CreateAnketItem();
    if (!anket) {
        ShowWarning(u"Надо выбрать тип лица"_s, this);
        return;
    }
    // Puts pending text from the edits into the row before the copy is taken, so that cancelling
    // the questionnaire does not lose what was typed in this form.
    DataSource().UpdateRecord();
    m_owners->StoreOwnerAnket();
    const bool confirmed = anket->Execute();
    // A changed and confirmed questionnaire marks the owner as modified; a changed and cancelled
    // one is rolled back to the copy just stored. An unchanged one needs neither.
    if (anket->IsModified()) {
        if (confirmed) {
            m_anketModified = true;
            m_owners->SetModified(true);
        } else {
            m_owners->RestoreOwnerAnket();
        }
    }
    anket.reset();
    // The questionnaire worked on the same row, so the edits are attached to the dataset again
    // once it is gone. Person type and state are not bound and are redrawn separately.
    DataSource().SetDataSet(DataSource().DataSet());
    showCodedValues();
}

void TfrmOwnerListItem::edPersonTypeClick(const QString &personType)
{
    const QString previous = this->personType();
    // A click on the type already chosen asks nothing and deletes nothing.
    if (personType == previous)
        return;
    const QString question =
        personType == kIndividual
            ? u"Изменение типа лица приведет к удалению всех удостоверяющих документов и счетов "
              "с типом отличным от счета владельца.\r\nИзменить тип лица?"_s
            : u"Изменение типа лица приведет к удалению всех удостоверяющих "
              "документов.\r\nИзменить тип лица?"_s;
    // Made while the row still has its old type, so this is the questionnaire of the kind being
    // left. After the write of person_type, CreateAnketItem would choose the other one.
    std::unique_ptr<TfrmCustomOwnerAnketItem> anket = CreateAnketItem();
    if (!Confirm(question, this)) {
        // The click has already moved the radio button, so a refusal must set it back from the
        // row.
        showCodedValues();
        return;
    }
    // The argument is the new kind: 1 for an individual, 0 for a legal entity. Without a previous
    // type there is no questionnaire and nothing to clear.
    if (anket)
        anket->SetPersonKindFields(personType == kIndividual ? 1 : 0);
    anket.reset();
    if (personType == kIndividual) {
        // Only an owner's own account ("01") fits an individual.
        TDataSet &accounts = m_owners->GetDataSet(TDBOwnerList::dsAccounts);
        // Deleting makes the following row current, so the loop steps on only past a kept row.
        // With account types 01, 02, 03, it keeps the first, deletes 02, stands on 03 and deletes
        // that too.
        for (accounts.First(); !accounts.Eof();) {
            if (accounts.FieldByName(u"account_type"_s).AsString() != u"01"_s) {
                // The rows are deleted here directly, not through the list, so the exemptions must
                // go first, while their account is still current.
                m_owners->DeleteTaxExemptions();
                accounts.Delete();
            } else {
                accounts.Next();
            }
        }
    }
    // Written last, when the documents and accounts that do not fit the new type have been dealt
    // with.
    writeField(u"person_type"_s, personType);
    showCodedValues();
}

// Runs on every change of the text, typed or loaded from a row, so the stored setting follows the
// code now shown. Without a settings store nothing is kept.
void TfrmOwnerListItem::edPersonCodeChange(const QString &text)
{
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetStr(u"OLPersonCode"_s, text);
}

void TfrmOwnerListItem::btSearchClick()
{
    TInfoListForm form(this);
    form.setWindowTitle(u"Поиск клиента по КД"_s);
    form.SetMessage(u"Перечень корпоративных действий, в зарегистрированных списках которых "
                    "участвует данный клиент"_s);
    // Brings a code just typed into the row, since the search reads the field and not the edit.
    // Without a dataset it searches for an empty code.
    DataSource().UpdateRecord();
    form.SetItems(OwnerCorpActionReferences(DataSource().DataSet()
                                                ? DataSource()
                                                      .DataSet()
                                                      ->FieldByName(u"person_code"_s)
                                                      .AsString()
                                                : QString()));
    form.exec();
}

void TfrmOwnerListItem::SaveData()
{
    TfrmDirectoryItemBase::SaveData();
    // Asked after the base class has saved. m_anketModified is not reset by this method, so a
    // changed questionnaire alone is enough to refresh the directory's item.
    if (IsOwnerModified())
        m_owners->RefreshOwnerItem();
}

void TfrmOwnerListItem::CancelData()
{
    TfrmDirectoryItemBase::CancelData();
    // A cancel without changes skips the restore. Otherwise the stored owner must be back before
    // the refresh, or the item would be built from the cancelled values.
    if (IsOwnerModified()) {
        m_owners->RestoreOwner();
        // The duplicate checks may have taken the edited values in.
        m_owners->RefreshOwnerItem();
    }
}

} // namespace tarn
