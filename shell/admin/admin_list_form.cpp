/*
 * Shows a query's rows in a grid with add, edit and delete buttons, leaving the work on an item to
 * EditItem and DeleteItem. OpenList must come first, as it sets the query, key field and columns
 * that Requery uses on each reload.
 */
#include "admin_list_form.h"

#include "ui_admin_list_form.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

namespace tarn {

TAdminListForm::TAdminListForm(bool readOnly, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAdminListForm>())
    , m_list(std::make_unique<TQVTQuery>())
    , m_readOnly(readOnly)
{
    ui->setupUi(this);
    ui->grdList->SetDataSet(m_list.get());
    for (QPushButton *button : {ui->btnAdd, ui->btnEdit, ui->btnDelete})
        button->setEnabled(!readOnly);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TAdminListForm::btnAddClick);
    connect(ui->btnEdit, &QPushButton::clicked, this, &TAdminListForm::btnEditClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TAdminListForm::btnDeleteClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->grdList, &QAbstractItemView::doubleClicked, this, &TAdminListForm::gridDoubleClick);
}

TAdminListForm::~TAdminListForm() = default;

void TAdminListForm::OpenList(const QString &sql, const QString &keyField,
                              std::span<const TGridListColumn> columns)
{
    m_keyField = keyField;
    m_columns.assign(columns.begin(), columns.end());
    m_list->SetConnectionName(DU()->Connection());
    m_list->SetSQL(sql);
    Requery();
}

std::optional<int> TAdminListForm::FocusedId() const
{
    // A closed or empty list has no current row to read the key from.
    if (!m_list->Active() || m_list->IsEmpty())
        return std::nullopt;
    return m_list->GetInt(m_keyField);
}

void TAdminListForm::Requery(std::optional<int> id)
{
    // Read before Close, since a closed list has no focused row; this keeps the user's place when
    // no id is given.
    if (!id)
        id = FocusedId();
    m_list->Close();
    m_list->Open();
    ShowListColumns(*m_list, *ui->grdList, m_columns);
    if (id && !m_list->IsEmpty())
        m_list->Locate(m_keyField, *id);
}

void TAdminListForm::btnAddClick()
{
    // -1 stands for a new item; the id that comes back gets the focus.
    Requery(EditItem(-1));
}

void TAdminListForm::btnEditClick()
{
    if (const std::optional<int> id = FocusedId())
        Requery(EditItem(*id));
}

void TAdminListForm::btnDeleteClick()
{
    // No reload follows here, unlike after an edit.
    if (const std::optional<int> id = FocusedId())
        DeleteItem(*id);
}

void TAdminListForm::gridDoubleClick()
{
    // The disabled button also blocks the double click in a read-only list.
    if (ui->btnEdit->isEnabled())
        btnEditClick();
}

} // namespace tarn
