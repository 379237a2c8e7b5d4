/*
 * Carries one document's row of a body table from opening to saving. Open loads the row, or
 * appends one when the table comes back empty, and leaves it in edit state unless the ReadOnly
 * parameter is set. Changes then wait in tblOrder until Save writes them and SaveCommitted forgets
 * them, in that order. SyntaxCheck works on the text and colour of the controls, not on the
 * dataset. The parameter store may be missing, and its readers here then answer false or empty
 * text.
 */
#include "base_order_view.h"

#include "ui_base_order_view.h"

#include "order_body_table.h"
#include "order_rules.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmBaseOrderView::TfrmBaseOrderView(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmBaseOrderView>())
    , m_checks(std::make_unique<TCheckCollection>())
{
    ui->setupUi(this);
    MarkAsFrame(this);
    tblOrder = new TOrderBodyTable(this);
    tblOrder->setObjectName(u"tblOrder"_s);
    tblOrder->SetTableName(u"orders"_s);
    ds = new TFieldBinder(tblOrder, this);
    ds->setObjectName(u"ds"_s);
}

TfrmBaseOrderView::~TfrmBaseOrderView()
{
    // Virtual calls no longer reach a derived class here, and the qualified name says so. tblOrder
    // is a child widget's object freed later by the QWidget destructor, so it is still alive at
    // this point.
    TfrmBaseOrderView::Close();
}

bool TfrmBaseOrderView::AppliesToDocType(TDocType)
{
    return true;
}

QWidget *TfrmBaseOrderView::RzPanel1() const
{
    return ui->RzPanel1;
}

void TfrmBaseOrderView::SetOwnParams(std::unique_ptr<TParamStore> params)
{
    // The move frees an earlier own store, to which m_params may still point, so the next line
    // must follow at once. A null argument leaves the page without a store.
    m_ownParams = std::move(params);
    m_params = m_ownParams.get();
}

bool TfrmBaseOrderView::ParamIsYes(const QString &name) const
{
    return m_params && m_params->GetBool(name);
}

// ---------------------------------------------------------------------------------------------
// The page operations

bool TfrmBaseOrderView::CheckDetails(const TListError &)
{
    return false;
}

void TfrmBaseOrderView::RefreshCodeEdits(QWidget *control)
{
    if (!control)
        return;
    // findChildren goes through descendants at every depth but leaves out control itself, so
    // passing a code edit directly does not refresh it.
    for (TCustomCodeEdit *edit : control->findChildren<TCustomCodeEdit *>())
        edit->RefreshDictionary();
}

void TfrmBaseOrderView::AfterOpen() {}

void TfrmBaseOrderView::Open(int docId)
{
    SetCaption(u"Поручение"_s);
    m_docId = docId;
    // A page of another body table names the table and, where it needs one, its own key
    // before it calls this.
    if (!tblOrder->HasKeyCondition())
        tblOrder->SetKeyCondition(u"doc_id"_s, docId);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    if (readOnly)
        tblOrder->SetReadOnly(true);
    // A connection the page has already named is kept. The key, the read-only flag and the
    // connection are all settled before the table opens.
    if (tblOrder->ConnectionName().isEmpty() && DU())
        tblOrder->SetConnectionName(DU()->Connection());
    tblOrder->Open();
    // A new document gets its body row here.
    if (!tblOrder->ReadOnly() && tblOrder->IsEmpty()) {
        // Append takes the table out of Browse, so the Edit below is meant for a row that was
        // already stored. A body table without a doc_id field just skips the key.
        tblOrder->Append();
        if (TField *key = tblOrder->FindField(u"doc_id"_s))
            key->SetValue(docId);
    }
    if (!readOnly && tblOrder->State() == TDataSetState::Browse && !tblOrder->IsEmpty())
        tblOrder->Edit();
    // Needs m_docId, set above. Variant 1 is the starting point of every Open; AfterOpen runs
    // later, so a page can switch to another variant there.
    MarkRequiredFields(u"1"_s);
    AfterOpen();
    PrepareChecks();
    // Cleared last, so a flag raised by AfterOpen or PrepareChecks does not survive. Pending
    // changes of tblOrder are counted separately by IsModified.
    m_modified = false;
}

void TfrmBaseOrderView::Cancel()
{
    if (tblOrder->Active())
        tblOrder->CancelUpdates();
}

void TfrmBaseOrderView::Save()
{
    if (tblOrder->Active())
        tblOrder->WritePending();
}

quint8 TfrmBaseOrderView::SyntaxCheck(int docId)
{
    // The page's own checks, the table of rules and the detail lists report to one shared checker.
    // The level returned is therefore that of the whole run so far, not of the last step.
    m_checks->Check(this);
    checkOrderRules(docId);
    CheckDetails(SyntaxChecker().Results());
    return SyntaxChecker().HighestLevel();
}

void TfrmBaseOrderView::checkOrderRules(int docId)
{
    const int orderDescId = m_params ? m_params->GetStr(u"OrderDescID"_s).toInt() : 0;
    // A page whose Open never reached MarkRequiredFields has no variant yet and is checked by
    // variant 1.
    const QString variant = m_checkVariant.isEmpty() ? u"1"_s : m_checkVariant;
    TOrderSyntaxChecker &checker = SyntaxChecker();
    for (const TOrderCheckRule &rule : GetOrderCheckRules(docId, orderDescId, variant)) {
        // A rule for a field that has no control on this page is skipped without a message.
        QWidget *control = FindComponentByField(this, rule.FieldName);
        if (!control)
            continue;
        const QString text = GetTextFromComponent(control);
        // A page switches a required rule off by painting its control back.
        if (rule.Required && text.isEmpty() && ControlColor(control) == RequiredColor())
            checker.AddError(lvError, RequiredFieldMessage(rule.Caption), control, m_pageIndex);
        // With a Length of 12, a text of 10 characters gives a warning, while an empty text gives
        // none and a Length of 0 turns the test off. The Latin test is independent, so one field
        // can get both messages.
        if (rule.Length != 0 && !text.isEmpty() && text.size() != rule.Length)
            checker.AddError(lvWarning, FieldLengthMessage(rule.Caption, rule.Length), control,
                             m_pageIndex);
        if (rule.LatinOnly && !IsLatinOnlyText(text))
            checker.AddError(
                lvError,
                u"В поле \"%1\" не должно содержаться русских символов"_s.arg(rule.Caption),
                control, m_pageIndex);
    }
}

void TfrmBaseOrderView::PrepareChecks()
{
    m_checks->Clear();
}

bool TfrmBaseOrderView::CanSave(QString &)
{
    return true;
}

bool TfrmBaseOrderView::IsModified() const
{
    return m_modified || tblOrder->HasPendingChanges();
}

void TfrmBaseOrderView::Close()
{
    // The state changes before the table closes, so SetModified ignores signals raised by the
    // closing. The Active test lets Close run twice, as it does when the destructor follows the
    // editor's call.
    m_state = 2;
    if (tblOrder->Active())
        tblOrder->Close();
}

void TfrmBaseOrderView::Deactivate() {}

void TfrmBaseOrderView::Activate() {}

void TfrmBaseOrderView::DirectoryChanged(QAction *)
{
    RefreshCodeEdits(this);
}

void TfrmBaseOrderView::SaveCommitted()
{
    tblOrder->AcceptWritten();
    m_modified = false;
}

void TfrmBaseOrderView::ShowOrderView(TfrmBaseOrderView &page)
{
    page.m_state = 1;
    page.show();
}

// ---------------------------------------------------------------------------------------------
// Helpers for pages

bool TfrmBaseOrderView::NeedsDefaultValue(const QString &fieldName) const
{
    // The order matters: a closed table ends the test before FieldByName is asked for a field.
    return tblOrder->Active() && tblOrder->State() != TDataSetState::Browse &&
           tblOrder->FieldByName(fieldName).Text().isEmpty() && !ParamIsYes(u"ReadOnly"_s) &&
           ParamIsYes(u"SetDefaultValue"_s);
}

void TfrmBaseOrderView::SetDefaultValue(const QString &fieldName, const QString &text)
{
    if (NeedsDefaultValue(fieldName))
        tblOrder->FieldByName(fieldName).SetText(text);
}

void TfrmBaseOrderView::SetDefaultIfKnown(const QString &fieldName, const QString &text)
{
    if (!text.isEmpty())
        SetDefaultValue(fieldName, text);
}

QString TfrmBaseOrderView::FieldText(const QString &fieldName) const
{
    return tblOrder->Active() ? tblOrder->FieldByName(fieldName).Text() : QString();
}

QString TfrmBaseOrderView::Initiator() const
{
    return m_params ? m_params->GetStr(u"Initiator"_s) : QString();
}

QString TfrmBaseOrderView::Receiver() const
{
    return m_params ? m_params->GetStr(u"Receiver"_s) : QString();
}

void TfrmBaseOrderView::SetValueIfNull(const QString &fieldName, const QString &text)
{
    // Tests for null, where NeedsDefaultValue tests for empty text, and looks at neither the state
    // nor the parameters. The caller must have the table ready for writing.
    TField &field = tblOrder->FieldByName(fieldName);
    if (field.IsNull())
        field.SetText(text);
}

void TfrmBaseOrderView::ClearFields(const QStringList &fieldNames)
{
    for (const QString &name : fieldNames) {
        TField &field = tblOrder->FieldByName(name);
        if (!field.IsNull())
            field.Clear();
    }
}

bool TfrmBaseOrderView::IsEditable() const
{
    return tblOrder->Active() && tblOrder->State() != TDataSetState::Browse &&
           !ParamIsYes(u"ReadOnly"_s);
}

bool TfrmBaseOrderView::EnsureEditMode()
{
    if (tblOrder->Active() && tblOrder->State() == TDataSetState::Browse &&
        !ParamIsYes(u"ReadOnly"_s))
        tblOrder->Edit();
    return IsEditable();
}

bool TfrmBaseOrderView::IsFieldChanged(const QString &fieldName) const
{
    if (tblOrder->ReadOnly())
        return false;
    const TField &field = tblOrder->FieldByName(fieldName);
    // Compared as strings, so a null and an empty text count as the same value.
    return field.Value().toString() != field.OldValue().toString();
}

void TfrmBaseOrderView::MarkRequiredFields(const QString &variant)
{
    // Kept even if no control gets marked, because checkOrderRules later picks its rules by it.
    // The colour painted below is also what lets a required rule report an empty field.
    m_checkVariant = variant;
    const bool tranzit = m_params && m_params->GetStr(u"docType"_s) == u"TRANZIT"_s;
    for (const QString &field : GetRequiredRuleFields(m_docId, tranzit, variant)) {
        if (QWidget *control = FindComponentByField(this, field))
            SetComponentRequired(control, true);
    }
}

void TfrmBaseOrderView::ClearRequiredMarks()
{
    // The variant stays in force: length and Latin rules go on working, while required rules fall
    // silent until fields are marked again.
    for (QWidget *control : OwnedControls(this)) {
        if (IsDataControl(control))
            SetComponentRequired(control, false);
    }
}

} // namespace tarn
