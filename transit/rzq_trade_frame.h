#pragma once

#include "rzq_block_height.h"
#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <QVariant>

#include <memory>

class QLineEdit;

namespace Ui {
class TTradeInfoFrame;
}

namespace tarn {

class TDataSet;
class TFieldBinder;
class TQVTQuery;

// The deal of an inventory instruction ("trade_info"): one depo_trade_info row (dates, deal
// price, reference) and the columns of the page's header row that belong to the deal
// (settlement amount and currency, who re-registers, the two settlement switches). Closed after
// Setup with the settlement amount showing; "+" opens the rest. An amount and its currency are
// painted required as soon as either holds something. Owned by its page; GUI thread.
class TTradeInfoFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTradeInfoFrame)

public:
    explicit TTradeInfoFrame(QWidget *parent = nullptr);
    ~TTradeInfoFrame() override;

    void Setup(int tranzitDocId, const QVariant &tradeKey, TRZQHeightChanged heightChanged,
               TDataSet *headerTable, bool readOnly);
    // Writes the deal row inside the page's transaction; its key, null when it was emptied.
    QVariant SaveTrade();
    bool IsModified() const override;
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return true; }
    QVariant SaveRow() override { return SaveTrade(); }
    // The deal's terms look nothing up by centre.
    void SetDC(const QString &) override {}
    void ExpandBlock() override;
    void SetBlockState(quint8 state) override;
    void UpdateData() override {}

    bool IsOpen() const;
    // Whether the pair's boxes are painted required.
    static bool IsPaintedRequired(const QLineEdit *edit);

    // The handlers, also for tests.
    void pnlHideShowClick();
    void _special_deliveryClick();
    void _settlement_system_methodClick();
    void _deal_price_ccy_codeChange();
    void _settlement_amountChange();
    void _deal_price_amountKeyUp();
    void _settlement_amountKeyUp();

    TQVTQuery &Table() const { return *tbl; }

private:
    void mirrorSwitch(const QString &field, bool checked);

    std::unique_ptr<Ui::TTradeInfoFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    TFieldBinder *m_owner; // child of this, on the header row
    TDataSet *m_header = nullptr;
    TRZQHeightChanged m_heightChanged;
    int m_heightBefore = 0;
    bool m_readOnly = false;
};

} // namespace tarn
