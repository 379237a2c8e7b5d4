#pragma once

#include "base_dialog.h"

#include <functional>
#include <memory>

namespace tarn {

class TCheckCollection;
class TDataSet;
class TFieldBinder;

// Base of the dialogs that edit one row of a directory dataset. Descendants bind their controls
// to DataSource(), set KeyFields and add their field checks in SetupChecks; SetDataSet binds a
// row and rebuilds the checks. Saving is refused while the row's key (KeyFields, compared
// without regard to case) is held by an earlier row of the dataset, or is null.
//
// Check mode lets a list validate its rows with the editor without showing it: the checks are
// built once and run for each row, the controls reading the fields of the current row (see
// CheckRowsWithEditor). Owned by its caller; GUI thread.
class TfrmDirectoryItemBase : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemBase)

public:
    explicit TfrmDirectoryItemBase(QWidget *parent = nullptr);
    ~TfrmDirectoryItemBase() override;

    TCheckCollection &GetChecks() const;
    // Marks the controls for the checks (read-only when IsReadOnly), when there are any.
    void ApplyChecks();
    // The bound dataset cannot be edited (none, or a read-only table or client dataset).
    bool IsReadOnly() const;
    bool CheckMode() const { return m_checkMode; }
    // The binder of the editor's controls.
    TFieldBinder &DataSource() const { return *m_dataSource; }

    // Whether no earlier row of the dataset holds the current row's key (see the class).
    virtual bool IsKeyUnique() const;
    virtual void GetKeyErrorText(QString &text) const;
    // Binds dataSet's current row; outside check mode rebuilds and applies the checks.
    virtual void SetDataSet(TDataSet *dataSet);
    // Shows the editor modally; true when closed with OK.
    virtual bool Execute();
    // Execute for the button (or other object) that started the edit; editors whose mode
    // follows the button override it.
    virtual bool ExecuteFrom(const QObject *sender);
    // The dataset's pending changes written back or dropped; its exceptions pass through.
    virtual void ApplyUpdates(TDataSet &dataSet);
    virtual void CancelUpdates(TDataSet &dataSet);
    // Cancels a row being inserted, else deletes the current row.
    virtual void DeleteRecord();
    // Clears the checks; descendants then add theirs for dataSet.
    virtual void SetupChecks(TDataSet *dataSet);
    // Whether a list validates each of its rows with this editor class.
    static bool CheckRowsInList() { return true; }
    // Whether check mode switches DataSource off, so that the checks read the fields of the row
    // being checked rather than what the controls last showed. True here.
    virtual bool DetachSourceOnCheck() const;
    virtual void BeginCheckMode();
    virtual void EndCheckMode();

    // Validates every row of dataSet with an editor made by makeEditor, as a list does, into the
    // syntax checker's current run; the dataset's views rest meanwhile and its cursor comes
    // back. True when the run holds no result afterwards.
    static bool
    CheckRowsWithEditor(const std::function<std::unique_ptr<TfrmDirectoryItemBase>()> &makeEditor,
                        TDataSet &dataSet);

    // What a list adds to the walk over its rows: a step before each row, an extra check of the
    // row, and the grid and key field that every result of a row is bound to (with the row's
    // key value), so that the error list leads to the row.
    struct TRowChecks
    {
        std::function<void()> BeforeRow;
        std::function<bool()> CheckRow;
        QWidget *Grid = nullptr; // null: the results keep their controls
        QString KeyField;
    };
    // Walks dataSet from its first row with the editor editor() answers after BeforeRow (in
    // check mode, its checks set up; BeforeRow may change it): the editor bound to the row,
    // CheckRow and the editor's checks (both always run). True when every row passed:
    // CheckRow held and the row added no result.
    static bool CheckRowsWithForm(const std::function<TfrmDirectoryItemBase &()> &editor,
                                  TDataSet &dataSet, const TRowChecks &rows);

protected:
    bool IsDataModified() const override;
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    void FormCreate() override;
    // Also puts the focus into the first control of the body and, on the first show, fits
    // the height to the body.
    void FormShow() override;

    // The key field names, ";"-separated; empty: no key to keep unique.
    QString KeyFields;

private:
    void FormDestroy();

    TFieldBinder *m_dataSource; // child of this
    std::unique_ptr<TCheckCollection> m_checks;
    bool m_checkMode = false;
    bool m_heightFitted = false;
};

} // namespace tarn
