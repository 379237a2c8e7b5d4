#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TformTabsList;
}

namespace tarn {

class TDataSet;

// The list of the tab values of one kind of a document, on the caller's table of tab rows
// (doc_id, tab_id, tab_type, tab_value), which the caller has filtered on the document and the
// kind. Add numbers a new row after the document's highest tab_id of any kind; rows are edited
// in the line dialog and deleted without a question. Changed tells whether the rows changed.
// Owned by ShowTabsList; GUI thread.
class TformTabsList final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TformTabsList)

public:
    // table: not owned; it outlives the dialog.
    TformTabsList(TDataSet &table, int docId, int tabType, bool readOnly,
                  QWidget *parent = nullptr);
    ~TformTabsList() override;

    bool ReadOnly() const { return m_readOnly; }
    int TabType() const { return m_tabType; }
    int DocID() const { return m_docId; }
    bool Changed() const { return m_changed; }

    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();

private:
    // The highest tab_id of the table's rows of every kind.
    int highestTabId() const;

    std::unique_ptr<Ui::TformTabsList> ui;
    TDataSet &m_table;
    int m_docId;
    int m_tabType;
    bool m_readOnly;
    bool m_changed = false;
};

// Shows the tab values of the kind (table opened and filtered by the caller) in the list
// dialog; a cancelled dialog puts back the rows it started with, ids and values. The answer is
// whether the rows were changed, also when the dialog was cancelled: the caller then counts
// itself modified.
bool ShowTabsList(int docId, TDataSet &table, int tabType, bool readOnly,
                  QWidget *parent = nullptr);

} // namespace tarn
