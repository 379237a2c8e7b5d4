#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QEvent;

namespace Ui {
class TFrameCrediLetter;
}

namespace tarn {

// The page "credi_letter", the application for a settlement REPO deal: one row of
// rc_credi_letter of the transit version the registration page "trz_stnd" opened. A new
// application takes its reference from the document, the document's sender as the recipient of
// the settlement asset and the only kind "5". The account and section lookups follow the
// recipient and the account as they are entered. GUI thread.
class TFrameCrediLetter final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameCrediLetter)

public:
    explicit TFrameCrediLetter(QWidget *parent = nullptr);
    ~TFrameCrediLetter() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void PrepareChecks() override;
    quint8 SyntaxCheck(int docId) override;

    // Entering the account: the recipient's accounts once the recipient is known, else none.
    void edtAccountEnter();
    // Entering the section: the sections of the recipient's account once both are known.
    void edtSectionsEnter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFrameCrediLetter> ui;
};

} // namespace tarn
