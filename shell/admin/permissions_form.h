#pragma once

#include "permission_store.h"

#include <QDialog>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TfrmPermissions;
}

namespace tarn {

// The permission window: every permission above, and below, for the permission chosen, each
// group and each active user with a check box that grants it. OK writes the changed grants in
// one transaction; in the read-only window the boxes still toggle but OK is disabled.
// Everything is read anew for each showing. Owned by its caller; GUI thread, calling thread's
// data module.
class TfrmPermissions final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPermissions)

public:
    // Reads the permissions and grants; throws the database errors.
    explicit TfrmPermissions(bool readOnly, QWidget *parent = nullptr);
    ~TfrmPermissions() override;

    const TPermissionMatrix &Matrix() const { return m_matrix; }

private:
    void FormCreate();
    void showGrants(int permission);
    void tlUsersItemChanged(QTreeWidgetItem *item, int column);
    void btnOkClick();

    std::unique_ptr<Ui::TfrmPermissions> ui;
    TPermissionMatrix m_matrix;
    int m_permission = -1; // the one whose grants are shown
    bool m_filling = false;
};

// The permission window, modal; readOnly when the user may not change permissions.
void ShowPermissions(bool readOnly, QWidget *parent = nullptr);

} // namespace tarn
