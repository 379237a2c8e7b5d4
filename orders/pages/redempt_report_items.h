#pragma once

#include <foundation/text/bcd.h>

#include <QAbstractItemModel>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTreeView>

class QWidget;

// The dealer's report of redemption payments in memory: its payments, each with the bond owners
// it paid. A namespace of its own: the owner lists have classes named TOwnerItem and
// TOwnerCollection that are other things.
namespace tarn::redempt {

// One owner paid by a payment (a row of rd_owners without its keys).
struct TOwnerItem
{
    QString OwnerName;
    QString OwnerCode;
    QString Inn;
    QString DepoAccount;
    int SecQuantity = 0;
    TBcd PaymentAmount;
    QString Remark; // "1" .. "5", empty when not chosen
    QString AccountNumber;
};

// A payment's owners in the order they are shown (owner_id is the position from 1).
using TOwnerCollection = QList<TOwnerItem>;

// One payment of the report (a row of rd_payments without its keys) and its owners. A date
// not given is the invalid date.
struct TPaymentItem
{
    QDate CbDocDate;
    QString PaymentType; // "1" .. "3", empty when not chosen
    QDate PaymentDate;
    QString StateRegNum;
    TBcd PaymentPerBond;
    int CouponNumber = 0;
    // The sum of the owners' amounts, kept by RebuildTree and SaveReport.
    TBcd PnonpaymentAmount;
    QString DealerName;
    QString DealerCode;
    TOwnerCollection Owners;

    // The exact sum of the owners' amounts.
    TBcd OwnersSum() const;
};

// "Выплата купонного дохода", "Погашение" or "Погашение части номинальной стоимости" for the
// payment types "1" to "3"; empty for any other text.
QString PaymentTypeTitle(const QString &paymentType);
// An amount as the tree and the dialogs show it: the shortest exact text with the program's
// decimal separator ("300,5"); the null decimal shows "0".
QString AmountText(const TBcd &amount);

class TPaymentCollection;

// The tree of a report: a top row per payment (the registration number and type, and the sum
// of its owners in the fourth column), under it a row per owner (name, quantity, amount).
// Reads the collection it was made for; Reset() after the collection changed. GUI thread.
class TRedemptReportModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRedemptReportModel)

public:
    TRedemptReportModel(const TPaymentCollection &payments, QObject *parent);
    ~TRedemptReportModel() override;

    void Reset();
    // The payment of an index and, for an owner row, the owner's position; -1 for none.
    int PaymentOf(const QModelIndex &index) const;
    int OwnerOf(const QModelIndex &index) const;
    QModelIndex PaymentIndex(int payment) const;
    QModelIndex OwnerIndex(int payment, int owner) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const TPaymentCollection &m_payments;
};

// The payments of one report (the document's current transit version), owned by its page; the
// tree it shows (not owned) gets a TRedemptReportModel as its child. Add, edit and delete ask
// the user through the dialogs and the message service. GUI thread; the database work on the
// thread's data module.
class TPaymentCollection final
{
public:
    TPaymentCollection();
    ~TPaymentCollection();
    Q_DISABLE_COPY_MOVE(TPaymentCollection)

    int TranzitDocId() const { return m_tranzitDocId; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    int Count() const { return int(m_items.size()); }
    const TPaymentItem &Item(int index) const { return m_items.at(index); }
    TPaymentItem &Item(int index) { return m_items[index]; }
    const QList<TPaymentItem> &Items() const { return m_items; }
    // Appends a payment as the report holds it (a report read or made by code).
    void Append(TPaymentItem item) { m_items.append(std::move(item)); }
    TRedemptReportModel *Model() const { return m_model; }

    // Reads the report of the document's current transit version (none: an empty report) and
    // shows it in tree, which may be null; Modified is cleared. Throws the database's errors.
    void LoadReport(int docId, QTreeView *tree);
    // Refills the tree keeping the focused position, and keeps each payment's sum of owners.
    void RebuildTree();

    // The user's actions; each answers whether the report changed.
    bool AddPayment();
    bool AddOwner(int paymentIndex);
    // parentIndex -1: index is a payment; otherwise index is an owner of payment parentIndex.
    bool EditItem(int parentIndex, int index);
    bool DeleteItem(int parentIndex, int index);

    // Replaces the version's stored rows with the report, numbered 1, 2, 3 ... in display
    // order, inside one (nested) transaction: a failure leaves the former rows and passes the
    // database's error on. Modified stays as it is: the caller clears it once its transaction
    // committed. A document without a current version throws Exception.
    void SaveReport();

private:
    QWidget *dialogParent() const;
    void keepOwnersSums();

    QList<TPaymentItem> m_items;
    QPointer<QTreeView> m_tree;             // not owned
    QPointer<TRedemptReportModel> m_model; // child of m_tree
    int m_tranzitDocId = -1;
    bool m_modified = false;
    bool m_readOnly = false;
};

} // namespace tarn::redempt
