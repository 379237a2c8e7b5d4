/*
 * Edits one dataset row in a dialog and can run the same field checks over a whole dataset without
 * showing it. SetDataSet binds the current row through the field binder and, outside check mode,
 * rebuilds the checks; at closing the base's save cycle calls CheckBeforeSave for the key and
 * CheckData for the fields. CheckRowsWithEditor prepares an editor in check mode and hands the
 * walk to CheckRowsWithForm. FormCreate has to run before anything that uses the checks, because
 * it creates their collection.
 */
#include "directory_item_base.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/widgets/ui_support/control_state.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmDirectoryItemBase::TfrmDirectoryItemBase(QWidget *parent)
    : TfrmBaseDialog(parent)
    , m_dataSource(new TFieldBinder(nullptr, this))
{}

TfrmDirectoryItemBase::~TfrmDirectoryItemBase()
{
    FormDestroy();
}

void TfrmDirectoryItemBase::FormCreate()
{
    // The checks exist before InitData runs.
    if (!m_checks)
        m_checks = std::make_unique<TCheckCollection>();
    TfrmBaseDialog::FormCreate();
}

void TfrmDirectoryItemBase::FormDestroy()
{
    m_checks.reset();
}

void TfrmDirectoryItemBase::FormShow()
{
    TfrmBaseDialog::FormShow();
    // The shared dialog frame opens taller than an editor of two or three rows needs; such
    // an editor opens as tall as its rows. Only once, so a height the user chose is kept.
    if (!m_heightFitted) {
        m_heightFitted = true;
        const int fitted = sizeHint().height();
        // Only shrinks: a hint of 180 against a height of 400 gives 180, while a larger hint
        // changes nothing.
        if (fitted < height())
            resize(width(), fitted);
    }
    // Follows the focus chain, which the base's FormShow has just ordered. The first tab stop ends
    // the search even when it is hidden or disabled, and the focus then stays where it was.
    for (QWidget *next = pnBody()->nextInFocusChain(); next && next != pnBody();
         next = next->nextInFocusChain()) {
        if (!TabStop(next))
            continue;
        if (next->isVisible() && next->isEnabled())
            next->setFocus();
        break;
    }
}

TCheckCollection &TfrmDirectoryItemBase::GetChecks() const
{
    Q_ASSERT_X(m_checks, "TfrmDirectoryItemBase",
               "the most derived constructor calls FormCreate()");
    return *m_checks;
}

void TfrmDirectoryItemBase::ApplyChecks()
{
    if (GetChecks().Count() > 0)
        GetChecks().MarkControls(this, IsReadOnly());
}

bool TfrmDirectoryItemBase::IsReadOnly() const
{
    return IsDataSetReadOnly(DataSource().DataSet());
}

// Looks up the first row with the current key and compares bookmarks. With codes "A" and "a" in
// rows 1 and 2, row 2 finds row 1 and fails, while row 1 finds itself and passes. Without key
// fields or an active dataset there is nothing to compare, so the key passes.
bool TfrmDirectoryItemBase::IsKeyUnique() const
{
    const TDataSet *dataSet = DataSource().DataSet();
    if (KeyFields.isEmpty() || !dataSet || !dataSet->Active())
        return true;
    const QList<TField *> fields = dataSet->GetFieldList(KeyFields);
    QVariantList key;
    for (const TField *field : fields) {
        if (field->IsNull())
            return false; // a null key never counts as unique
        key.append(field->Value());
    }
    // A single key value is passed bare, several as a list in the order of KeyFields.
    const std::optional<TBookmark> first = dataSet->FindFirstRecord(
        KeyFields, key.size() == 1 ? key.front() : QVariant(key), {.CaseInsensitive = true});
    return !first || *first == dataSet->GetBookmark();
}

void TfrmDirectoryItemBase::GetKeyErrorText(QString &text) const
{
    text = KeyFields.contains(u';') ? u"Неуникальные значения в ключевых полях"_s
                                    : u"Неуникальное значение в ключевом поле"_s;
}

void TfrmDirectoryItemBase::SetDataSet(TDataSet *dataSet)
{
    DataSource().SetDataSet(dataSet);
    // In check mode the checks were set up once before the walk, so binding each row must not
    // rebuild them.
    if (m_checkMode)
        return;
    SetupChecks(dataSet);
    ApplyChecks();
}

bool TfrmDirectoryItemBase::Execute()
{
    return exec() == QDialog::Accepted;
}

bool TfrmDirectoryItemBase::ExecuteFrom(const QObject * /*sender*/)
{
    return Execute();
}

void TfrmDirectoryItemBase::ApplyUpdates(TDataSet &dataSet)
{
    dataSet.ApplyUpdates();
}

void TfrmDirectoryItemBase::CancelUpdates(TDataSet &dataSet)
{
    dataSet.CancelUpdates();
}

void TfrmDirectoryItemBase::DeleteRecord()
{
    TDataSet *dataSet = DataSource().DataSet();
    if (!dataSet)
        return;
    // A row still being inserted is not yet in the dataset, so it is dropped by Cancel rather than
    // deleted.
    if (dataSet->State() == TDataSetState::Insert)
        dataSet->Cancel();
    else
        dataSet->Delete();
}

void TfrmDirectoryItemBase::SetupChecks(TDataSet *)
{
    // SetDataSet calls this at each binding; without the clearing, checks would pile up from one
    // row to the next.
    GetChecks().Clear();
}

bool TfrmDirectoryItemBase::DetachSourceOnCheck() const
{
    return true;
}

void TfrmDirectoryItemBase::BeginCheckMode()
{
    if (DetachSourceOnCheck())
        DataSource().SetEnabled(false);
    m_checkMode = true;
}

void TfrmDirectoryItemBase::EndCheckMode()
{
    // DetachSourceOnCheck must answer the same here as in BeginCheckMode, or the source would stay
    // switched off.
    if (DetachSourceOnCheck())
        DataSource().SetEnabled(true);
    m_checkMode = false;
}

bool TfrmDirectoryItemBase::CheckRowsWithEditor(
    const std::function<std::unique_ptr<TfrmDirectoryItemBase>()> &makeEditor, TDataSet &dataSet)
{
    dataSet.DisableControls();
    const TBookmark current = dataSet.GetBookmark();
    const auto restore = qScopeGuard([&dataSet, current] {
        // The cursor goes back while the controls are still disabled, so the views do not follow
        // the move.
        dataSet.GotoBookmark(current);
        dataSet.EnableControls();
    });
    const std::unique_ptr<TfrmDirectoryItemBase> editor = makeEditor();
    editor->BeginCheckMode();
    // Declared after the editor, so check mode ends before the editor is destroyed; the cursor is
    // restored last, also when a check throws.
    const auto endCheckMode = qScopeGuard([&editor] { editor->EndCheckMode(); });
    editor->SetupChecks(&dataSet);
    CheckRowsWithForm([&editor]() -> TfrmDirectoryItemBase & { return *editor; }, dataSet, {});
    // Counts the whole run, so results already there before this call make the answer false too.
    return SyntaxChecker().Results().Count() == 0;
}

bool TfrmDirectoryItemBase::CheckRowsWithForm(
    const std::function<TfrmDirectoryItemBase &()> &currentEditor, TDataSet &dataSet,
    const TRowChecks &rows)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    bool result = true;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        if (rows.BeforeRow)
            rows.BeforeRow();
        // Asked for anew in each pass, after BeforeRow, since that step may have switched the
        // editor.
        TfrmDirectoryItemBase &editor = currentEditor();
        editor.SetDataSet(&dataSet);
        // Marks where this row's results begin. With 2 results before the row and one added by
        // each of the two checks, the count becomes 4: the row fails, and binding starts from 2.
        const int before = checker.Results().Count();
        const bool rowChecked = !rows.CheckRow || rows.CheckRow();
        // The answer is ignored because it covers the whole run: an error in an earlier row would
        // fail this one too.
        editor.CheckData();
        if (rows.Grid && !rows.KeyField.isEmpty()) {
            const TField *key = dataSet.FindField(rows.KeyField);
            checker.BindErrorsToRow(before, rows.Grid, rows.KeyField,
                                    key ? key->Value() : QVariant());
        }
        result = result && rowChecked && checker.Results().Count() == before;
    }
    return result;
}

bool TfrmDirectoryItemBase::IsDataModified() const
{
    const TDataSet *dataSet = DataSource().DataSet();
    return TfrmBaseDialog::IsDataModified() || (dataSet && dataSet->Modified());
}

bool TfrmDirectoryItemBase::CheckData()
{
    GetChecks().Check(this);
    return TfrmBaseDialog::CheckData();
}

void TfrmDirectoryItemBase::CheckBeforeSave(QString &errorText)
{
    // The base clears the text first, so the key error has to be set after it.
    TfrmBaseDialog::CheckBeforeSave(errorText);
    if (!IsKeyUnique())
        GetKeyErrorText(errorText);
}

} // namespace tarn
