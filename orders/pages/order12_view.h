#pragma once

#include "order10_base_view.h"

namespace tarn {

// Order 12 ("12_1"): from an own account of type "S" to the inter-depository account of a
// receiving sub-depository, for a beneficiary. Opens with the first own account and the own
// code; a receiving sub-depository writes its first "L" account at once, and picking an
// account while no sub-depository is given takes the account's owner as the sub-depository.
// GUI thread.
class TfrmOrder12View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder12View)

public:
    explicit TfrmOrder12View(QWidget *parent = nullptr);
    ~TfrmOrder12View() override;

    void Activate() override;

    void edTarget1_codeChange();
    void edTarget1ButtonClick();

protected:
    void AccountEntered(const TTransferChain &chain) override;
    void SectionEntered(const TTransferChain &chain) override;

private:
    // Set while one of the two handlers above runs: what one writes must not start the other.
    bool m_targetBusy = false;
};

} // namespace tarn
