#pragma once

#include <documents/codes/doc_codes.h>
#include <orders/base_order_view.h>

#include <memory>

class QModelIndex;

namespace Ui {
class TfrmRedemptReportView;
}

namespace tarn {

namespace redempt {
class TPaymentCollection;
}

// The page "rd_RedemptRep", the dealer's report of redemption payments ("Отчет Дилера"): the
// payments of the document's current transit version and the owners each paid, as a tree
// (tlDoc) that cannot be collapsed, edited in the payment and owner dialogs. No body row of its
// own: the report is held in a TPaymentCollection and written at Save inside the editor's
// transaction. GUI thread.
class TfrmRedemptReportView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRedemptReportView)

public:
    explicit TfrmRedemptReportView(QWidget *parent = nullptr);
    ~TfrmRedemptReportView() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    // Reads the stored report again: what was changed is dropped.
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    // Besides the base's checks: each missing value of a payment or an owner once per run.
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

    void btAddPaymentClick();
    void btAddOwnerClick();
    void btEditClick();
    void tlDocDblClick();
    void btDelClick();
    // A payment cannot be collapsed: always false, and the node is expanded again.
    bool tlDocCollapsing(const QModelIndex &index);

    redempt::TPaymentCollection &Payments() const { return *m_payments; }
    Ui::TfrmRedemptReportView &Form() const { return *ui; }

private:
    std::unique_ptr<Ui::TfrmRedemptReportView> ui;
    std::unique_ptr<redempt::TPaymentCollection> m_payments;
};

} // namespace tarn
