#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmOrder164View;
class TfrmOrder174BaseView;
} // namespace Ui

namespace tarn {

class TDBBCDStringEdit;
class TDBCodeEdit;
class TDBRadioGroup;
class TfrmCurrencyReq;
class TfrmSecList;

// Keeps a minus sign out of an amount edit (the amounts of these orders are never negative).
// Install on the edit; owned by its parent.
class TNoMinusFilter final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Page "164_1", order 16/4 on regular payments of money (body table order164): the sender's
// bank and account, the periodicity ("Q" on request, "D" daily, which takes no amount) and the
// amount, and the receiver's currency requisites in the frame of order 07. GUI thread.
class TfrmOrder164View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder164View)

public:
    explicit TfrmOrder164View(QWidget *parent = nullptr);
    ~TfrmOrder164View() override;

    void Open(int docId) override;

    void rgPeriodChange();
    void edPayment_suKeyUp();

    TDBRadioGroup *rgPeriod() const;
    TDBBCDStringEdit *edPayment_su() const;
    TfrmCurrencyReq *frmCurrencyReq() const { return m_currency; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmOrder164View> ui;
    TfrmCurrencyReq *m_currency = nullptr; // child
};

// The pledge deals 17/4 and 17/5 (body table order174): the counterparty and its deal, the
// pledge account and section, the source and target depo accounts and sections, the basis,
// and two securities lists (order_sec, direction "C" and "D", mode 0). Registered only in its
// descendants. GUI thread.
class TfrmOrder174BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder174BaseView)

public:
    explicit TfrmOrder174BaseView(QWidget *parent = nullptr);
    ~TfrmOrder174BaseView() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;
    bool CheckDetails(const TListError &errors) override;
    void Activate() override;

    void CEDepoOutEnter();
    void CEDepoInEnter();
    void CESchetNumEnter();
    void CESchetOutEnter();
    void CESchetInEnter();
    void CEZalogRazdelEnter();

    TDBCodeEdit *CEKontrAgent() const;
    // The depositors of the source, target and pledge accounts.
    TDBCodeEdit *CEDeponent(int side) const;
    TfrmSecList &SecList1() const;
    TfrmSecList &SecList2() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void CEKontrAgentExit() {}

private:
    std::unique_ptr<Ui::TfrmOrder174BaseView> ui;
};

// Page "174_1": the pledge depositor defaults to the initiator.
class TfrmOrder174View final : public TfrmOrder174BaseView
{
    Q_OBJECT
public:
    using TfrmOrder174BaseView::TfrmOrder174BaseView;
    void Activate() override;
};

// Page "175_1": the pledge depositor defaults to the counterparty chosen.
class TfrmOrder175View final : public TfrmOrder174BaseView
{
    Q_OBJECT
public:
    using TfrmOrder174BaseView::TfrmOrder174BaseView;

protected:
    void CEKontrAgentExit() override;
};

} // namespace tarn
