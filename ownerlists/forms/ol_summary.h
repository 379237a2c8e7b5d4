#pragma once

#include <directories/lists/custom_list.h>
#include <ui/code_edit/code_edit_columns.h>
#include <ui/forms/directory_item_base.h>

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class TfrmOlSummary;
class TfrmSummaryItem;
} // namespace Ui

namespace tarn {

class TDBCodeEdit;
class TDBOrder62;
class TMemoryDataSet;

// "Раскрытие остатка по ЦБ": a security of the list with its rest on the inter-depository
// account; a code found in the securities fills the name, registration number and ISIN.
class TfrmSummaryItem final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmSummaryItem)

public:
    explicit TfrmSummaryItem(QWidget *parent = nullptr);
    ~TfrmSummaryItem() override;

    TDBCodeEdit *edSecurityCode() const;
    static bool CheckRowsInList() { return false; }
    void edSecurityCodeChange(TChangeCircumstances circumstances);

protected:
    void CheckBeforeSave(QString &errorText) override;

private:
    std::unique_ptr<Ui::TfrmSummaryItem> m_ui;
};

// "Раскрытие остатка по распоряжению": the securities of an owner list (model dataset 0) with
// the rest on the depositor's inter-depository account and how much the list discloses, the
// number of persons added and removed and, for a change list, the other lists of the
// corporate action being prepared for sending, whose changes count against the undisclosed
// rest. Negative undisclosed rests are drawn red and bold and fail the check. Owned by its
// parent; GUI thread.
class TfrmOlSummary final : public TfrmCustomList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOlSummary)

public:
    explicit TfrmOlSummary(QWidget *parent = nullptr);
    ~TfrmOlSummary() override;

    QWidget *pnlTotal() const;
    QWidget *pnlAMND() const;
    QWidget *pOtherOrder() const;
    QLabel *lblTotal() const;
    QLabel *lblAdd2() const;
    QLabel *lblDel() const;
    TMemoryDataSet &Securities() const { return *m_securities; }
    TMemoryDataSet &Orders() const { return *m_orders; }

    bool ShowTotals = false;
    bool ShowOtherOrders = true;
    // A read-only document loads no other orders.
    bool ReadOnlyDocument = false;
    bool OtherOrdersFound() const { return m_found; }
    // The persons the list adds and removes outside its change ("CHN") folders, as of the
    // last RefreshTotals.
    int AddedCount() const { return m_added; }
    int DeletedCount() const { return m_deleted; }

    // The model's rests (the open list's model when null).
    void Bind(TDBOrder62 *model = nullptr);
    // Kind 2 ("AMND") shows what was opened, the rest left and the deleted quantities.
    void SetMessageKind(int kind);
    void RefreshTotals();
    void RefreshOtherOrders();
    void ShowShortName(bool visible);
    bool CheckData() override;

protected:
    bool CanDelete() override;
    void ListChanged() override;

private:
    TDBOrder62 &model() const;
    void loadOtherOrders();
    void updateOwnRows();
    void recalcTotals();
    void applyColumns();
    QVariant totalStyle(int row, int column, int role) const;
    QVariant ordersStyle(int row, int column, int role) const;

    std::unique_ptr<Ui::TfrmOlSummary> m_ui;
    std::unique_ptr<TMemoryDataSet> m_securities;
    std::unique_ptr<TMemoryDataSet> m_orders;
    TDBOrder62 *m_model = nullptr; // not owned
    bool m_found = false;
    int m_messageKind = 0;
    int m_added = 0;
    int m_deleted = 0;
    int m_docId = -1;
    QString m_reference;
    bool m_shortNameShown = false;
};

} // namespace tarn
