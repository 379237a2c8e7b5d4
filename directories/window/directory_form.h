#pragma once

#include "directory_plugin.h"

#include <foundation/services/directory_types.h>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>

class QAbstractButton;

namespace Ui {
class TfrmDirectory;
}

namespace tarn {

class TDataSet;
class TFiltereddxDBGrid;
class TFltPanel;
class TReminder;
class TSqlDataSet;
class TfrmDirectoryItemBase;
struct TDirectorySetup;

// The one window of every reference directory: its kind's rows in the filtered grid, edited
// in a batch by the item form registered for the kind (on the window's own dataset
// tblDirectory) or by the kind's plug-in, and written only by a save (OK, an agreed close, a
// dependent directory, the certificate request). Read-only without the right EDITDIRECTORY.
// Made, shown and freed by ShowDirectoryEx under the directory lock; GUI thread.
class TfrmDirectory final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectory)

public:
    explicit TfrmDirectory(QWidget *parent = nullptr);
    ~TfrmDirectory() override;

    // Configures the window for kind from its row of the setup table and its registered
    // editor; a kind without either gets "Неизвестный справочник" and false, and the window
    // stays empty and read-only. Throws what opening the rows throws.
    bool Setup(TDirectoryType kind);
    TDirectoryType Kind() const { return m_kind; }
    bool IsReadOnly() const { return m_readOnly; }

    // What the caller gives: a mode the plug-ins read, and pairs of column field and value
    // put into the filter panel when shown.
    void SetMode(const QVariant &mode) { m_mode = mode; }
    const QVariant &Mode() const { return m_mode; }
    void SetFilterPairs(const QStringList &pairs) { m_filterPairs = pairs; }
    // Shows only the rows whose fields (";"-separated, each a column of the rows) hold the
    // values (";"-separated), and gives new rows those values. Texts compare without regard to
    // case and trailing blanks; noQuotes: a number compares as a number. The values are bound
    // into the statement that reads the rows (a plug-in's rows: a record filter), so any
    // character in a code is just a character. Throws EDatabaseError for an unknown field.
    void SetKeyFilter(const QString &keyFields, const QString &keyValues, bool noQuotes);

    // The rows the grid shows: the plug-in's, or tblDirectory.
    TDataSet *GetDataSet() const;
    TFiltereddxDBGrid &Grid() const;
    TFltPanel &FilterPanel() const;
    TDirectory *Plugin() const { return m_plugin.get(); }
    // The caller's value for the key field (any case); empty when it gave none.
    QString KeyValue(const QString &field) const;
    // Reads the rows again under the same conditions; refused (false) while the batch holds
    // changes, which a reading would drop.
    bool ReloadRows();

    // Places, restores the layout, shows modally and keeps the layout; false when a plug-in
    // refused to be shown. A save that failed while closing is thrown from here.
    bool ShowWindow();
    bool IsModified() const;
    // Writes the batch (one transaction) and clears the modified flag; throws a failure.
    void SaveChanges();

    // Handlers.
    void btAddClick(QAbstractButton *sender);
    void btEditClick();
    void btDelClick();
    void grdDirectoryDblClick();
    void btDependedDirClick();
    void btnCopyClick();
    void btImportClick();
    void btnSentRequestCertsClick();

protected:
    void done(int result) override;

private:
    void FormCreate();
    void FormClose(int result);
    void cancelChanges();
    bool refuseReadOnly();
    void editRow(QAbstractButton *sender);
    void applyColumns(const TDirectoryGrid &grid);
    void applyButtons(const TDirectorySetup &setup);
    void setupPlugin(const TDirectorySetup &setup);
    void setupTable(const TDirectorySetup &setup);
    void openRows();
    QString columnName(const QString &name) const;
    void restoreLayout();
    void saveLayout();
    void placeBelowActive();
    void bindPlugin();
    void setupLookupColumns(const TDirectorySetup &setup);
    bool hasColumn(const QString &fieldName) const;

    std::unique_ptr<Ui::TfrmDirectory> ui;
    TDirectoryType m_kind = dtNone;
    const TDirectorySetup *m_setup = nullptr; // the static table's row
    TSqlDataSet *m_tblDirectory = nullptr;    // child
    std::unique_ptr<TfrmDirectoryItemBase> m_itemForm;
    std::unique_ptr<TDirectory> m_plugin;
    TDirectoryGrid m_pluginGrid;
    bool m_readOnly = true;
    bool m_modified = false;
    QStringList m_keyFields;
    QStringList m_keyValues;
    bool m_noQuotes = false;
    QStringList m_filterPairs;
    QVariant m_mode;
    std::exception_ptr m_closeError;
    std::unique_ptr<TReminder> m_reminder;
    // The lookup columns' names by code, per column, read when the window is set up.
    QList<QMap<QString, QString>> m_lookupNames;
};

// Whether the row of dataSet holds values in fields as SetKeyFilter describes; throws the
// dataset's error for a missing field.
bool KeyFilterAccepts(const TDataSet &dataSet, const QStringList &fields,
                      const QStringList &values, bool noQuotes);

// The fixed condition of setup's rows (FixedFilter) as a restriction of a dataset: the rows
// left out stay in the dataset, so an editor can bring one of them into the list.
std::function<bool(TDataSet &)> FixedFilterRestriction(const TDirectorySetup &setup);

// A row of dataSet's batch that cannot be written stops the batch with its error (thrown from
// ApplyUpdates, nothing written) instead of being counted and left pending in silence.
void FailBatchOnWriteError(TDataSet &dataSet);

// Points every field of an open dataset read from a view of table at table's column of the
// same name, with keyField (";"-separated fields) as the key, so that its changes are written
// into table.
void WriteDataSetInto(TDataSet &dataSet, const QString &table, const QString &keyField);

} // namespace tarn
