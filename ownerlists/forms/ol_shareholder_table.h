#pragma once

#include <foundation/widgets/data/dataset_model.h>
#include <ui/forms/frame_base.h>

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QCheckBox;

namespace Ui {
class TfrmOlShareholderTable;
}

namespace tarn {

class TDataSet;
class TDBOrder62;
class TCursorClone;
class TFiltereddxDBGrid;

// What an owner list's shareholder holds, as the folder table shows it: "Да" when a balance has
// securities in delivery (frozen) or an encumbrance (blocked), and the securities with their
// quantities, "; " between them.
struct TShareholderBalanceTexts
{
    QString Frozen = QStringLiteral("Нет");
    QString Blocked = QStringLiteral("Нет");
    QString Securities;
};
// A stored quantity as the list shows it: "10", "2,5" (no trailing zeros).
QString OwnerListQuantityText(const QVariant &quantity);
// The texts of one shareholder, read through the model's detail indexes (no cursor moves).
TShareholderBalanceTexts ShareholderBalanceTexts(TDBOrder62 &model, const QVariant &shareholderId);

// The folder table of the owner-list editor: the list's shareholders in a grid with their
// operation, account, tax and income-transfer choice and what they hold; deleted ones greyed,
// and, on an amendment, the check box that also shows the clients being replaced.
//
// The grid shows the frame's own clone of the model's shareholder cursor (TCursorClone), made
// when the table is set up: every client of the list, whatever register list the editor's
// cursor is on, and edits made in the model show at once. What a client holds is shown in
// columns of texts made per row. Owned by its parent; GUI thread.
class TfrmOlShareholderTable final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlShareholderTable)

public:
    explicit TfrmOlShareholderTable(QWidget *parent = nullptr);
    ~TfrmOlShareholderTable() override;

    QCheckBox *cbShowReplaceClient() const;
    TFiltereddxDBGrid *SHTable() const;

    // Remembers the model and the handlers, shows the replacement panel when asked, and clones
    // the model's shareholder cursor.
    void Setup(TDBOrder62 *order, bool greyDeleted, bool showReplacePanel,
               std::function<void()> onDblClick, std::function<void()> onAfterScroll);
    // Binds the grid to dataSet with the owner's filter (a filter text of the dataset's
    // language; empty: none), narrowed by the replacement check box.
    void ShowDataSet(TDataSet *dataSet, const QString &filter);
    // The shareholders of the register lists of a category ("ADD", "REP", "CHN", "DEL"); empty:
    // every shareholder. Throws Exception for a register list without a category.
    void ShowCategory(const QString &category);
    // Every shareholder of the list the depository registered for the model's corporate action,
    // unfiltered (ol_shareholder_table_registered.cpp); an empty table without one.
    void ShowRegisteredList();
    // ol_shareholder_id of the current row; -1 when the grid is empty.
    int GetShareholderID() const;
    bool IsListEmpty() const;
    TDataSet *GetDataSet() const { return m_shown; }
    // The filter text the grid's dataset has now.
    QString CurrentFilter() const;
    // The balance texts of a shareholder, read again only for another shareholder than the
    // last one asked about.
    const TShareholderBalanceTexts &BalanceTexts(int shareholderId);
    // Takes the shareholders and what they hold again (the clone follows the model by itself;
    // this is for changes made while the model's controls were disabled).
    void Refresh();

    void cbShowReplaceClientClick();

private:
    void cloneShareholders();
    void balancesChanged();
    std::vector<TDataSetModel::TComputedColumn> balanceTextColumns();
    void applyFilter();
    QVariant cellStyle(int row, int role) const;

    std::unique_ptr<Ui::TfrmOlShareholderTable> m_ui;
    TDBOrder62 *m_order = nullptr; // not owned
    // The model the clone's rows and their balance texts come from: m_order, or the registered
    // list's model after ShowRegisteredList. Not owned.
    TDBOrder62 *m_rowsOrder = nullptr;
    std::unique_ptr<TCursorClone> m_shareholders;
    TDataSet *m_shown = nullptr; // not owned (the clone or the caller's)
    std::vector<QMetaObject::Connection> m_balanceConnections;
    bool m_greyDeleted = false;
    QString m_ownerFilter;
    std::optional<QSet<int>> m_registerIds; // ShowCategory's lists; none: every list
    bool m_byCategory = false;              // shown by ShowCategory, not ShowDataSet
    std::function<void()> m_onDblClick;
    std::function<void()> m_onAfterScroll;
    int m_cachedShareholder = -1;
    TShareholderBalanceTexts m_cachedTexts;
};

} // namespace tarn
