#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractItemView;

namespace tarn {

class TDataSet;
class TField;

// A table model over a dataset for grids: one row per visible row of the dataset, one column
// per visible field (in field order, headed by its DisplayLabel). Cells show the field's display
// text, offer its edit text, and give the raw value and the row's update status in roles of
// their own. The model never moves the dataset's cursor to paint, except to run a field's
// OnGetText hook for another row (see the .cpp).
//
// Edits follow the data-aware grid convention: setData moves the dataset to the row, puts it in
// edit state and sets the field's text; the edit is posted when the current row changes or on
// submit() (which views call when the user confirms a cell), and revert() cancels it. Failures
// show as warnings through the message service.
//
// Columns are read when the dataset opens or resets; call RefreshColumns after changing a
// field's Visible or DisplayLabel. GUI thread only. The dataset is not owned and may be
// destroyed first: the model then stays empty.
class TDataSetModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDataSetModel)

public:
    enum class Role {
        Value = Qt::UserRole, // the field's value as the dataset holds it; null is invalid
        UpdateStatus,         // the row's TUpdateStatus in the change log
    };

    // A column that shows a text made for each row rather than a field's (a list's name of a
    // code, say): shown after the fields, read-only, named by Name.
    struct TComputedColumn
    {
        QString Name;
        QString Caption;
        std::function<QString(int row)> Text; // row of the dataset, 0-based
    };

    explicit TDataSetModel(TDataSet *dataSet, QObject *parent = nullptr);
    ~TDataSetModel() override;

    // Replaces the computed columns; the model is reset.
    void SetComputedColumns(std::vector<TComputedColumn> columns);
    // How a cell looks besides its text: asked for Qt::BackgroundRole, Qt::ForegroundRole,
    // Qt::FontRole and Qt::TextAlignmentRole with the dataset's row (0-based) and the model's column, without moving the
    // cursor; an invalid answer leaves the view's default. Unset: every cell plain.
    using TCellStyle = std::function<QVariant(int row, int column, int role)>;
    void SetCellStyle(TCellStyle style);

    // The field's name of a field column, the computed column's Name otherwise; empty when none.
    QString ColumnName(int column) const;
    // The column of a field or computed column of that name (exact); -1 when none.
    int ColumnOfName(const QString &name) const;

    TDataSet *DataSet() const;
    // The field shown in column; null when there is none.
    TField *Field(int column) const;
    // The column that shows field; -1 when it is not shown.
    int Column(const TField *field) const;
    void RefreshColumns();

    // Keeps the view's current row and the dataset's cursor in step both ways: a row the user
    // picks moves the dataset (posting a pending edit; when that fails, a warning shows and the
    // view goes back to the dataset's row), and a dataset move shows in the view. The view must
    // show this model directly; one view at a time, until it is destroyed.
    void BindView(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // EditRole sets the field's text, Role::Value its value.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool submit() override;
    void revert() override;

private:
    // A row change the dataset has made and the model is still announcing.
    enum class TPendingKind { None, Insert, Remove };

    void resetFromDataSet();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentRowChanged();
    void onViewRowChanged(const QModelIndex &current);
    int dataSetRow(int modelRow) const;
    bool editing() const;
    QString cellText(int row, TField &field, bool display) const;
    bool sameAsStored(int row, TField &field, const QVariant &value, int role) const;
    void showCurrentInView();

    QPointer<TDataSet> m_dataSet; // not owned
    std::vector<int> m_columns;   // field indexes of the visible fields; -1-k computed column k
    std::vector<TComputedColumn> m_computed;
    TCellStyle m_cellStyle;
    int m_rowCount = 0;
    TPendingKind m_pendingKind = TPendingKind::None;
    int m_pendingRow = -1;
    QPointer<QAbstractItemView> m_view; // not owned
    int m_followingDataSet = 0;         // view changes made by following the dataset are not echoed
};

} // namespace tarn
