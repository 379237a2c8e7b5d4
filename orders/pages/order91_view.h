#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder91View;
}

namespace tarn {

class TfrmDepAccSec;

// Page "91_1" (body table order91): a depositor, one of its depo accounts and a section of it,
// chosen in the embedded TfrmDepAccSec, and the basis. The chooser offers counterparties when
// the depository itself is the initiator, clients otherwise; an invalid depo account is an
// error of the page's check. GUI thread.
class TfrmOrder91View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder91View)

public:
    explicit TfrmOrder91View(QWidget *parent = nullptr);
    ~TfrmOrder91View() override;

    quint8 SyntaxCheck(int docId) override;
    void Activate() override;

    TfrmDepAccSec *DepAccSec() const;

private:
    std::unique_ptr<Ui::TfrmOrder91View> ui;
};

} // namespace tarn
