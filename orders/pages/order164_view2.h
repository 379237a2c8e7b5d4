#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmOrder164View2;
}

namespace tarn {

class TDBBCDStringEdit;
class TDBCodeEdit;
class TDBRadioGroup;
class TFrameBaseTypeF;

// Page "164_2", order 16/4 version 2 (body table order164): the sender's bank and account,
// periodicity, amount, an optional deal, the currency, and the receiver's requisites in the
// directories' rouble or currency frame (made through TDirectoryServices), of which exactly
// the one the currency calls for ("RUB": roubles) is editable. Without the directories' frames
// the page shows a line saying so. GUI thread.
class TfrmOrder164View2 final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder164View2)

public:
    explicit TfrmOrder164View2(QWidget *parent = nullptr);
    ~TfrmOrder164View2() override;

    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;

    void rgPeriodChange();
    void ceCurrencyCodeChange();
    void ceCurrencyCodeExit();
    void edDealNumChange();

    // The text of the currency edit is exactly "RUB".
    bool IsRoublePayment() const;

    TDBRadioGroup *rgPeriod() const;
    TDBBCDStringEdit *edPayment_su() const;
    TDBCodeEdit *ceCurrencyCode() const;
    // Null when the directories installed no frame.
    TFrameBaseTypeF *RubleFrame() const { return m_ruble; }
    TFrameBaseTypeF *CurrencyFrame() const { return m_currency; }

private:
    std::unique_ptr<Ui::TfrmOrder164View2> ui;
    TFrameBaseTypeF *m_ruble = nullptr;    // child
    TFrameBaseTypeF *m_currency = nullptr; // child
};

} // namespace tarn
