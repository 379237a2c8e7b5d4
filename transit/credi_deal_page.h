#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TFrameCrediDeal;
}

namespace tarn {

// The page "credi_deal", the terms of a settlement REPO deal received from the depository (a
// CRDDEAL document, one row of rc_credi_deal): only viewed. Opening it makes the whole editor
// read-only, so the pages after it are viewed too; it publishes the deal's reference to them
// ("Reference"). GUI thread.
class TFrameCrediDeal final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameCrediDeal)

public:
    explicit TFrameCrediDeal(QWidget *parent = nullptr);
    ~TFrameCrediDeal() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;

private:
    std::unique_ptr<Ui::TFrameCrediDeal> ui;
};

} // namespace tarn
