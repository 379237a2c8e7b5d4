/*
 * Presents a dataset to Qt item views as a table and keeps a bound view's current row in step with
 * the dataset's cursor. Signals from the dataset drive the model: layout changes rebuild the
 * column map and row count, while row changes are replayed as Qt's begin/end notifications. Reads
 * and edits first translate the model position into a dataset row and a field, then go to the
 * dataset. A shared counter marks view changes that stem from the dataset, so they neither post an
 * edit nor move the cursor back.
 */
#include "dataset_model.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>
#include <foundation/services/message_service.h>
#include <foundation/text/number_text.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDataSetModel::TDataSetModel(TDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataSet(dataSet)
{
    if (dataSet) {
        connect(dataSet, &TDataSet::layoutReset, this, &TDataSetModel::RefreshColumns);
        connect(dataSet, &TDataSet::rowInserted, this, &TDataSetModel::onRowInserted);
        connect(dataSet, &TDataSet::rowRemoved, this, &TDataSetModel::onRowRemoved);
        connect(dataSet, &TDataSet::rowChanged, this, &TDataSetModel::onRowChanged);
        connect(dataSet, &TDataSet::currentRowChanged, this, &TDataSetModel::onCurrentRowChanged);
        // By the time this arrives the pointer reads null, so nothing touches the dead dataset.
        connect(dataSet, &QObject::destroyed, this, &TDataSetModel::RefreshColumns);
    }
    // No begin/end reset is needed here, since no view can be attached during construction.
    resetFromDataSet();
}

TDataSetModel::~TDataSetModel() = default;

TDataSet *TDataSetModel::DataSet() const
{
    return m_dataSet;
}

// Rebuilds the column map and row count from scratch. Once views may be attached it has to run
// between beginResetModel and endResetModel, as RefreshColumns does. A missing or closed dataset
// leaves zero rows and zero columns, computed columns included.
void TDataSetModel::resetFromDataSet()
{
    m_columns.clear();
    m_rowCount = 0;
    m_pendingKind = TPendingKind::None;
    if (!m_dataSet || !m_dataSet->Active())
        return;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        if (m_dataSet->Field(i)->Visible)
            m_columns.push_back(i);
    }
    // Computed columns follow the fields as negative entries, so they cannot collide with field
    // indexes: k = 0 is stored as -1, k = 1 as -2.
    for (int k = 0; k < int(m_computed.size()); ++k)
        m_columns.push_back(-1 - k);
    m_rowCount = m_dataSet->RecordCount();
}

void TDataSetModel::RefreshColumns()
{
    beginResetModel();
    resetFromDataSet();
    endResetModel();
    // A reset makes a view drop its current index, so the dataset's row has to be selected again.
    showCurrentInView();
}

TField *TDataSetModel::Field(int column) const
{
    if (!m_dataSet || column < 0 || column >= int(m_columns.size()))
        return nullptr;
    const int index = m_columns[size_t(column)];
    // Negative entries are computed columns and give null. The upper bound covers a map read
    // before the dataset's field list became shorter.
    return index >= 0 && index < m_dataSet->FieldCount() ? m_dataSet->Field(index) : nullptr;
}

void TDataSetModel::SetComputedColumns(std::vector<TComputedColumn> columns)
{
    m_computed = std::move(columns);
    RefreshColumns();
}

// Finds the computed column behind a model column; null for a field column or a column out of
// range.
static const TDataSetModel::TComputedColumn *
computedColumn(const std::vector<int> &columns,
               const std::vector<TDataSetModel::TComputedColumn> &computed, int column)
{
    if (column < 0 || column >= int(columns.size()) || columns[size_t(column)] >= 0)
        return nullptr;
    // The encoding is its own inverse: an entry of -3 gives k = 2.
    const int k = -1 - columns[size_t(column)];
    // SetComputedColumns replaces the list before the map is rebuilt, so an old entry can briefly
    // point past the new list. With one new column, an old k = 2 yields null here.
    return k < int(computed.size()) ? &computed[size_t(k)] : nullptr;
}

QString TDataSetModel::ColumnName(int column) const
{
    if (const TField *field = Field(column))
        return field->FieldName();
    const TComputedColumn *computed = computedColumn(m_columns, m_computed, column);
    return computed ? computed->Name : QString();
}

int TDataSetModel::ColumnOfName(const QString &name) const
{
    for (int column = 0; column < int(m_columns.size()); ++column) {
        // Fields stand before computed columns in the map, so a field wins when both carry the
        // same name.
        if (ColumnName(column) == name)
            return column;
    }
    return -1;
}

int TDataSetModel::Column(const TField *field) const
{
    for (int column = 0; column < int(m_columns.size()); ++column) {
        if (Field(column) == field)
            return column;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Following the dataset
//
// The dataset announces a row after it has inserted or removed it, while a model must announce
// it before. Between begin and end the model therefore still answers for the old rows: model
// rows past the change are mapped onto the dataset's shifted rows (dataSetRow).

void TDataSetModel::onRowInserted(int row)
{
    // m_rowCount is still the count before the insertion, so a row equal to it is a valid append.
    if (row < 0 || row > m_rowCount) {
        RefreshColumns(); // we missed something: start over rather than misreport
        return;
    }
    // Views may change their current row while the rows are announced; the counter keeps submit
    // and onViewRowChanged from acting on that.
    ++m_followingDataSet;
    m_pendingKind = TPendingKind::Insert;
    m_pendingRow = row;
    beginInsertRows({}, row, row);
    // The mapping ends and the count grows before endInsertRows, because views query the new
    // layout from inside that call.
    m_pendingKind = TPendingKind::None;
    ++m_rowCount;
    endInsertRows();
    --m_followingDataSet;
}

void TDataSetModel::onRowRemoved(int row)
{
    // Unlike an insertion, a row equal to the old count is out of range: with 5 rows the last
    // removable one is 4.
    if (row < 0 || row >= m_rowCount) {
        RefreshColumns();
        return;
    }
    ++m_followingDataSet;
    m_pendingKind = TPendingKind::Remove;
    m_pendingRow = row;
    beginRemoveRows({}, row, row);
    m_pendingKind = TPendingKind::None;
    --m_rowCount;
    endRemoveRows();
    --m_followingDataSet;
}

void TDataSetModel::onRowChanged(int row)
{
    // Without columns the last column would be -1 and the index invalid.
    if (row < 0 || row >= m_rowCount || m_columns.empty())
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void TDataSetModel::onCurrentRowChanged()
{
    showCurrentInView();
}

// Translates a model row into the dataset's row, or -1 when there is none. Outside a pending
// change both are equal. After an insertion at 2, model row 2 reads dataset row 3 until the change
// is announced; after a removal at 2, model row 3 reads dataset row 2.
int TDataSetModel::dataSetRow(int modelRow) const
{
    if (!m_dataSet || !m_dataSet->Active())
        return -1;
    int row = modelRow;
    if (m_pendingKind == TPendingKind::Insert && modelRow >= m_pendingRow)
        row = modelRow + 1;
    else if (m_pendingKind == TPendingKind::Remove && modelRow == m_pendingRow)
        return -1; // gone already
    else if (m_pendingKind == TPendingKind::Remove && modelRow > m_pendingRow)
        row = modelRow - 1;
    // Checked against the dataset's own count, which during a pending change differs from
    // m_rowCount.
    return row >= 0 && row < m_dataSet->RecordCount() ? row : -1;
}

// ---------------------------------------------------------------------------------------------
// Reading

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

void TDataSetModel::SetCellStyle(TCellStyle style)
{
    m_cellStyle = std::move(style);
    if (m_rowCount > 0 && !m_columns.empty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const int row = dataSetRow(index.row());
    TField *field = Field(index.column());
    if (row < 0)
        return {};
    // Handled before the field is looked at, so computed columns can be styled too.
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole ||
        role == Qt::TextAlignmentRole) {
        if (!m_cellStyle)
            return {};
        try {
            return m_cellStyle(row, index.column(), role);
        } catch (const Exception &) {
            return {};
        }
    }
    if (!field) {
        const TComputedColumn *computed = computedColumn(m_columns, m_computed, index.column());
        if (!computed || !computed->Text || role != Qt::DisplayRole)
            return {};
        try {
            return computed->Text(row);
        } catch (const Exception &) {
            return {};
        }
    }
    // A stored value that does not convert to the field's type, or a hook that throws, must not
    // escape into painting: the cell stays empty.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return cellText(row, *field, true);
        case Qt::EditRole:
            return cellText(row, *field, false);
        case int(Role::Value):
            return m_dataSet->RowValue(row, field->Index());
        case int(Role::UpdateStatus):
            return QVariant::fromValue(m_dataSet->RowStatus(row));
        default:
            return {};
        }
    } catch (const Exception &) {
        return {};
    }
}

QString TDataSetModel::cellText(int row, TField &field, bool display) const
{
    return m_dataSet->RowText(row, field.Index(), display);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (const TField *field = Field(section))
            return field->DisplayLabel;
        const TComputedColumn *computed = computedColumn(m_columns, m_computed, section);
        return computed ? QVariant(computed->Caption) : QVariant();
    }
    // Row headers and the other roles get Qt's defaults.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Computed columns have no field and so stay read-only; setData relies on this flag.
    const TField *field = Field(index.column());
    if (field && !field->ReadOnly && m_dataSet && !m_dataSet->ReadOnly())
        result |= Qt::ItemIsEditable;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Editing

bool TDataSetModel::editing() const
{
    return m_dataSet && (m_dataSet->State() == TDataSetState::Edit ||
                         m_dataSet->State() == TDataSetState::Insert);
}

// Views hand back what an editor holds when it closes, changed or not; an unchanged value must
// not put the dataset into edit state.
bool TDataSetModel::sameAsStored(int row, TField &field, const QVariant &value, int role) const
{
    // Editors return text, so text is compared with text: a stored "12" typed as "12.0" counts as
    // a change.
    if (role == Qt::EditRole)
        return value.toString() == cellText(row, field, false);
    try {
        return NormalizeFieldValue(field.DataType(), value) ==
               m_dataSet->RowValue(row, field.Index());
    } catch (const Exception &) {
        return false; // SetValue reports it
    }
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole && role != int(Role::Value))
        return false;
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = dataSetRow(index.row());
    TField *field = Field(index.column());
    if (row < 0 || !field)
        return false;
    try {
        if (sameAsStored(row, *field, value, role))
            return true;
        // Rows count from 0 and SetRecNo from 1, so row 4 becomes record 5. The move comes before
        // Edit; if it throws, neither Edit nor the assignment runs, and the value cannot land in
        // the row being left.
        if (m_dataSet->CurrentRow() != row)
            m_dataSet->SetRecNo(row + 1); // posts the edit of the row left
        m_dataSet->Edit();
        if (role == Qt::EditRole)
            field->SetText(value.toString());
        else
            field->SetValue(value);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return false;
    }
    return true;
}

bool TDataSetModel::submit()
{
    // Views submit on every change of their current row (and when an editor is confirmed).
    // A change that follows the dataset must not post what the dataset is in the middle of
    // (a fresh Insert); a change the user makes reaches onViewRowChanged after this, and that
    // move posts, once, and goes back on failure.
    if (!editing() || m_followingDataSet > 0)
        return true;
    // With the cursor on row 3 and the view already on row 5, nothing is posted here;
    // onViewRowChanged then calls SetRecNo(6), which posts.
    if (m_view && m_view->model() == this) {
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid() && dataSetRow(current.row()) != m_dataSet->CurrentRow())
            return true;
    }
    try {
        m_dataSet->Post();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return false;
    }
    return true;
}

void TDataSetModel::revert()
{
    if (editing())
        m_dataSet->Cancel();
}

// ---------------------------------------------------------------------------------------------
// The view's current row

void TDataSetModel::BindView(QAbstractItemView *view)
{
    Q_ASSERT(view && view->model() == this);
    m_view = view;
    // The handler is tied to this selection model and ignores its signals once the view uses
    // another one. A view given a new selection model has to be bound again.
    QItemSelectionModel *selection = view->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this, selection](const QModelIndex &current) {
                if (m_view && m_view->selectionModel() == selection)
                    onViewRowChanged(current);
            });
    showCurrentInView();
}

void TDataSetModel::onViewRowChanged(const QModelIndex &current)
{
    if (m_followingDataSet > 0 || !m_dataSet || !m_dataSet->Active() || !current.isValid())
        return;
    const int row = dataSetRow(current.row());
    // An equal row means the two already agree, which also ends the round trip after a move.
    if (row < 0 || row == m_dataSet->CurrentRow())
        return;
    try {
        m_dataSet->SetRecNo(row + 1); // posts a pending edit first
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        showCurrentInView();
    }
}

void TDataSetModel::showCurrentInView()
{
    if (!m_view || m_view->model() != this || !m_dataSet || m_columns.empty())
        return;
    const int row = m_dataSet->CurrentRow();
    if (row < 0 || row >= m_rowCount)
        return;
    const QModelIndex current = m_view->currentIndex();
    // Leaving a matching row alone preserves the column the user is in.
    if (current.isValid() && current.row() == row)
        return;
    // setCurrentIndex signals synchronously, so the counter has to be raised before the call and
    // lowered after it.
    ++m_followingDataSet;
    m_view->setCurrentIndex(index(row, current.isValid() ? current.column() : 0));
    --m_followingDataSet;
}

} // namespace tarn
