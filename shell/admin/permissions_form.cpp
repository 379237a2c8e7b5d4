/*
 * Shows a permission matrix in two trees and gathers the user's marks in it until OK. Choosing a
 * permission rebuilds the grantee tree from the matrix, and a toggled box goes straight back into
 * the matrix, so marks survive a switch to another permission and back. A row's position in either
 * tree is its index in the matrix; sorting a tree would tie marks to the wrong permission or
 * grantee. Cancel drops the marks with the window.
 */
#include "permissions_form.h"

#include "ui_permissions_form.h"

#include <ui/forms/wait_cursor.h>

#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Columns of tlUsers.
enum TGranteeColumn : int { gcGranted, gcKind, gcName, gcCode };

TfrmPermissions::TfrmPermissions(bool readOnly, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmPermissions>())
{
    ui->setupUi(this);
    setWindowTitle(readOnly ? u"Разрешения (только чтение)"_s : u"Разрешения"_s);
    // Column 2 holds the permission's Id, which each row carries but the user does not see.
    ui->tlPermissions->setColumnHidden(2, true);
    ui->btnOk->setEnabled(!readOnly);
    // Without a current item the index is -1, for which showGrants only empties the grantee tree.
    connect(ui->tlPermissions, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) {
                showGrants(current ? ui->tlPermissions->indexOfTopLevelItem(current) : -1);
            });
    connect(ui->tlUsers, &QTreeWidget::itemChanged, this, &TfrmPermissions::tlUsersItemChanged);
    connect(ui->btnOk, &QPushButton::clicked, this, &TfrmPermissions::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the connections: making the first permission current has to reach showGrants
    // through the signal, or the grantee tree would start empty.
    FormCreate();
}

TfrmPermissions::~TfrmPermissions() = default;

void TfrmPermissions::FormCreate()
{
    const TWaitCursor wait;
    m_matrix = LoadPermissionMatrix();
    for (const TPermission &permission : m_matrix.Permissions())
        new QTreeWidgetItem(ui->tlPermissions,
                            {permission.ShortName, permission.Description, permission.Id});
    ui->tlPermissions->resizeColumnToContents(0);
    if (ui->tlPermissions->topLevelItemCount() > 0)
        ui->tlPermissions->setCurrentItem(ui->tlPermissions->topLevelItem(0));
}

void TfrmPermissions::showGrants(int permission)
{
    m_permission = permission;
    // Building the rows fires itemChanged as well; while m_filling is set, tlUsersItemChanged does
    // not take those signals for the user's clicks.
    m_filling = true;
    ui->tlUsers->clear();
    if (permission >= 0) {
        const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon userIcon = style()->standardIcon(QStyle::SP_FileIcon);
        const QList<TGrantee> &grantees = m_matrix.Grantees();
        for (int g = 0; g < grantees.size(); ++g) {
            const TGrantee &grantee = grantees[g];
            auto *item = new QTreeWidgetItem(ui->tlUsers);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(gcGranted,
                                m_matrix.Granted(permission, g) ? Qt::Checked : Qt::Unchecked);
            item->setIcon(gcKind, grantee.IsGroup ? groupIcon : userIcon);
            item->setToolTip(gcKind, grantee.IsGroup ? u"Группа"_s : u"Пользователь"_s);
            item->setText(gcName, grantee.Name);
            item->setText(gcCode, grantee.Code);
        }
        for (const int column : {gcGranted, gcKind, gcName})
            ui->tlUsers->resizeColumnToContents(column);
    }
    m_filling = false;
}

void TfrmPermissions::tlUsersItemChanged(QTreeWidgetItem *item, int column)
{
    // The signal comes for a change in any column, but only the check box column carries a grant.
    if (m_filling || column != gcGranted || m_permission < 0)
        return;
    // Only the matrix changes here; the database waits for OK.
    m_matrix.SetGranted(m_permission, ui->tlUsers->indexOfTopLevelItem(item),
                        item->checkState(gcGranted) == Qt::Checked);
}

void TfrmPermissions::btnOkClick()
{
    // When saving throws, accept() is not reached, and the matrix still holds the marks.
    SavePermissionChanges(m_matrix);
    accept();
}

void ShowPermissions(bool readOnly, QWidget *parent)
{
    TfrmPermissions window(readOnly, parent);
    window.exec();
}

} // namespace tarn
