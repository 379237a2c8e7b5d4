#pragma once

#include <ui/controls/view_only_switch.h>
#include <ui/forms/directory_services.h>
#include <ui/forms/frame_base.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace Ui {
class TfrmCustomList;
}

namespace tarn {

class TDataSet;
class TFiltereddxDBGrid;
class TIndexList;
class TfrmDirectoryItemBase;

// The editor class of a list's rows: how to make one, and whether a list validates each of its
// rows with it (the class's CheckRowsInList).
struct TItemClass
{
    std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *parent)> Make;
    bool CheckRowsInList = true;

    explicit operator bool() const { return bool(Make); }
    template <class TEditor> static TItemClass Of()
    {
        return {[](QWidget *parent) -> std::unique_ptr<TfrmDirectoryItemBase> {
                    return std::make_unique<TEditor>(parent);
                },
                TEditor::CheckRowsInList()};
    }
};

// The list of the child rows of a record: a grid over a dataset the caller owns (the frame
// never opens, saves or frees it), rows added, edited and deleted one at a time in a modal
// editor of ItemClass, every row validated by a hidden editor of that class, and a minimum and
// maximum number of rows. New rows get their key from the counter named as the key field (or
// the counter given) and the parents' keys from IndexList. Descendants are the lists of
// documents, phones, codes, bank requisites and tax exemptions. Owned by its parent; GUI
// thread.
class TfrmCustomList : public TFrameBaseTypeF, public IViewOnlySwitch, public virtual IListFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCustomList)

public:
    explicit TfrmCustomList(QWidget *parent = nullptr);
    ~TfrmCustomList() override;

    QLabel *lbCaption() const;
    QWidget *Panel5() const;
    QToolButton *bt_Add() const;
    QToolButton *bt_Edit() const;
    QToolButton *bt_Del() const;
    TFiltereddxDBGrid *grid() const;

    // Binds the rows (the base's binding and checks) and clears Modified.
    void SetDataSet(TDataSet *dataSet) override;
    TDataSet *DataSet() const override;
    void SetKeyFieldName(const QString &name);
    const QString &KeyFieldName() const { return m_keyFieldName; }
    void SetCaption(const QString &text) override;
    // The grid's smallest number of header rows: the header's height in lines of its font.
    void SetHeaderRowCount(int rows);
    // A column of fieldName headed by caption: widthPercent of the grid's room (0 or less: no
    // width); text, when given, makes the column's texts (a computed column, named fieldName
    // when the dataset has no such field).
    void AddColumn(const QString &fieldName, const QString &caption, int widthPercent,
                   std::function<QString(const TDataSet &dataSet, int row)> text = {});
    // Forgets the columns added (the grid keeps showing them until the next AddColumn).
    void ClearColumns() { m_columns.clear(); }
    void SetMaxCount(int count);
    int MaxCount() const { return m_maxCount; }
    // Add and delete are off exactly while readOnly; a read-only list does not edit.
    void SetReadOnly(bool readOnly) override;
    bool ReadOnly() const override { return m_readOnly; }
    // Read-only, the buttons hidden and the grid showing no selection; back to editable, the
    // add button follows MaxCount again.
    void SetViewOnly(bool value) override;
    bool ViewOnly() const { return m_viewOnly; }
    bool IsEmpty() const;
    // Unless read-only, deletes every row.
    void DeleteAllRows();

    // The parents' keys, shared with the owner's data object (not owned; may be null).
    void SetIndexList(TIndexList *indexList) { m_indexList = indexList; }
    TIndexList *IndexList() const { return m_indexList; }
    void SetItemClass(TItemClass itemClass) { m_itemClass = std::move(itemClass); }
    const TItemClass &ItemClass() const { return m_itemClass; }
    // The hidden editor of a check run; null outside BeginRowChecks / EndRowChecks.
    TfrmDirectoryItemBase *CheckForm() const { return m_checkForm.get(); }

    // Own texts of the two count errors; "%MinEntries", "%MaxEntries", "%CurEntries" and
    // "%NumeralSuffix" are replaced. Empty: the default texts.
    QString MinCountMessage;
    QString MaxCountMessage;
    // Fired just before the user's delete of a row.
    std::function<void(TfrmCustomList &sender)> OnDelete;
    // Fired for each editor made to edit a row.
    std::function<void(TfrmDirectoryItemBase &form)> OnItemForm;
    // Asked before a row is added; Allow starts true.
    std::function<void(TfrmCustomList &sender, bool &allow)> OnCanAdd;

    // Validates every row with the hidden editor (unless ItemClass checks no rows in lists),
    // then the counts, into the syntax checker's run. True when every row passed; the count
    // errors leave the answer alone (owners judge by the run's level).
    bool CheckData() override;

    // Inserts a row with its keys, posts it and puts it back into edit state (a row the
    // program adds for the user, as the owner's only account linked to new requisites).
    void AppendRow();

    // The user's commands.
    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();
    void gridDblClick();

    // IListFrame
    QWidget *Widget() override { return this; }
    QWidget *Grid() override;
    void SetKeyFieldName(const QString &fieldName, const QString &counterName) override;
    void SetItemEditor(
        std::function<std::unique_ptr<TfrmDirectoryItemBase>(QWidget *parent)> makeEditor) override;
    void SetColumns(const QList<TListColumn> &columns) override;
    bool Modified() const override { return m_modified; }
    void ClearModified() override { m_modified = false; }
    int MinCount() const override { return m_minCount; }
    void SetMinCount(int count) override { m_minCount = count; }
    void SetNewRowValues(const QVariantMap &values) override { m_newRowValues = values; }

protected:
    // Slots for descendants, in the order the lists call them.
    virtual void BeforeRowCheck();
    virtual void InitNewRow();
    // Edits the current row in a new editor; true when it was changed and confirmed.
    virtual bool EditItem();
    virtual void SetupItemForm(TfrmDirectoryItemBase &form);
    virtual void ListChanged();
    virtual bool CanDelete();
    // An extra check of the current row during validation.
    virtual bool CheckRow();
    virtual void BeginRowChecks();
    virtual void EndRowChecks();
    virtual bool CanAdd();
    // The user's delete of the current row is about to happen (before OnDelete).
    virtual void RowDeleting();

    // The parents' keys from IndexList into the current row's fields of the same names.
    void FillLinkedKeys();
    void UpdateAddButton();
    // Deletes the current row as the user's delete does, without asking.
    void deleteCurrentRow();

    bool m_modified = false;

private:
    struct TColumn
    {
        QString FieldName; // the field, or the computed column's name
        QString Caption;
        int WidthPercent = 0;
        std::function<QString(const TDataSet &, int)> Text;
    };

    void applyColumns();
    void applyColumnWidths();
    int captionWordWidth(const QString &caption) const;
    // A list without an item editor tells the user so instead of silently doing nothing.
    bool refusedWithoutEditor();
    void fitHeaderHeight();
    QString countMessage(const QString &own, const QString &defaultText, int limit,
                         const QString &limitPlaceholder) const;
    void updateAddButtonAfterChange();

    std::unique_ptr<Ui::TfrmCustomList> ui;
    QPointer<TDataSet> m_dataSet;
    QString m_keyFieldName;
    QString m_counterName;
    TIndexList *m_indexList = nullptr;
    TItemClass m_itemClass;
    std::unique_ptr<TfrmDirectoryItemBase> m_checkForm;
    QList<TColumn> m_columns;
    QStringList m_columnNames; // the grid's names of m_columns, computed ones made unique
    QVariantMap m_newRowValues;
    int m_maxCount = 0;
    int m_minCount = 0;
    bool m_readOnly = false;
    bool m_viewOnly = false;
    bool m_applyingColumns = false;
    int m_headerRows = 2;
};

} // namespace tarn
