#pragma once

#include <ui/forms/directory_item_base.h>

#include <QFrame>
#include <QHash>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmOrderDocBase;
}

namespace tarn {

class IListFrame;
class TDBCodeEdit;
class TDataSet;
class TOrderBodyTable;
class TqvtDBDateEdit;

// The editor of one basis of an order (order_doc_bases): the kind by its PARTAD code and by the
// depository's code (dictionary "BASE" of v_partad_dicts), each filling the other, the typed
// name of kinds without a fixed name, the number and date of the document. Owned by its caller
// (the list); GUI thread.
class TfrmOrderDocBase final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrderDocBase)

public:
    explicit TfrmOrderDocBase(QWidget *parent = nullptr);
    ~TfrmOrderDocBase() override;

    void SetDataSet(TDataSet *dataSet) override;
    // The controls follow the rows while a list checks them: the checks read the controls.
    bool DetachSourceOnCheck() const override { return false; }

    // The PARTAD code picked: the depository code of its kind.
    void SyncFromPartadCode();
    // The depository code changed: its PARTAD code, and the typed name locked or required.
    void SyncFromQVTCode();
    // The two codes occur together in the directory (true while either is empty).
    bool CheckCodePair();
    // The kind in edQVTCode has a fixed name.
    bool IsNameFixed() const;

    TDBCodeEdit *edPartadCode() const;
    TDBCodeEdit *edQVTCode() const;
    QLineEdit *lbPartad() const;
    QLineEdit *edDocName() const;
    QLineEdit *edDocNum() const;
    TqvtDBDateEdit *edDocDate() const;

protected:
    bool CheckData() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edQVTCodeEnter();
    void edPartadCodeCodeChange();
    void edQVTCodeCodeChange();
    // While edPartadCode is read-only nothing is written.
    bool dialogReadOnly() const;
    // Puts the row into edit when it can; false when it cannot.
    bool canEditRow() const;

    std::unique_ptr<Ui::TfrmOrderDocBase> ui;
};

// The bases of an order: the directories' list frame over the document's rows of
// order_doc_bases, edited in TfrmOrderDocBase, new keys from the counter "order_doc_base_id".
// The frame keeps the rows itself (OpenRows): they are written with the page (WritePending,
// AcceptWritten) and dropped by its Cancel. Without the directories' list the frame shows the
// list as unavailable and holds no rows. Owned by its parent; GUI thread.
class TfrmOrderDocBases final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrderDocBases)

public:
    explicit TfrmOrderDocBases(QWidget *parent = nullptr);
    ~TfrmOrderDocBases() override;

    // Binds the list to dataSet (not owned) with the editor, the key and the columns.
    void SetDataSet(TDataSet *dataSet);
    // The name shown for a visible row of the list (see the implementation).
    QString clmnDocBaseNameGetText(const TDataSet &dataSet, int row) const;

    // The document's rows on connectionName, new rows given its doc_id; read only, nothing can
    // be added, edited or deleted. Throws the database's errors.
    void OpenRows(int docId, const QString &connectionName, bool readOnly);
    void CloseRows();
    // Inside the page's save transaction, then after it committed.
    void WritePending();
    void AcceptWritten();
    void CancelRows();
    bool IsModified() const;
    // The list's checks (each row with the editor); true without a list.
    bool CheckData();

    // Null when the directories installed no list frame.
    IListFrame *List() const { return m_list.get(); }
    TOrderBodyTable &Rows() const { return *m_rows; }

private:
    std::unique_ptr<IListFrame> m_list;
    TOrderBodyTable *m_rows = nullptr; // child
    // qvt_code = name, "~" before names the user types.
    QHash<QString, QString> m_names;
};

} // namespace tarn
