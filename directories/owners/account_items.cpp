/*
 * Editors for one depo account of an owner and for one document behind a tax exemption. The
 * account form opens the owner directory in InitData, which must come before its click handlers,
 * and lists the documents from that directory. SetDataSet points the shared index list at the
 * account, so new documents get its key, then fills defaults and shows the coded fields in boxes.
 * Clicks write codes back through writeCodedValue. The rule for the object name follows the
 * account type and is redone when the type changes or, in check mode, for each row. Cancelling
 * returns to the account stored by InitData.
 */
#include "account_items.h"

#include "owner_directory_access.h"
#include "ui_account_item.h"
#include "ui_tax_exemption_item.h"

#include <directories/lists/custom_list.h>

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/directory/owner_directory.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/control_access.h>
#include <ui/grid/filtered_grid.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Tax exemption documents

bool TfrmTaxExemptionItem::BindToOwnerListOnSetup = false;

TfrmTaxExemptionItem::TfrmTaxExemptionItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmTaxExemptionItem>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Основание для налоговых льгот"_s);
    DataSource().BindControl(ui->edTaxExemption, u"tax_exemption"_s);
    DataSource().Bind(ui->edTaxExemptionName, u"tax_exemption_name"_s);
    DataSource().Bind(ui->edComment, u"comment"_s);
    connect(ui->edTaxExemption, &TCustomCodeEdit::codeChanged, this,
            &TfrmTaxExemptionItem::edTaxExemptionChange);
    FormCreate();
}

TfrmTaxExemptionItem::~TfrmTaxExemptionItem() = default;

void TfrmTaxExemptionItem::BindToOwnerList()
{
    // The same three controls move from the owner directory's columns, bound in the constructor,
    // to the columns of the order-62 list.
    DataSource().BindControl(ui->edTaxExemption, u"tax_document_type_code"_s);
    DataSource().Bind(ui->edTaxExemptionName, u"narrative"_s);
    // The limits come after Bind, because the binder sets the length from the field's size and
    // would replace a limit set earlier.
    ui->edTaxExemptionName->setMaxLength(60);
    DataSource().Bind(ui->edComment, u"comment"_s);
    ui->edComment->setMaxLength(120);
}

void TfrmTaxExemptionItem::SetupChecks(TDataSet *dataSet)
{
    // The flag is static, so it reaches whichever editor sets up its checks while it is on, and
    // that editor keeps the new columns after the flag goes off. The rebinding comes first so that
    // the checks are built on the final columns.
    if (BindToOwnerListOnSetup)
        BindToOwnerList();
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    CodeEditUtil().SetupPartadCodeEdit(
        GetChecks(), *ui->edTaxExemption,
        u"Документ о полном / частичном освобождении от налогов"_s, u"TAXD"_s,
        u"Типы документов о полном/ частичном освобождении от налогов"_s, ui->lbTaxExemption,
        ui->edTaxExemptionName);
}

bool CheckOwnerListTaxExemptions(TfrmCustomList &list)
{
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before CheckData makes its editors. It is released after the result has been computed.
    const TBindToOwnerListScope bound;
    return list.CheckData();
}

void TfrmTaxExemptionItem::edTaxExemptionChange()
{
    // The name edit is refreshed for a change made in the open form; in a check run it is left as
    // the row filled it.
    if (!CheckMode())
        CodeEditUtil().UpdateNameEdit(GetChecks(), *ui->edTaxExemption, u"TAXD"_s,
                                      ui->edTaxExemptionName);
}

// ---------------------------------------------------------------------------------------------
// Depo accounts

TfrmAccountItem::TfrmAccountItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , ui(std::make_unique<Ui::TfrmAccountItem>())
{
    ui->setupUi(pnBody());
    setWindowTitle(u"Счет депо клиента"_s);
    TFieldBinder &source = DataSource();
    source.BindControl(ui->edAccountType, u"account_type"_s);
    source.Bind(ui->edAccount, u"account_code"_s);
    source.Bind(ui->edBaseNum, u"base_num"_s);
    source.BindControl(ui->edBaseDate, u"base_date"_s);
    source.Bind(ui->edObjectName, u"object_name"_s);
    source.Bind(ui->edAddInfo, u"add_info"_s);
    ui->cbTransferIncome->addItem(
        u"Да - допустимо перечисление дохода через расчетный счет ЖВТ"_s, u"Y"_s);
    ui->cbTransferIncome->addItem(
        u"Нет - не допустимо перечисление дохода через расчетный счет ЖВТ"_s, u"N"_s);
    // The empty choice stands first because showCodedValues falls back to index 0 when the field
    // holds no known code. The transfer box has no such choice, as its field is required.
    ui->cbAuthorizatReceipt->addItem(QString(), QString());
    ui->cbAuthorizatReceipt->addItem(u"Да - депонент уполномочен клиентом получать доход"_s,
                                     u"Y"_s);
    ui->cbAuthorizatReceipt->addItem(
        u"Нет - депонент не уполномочен клиентом получать доход"_s, u"N"_s);
    // Each box is as wide as its longest choice, so no choice is cut.
    for (QComboBox *combo : {ui->cbTransferIncome, ui->cbAuthorizatReceipt})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The coded values are written as codes, the names only shown.
    connect(ui->cbTransferIncome, &QComboBox::activated, this, [this](int index) {
        writeCodedValue(u"transfer_income"_s, ui->cbTransferIncome->itemData(index));
    });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing a
    // row does not write to it. The empty choice is stored as null, not as an empty string.
    connect(ui->cbAuthorizatReceipt, &QComboBox::activated, this, [this](int index) {
        const QString code = ui->cbAuthorizatReceipt->itemData(index).toString();
        writeCodedValue(u"authorizat_receipt"_s, code.isEmpty() ? QVariant() : QVariant(code));
    });
    // The clicked signal is not sent by setChecked, so neither loading a row nor putting the tick
    // back after a refusal runs the handler again.
    connect(ui->cbTaxExemption, &QCheckBox::clicked, this, &TfrmAccountItem::cbTaxExemptionClick);
    SetupCodeNameLookup(*ui->edAccountType, u"field_value"_s, u"display_value"_s,
                        u"Типы счетов депо"_s, ui->edAccountTypeName);
    // The lookup yields qvt_code, so the type literals compared in this form, "01" and "03", are
    // codes of that column and not of partad_code.
    ui->edAccountType->SetSQLText(
        u"select qvt_code as field_value, display_value from v_partad_dicts "
        "where partad_dict_id = 'ACCT' order by display_order"_s);
    connect(ui->edAccountType, &TCustomCodeEdit::codeChanged, this,
            &TfrmAccountItem::edAccountTypeChange);
    FormCreate();
}

TfrmAccountItem::~TfrmAccountItem() = default;

TfrmCustomList *TfrmAccountItem::frmTaxExemption() const { return ui->frmTaxExemption; }
QAbstractButton *TfrmAccountItem::cbTaxExemption() const { return ui->cbTaxExemption; }
QComboBox *TfrmAccountItem::cbTransferIncome() const { return ui->cbTransferIncome; }
QLineEdit *TfrmAccountItem::edAccountType() const { return ui->edAccountType; }

QString TfrmAccountItem::ownerPersonType() const
{
    // Empty until InitData has opened the directory. fixIndividualType takes an empty type for an
    // individual, which is why edAccountTypeChange waits for m_owners.
    return m_owners ? m_owners->Owners().FieldByName(u"person_type"_s).AsString() : QString();
}

void TfrmAccountItem::InitData()
{
    TfrmDirectoryItemBase::InitData();
    m_owners = OpenOwnerDirectory();
    // Stops here because the steps below, and later the click and check handlers, use m_owners
    // without testing it.
    if (!m_owners)
        throw Exception(u"TfrmAccountItem.InitData: справочник владельцев не открыт"_s);
    // The key pairs the number with the owner, so two owners may have the same account number but
    // one owner may not have it twice.
    KeyFields = u"account_code;owner_list_id"_s;
    TQuerySlot slot;
    TQVTQuery &names = slot.Open(u"SELECT qvt_code, display_value FROM v_partad_dicts where "
                                 "partad_dict_id = 'TAXD' order by display_order"_s);
    for (names.First(); !names.Eof(); names.Next())
        m_typeNames.insert(names.FieldByName(u"qvt_code"_s).AsString(),
                           names.FieldByName(u"display_value"_s).AsString());
    TfrmCustomList &list = *ui->frmTaxExemption;
    list.SetCaption(u"Основания для налоговых льгот"_s);
    list.SetHeaderRowCount(1);
    list.SetItemClass(TItemClass::Of<TfrmTaxExemptionItem>());
    list.AddColumn(u"tax_exemption"_s, u"Тип документа"_s, 20);
    list.AddColumn(u"tax_exemption"_s, u"Наименование типа документа"_s, 40,
                   [this](const TDataSet &rows, int row) {
                       // The document's own name wins; the dictionary name stands in when it is
                       // empty. A code missing from m_typeNames, with no own name, leaves the cell
                       // blank.
                       const QString own = rows.RowValue(row, rows.FieldByName(
                                                                  u"tax_exemption_name"_s)
                                                                  .Index())
                                               .toString();
                       return own.isEmpty()
                           ? m_typeNames.value(
                                 rows.RowValue(row, rows.FieldByName(u"tax_exemption"_s).Index())
                                     .toString())
                           : own;
                   });
    list.AddColumn(u"comment"_s, u"Комментарий"_s, 40);
    list.SetDataSet(&m_owners->GetDataSet(TDBOwnerList::dsTaxExemptions));
    list.SetKeyFieldName(u"tax_exemption_id"_s);
    // The list shares the directory's index list, in which SetDataSet sets owner_account_id; that
    // is how a new document learns its account.
    list.SetIndexList(&m_owners->IndexList());
    // Stored before the user can edit anything, as the state to which CancelData returns.
    m_owners->StoreOwnerAccount();
}

void TfrmAccountItem::fixIndividualType()
{
    // Whoever is not "LEGL" is treated as an individual, an empty person type included.
    if (ownerPersonType() == u"LEGL"_s)
        return;
    TDataSet *accounts = DataSource().DataSet();
    // Locked before the row is looked at, so the edit is read-only even when there is no account
    // yet. Nothing in this form unlocks it.
    ui->edAccountType->setReadOnly(true);
    if (!accounts || !accounts->Active() || accounts->IsEmpty())
        return;
    TField &type = accounts->FieldByName(u"account_type"_s);
    // An account of type "02" is turned into "01" once; the next call finds "01" and writes
    // nothing. The comparison also ends the round if the write comes back here through
    // codeChanged.
    if (type.AsString() != u"01"_s && EnsureEditState(*accounts))
        type.SetValue(u"01"_s);
}

void TfrmAccountItem::showCodedValues()
{
    const TDataSet *accounts = DataSource().DataSet();
    const auto code = [accounts](const QString &field) {
        const TField *found = accounts ? accounts->FindField(field) : nullptr;
        return found ? found->AsString() : QString();
    };
    // findData gives -1 for an empty or unknown code, which leaves the box with no choice shown;
    // CheckData reports the field when it is empty.
    ui->cbTransferIncome->setCurrentIndex(
        ui->cbTransferIncome->findData(code(u"transfer_income"_s)));
    // Here -1 is raised to 0, the empty choice: "Y" selects 1, "N" selects 2, and a null or
    // unknown code selects 0.
    ui->cbAuthorizatReceipt->setCurrentIndex(
        std::max(ui->cbAuthorizatReceipt->findData(code(u"authorizat_receipt"_s)), 0));
    // The documents can be edited only while the flag is "Y"; null counts as no exemption.
    const bool exemptions = code(u"tax_concession"_s) == u"Y"_s;
    ui->cbTaxExemption->setChecked(exemptions);
    ui->frmTaxExemption->setEnabled(exemptions);
}

void TfrmAccountItem::writeCodedValue(const QString &field, const QVariant &value)
{
    TDataSet *accounts = DataSource().DataSet();
    // Without an active data set, or when the row cannot be put into edit, the value is dropped
    // silently.
    if (!accounts || !accounts->Active() || !EnsureEditState(*accounts))
        return;
    accounts->FieldByName(field).SetValue(value);
}

void TfrmAccountItem::SetDataSet(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetDataSet(dataSet);
    // Skipped in check mode, so that a check run neither edits the rows it reads nor moves the
    // index of the documents.
    if (!CheckMode() && dataSet && dataSet->Active() && !dataSet->IsEmpty()) {
        // The exemption documents added now belong to this account.
        if (const TField *key = dataSet->FindField(u"owner_account_id"_s); key && !key->IsNull())
            m_owners->IndexList().SetIndex(u"owner_account_id"_s, key->AsInteger());
        // Null flags become "N", so the boxes have a value to show and the required
        // transfer_income is filled. Opening such an account therefore puts its row into edit.
        for (const QString &field : {u"transfer_income"_s, u"tax_concession"_s}) {
            TField &value = dataSet->FieldByName(field);
            if (value.IsNull() && EnsureEditState(*dataSet))
                value.SetValue(u"N"_s);
        }
    }
    if (CheckMode()) {
        // The rule follows each row checked.
        applyObjectNameRule();
    } else {
        ApplyChecks();
        fixIndividualType();
    }
    // Comes last so that the boxes show the defaults written above.
    showCodedValues();
}

void TfrmAccountItem::applyObjectNameRule()
{
    TCheckCollection &checks = GetChecks();
    // The old check is removed first, so repeated calls do not pile up duplicates. For type "03"
    // no check is added and the name is optional; for "01", or while the type is still empty, the
    // name must be empty.
    checks.RemoveChecks(u"object_name"_s);
    if (GetTextFromComponent(ui->edAccountType) != u"03"_s)
        checks.AddCheck(u"object_name"_s, u"Наименование объекта доверительного управления"_s,
                        TCheckKind::ckMustBeEmpty);
}

void TfrmAccountItem::SetupChecks(TDataSet *dataSet)
{
    TfrmDirectoryItemBase::SetupChecks(dataSet);
    TCheckCollection &checks = GetChecks();
    checks.AddCheck(u"account_type"_s, u"Тип счета депо"_s, TCheckKind::ckRequired);
    checks.AddCheck(u"account_code"_s, u"Номер счета депо"_s, TCheckKind::ckRequired);
    checks.AddDirectoryCheck(ui->edAccountType, u"Тип счета депо"_s);
    // Kept apart from the checks above because a change of type, or of row in check mode, has to
    // redo this rule alone.
    applyObjectNameRule();
}

void TfrmAccountItem::edAccountTypeChange()
{
    // The type edit can signal before InitData has run; going on then would lock the edit, since
    // the owner's person type is not known yet.
    if (CheckMode() || !m_owners)
        return;
    applyObjectNameRule();
    ApplyChecks();
    fixIndividualType();
}

void TfrmAccountItem::cbTaxExemptionClick()
{
    TDataSet &exemptions = m_owners->GetDataSet(TDBOwnerList::dsTaxExemptions);
    const bool checked = ui->cbTaxExemption->isChecked();
    // The box has already changed when clicked arrives, so isChecked() gives the new state. The
    // question and the deletion need a visible form and at least one document; on a hidden form
    // clearing the box changes only the flag.
    if (!checked && isVisible() && !exemptions.IsEmpty()) {
        if (!LogConfirmMsg(u"Снятие флажка приведет к удалению документов, указанных в блоке "
                           "\"Основания для налоговых льгот\".\rВы настаиваете на снятии "
                           "флажка?"_s,
                           this)) {
            // A refusal restores the tick; nothing has been written or deleted by this point.
            ui->cbTaxExemption->setChecked(true);
            return;
        }
        // The documents are deleted before the flag becomes "N", and only after the user has
        // agreed.
        m_owners->DeleteTaxExemptions();
    }
    writeCodedValue(u"tax_concession"_s, checked ? u"Y"_s : u"N"_s);
    ui->frmTaxExemption->setEnabled(checked);
    ApplyChecks();
    fixIndividualType();
}

bool TfrmAccountItem::CheckData()
{
    // Each part is called before the earlier result is combined, so one failing part does not keep
    // the others from reporting their errors.
    bool result = ui->frmTaxExemption->CheckData();
    result = TfrmDirectoryItemBase::CheckData() && result;
    const TDataSet *accounts = DataSource().DataSet();
    // The combo box shows a name; the field holds the code.
    if (accounts && accounts->Active() &&
        accounts->FieldByName(u"transfer_income"_s).AsString().isEmpty()) {
        SyntaxChecker().AddError(
            lvError, RequiredFieldMessage(u"Перечисление дохода через расчетный счет ЖВТ"_s),
            ui->cbTransferIncome, -1);
        result = false;
    }
    const bool exemptions = accounts && accounts->Active() &&
                            accounts->FieldByName(u"tax_concession"_s).AsString() == u"Y"_s;
    // Counted by the account's key: the documents' dataset follows the accounts only while
    // their views do, and a check run rests them.
    const TField *key = accounts ? accounts->FindField(u"owner_account_id"_s) : nullptr;
    // With the flag "Y" and owner_account_id 7, one document with key 7 is enough; documents of
    // other accounts do not count. If the key column is missing, the test is skipped.
    if (exemptions && key &&
        !m_owners->GetDataSet(TDBOwnerList::dsTaxExemptions)
             .FindFirstRecord(u"owner_account_id"_s, key->Value())) {
        SyntaxChecker().AddError(lvError,
                                 u"При наличии налоговых льгот необходимо указание документа "
                                 "основания"_s,
                                 ui->frmTaxExemption->grid(), -1);
        result = false;
    }
    return result;
}

void TfrmAccountItem::GetKeyErrorText(QString &text) const
{
    // The text for a clash on the key set in InitData, the account number together with the owner.
    text = u"номер счета в рамках клиента должен быть уникальным"_s;
}

void TfrmAccountItem::CheckBeforeSave(QString &errorText)
{
    // The base check runs only when a number is given. An empty one gets its own message, appended
    // on a new line so that text already gathered is kept.
    if (!GetTextFromComponent(ui->edAccount).isEmpty())
        TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    else
        errorText += u"\nномер счета депо должен быть заполнен"_s;
}

bool TfrmAccountItem::IsDataModified() const
{
    const TDataSet *accounts = DataSource().DataSet();
    const bool modified =
        (accounts && accounts->Modified()) || ui->frmTaxExemption->Modified();
    // Also passes the state on to the directory, although the method is const. The flag can only
    // be raised: an unchanged account does not clear a change the directory already has, and the
    // return value still speaks for this form alone.
    if (m_owners)
        m_owners->SetModified(modified || m_owners->IsModified());
    return modified;
}

void TfrmAccountItem::CancelData()
{
    // The base cancels first; the stored account is brought back only on a visible editor that
    // reports changes.
    TfrmDirectoryItemBase::CancelData();
    // A hidden check editor never edited the account it kept.
    if (!CheckMode() && isVisible() && IsModified())
        m_owners->RestoreOwnerAccount();
}

} // namespace tarn
