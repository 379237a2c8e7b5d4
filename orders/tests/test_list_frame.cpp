/*
 * Shows the rows of a data set in a table widget and changes them through an item editor that the
 * caller supplies. The grid is only a picture of the data: adding, editing and deleting go to the
 * data set, whose signals make refresh build the grid again. Adding and editing meet in
 * editCurrent, which posts or cancels the record, and they do nothing until both a data set and an
 * editor factory are set. The modified flag rises with each kind of change and falls only in
 * ClearModified. A TInstalled object makes the frame available through DirectoryServices while it
 * lives.
 */
#include "test_list_frame.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/directory_item_base.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

TTestListFrame::TTestListFrame(QWidget *parent)
    : QFrame(parent)
    , m_caption(new QLabel(this))
    , m_grid(new QTableWidget(this))
    , m_add(new QPushButton(u"Добавить"_s, this))
    , m_edit(new QPushButton(u"Изменить"_s, this))
    , m_delete(new QPushButton(u"Удалить"_s, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_add, m_edit, m_delete})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(m_grid);
    m_grid->setObjectName(u"grdList"_s);
    // Cells cannot be typed into, so the item editor stays the one way to change a row from the
    // grid.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMinimumHeight(100);
    m_add->setObjectName(u"bt_Add"_s);
    m_edit->setObjectName(u"bt_Edit"_s);
    m_delete->setObjectName(u"bt_Del"_s);
    connect(m_add, &QPushButton::clicked, this, &TTestListFrame::add);
    // The row is read at the click, not when connecting. With no current row it is -1, which
    // EditRow ignores.
    connect(m_edit, &QPushButton::clicked, this, [this] { EditRow(m_grid->currentRow()); });
    connect(m_delete, &QPushButton::clicked, this, &TTestListFrame::removeCurrent);
}

QWidget *TTestListFrame::Grid()
{
    return m_grid;
}

void TTestListFrame::SetDataSet(TDataSet *dataSet)
{
    // Without this the former data set would go on refreshing a grid that no longer shows it.
    // m_dataSet is a QPointer, so it is null here if that data set was already destroyed.
    if (m_dataSet)
        m_dataSet->disconnect(this);
    m_dataSet = dataSet;
    if (dataSet) {
        for (auto signal : {&TDataSet::rowChanged, &TDataSet::rowInserted, &TDataSet::rowRemoved})
            connect(dataSet, signal, this, &TTestListFrame::refresh);
        connect(dataSet, &TDataSet::layoutReset, this, &TTestListFrame::refresh);
    }
    refresh();
}

void TTestListFrame::SetKeyFieldName(const QString &fieldName, const QString &counterName)
{
    m_keyField = fieldName;
    m_counter = counterName;
}

void TTestListFrame::SetItemEditor(
    std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *)> make)
{
    m_makeEditor = std::move(make);
}

void TTestListFrame::SetColumns(const QList<TListColumn> &columns)
{
    m_columns.clear();
    // Hidden columns are dropped here, so grid column i is always m_columns[i], and Texts gives
    // only the visible ones.
    for (const TListColumn &column : columns)
        if (column.Visible)
            m_columns << column;
    refresh();
}

void TTestListFrame::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
}

void TTestListFrame::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (QPushButton *button : {m_add, m_edit, m_delete})
        button->setEnabled(!readOnly);
}

// Builds the whole grid anew. clear() removes the header texts along with the cells, so the
// captions are set each time, and a missing or closed data set leaves the captions over zero rows.
void TTestListFrame::refresh()
{
    m_grid->clear();
    m_grid->setColumnCount(int(m_columns.size()));
    QStringList captions;
    for (const TListColumn &column : std::as_const(m_columns))
        captions << column.Caption;
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->resizeColumnsToContents();
    const bool rows = m_dataSet && m_dataSet->Active();
    m_grid->setRowCount(rows ? m_dataSet->RecordCount() : 0);
    if (!rows)
        return;
    for (int row = 0; row < m_dataSet->RecordCount(); ++row) {
        for (int i = 0; i < m_columns.size(); ++i) {
            const TListColumn &column = m_columns.at(i);
            // A column's own DisplayText function comes first; FieldName is looked up only for a
            // column without one.
            const QString text =
                column.DisplayText
                    ? column.DisplayText(*m_dataSet, row)
                    : m_dataSet->RowText(row, m_dataSet->FieldByName(column.FieldName).Index(),
                                         true);
            m_grid->setItem(row, i, new QTableWidgetItem(text));
        }
    }
    m_grid->resizeColumnsToContents();
}

// A cell without an item counts as empty, so the number of "|" in a line stays the same for every
// row.
QStringList TTestListFrame::Texts() const
{
    QStringList lines;
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_grid->columnCount(); ++column)
            cells << (m_grid->item(row, column) ? m_grid->item(row, column)->text() : QString());
        lines << cells.join(u'|');
    }
    return lines;
}

// Needs a record that was just appended and not yet posted. The key is set last, so a new number
// wins over a value given for the same field in m_newRowValues. It is drawn before the editor
// opens, so a row that is then cancelled has used one too.
void TTestListFrame::fillNewRow()
{
    for (auto it = m_newRowValues.cbegin(); it != m_newRowValues.cend(); ++it)
        m_dataSet->FieldByName(it.key()).SetValue(it.value());
    if (!m_keyField.isEmpty() && !m_counter.isEmpty())
        m_dataSet->FieldByName(m_keyField)
            .SetValue(GetCounterList(DU()->Connection()).NextId(m_counter));
}

// The caller must already have put the data set into Append or Edit. Cancel then drops the
// appended row or restores the edited one.
bool TTestListFrame::editCurrent()
{
    const std::unique_ptr<TfrmDirectoryItemBase> editor = m_makeEditor(this);
    editor->SetDataSet(m_dataSet);
    if (!editor->Execute()) {
        m_dataSet->Cancel();
        return false;
    }
    // The editor may have posted the record itself, so Post is called only while the data set is
    // still editing.
    if (m_dataSet->State() != TDataSetState::Browse)
        m_dataSet->Post();
    m_modified = true;
    return true;
}

void TTestListFrame::add()
{
    if (m_readOnly || !m_dataSet || !m_makeEditor)
        return;
    m_dataSet->Append();
    fillNewRow();
    editCurrent();
}

void TTestListFrame::EditRow(int row)
{
    if (m_readOnly || !m_dataSet || !m_makeEditor || row < 0 || row >= m_dataSet->RecordCount())
        return;
    // Record numbers start at 1 and grid rows at 0. With three records, row 2 becomes record 3,
    // and row 3 was refused above.
    m_dataSet->SetRecNo(row + 1);
    m_dataSet->Edit();
    editCurrent();
}

void TTestListFrame::removeCurrent()
{
    if (m_readOnly || !m_dataSet || m_dataSet->IsEmpty())
        return;
    // With no current row the grid gives -1, which max turns into 0, so record 1 is the one
    // deleted.
    m_dataSet->SetRecNo(std::max(m_grid->currentRow(), 0) + 1);
    m_dataSet->Delete();
    m_modified = true;
}

void TTestListFrame::deleteAll()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    // Goes back to the first record after every deletion until none is left. A list that was
    // already empty does not become modified.
    while (!m_dataSet->IsEmpty()) {
        m_dataSet->First();
        m_dataSet->Delete();
        m_modified = true;
    }
}

// The checker may hold errors of other controls already, so the result depends only on whether the
// count grew during this call.
bool TTestListFrame::CheckData()
{
    const int before = SyntaxChecker().Results().Count();
    if (m_dataSet && m_dataSet->Active() && m_makeEditor)
        TfrmDirectoryItemBase::CheckRowsWithEditor([this] { return m_makeEditor(nullptr); },
                                                   *m_dataSet);
    // A missing or closed data set counts as 0 rows: it passes with the default minimum of 0 and
    // fails with a minimum of 1.
    const int rows = m_dataSet && m_dataSet->Active() ? m_dataSet->RecordCount() : 0;
    if (rows < m_minCount)
        SyntaxChecker().AddError(2, u"В списке должно быть не менее %1 строк"_s.arg(m_minCount),
                                 m_grid, -1);
    return SyntaxChecker().Results().Count() == before;
}

void TTestListFrame::SetPersonKind(const QString &kind)
{
    // Setting the first kind, or the same kind again, keeps the rows; only a change from one kind
    // to another deletes them. No question is asked here, so ConfirmPersonKindChange has to come
    // first.
    if (!m_personKind.isEmpty() && kind != m_personKind)
        deleteAll();
    m_personKind = kind;
}

bool TTestListFrame::ConfirmPersonKindChange()
{
    // A read-only list refuses the change without asking, and one with no rows allows it without
    // asking, as nothing would be lost.
    if (m_readOnly)
        return false;
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return true;
    return AskYes(u"Удалить документы из списка?"_s, this);
}

void TTestListFrame::LoadFromDataSet(TDataSet &source)
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    // The source's rows replace the present ones and are not added to them.
    deleteAll();
    for (source.First(); !source.Eof(); source.Next()) {
        m_dataSet->Append();
        for (int i = 0; i < source.FieldCount(); ++i) {
            const TField *from = source.Field(i);
            // Fields are matched by name, and those this data set lacks are skipped. The key and
            // person_reg_doc_id are left out because they identify the source's row, not the copy.
            if (TField *to = m_dataSet->FindField(from->FieldName());
                to && from->FieldName().compare(m_keyField, Qt::CaseInsensitive) != 0 &&
                from->FieldName().compare(u"person_reg_doc_id"_s, Qt::CaseInsensitive) != 0)
                to->SetValue(from->Value());
        }
        // Comes after the copying, so the new-row values and the new key win over the source's.
        // The person type is set after that and wins over both.
        fillNewRow();
        if (TField *type = m_dataSet->FindField(u"person_type"_s))
            type->SetValue(m_personType);
        m_dataSet->Post();
        m_modified = true;
    }
}

// One class serves both factories, since a registration documents frame is a list frame as well.
TTestListFrame::TInstalled::TInstalled()
{
    DirectoryServices().CreateListFrame = [](QWidget *parent) -> std::unique_ptr<IListFrame> {
        return std::make_unique<TTestListFrame>(parent);
    };
    DirectoryServices().CreatePersonRegDocsFrame =
        [](QWidget *parent) -> std::unique_ptr<IPersonRegDocsFrame> {
        return std::make_unique<TTestListFrame>(parent);
    };
}

TTestListFrame::TInstalled::~TInstalled()
{
    // Both factories are null from here on, whatever they held before the object was made.
    DirectoryServices().CreateListFrame = nullptr;
    DirectoryServices().CreatePersonRegDocsFrame = nullptr;
}

} // namespace tarn::test
