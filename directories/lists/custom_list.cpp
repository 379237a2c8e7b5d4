/*
 * Shows the rows of a data set in a grid and lets the user add, edit and delete them through a
 * separate item form. Adding posts a new row first, opens the form on it and deletes the row again
 * unless the form was confirmed with changes. The wanted columns are kept in m_columns and laid
 * over the grid whenever the model or the grid's size changes. m_maxCount governs the Add button,
 * and CheckData tests both count limits after running the rows through a form in check mode.
 * Descendants step in through empty or permissive virtual methods and the On... callbacks.
 */
#include "custom_list.h"

#include "ui_custom_list.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/index_list.h>
#include <foundation/dm/record_snapshot.h>
#include <foundation/services/message_service.h>
#include <foundation/text/number_words.h>
#include <foundation/widgets/data/dataset_model.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/directory_item_base.h>
#include <ui/grid/filtered_grid.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Enter on the grid edits the current row, as a double click does; a resized grid shares its
// room out among the columns again.
class TGridEventsFilter final : public QObject
{
public:
    TGridEventsFilter(QObject *parent, std::function<void()> edit, std::function<void()> resized)
        : QObject(parent)
        , m_edit(std::move(edit))
        , m_resized(std::move(resized))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize is only observed and goes on to the grid, while Enter is swallowed so that the
        // grid does not act on it as well.
        if (event->type() == QEvent::Resize)
            m_resized();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Key_Return is the main key and Key_Enter the one on the keypad.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_edit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_edit;
    std::function<void()> m_resized;
};

} // namespace

TfrmCustomList::TfrmCustomList(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmCustomList>())
{
    ui->setupUi(this);
    TFiltereddxDBGrid &grid = *ui->grid;
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place; changes go through the item form.
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.verticalHeader()->hide();
    grid.horizontalHeader()->setDefaultAlignment(
        Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    grid.SortOnHeaderClick = true;
    // The filter is a child of this frame, which therefore outlives the captured this. Enter goes
    // through gridDblClick and so respects the view-only state too.
    grid.installEventFilter(new TGridEventsFilter(
        this, [this] { gridDblClick(); }, [this] { applyColumnWidths(); }));
    SetHeaderRowCount(2);
    connect(&grid, &QAbstractItemView::doubleClicked, this, &TfrmCustomList::gridDblClick);
    // A model reset loses the captions, order and visibility set here, so they are applied again.
    connect(&grid, &TFiltereddxDBGrid::columnsReset, this, &TfrmCustomList::applyColumns);
    connect(ui->bt_Add, &QToolButton::clicked, this, &TfrmCustomList::bt_AddClick);
    connect(ui->bt_Edit, &QToolButton::clicked, this, &TfrmCustomList::bt_EditClick);
    connect(ui->bt_Del, &QToolButton::clicked, this, &TfrmCustomList::bt_DelClick);
}

TfrmCustomList::~TfrmCustomList() = default;

QLabel *TfrmCustomList::lbCaption() const { return ui->lbCaption; }
QWidget *TfrmCustomList::Panel5() const { return ui->Panel5; }
QToolButton *TfrmCustomList::bt_Add() const { return ui->bt_Add; }
QToolButton *TfrmCustomList::bt_Edit() const { return ui->bt_Edit; }
QToolButton *TfrmCustomList::bt_Del() const { return ui->bt_Del; }
TFiltereddxDBGrid *TfrmCustomList::grid() const { return ui->grid; }
QWidget *TfrmCustomList::Grid() { return ui->grid; }

// ---------------------------------------------------------------------------------------------
// Set-up

void TfrmCustomList::SetDataSet(TDataSet *dataSet)
{
    // The grid gets the data set before applyColumns runs, because that method needs the grid's
    // model and looks up field names in m_dataSet. The modified flag starts afresh with the new
    // data.
    TFrameBaseTypeF::SetDataSet(dataSet);
    m_dataSet = dataSet;
    ui->grid->SetDataSet(dataSet);
    applyColumns();
    m_modified = false;
    UpdateAddButton();
}

TDataSet *TfrmCustomList::DataSet() const
{
    return m_dataSet;
}

void TfrmCustomList::SetKeyFieldName(const QString &name)
{
    // With one name given, the field and its counter share it.
    m_keyFieldName = name;
    m_counterName = name;
}

// For a key whose counter is named differently. An empty counter name makes AppendRow leave the
// key alone.
void TfrmCustomList::SetKeyFieldName(const QString &fieldName, const QString &counterName)
{
    m_keyFieldName = fieldName;
    m_counterName = counterName;
}

void TfrmCustomList::SetCaption(const QString &text)
{
    ui->lbCaption->setText(text);
}

void TfrmCustomList::SetHeaderRowCount(int rows)
{
    m_headerRows = std::max(rows, 1);
    fitHeaderHeight();
}

// At least the rows asked for, and as many as the longest caption needs at its column's width.
void TfrmCustomList::fitHeaderHeight()
{
    TFiltereddxDBGrid &grid = *ui->grid;
    QHeaderView &header = *grid.horizontalHeader();
    const QFontMetrics metrics = header.fontMetrics();
    int lines = m_headerRows;
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        const TGridColumn column = grid.Column(i);
        // The 8 pixels are set aside for margins; a column no wider than that has no room in which
        // to measure text.
        if (!column.Visible || column.Width <= 8)
            continue;
        // The height of 10000 is only ample room, so that wrapping is limited by the width alone.
        const QRect needed = metrics.boundingRect(QRect(0, 0, column.Width - 8, 10000),
                                                  Qt::TextWordWrap, column.Caption);
        // Rounds up to whole lines: with a line height of 16, a caption needing 40 pixels gives
        // (40 + 15) / 16 = 3 lines.
        lines = std::max(lines, (needed.height() + metrics.height() - 1) / metrics.height());
    }
    header.setMinimumHeight(lines * metrics.height() + 8);
}

void TfrmCustomList::AddColumn(const QString &fieldName, const QString &caption, int widthPercent,
                               std::function<QString(const TDataSet &, int)> text)
{
    m_columns.append({fieldName, caption, widthPercent, std::move(text)});
    applyColumns();
}

// Hidden columns are dropped and the rest get equal whole percentages: three visible columns get
// 33 each, and the remaining 1 percent is not handed out.
void TfrmCustomList::SetColumns(const QList<TListColumn> &columns)
{
    m_columns.clear();
    int visible = 0;
    for (const TListColumn &column : columns)
        visible += column.Visible ? 1 : 0;
    for (const TListColumn &column : columns) {
        if (!column.Visible)
            continue;
        m_columns.append({column.FieldName, column.Caption, 100 / std::max(visible, 1),
                          column.DisplayText});
    }
    applyColumns();
}

void TfrmCustomList::SetItemEditor(
    std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *parent)> makeEditor)
{
    // While m_itemClass is unset, Add and Edit answer with a warning; deleting needs no editor.
    m_itemClass = {std::move(makeEditor), true};
}

// The columns the list asks for, in their order; every other column of the grid is hidden. A
// column with its own texts is a computed column of the grid's model.
void TfrmCustomList::applyColumns()
{
    // Works in three steps: names the wanted columns, brings the model's computed columns into
    // line, then hides, captions and orders the grid's columns. names runs parallel to m_columns,
    // so the same position serves both.
    TFiltereddxDBGrid &grid = *ui->grid;
    // Setting the computed columns resets the model, which calls here again.
    if (m_applyingColumns || m_columns.isEmpty() || !grid.DataModel())
        return;
    m_applyingColumns = true;
    // Clears the flag however the method ends; left set, it would block later layouts.
    const auto done = qScopeGuard([this] { m_applyingColumns = false; });
    std::vector<TDataSetModel::TComputedColumn> computed;
    QStringList names;
    for (const TColumn &column : std::as_const(m_columns)) {
        QString name = column.FieldName;
        if (column.Text) {
            const bool isField = m_dataSet && m_dataSet->FindField(name);
            // Columns are found by name, so a computed one must not share a name with a field or
            // an earlier column. If the third column computes its text under the name of an
            // existing field "name", it becomes "name#2".
            if (isField || names.contains(name))
                name += u'#' + QString::number(names.size());
            // The text function is copied into the lambda, so it does not depend on m_columns
            // staying as it is. The data set is looked up at each call, and without one the cell
            // is blank.
            computed.push_back({name, column.Caption,
                                [this, text = column.Text](int row) {
                                    return m_dataSet ? text(*m_dataSet, row) : QString();
                                }});
        }
        names << name;
    }
    // Kept for applyColumnWidths, which also runs on its own when the grid is resized.
    m_columnNames = names;
    QStringList shownComputed;
    for (int i = 0; i < grid.DataModel()->columnCount(); ++i) {
        // A model column without a field behind it is a computed one.
        if (!grid.DataModel()->Field(i))
            shownComputed << grid.DataModel()->ColumnName(i);
    }
    QStringList wantedComputed;
    for (const TDataSetModel::TComputedColumn &column : computed)
        wantedComputed << column.Name;
    // The model is touched only when the computed names or their order differ, which spares a
    // reset on the other calls.
    if (shownComputed != wantedComputed)
        grid.DataModel()->SetComputedColumns(std::move(computed));
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        TGridColumn column = grid.Column(i);
        if (!names.contains(column.FieldName) && column.Visible) {
            column.Visible = false;
            grid.SetColumn(column);
        }
    }
    for (int at = 0; at < names.size(); ++at) {
        const int index = grid.ColumnOfField(names.at(at));
        // A wanted field that the grid does not have is passed over.
        if (index < 0)
            continue;
        TGridColumn column = grid.Column(index);
        column.Caption = m_columns.at(at).Caption;
        column.Visible = true;
        column.Index = at;
        grid.SetColumn(column);
    }
    applyColumnWidths();
}

// A positive width is that share of the grid's room; none gives a column of no width.
int TfrmCustomList::captionWordWidth(const QString &caption) const
{
    // Returns the pixels the caption's longest word needs, header margins included. With words of
    // 40 and 62 pixels and a margin of 4 the result is 62 + 8 + 2 = 72.
    const QHeaderView &header = *ui->grid->horizontalHeader();
    const QFontMetrics metrics(header.font());
    int widest = 0;
    for (const QString &word : caption.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest + 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) + 2;
}

void TfrmCustomList::applyColumnWidths()
{
    TFiltereddxDBGrid &grid = *ui->grid;
    // Room for a vertical scroll bar is set aside whether or not it is showing, so its appearance
    // does not squeeze the columns.
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    const int room = grid.width() - 2 * grid.frameWidth() - scrollBar;
    // Both sizes are tested because m_columns may have changed while applyColumns returned early
    // for want of a model, leaving m_columnNames from before.
    for (int at = 0; at < m_columnNames.size() && at < m_columns.size(); ++at) {
        const int index = grid.ColumnOfField(m_columnNames.at(at));
        if (index < 0)
            continue;
        TGridColumn column = grid.Column(index);
        // With a room of 600, 33 percent gives 198 pixels; if the longest word needs 210, the
        // column gets 210. The widths together may thus exceed the room. Zero or a negative
        // percentage gives width 0.
        const int percent = m_columns.at(at).WidthPercent;
        // Never narrower than the caption's longest word, so a wrapped header reads whole.
        const int width =
            percent <= 0 ? 0
                         : std::max(int(std::ceil(double(std::max(room, 0)) * percent / 100.0)),
                                    captionWordWidth(m_columns.at(at).Caption));
        if (column.Width == width)
            continue;
        column.Width = width;
        grid.SetColumn(column);
    }
    // Comes last, since the wrapping of the captions depends on the widths just set.
    fitHeaderHeight();
}

void TfrmCustomList::SetMaxCount(int count)
{
    // Zero or less means no limit, as the tests of m_maxCount ask for a value above zero.
    m_maxCount = count;
    UpdateAddButton();
}

void TfrmCustomList::SetReadOnly(bool readOnly)
{
    // The Edit button is not disabled here; EditItem itself returns false while the list is
    // read-only.
    m_readOnly = readOnly;
    ui->bt_Add->setEnabled(!readOnly);
    ui->bt_Del->setEnabled(!readOnly);
}

void TfrmCustomList::SetViewOnly(bool value)
{
    SetReadOnly(value);
    m_viewOnly = value;
    ui->Panel5->setVisible(!value);
    // The selection is not shown while the list is only looked at.
    QPalette palette = ui->grid->palette();
    // The standard palette supplies the highlight colours when view-only is switched off, because
    // the grid's own were overwritten when it was switched on.
    const QPalette standard = ui->grid->style()->standardPalette();
    palette.setColor(QPalette::Highlight,
                     value ? palette.color(QPalette::Base) : standard.color(QPalette::Highlight));
    palette.setColor(QPalette::HighlightedText, value ? palette.color(QPalette::Text)
                                                     : standard.color(QPalette::HighlightedText));
    ui->grid->setPalette(palette);
    ui->grid->setFrameShadow(value ? QFrame::Plain : QFrame::Sunken);
    // SetReadOnly(false) enables Add without looking at the count, so a full list has to disable
    // it again.
    if (!value)
        UpdateAddButton();
}

// A missing or closed data set counts as empty, which lets the Edit and Delete handlers use this
// as their only test of the data set.
bool TfrmCustomList::IsEmpty() const
{
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty();
}

void TfrmCustomList::DeleteAllRows()
{
    if (!m_readOnly && m_dataSet && m_dataSet->Active()) {
        // A pending edit or insert is dropped before the rows are deleted. Neither a question nor
        // RowDeleting or OnDelete is involved in this path.
        if (m_dataSet->State() != TDataSetState::Browse)
            m_dataSet->Cancel();
        while (!m_dataSet->IsEmpty()) {
            m_dataSet->First();
            m_dataSet->Delete();
            m_modified = true;
        }
    }
    UpdateAddButton();
}

// ---------------------------------------------------------------------------------------------
// Rows

void TfrmCustomList::FillLinkedKeys()
{
    // Copies the parents' keys into the current row. m_indexList holds "name=value" lines, so from
    // "order_id=15" the name "order_id" is cut out, and the field of that name, if there is one,
    // gets the key.
    if (!m_indexList || !m_dataSet)
        return;
    for (const QString &line : std::as_const(*m_indexList)) {
        const QString name = line.section(u'=', 0, 0);
        // The row's own key is not inherited: AppendRow draws a new one.
        if (name == m_keyFieldName)
            continue;
        // Field names compare exactly: a parent key is named as the field that holds it.
        for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
            if (m_dataSet->Field(i)->FieldName() == name) {
                m_dataSet->Field(i)->SetValue(m_indexList->GetIndex(name));
                break;
            }
        }
    }
}

// Later steps override earlier ones: linked keys, then the preset values, then the counter's key,
// then whatever InitNewRow sets. The data set must be present and active, which bt_AddClick tests
// beforehand.
void TfrmCustomList::AppendRow()
{
    TDataSet &dataSet = *m_dataSet;
    dataSet.Append();
    FillLinkedKeys();
    for (auto it = m_newRowValues.cbegin(); it != m_newRowValues.cend(); ++it)
        dataSet.FieldByName(it.key()).SetValue(it.value());
    if (!m_keyFieldName.isEmpty() && !m_counterName.isEmpty() &&
        dataSet.FindField(m_keyFieldName)) {
        const int key = GetCounterList(DU()->Connection()).NextId(m_counterName);
        dataSet.FieldByName(m_keyFieldName).SetValue(key);
        // Makes the new key known under its field name, so that rows linked to this one can pick
        // it up.
        if (m_indexList)
            m_indexList->SetIndex(m_keyFieldName, key);
    }
    InitNewRow();
    // Posting stores the row before the form opens, and Edit puts it back into edit state. A later
    // Cancel therefore drops only the form's changes, and the row itself has to be deleted.
    dataSet.Post();
    dataSet.Edit();
}

void TfrmCustomList::UpdateAddButton()
{
    // At the limit Add is switched off; below it Add is switched on only if the list is not
    // read-only.
    if (m_maxCount > 0 && m_dataSet && m_dataSet->Active() &&
        m_dataSet->RecordCount() >= m_maxCount)
        ui->bt_Add->setEnabled(false);
    else if (!m_readOnly)
        ui->bt_Add->setEnabled(true);
}

void TfrmCustomList::updateAddButtonAfterChange()
{
    // m_readOnly is not considered here: the Add and Delete handlers have already turned back in
    // that case.
    ui->bt_Add->setEnabled(!(m_maxCount > 0 && m_dataSet && m_dataSet->Active() &&
                             m_dataSet->RecordCount() >= m_maxCount));
}

// True only when the form was confirmed and something was changed; bt_AddClick deletes its new row
// on any other answer.
bool TfrmCustomList::EditItem()
{
    if (m_readOnly)
        return false;
    bool result = false;
    if (m_itemClass && m_dataSet && m_dataSet->Active()) {
        TDataSet &dataSet = *m_dataSet;
        std::unique_ptr<TfrmDirectoryItemBase> form = m_itemClass.Make(this);
        SetupItemForm(*form);
        form->SetDataSet(&dataSet);
        // Taken before the form runs, so that a cancelled form can be rolled back to these values.
        const TRecordSnapshot saved = SaveRecordToVariant(dataSet);
        const bool confirmed = form->Execute();
        const bool modified = form->IsModified();
        // Both answers are read before this, as the form is destroyed here, ahead of the restoring
        // and posting below.
        form.reset();
        result = confirmed && modified;
        if (!confirmed && modified)
            RestoreRecordChanges(dataSet, saved);
        // Confirmed changes are posted, and so are the values restored after a cancelled change.
        // If nothing was modified, the edit state is simply cancelled.
        if (dataSet.State() != TDataSetState::Browse) {
            if (result || (!confirmed && modified))
                dataSet.Post();
            else
                dataSet.Cancel();
        }
    }
    ListChanged();
    return result;
}

// True means the action must stop. The warning names the list by its caption.
bool TfrmCustomList::refusedWithoutEditor()
{
    if (m_itemClass)
        return false;
    ShowWarning(u"Строки списка \"%1\" изменить нельзя: для него не задан редактор строк"_s.arg(
                    ui->lbCaption->text()),
                this);
    return true;
}

void TfrmCustomList::bt_AddClick()
{
    // The editor test stands last, so its warning appears only when nothing else already forbids
    // adding.
    if (!CanAdd() || m_readOnly || !m_dataSet || !m_dataSet->Active() || refusedWithoutEditor())
        return;
    // The limit is tested here as well and does not rest on the button's state alone.
    if (m_maxCount > 0 && m_dataSet->RecordCount() >= m_maxCount)
        return;
    AppendRow();
    if (EditItem()) {
        m_modified = true;
    } else {
        // A new row left unchanged or cancelled goes again.
        if (m_dataSet->State() != TDataSetState::Browse)
            m_dataSet->Cancel();
        // AppendRow has already posted the row, so cancelling alone would leave it in the list.
        m_dataSet->Delete();
    }
    updateAddButtonAfterChange();
}

void TfrmCustomList::bt_EditClick()
{
    if (IsEmpty() || refusedWithoutEditor())
        return;
    // Publishes the edited row's key as AppendRow does for a new one; a null key leaves the index
    // list as it was.
    if (m_indexList && !m_keyFieldName.isEmpty())
        if (const TField *key = m_dataSet->FindField(m_keyFieldName); key && !key->IsNull())
            m_indexList->SetIndex(m_keyFieldName, key->AsInteger());
    // EditItem must stand on the left: with m_modified first, the form would no longer open once
    // the list had been changed.
    m_modified = EditItem() || m_modified;
}

void TfrmCustomList::gridDblClick()
{
    if (!m_viewOnly)
        bt_EditClick();
}

void TfrmCustomList::deleteCurrentRow()
{
    // Both hooks run while the row is still current, so they can read its values before it goes.
    RowDeleting();
    if (OnDelete)
        OnDelete(*this);
    m_dataSet->Delete();
    m_dataSet->First();
    m_modified = true;
    updateAddButtonAfterChange();
}

void TfrmCustomList::bt_DelClick()
{
    // ListChanged is called on every way out, also when deletion is refused or the user answers
    // no.
    const auto changed = qScopeGuard([this] { ListChanged(); });
    if (IsEmpty() || m_readOnly || !CanDelete())
        return;
    if (LogYesNoMsg(u"Вы уверены, что хотите удалить строку?"_s, this))
        deleteCurrentRow();
}

// ---------------------------------------------------------------------------------------------
// Slots for descendants

void TfrmCustomList::BeforeRowCheck() {}
// Called by AppendRow after the key is set and before the row is posted.
void TfrmCustomList::InitNewRow() {}

void TfrmCustomList::SetupItemForm(TfrmDirectoryItemBase &form)
{
    // An override that does not call this one also drops the OnItemForm callback.
    if (OnItemForm)
        OnItemForm(form);
}

void TfrmCustomList::ListChanged() {}
// Asked before the user is, so a refusal here shows no question.
bool TfrmCustomList::CanDelete() { return true; }
void TfrmCustomList::RowDeleting() {}
bool TfrmCustomList::CheckRow() { return true; }

// Needs a data set and an item editor. The data set's controls are switched off so that they do
// not follow the walk through the rows; EndRowChecks must come after to switch them on again.
void TfrmCustomList::BeginRowChecks()
{
    m_dataSet->DisableControls();
    m_checkForm = m_itemClass.Make(this);
    m_checkForm->BeginCheckMode();
    m_checkForm->SetupChecks(m_dataSet);
}

void TfrmCustomList::EndRowChecks()
{
    if (m_dataSet)
        m_dataSet->EnableControls();
    // Check mode is ended before the form is destroyed, and without a form this part does nothing.
    if (m_checkForm) {
        m_checkForm->EndCheckMode();
        m_checkForm.reset();
    }
}

bool TfrmCustomList::CanAdd()
{
    // Adding is allowed unless the callback sets allow to false.
    bool allow = true;
    if (OnCanAdd)
        OnCanAdd(*this, allow);
    return allow;
}

// ---------------------------------------------------------------------------------------------
// Validation

// The own text with its placeholders replaced in one pass (a replaced value is never read
// again), or the default text with the limit and its plural ending.
QString TfrmCustomList::countMessage(const QString &own, const QString &defaultText, int limit,
                                     const QString &limitPlaceholder) const
{
    const QString suffix = RusPluralSuffix(limit);
    // The default text takes the limit as %1 and its ending as %2.
    if (own.isEmpty())
        return defaultText.arg(limit).arg(suffix);
    const QString current = QString::number(m_dataSet ? m_dataSet->RecordCount() : 0);
    static const QRegularExpression placeholders(
        u"%MinEntries|%MaxEntries|%CurEntries|%NumeralSuffix"_s);
    QString text;
    qsizetype from = 0;
    // from marks the end of the last placeholder, so the text between two matches is copied
    // unchanged. With a limit of 3 and 5 rows, "Max %MaxEntries, now %CurEntries" becomes "Max 3,
    // now 5".
    for (auto it = placeholders.globalMatch(own); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured();
        QString value;
        if (name == limitPlaceholder)
            value = QString::number(limit);
        else if (name == u"%CurEntries"_s)
            value = current;
        else if (name == u"%NumeralSuffix"_s)
            value = suffix;
        else
            value = name; // the other list's placeholder stays as written
        text += own.mid(from, match.capturedStart() - from) + value;
        from = match.capturedEnd();
    }
    return text + own.mid(from);
}

// Without an active data set there is nothing to check and the answer is true. Otherwise the
// answer is that of the row checks, and a breached count limit is reported through the syntax
// checker.
bool TfrmCustomList::CheckData()
{
    bool result = true;
    if (!m_dataSet || !m_dataSet->Active())
        return result;
    TDataSet &dataSet = *m_dataSet;
    // Posts an edit in progress, so the row checks and the count work on stored rows.
    if (dataSet.State() != TDataSetState::Browse)
        dataSet.Post();
    if (m_itemClass && m_itemClass.CheckRowsInList) {
        // A caller may have called BeginRowChecks already; its form is then reused and left for
        // that caller to end.
        const bool ownRun = !m_checkForm;
        if (ownRun)
            BeginRowChecks();
        const auto end = qScopeGuard([this, ownRun] {
            // Returns to the first row while the controls are still off in a run started here,
            // before EndRowChecks enables them.
            if (m_dataSet)
                m_dataSet->First();
            if (ownRun)
                EndRowChecks();
        });
        result = TfrmDirectoryItemBase::CheckRowsWithForm(
            [this]() -> TfrmDirectoryItemBase & { return *m_checkForm; }, dataSet,
            {.BeforeRow = [this] { BeforeRowCheck(); },
             .CheckRow = [this] { return CheckRow(); },
             .Grid = ui->grid,
             .KeyField = m_keyFieldName});
    }
    const int rows = dataSet.RecordCount();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // A minimum of 2 is breached by 1 row and met by 2; a limit of zero switches the test off,
    // here and for the maximum below.
    if (m_minCount > 0 && rows < m_minCount)
        checker.AddError(lvError,
                         countMessage(MinCountMessage,
                                      u"Необходимо указать как минимум %1 элемент%2 списка"_s,
                                      m_minCount, u"%MinEntries"_s),
                         ui->grid, -1);
    if (m_maxCount > 0 && rows > m_maxCount)
        checker.AddError(lvError,
                         countMessage(MaxCountMessage,
                                      u"Допускается указать максимум %1 элемент%2 списка"_s,
                                      m_maxCount, u"%MaxEntries"_s),
                         ui->grid, -1);
    return result;
}

} // namespace tarn
