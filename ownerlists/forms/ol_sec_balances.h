#pragma once

#include <ui/forms/directory_item_base.h>
#include <ui/forms/frame_base.h>

#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmOlSecBalances;
class TfrmOISecBalancesTotaltem;
} // namespace Ui

namespace tarn {

class TDataSet;
class TDBOrder62;
class TFiltereddxDBGrid;

// The owner list's columns of a grid over one of its datasets: which fields show, in what order,
// under what captions; the grid's other columns are hidden. Computed columns come after.
void ShowOwnerListColumns(TFiltereddxDBGrid &grid,
                          const QList<std::pair<QString, QString>> &fieldsAndCaptions);
// Quantities shown without trailing zeros ("15", "2,5") in every view of the dataset.
void ShowQuantitiesPlain(TDataSet &dataSet, const QStringList &fields);
// Rows picked whole and not edited in place, no row numbers, and the header's captions
// wrapped in a header as high as the widest caption needs.
void LayOutOwnerListGrid(TFiltereddxDBGrid &grid);
// The same with the columns' widths in pixels, in the same order.
void ShowOwnerListColumns(TFiltereddxDBGrid &grid,
                          const QList<std::pair<QString, QString>> &fieldsAndCaptions,
                          const QList<int> &widths);

// "Количество ценных бумаг": the quantity of one balance row.
class TfrmOISecBalancesTotaltem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOISecBalancesTotaltem)

public:
    explicit TfrmOISecBalancesTotaltem(QWidget *parent = nullptr);
    ~TfrmOISecBalancesTotaltem() override;

    QLineEdit *edQuantity() const;
    void SetupChecks(TDataSet *dataSet) override;

private:
    std::unique_ptr<Ui::TfrmOISecBalancesTotaltem> m_ui;
};

// A shareholder's security balances in an owner list (model dataset 3, the current
// shareholder's rows): code, short name, quantity, whether encumbered or in delivery; the
// quantity is edited in TfrmOISecBalancesTotaltem. Owned by its parent; GUI thread.
class TfrmOlSecBalances final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlSecBalances)

public:
    explicit TfrmOlSecBalances(QWidget *parent = nullptr);
    ~TfrmOlSecBalances() override;

    TFiltereddxDBGrid *grid() const;
    QPushButton *bt_Edit() const;

    // The model (names, encumbrances and deliveries) and its balances dataset; null: the open
    // owner list's.
    void Bind(TDBOrder62 *order = nullptr);
    void SetDataSet(TDataSet *dataSet) override;
    // View-only: no selection, no buttons, no double click.
    void SetViewOnly(bool viewOnly);
    // Attaches or detaches the grid's data.
    void ShowData(bool show);
    void EnableData() { ShowData(true); }
    void DisableData() { ShowData(false); }
    bool Modified() const { return m_modified; }

    // Edits the current row's quantity; Cancel puts the earlier quantity back.
    void bt_EditClick();
    // An error when no balance row has a quantity other than zero.
    bool CheckData() override;

private:
    QString flagText(int row, int detailIndex) const;

    std::unique_ptr<Ui::TfrmOlSecBalances> m_ui;
    TDBOrder62 *m_order = nullptr; // not owned
    QPointer<TDataSet> m_dataSet;
    bool m_viewOnly = false;
    bool m_modified = false;
};

} // namespace tarn
