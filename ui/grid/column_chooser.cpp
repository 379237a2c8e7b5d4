/*
 * Lets the user choose visible columns through a list of checkable captions. Setup keeps a copy of
 * the columns and fills one list row for each, and Columns merges the ticks back into that copy by
 * position, so list rows must stay in the order Setup gave them.
 */
#include "column_chooser.h"

#include "ui_column_chooser.h"

#include <foundation/widgets/ui_support/button_glyph.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmColumnChooser::TfrmColumnChooser(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmColumnChooser>())
{
    ui->setupUi(this);
    LoadButtonGlyph(ui->btOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btCancel, u"CANCELBTN"_s);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmColumnChooser::~TfrmColumnChooser() = default;

void TfrmColumnChooser::Setup(const std::vector<TGridColumn> &columns)
{
    // The list holds only captions and ticks, so the copy preserves the columns' other settings.
    m_columns = columns;
    ui->lbxColumns->clear();
    for (const TGridColumn &column : columns) {
        auto *item = new QListWidgetItem(column.Caption, ui->lbxColumns);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(column.Visible ? Qt::Checked : Qt::Unchecked);
    }
    if (ui->lbxColumns->count() > 0)
        ui->lbxColumns->setCurrentRow(0);
}

std::vector<TGridColumn> TfrmColumnChooser::Columns() const
{
    std::vector<TGridColumn> columns = m_columns;
    // Both bounds are tested, so a row without a matching column is never written.
    for (int i = 0; i < ui->lbxColumns->count() && i < int(columns.size()); ++i)
        columns[size_t(i)].Visible = ui->lbxColumns->item(i)->checkState() == Qt::Checked;
    return columns;
}

bool TfrmColumnChooser::Edit(std::vector<TGridColumn> &columns)
{
    Setup(columns);
    // Cancelling returns before the assignment, leaving the caller's columns untouched.
    if (exec() != QDialog::Accepted)
        return false;
    columns = Columns();
    return true;
}

} // namespace tarn
