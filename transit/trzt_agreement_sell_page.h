#pragma once

#include "tranzit_base_view.h"

#include <memory>

class QEvent;

namespace Ui {
class TTrzt_Agreement_SellF;
}

namespace tarn {

class TTrztDBCodeEditFrame;
class TfrmTrzt_SellerORBuyerProps;

// The page "trz_agr1" of a sale agreement: the seller, the buyer and the deal (the package of
// securities, its price and currencies, the settlement date, other terms), bound to the body
// row. Activation writes the defaults of an editable agreement: the requisite kind, the
// currencies of a rouble or a currency agreement (every time: a currency agreement is settled
// in "USD"), the quantity and price types, and the parties from the transit registration.
// GUI thread.
class TTrzt_Agreement_SellF : public TfrmBaseTranzitView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agreement_SellF)

public:
    explicit TTrzt_Agreement_SellF(QWidget *parent = nullptr);
    ~TTrzt_Agreement_SellF() override;

    void Activate() override;
    std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const override;

    // Leaving the settlement date: red when it lies before today, else the usual aqua.
    void ValueDateExit();

protected:
    QString PageCaption() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the document's order type is a rouble agreement.
    bool IsRoubleAgreement() const;
    // The page of a party kind with representatives and guarantors shows its party frames in
    // place of the two party groups.
    void ShowPartyFrames();
    QWidget *SellerPropsHost() const;
    QWidget *BuyerPropsHost() const;

private:
    void writeDefaults(bool rouble);
    void takeRegisteredParties();

    std::unique_ptr<Ui::TTrzt_Agreement_SellF> ui;
    TTrztDBCodeEditFrame *m_security = nullptr;       // child
    TTrztDBCodeEditFrame *m_currencyDeal = nullptr;   // child
    TTrztDBCodeEditFrame *m_currencySettle = nullptr; // child
};

// The page "trz_agr1_2": as "trz_agr1" for the kinds whose parties may act through a
// representative and have guarantors; the parties are edited in two party frames.
class TTrzt_Agreement_Sell_2F final : public TTrzt_Agreement_SellF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrzt_Agreement_Sell_2F)

public:
    explicit TTrzt_Agreement_Sell_2F(QWidget *parent = nullptr);
    ~TTrzt_Agreement_Sell_2F() override;

    void OpenFrames(int tranzitDocId, bool readOnly) override;
    void Activate() override;
    std::unique_ptr<TfrmBaseTranzitView> NewOfSameClass() const override;

private:
    TfrmTrzt_SellerORBuyerProps *frmSellerProps = nullptr; // child
    TfrmTrzt_SellerORBuyerProps *frmBuyerProps = nullptr;  // child
};

} // namespace tarn
