#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QEvent;

namespace Ui {
class TfrmOrder02View;
}

namespace tarn {

class TDBCodeEdit;

// Order 02 ("02_1"), closing a depo account, on the body table order02: the depositor (an
// investor, the initiator by default), the account (narrowed to the typed depositor's accounts
// on entry), the basis and the basis document. An invalid depo account makes the check an
// error. GUI thread.
class TfrmOrder02View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder02View)

public:
    explicit TfrmOrder02View(QWidget *parent = nullptr);
    ~TfrmOrder02View() override;

    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    // Entering the account: the accounts of the typed depositor.
    void edDepoAccCEnter();
    TDBCodeEdit *edDepoAccC() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmOrder02View> ui;
};

} // namespace tarn
