#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QEvent;
class QLineEdit;

namespace Ui {
class TfrmOrder63View;
}

namespace tarn {

class TDBCodeEdit;
class TqvtDBDateEdit;

// Page "63_01" (body table order63): a short order about a corporate action: the depository's
// reference, the depositor's account, the security, the record date, the corporate action's
// type, the issuer and a free basis text. A changed reference fills the fields from the
// corporate action; the check compares them with it. GUI thread.
class TfrmOrder63View final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder63View)

public:
    explicit TfrmOrder63View(QWidget *parent = nullptr);
    ~TfrmOrder63View() override;

    void Open(int docId) override;
    void PrepareChecks() override;
    quint8 SyntaxCheck(int docId) override;

    TDBCodeEdit *edReferenceKD() const;
    TDBCodeEdit *edSECURITY_C() const;
    TDBCodeEdit *edTypeKD() const;
    TDBCodeEdit *edDepoAcc() const;
    TqvtDBDateEdit *edFIX_DATE() const;

    // The reference typed or picked: the fields follow the corporate action it names.
    void edReferenceKDCodeChange();
    // Entering the account: the depositor's own accounts of type "L".
    void edDepoAccEnter();
    // Entering the security: the securities, only the corporate action's when it is known.
    void edSECURITY_CEnter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmOrder63View> ui;
};

} // namespace tarn
