#pragma once

#include <orders/base_order_view.h>

#include <QDateTime>

#include <memory>

namespace Ui {
class TfrmOrderRegView;
}

namespace tarn {

// The registration form "regform" of an order, normally its first page: outgoing number and
// forming date, receiver and initiator, operation code, execution period and, once the
// depository has answered, its registration number and date, the rejection reason or the state
// of execution. It publishes OrderType, Initiator, Receiver, DocNum, DocDate, execute_dt and
// expirat_dt for the later pages and the editor's caption, and keeps documents.doc_num and
// doc_date equal to the number and date (bound values, in the editor's save transaction).
// GUI thread.
class TfrmOrderRegView final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrderRegView)

public:
    explicit TfrmOrderRegView(QWidget *parent = nullptr);
    ~TfrmOrderRegView() override;

    void Open(int docId) override;
    void Deactivate() override;
    bool CanSave(QString &reason) override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;

    // Leaving the receiver: the initiators offered follow whether the order goes to the
    // depository.
    void ed_deposit_cExit();
    // Entering the initiator: its lookup for the current receiver.
    void ed_contrag_cEnter();

    // "Получатель поручения", "Инициатор распоряжения" ...: the captions of the two codes,
    // which also name them in messages.
    QString ReceiverCaption() const;
    QString InitiatorCaption() const;

    // The order's row is open (the dates below can move).
    bool RowOpen() const;
    // A monthly report request moves the execution to the month's end day: execute_dt becomes
    // that day, and an expiry after the old execution's day keeps its distance to it. Only on
    // an editable row and when the execution differs; the dates are then published again.
    void MoveExecutionTo(QDate day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // DocDate, DocNum, Initiator, Receiver and the period ends into the editor's store.
    void publishParams();
    void showPanels(const QString &orderType);
    void showExecutionState();
    bool isOrder() const;
    bool periodShown() const;
    QDateTime fieldDateTime(const QString &fieldName) const;
    // Required, length and character checks of the participant code in fieldName.
    void checkParticipantCode(QWidget *edit, const QString &fieldName, const QString &caption);

    std::unique_ptr<Ui::TfrmOrderRegView> ui;
};

} // namespace tarn
