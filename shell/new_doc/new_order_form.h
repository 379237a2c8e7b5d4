#pragma once

#include <documents/codes/doc_types_ext.h>
#include <documents/manager/new_doc_dialogs.h>
#include <ui/forms/base_dialog.h>

#include <QDateTime>

#include <memory>

namespace Ui {
class TfrmNewOrder;
}

namespace tarn {

// The head data of a new order, order template, owner-list direction or consent notice:
// receiver, initiator, outgoing number (drawn from the kind's counter when the dialog opens,
// given back when it is cancelled), creation date, operation code and execution period. OK,
// while the user holds the right CREATE as it stands then, inserts the documents row and the
// orders row in one transaction, every value bound; when that transaction's COMMIT was lost on
// the way, the dialog ends as the server says it ended (see FormCloseQuery). Made for one
// showing by the document manager (registered for TNewDocDialogKind::Order); GUI thread.
class TfrmNewOrder final : public TfrmBaseDialog, public INewDocDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNewOrder)

public:
    // kind: dteOrder, dtePattern, dteDirection or dteAsAdvice; another throws EArgumentError.
    explicit TfrmNewOrder(TDocTypeExt kind, QWidget *parent = nullptr);
    ~TfrmNewOrder() override;

    bool Execute() override;
    // The document made on OK; -1 before.
    int NewDocId() const override { return m_newDocId; }
    void UndoCreation() override { ReturnDocNumber(); }
    // Gives the number shown back to the kind's counter, which steps back only while it is
    // the counter's last number. Outside a transaction (the counter writes on its own
    // connection).
    void ReturnDocNumber();

protected:
    void InitData() override;
    void CheckBeforeSave(QString &errorText) override;
    // Throws the database's errors and the refusal of an inactive operation code; nothing is
    // then written.
    void SaveData() override;
    void CancelData() override;
    bool FormCloseQuery(int &modalResult) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ed_ORDER_T_IDChange();
    void ed_contrag_cEnter();
    void setupLookups();
    QDateTime executeDateTime() const;
    QDateTime expiryDateTime() const;
    bool checksNumberAndPeriod() const;

    std::unique_ptr<Ui::TfrmNewOrder> ui;
    TDocTypeExt m_kind;
    QString m_counter;
    int m_newDocId = -1;
    bool m_saveUnsettled = false; // an OK's transaction has not been said to end either way
};

// Registers TfrmNewOrder as the new-document dialog of orders, unless one is registered;
// called by the program entry.
void RegisterNewOrderDialog();

} // namespace tarn
