/*
 * Ties a block of fields to a dataset and keeps the checks on those fields in step with what the
 * controls show. Binding a dataset flows through SetDataSet, which rebuilds the checks and then
 * marks the controls. CheckData instead runs the checks and reads its verdict from the shared
 * syntax checker. Marking and checking both pass through ResetChecks first, so neither sees a
 * check still of kind ckRequiredInBlock.
 */
#include "frame_base.h"

#include <foundation/data/dataset.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/control_access.h>

#include <QSet>

namespace tarn {

TFrameBaseTypeF::TFrameBaseTypeF(QWidget *parent)
    : QFrame(parent)
    , m_ds(new TFieldBinder(nullptr, this))
{
    MarkAsFrame(this);
    setFocusPolicy(Qt::TabFocus);
}

// Defined here because the unique_ptr needs the complete TCheckCollection to delete it, and the
// header only forward-declares that type.
TFrameBaseTypeF::~TFrameBaseTypeF() = default;

TCheckCollection &TFrameBaseTypeF::GetChecks()
{
    if (!m_checks)
        m_checks = std::make_unique<TCheckCollection>();
    return *m_checks;
}

void TFrameBaseTypeF::AddUnboundCheck(const TCustomCheckItem &) {}

void TFrameBaseTypeF::SetBlockState(quint8 state)
{
    m_blockState = state;
}

bool TFrameBaseTypeF::IsBlockEmpty() const
{
    // The empty exception list makes every field count, and a missing dataset short-circuits
    // before the dereference.
    const TDataSet *dataSet = ds().DataSet();
    return !dataSet || AreFieldsNullExcept(*dataSet, {});
}

void TFrameBaseTypeF::ResetChecks()
{
    TCheckCollection &checks = GetChecks();
    for (int i = 0; i < checks.Count(); ++i) {
        // Items of other types fail the cast and are left alone.
        if (auto *check = dynamic_cast<TCustomCheckItem *>(&checks.GetItem(i));
            check && check->Kind == TCheckKind::ckRequiredInBlock)
            check->Kind = TCheckKind::ckRequired;
    }
}

bool TFrameBaseTypeF::CheckData()
{
    ResetChecks();
    GetChecks().Check(this);
    return SyntaxChecker().HighestLevel() == 0;
}

void TFrameBaseTypeF::CheckBeforeSave(QString &errorText)
{
    errorText.clear();
}

void TFrameBaseTypeF::SetDataSet(TDataSet *dataSet)
{
    ds().SetDataSet(dataSet);
    // SetupChecks is virtual and runs after the binding but before ApplyChecks, so an override
    // finds the dataset bound and its checks still get marked.
    SetupChecks(dataSet);
    ApplyChecks();
}

void TFrameBaseTypeF::UpdateData() {}

void TFrameBaseTypeF::SetupChecks(TDataSet *)
{
    GetChecks().Clear();
}

void TFrameBaseTypeF::ExpandBlock() {}

void TFrameBaseTypeF::ApplyChecks()
{
    ResetChecks();
    GetChecks().MarkControls(this, ReadOnlyMode);
}

void TFrameBaseTypeF::SetReadOnly(bool value)
{
    const QList<QWidget *> controls = ChildControls(this);
    SetControlsDisabled(controls, value, true, false);
    SetControlsReadOnly(controls, value, {.SetColor = true, .Recurse = true, .TabStop = true});
    if (!value)
        ApplyChecks();
}

void TFrameBaseTypeF::AssignChecks(const TCheckCollection &source, bool apply)
{
    TCheckCollection &checks = GetChecks();
    checks.RemoveChecksOfKinds({TCheckKind::ckRequired, TCheckKind::ckMustBeEmpty,
                                TCheckKind::ckOptional, TCheckKind::ckRecommended});
    // Field names are lower-cased here and at the lookup, so a check on "Name" finds a control
    // bound to "NAME".
    QSet<QString> ownFields;
    for (const QWidget *control : OwnedControls(this)) {
        if (IsDataControl(control))
            ownFields.insert(GetControlDataField(control).toLower());
    }
    for (int i = 0; i < source.Count(); ++i) {
        const auto *check = dynamic_cast<const TCustomCheckItem *>(&source.GetItem(i));
        if (!check)
            continue;
        if (ownFields.contains(check->FieldName.toLower()))
            checks.AddCheck(check->FieldName, check->Caption, check->Kind);
        else
            AddUnboundCheck(*check);
    }
    if (apply)
        ApplyChecks();
}

void TFrameBaseTypeF::ClearChecks(bool apply)
{
    GetChecks().Clear();
    if (apply)
        ApplyChecks();
}

IDataBlock *TFrameBaseTypeF::FindFrameByName(const QWidget *owner, const QString &name)
{
    if (!owner)
        return nullptr;
    // The search is recursive, so frames nested in other frames are found too, but owner itself is
    // never a candidate.
    for (TFrameBaseTypeF *frame : owner->findChildren<TFrameBaseTypeF *>()) {
        if (frame->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return frame;
    }
    return nullptr;
}

} // namespace tarn
