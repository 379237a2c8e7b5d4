#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder70View;
}

namespace tarn {

// Page "70_1": the cancellation of a depo order (body table order70): the outgoing number,
// date and operation type of the order to cancel, its registration number and date at the
// depository, and the basis. Every field is bound; its rules are those of order_checks. GUI
// thread.
class TfrmOrder70View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder70View)

public:
    explicit TfrmOrder70View(QWidget *parent = nullptr);
    ~TfrmOrder70View() override;

    void AfterOpen() override;

private:
    std::unique_ptr<Ui::TfrmOrder70View> ui;
};

} // namespace tarn
