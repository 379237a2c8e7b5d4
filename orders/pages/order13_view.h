#pragma once

#include "order10_base_view.h"

namespace tarn {

// Order 13 ("13_1"): from an entrustor's account, on behalf of the depositor's client, to a
// depositor's account. The from-account defaults to the owner's "L" account, the client's and
// the receiving account to their owners' "S" accounts when their owner is left; the client's
// only on a stored order being edited. GUI thread.
class TfrmOrder13View : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder13View)

public:
    explicit TfrmOrder13View(QWidget *parent = nullptr);
    ~TfrmOrder13View() override;

    void Activate() override;

    // Leaving the owners of the from-account, the client's account and the to-account.
    void edSource1_codeExit();
    void edDeponent1_codeExit();
    void edDeponent2_codeExit();
};

} // namespace tarn
