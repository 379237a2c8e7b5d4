#pragma once

#include "order07_views.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>

class QDateEdit;
class QLineEdit;
class QTimer;
class QTreeView;

namespace Ui {
class TfrmOrder07View2;
}

namespace tarn {

// The requisites of an order 07 as a tree: one row per requisite holding its summary in the
// first column (drawn across all of them), its lines beneath with the account, the section,
// the security, the group and the issuer; the last, hidden, column holds the requisite's
// number on every row. Filled whole by Reset. GUI thread.
class TOrder07RequisiteTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOrder07RequisiteTreeModel)

public:
    static constexpr int kNumberColumn = 5;

    struct TLine
    {
        QStringList Texts; // the five visible columns
    };
    struct TRequisite
    {
        int Number = 0;
        QString Summary;
        QList<TLine> Lines;
    };

    explicit TOrder07RequisiteTreeModel(QObject *parent = nullptr);
    ~TOrder07RequisiteTreeModel() override;

    void Reset(QList<TRequisite> requisites);
    // The rule letter of a column's field, asked when its header is drawn ("N": grey).
    std::function<QString(const QString &field)> HeaderRule;
    static QString ColumnField(int column);

    // The requisite's number of an index; 0 for none.
    int NumberOf(const QModelIndex &index) const;
    bool IsRequisiteRow(const QModelIndex &index) const;
    QModelIndex RequisiteIndex(int number) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<TRequisite> m_requisites;
};

// Order 07, version 2 ("07_2"): the page of version 1 with the destination rules on the
// destination, the fixing date and the corporate-action reference, the requisite dialog of
// version 2 and the requisites with their lines in a tree (tlRequisitionList) in place of the
// grid; always an entry ("I"), with rouble or currency requisites. GUI thread.
class TfrmOrder07View2 final : public TfrmOrder07View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder07View2)

public:
    explicit TfrmOrder07View2(QWidget *parent = nullptr);
    ~TfrmOrder07View2() override;

    void Open(int docId) override;
    void Cancel() override;
    void Close() override;
    quint8 SyntaxCheck(int docId) override;
    void EditPaymentRequisite() override;
    void PaymentRequisitesChanged() override;
    QWidget *RequisiteListControl() const override;

    void ceRekvizitAssignmentChange();
    void ceRekvizitAssignmentExit();
    // kind "R" or "C".
    void bt_AddClick(const QString &kind);
    void bt_DelClick();
    void tlRequisitionListChangeNode();
    void tlRequisitionListDblClick(const QModelIndex &index);
    void tmHintTimer();

    QTreeView *tlRequisitionList() const;
    TOrder07RequisiteTreeModel &TreeModel() const { return *m_model; }
    QDateEdit *edFixingDate() const;
    QLineEdit *edCoporateCode() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The requisite of the focused row becomes the current one; false (after the warning)
    // when it is not among the requisites.
    bool locateFocused();
    void showCellHint(const QPoint &position);

    std::unique_ptr<Ui::TfrmOrder07View2> ui2;
    TOrder07RequisiteTreeModel *m_model = nullptr; // child
    QTimer *m_hintTimer = nullptr;                 // child
    bool m_rebuilding = false;
};

} // namespace tarn
