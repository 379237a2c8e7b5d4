#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder04View;
}

namespace tarn {

// Page "04_1": the questionnaire of a participant of a trading or clearing system (body table
// order04), new or changed. Every field is bound; its required fields, lengths and Latin-only
// fields are the order_checks rules the base page checks. GUI thread.
class TfrmOrder04View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder04View)

public:
    explicit TfrmOrder04View(QWidget *parent = nullptr);
    ~TfrmOrder04View() override;


private:
    std::unique_ptr<Ui::TfrmOrder04View> ui;
};

} // namespace tarn
