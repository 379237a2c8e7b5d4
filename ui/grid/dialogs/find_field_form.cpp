/*
 * Lists the captions of the grid's visible columns, narrows the list as the user types and moves
 * the grid to the column picked. FillTree rebuilds the list on each change of the search text and
 * stores the model's column number in each item; ChooseColumn reads it back. A double click, Enter
 * in the search edit and Enter in the list all lead to ChooseColumn.
 */
#include "find_field_form.h"

#include "ui_find_field_form.h"

#include <ui/grid/filtered_grid.h>

#include <QHeaderView>
#include <QKeyEvent>

namespace tarn {

TfrmFindField::TfrmFindField(TFiltereddxDBGrid *grid, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmFindField>())
    , m_grid(grid)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->edFinder, &QLineEdit::textChanged, this, &TfrmFindField::FillTree);
    connect(ui->edFinder, &QLineEdit::returnPressed, this, &TfrmFindField::ChooseColumn);
    connect(ui->tvColumns, &QTreeWidget::itemDoubleClicked, this, &TfrmFindField::ChooseColumn);
    ui->tvColumns->installEventFilter(this);
    FillTree();
}

TfrmFindField::~TfrmFindField() = default;

void TfrmFindField::FillTree()
{
    QTreeWidget *tree = ui->tvColumns;
    tree->setUpdatesEnabled(false);
    tree->clear();
    if (m_grid && m_grid->model()) {
        const QString search = ui->edFinder->text().trimmed().toUpper();
        const QHeaderView *header = m_grid->horizontalHeader();
        // The walk is in visual order, so the list reads like the header, but the item keeps the
        // logical number, which is what the model expects.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            const QString caption = m_grid->ModelColumnCaption(logical);
            if (caption.isEmpty() || (!search.isEmpty() && !caption.toUpper().contains(search)))
                continue;
            auto *item = new QTreeWidgetItem(tree, {caption});
            item->setData(0, Qt::UserRole, logical);
        }
    }
    tree->expandAll();
    tree->setUpdatesEnabled(true);
}

void TfrmFindField::ChooseColumn()
{
    const QTreeWidgetItem *item = ui->tvColumns->currentItem();
    // An item can be current without being selected, and rebuilding the list drops the selection;
    // in both cases the finder stays open.
    if (!item || !item->isSelected() || !m_grid)
        return;
    const int column = item->data(0, Qt::UserRole).toInt();
    // With no current cell the row is -1, which would make an invalid index, so row 0 is used.
    const int row = qMax(0, m_grid->currentIndex().row());
    const QModelIndex index = m_grid->model()->index(row, column);
    m_grid->scrollTo(index);
    if (m_grid->selectionBehavior() != QAbstractItemView::SelectRows)
        m_grid->setCurrentIndex(index);
    accept();
}

// Enter in the list is consumed here; passed on, it could press the dialog's default button
// instead.
bool TfrmFindField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->tvColumns && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseColumn();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFindField::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui->edFinder->setFocus(Qt::OtherFocusReason);
}

void ShowColumnFinder(TFiltereddxDBGrid *grid)
{
    TfrmFindField finder(grid, grid ? grid->window() : nullptr);
    finder.exec();
}

} // namespace tarn
