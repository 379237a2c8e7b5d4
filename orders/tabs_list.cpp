/*
 * Shows the tab values of one kind in a grid and adds, edits and deletes them directly in the
 * caller's table. ShowTabsList remembers the rows before the dialog runs and rebuilds them from
 * the snapshots when it is not accepted. The caller's filter bounds the grid, the remembered rows
 * and the deletion during a restore; bt_AddClick lifts it just long enough to find the highest
 * tab_id. The three button methods set m_changed, and a cancel does not reset it.
 */
#include "tabs_list.h"

#include "ui_tabs_list.h"

#include "tab_line.h"

#include <foundation/data/dataset.h>
#include <foundation/dm/record_snapshot.h>
#include <ui/grid/filtered_grid.h>

#include <QList>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// True while the current row is open for changes; callers then post or cancel it before they move
// on.
static bool tabsListEditing(const TDataSet &table)
{
    return table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert;
}

TformTabsList::TformTabsList(TDataSet &table, int docId, int tabType, bool readOnly,
                             QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TformTabsList>())
    , m_table(table)
    , m_docId(docId)
    , m_tabType(tabType)
    , m_readOnly(readOnly)
{
    ui->setupUi(pnBody());
    setWindowTitle(TabKindTitle(tabType));
    TFiltereddxDBGrid &grid = *ui->FiltereddxDBGrid1;
    grid.SetDataSet(&table);
    // The list shows the values only; the other columns of the caller's table stay hidden.
    for (int i = 0; i < grid.ColumnCount(); ++i) {
        // A local copy of the column's settings: visibility and caption take effect through
        // SetColumn below.
        TGridColumn column = grid.Column(i);
        const bool value = column.FieldName.compare(u"tab_value"_s, Qt::CaseInsensitive) == 0;
        column.Visible = value;
        if (value)
            column.Caption = u"Значение"_s;
        grid.SetColumn(column);
    }
    connect(ui->bt_Add, &QPushButton::clicked, this, &TformTabsList::bt_AddClick);
    connect(ui->bt_Edit, &QPushButton::clicked, this, &TformTabsList::bt_EditClick);
    connect(ui->bt_Del, &QPushButton::clicked, this, &TformTabsList::bt_DelClick);
    connect(&grid, &QAbstractItemView::doubleClicked, this, &TformTabsList::bt_EditClick);
    FormCreate();
}

TformTabsList::~TformTabsList() = default;

// Reads by row index, so the current row stays where it is. Ids 1, 2 and 5 give 5 and the next row
// gets 6; without rows the answer is 0 and numbering starts at 1.
int TformTabsList::highestTabId() const
{
    const TField &tabId = m_table.FieldByName(u"tab_id"_s);
    int highest = 0;
    for (int row = 0; row < m_table.RecordCount(); ++row)
        highest = std::max(highest, m_table.RowValue(row, tabId.Index()).toInt());
    return highest;
}

void TformTabsList::bt_AddClick()
{
    // A read-only list opens no line dialog, so a new row would only be removed again.
    if (m_readOnly)
        return;
    // An open row is posted first, because the filter change and the Append below move away from
    // it.
    if (tabsListEditing(m_table))
        m_table.Post();
    // The id is unique within the document over every kind: the other kinds' rows count too.
    m_table.SetFiltered(false);
    const int tabId = highestTabId() + 1;
    m_table.SetFiltered(true);
    m_table.Append();
    // The caller's filter tests the document and the kind, so a row without these values would not
    // belong to this list.
    m_table.FieldByName(u"doc_id"_s).SetValue(m_docId);
    m_table.FieldByName(u"tab_id"_s).SetValue(tabId);
    m_table.FieldByName(u"tab_type"_s).SetValue(TabKindCode(m_tabType));
    // The answer is not used. OK demands a value and a cancel puts the empty one back, so
    // tab_value itself tells below whether the row is kept.
    ShowTabLine(m_table, m_tabType, this);
    if (m_table.FieldByName(u"tab_value"_s).AsString().trimmed().isEmpty()) {
        // A row still in Insert is not yet among the posted ones and is cancelled; a posted one
        // has to be deleted.
        if (m_table.State() == TDataSetState::Insert)
            m_table.Cancel();
        else
            m_table.Delete();
        return;
    }
    if (tabsListEditing(m_table))
        m_table.Post();
    m_changed = true;
}

void TformTabsList::bt_EditClick()
{
    if (m_readOnly || m_table.IsEmpty())
        return;
    // Comparing values leaves m_changed alone when the dialog is closed with OK but the text is
    // the same.
    const QVariant before = m_table.FieldByName(u"tab_value"_s).Value();
    ShowTabLine(m_table, m_tabType, this);
    // An edited value must reach the caller's modified state as an added one does.
    if (m_table.FieldByName(u"tab_value"_s).Value() != before)
        m_changed = true;
}

void TformTabsList::bt_DelClick()
{
    if (m_readOnly || m_table.IsEmpty())
        return;
    // Final once the dialog is accepted; after a cancel tabsListRestore appends the row again from
    // its snapshot.
    m_table.Delete();
    m_changed = true;
}

// Deletes every row in the table's filter and appends the remembered rows again.
static void tabsListRestore(TDataSet &table, const QList<TRecordSnapshot> &rows)
{
    // An open row is dropped first, so the loop below starts from posted rows.
    if (tabsListEditing(table))
        table.Cancel();
    table.DisableControls();
    table.First();
    while (!table.IsEmpty())
        table.Delete();
    for (const TRecordSnapshot &row : rows) {
        table.Append();
        RestoreRecord(table, row);
        table.Post();
    }
    table.EnableControls();
    table.First();
}

bool ShowTabsList(int docId, TDataSet &table, int tabType, bool readOnly, QWidget *parent)
{
    TformTabsList dialog(table, docId, tabType, readOnly, parent);
    QList<TRecordSnapshot> remembered;
    // The dialog's grid is already attached to the table; with the controls disabled it does not
    // follow this walk row by row.
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next())
        remembered.append(SaveRecordToVariant(table));
    table.First();
    table.EnableControls();
    if (dialog.exec() != QDialog::Accepted)
        tabsListRestore(table, remembered);
    return dialog.Changed();
}

} // namespace tarn
