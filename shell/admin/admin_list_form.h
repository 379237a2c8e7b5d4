#pragma once

#include <ui/grid/list_columns.h>

#include <QDialog>

#include <memory>
#include <optional>
#include <span>

namespace Ui {
class TAdminListForm;
}

namespace tarn {

class TQVTQuery;

// Base of the user and group lists: a grid over a query keyed by an id field, with the buttons
// "Добавить", "Изменить", "Удалить" and "Закрыть". Adding and changing open the descendant's
// editor and read the list anew afterwards. In a read-only list the first three buttons are
// disabled and a double click does nothing; otherwise a double click on a row changes it.
// Owned by its caller; GUI thread, calling thread's data module.
class TAdminListForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAdminListForm)

public:
    ~TAdminListForm() override;

    bool ReadOnly() const { return m_readOnly; }
    // The list's rows; owned by the window.
    TQVTQuery &List() const { return *m_list; }
    // The id of the row the user is on; nothing when the list is empty.
    std::optional<int> FocusedId() const;
    // Reads the list anew and moves to the row of id, or stays on the current row's id.
    // Throws the database errors.
    void Requery(std::optional<int> id = std::nullopt);

protected:
    TAdminListForm(bool readOnly, QWidget *parent);

    // Opens the list; called by the descendant's constructor.
    void OpenList(const QString &sql, const QString &keyField,
                  std::span<const TGridListColumn> columns);
    // The editor for id (-1: a new row); the saved row's id, or nothing when nothing was saved.
    virtual std::optional<int> EditItem(int id) = 0;
    // The descendant's "Удалить" for the focused row.
    virtual void DeleteItem(int id) = 0;

private:
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void gridDoubleClick();

    std::unique_ptr<Ui::TAdminListForm> ui;
    std::unique_ptr<TQVTQuery> m_list;
    QString m_keyField;
    std::vector<TGridListColumn> m_columns;
    bool m_readOnly;
};

} // namespace tarn
