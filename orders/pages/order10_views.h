#pragma once

#include "order10_base_view.h"

namespace tarn {

// Order 10 ("10_1"): a transfer between depo accounts of the sending and the receiving
// depositor. Both sides' account and section lookups narrow on entry; the sending depositor is
// looked up by the receiver of the order (see SetSendingDefaultsByReceiver). GUI thread.
class TfrmOrder10View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder10View)

public:
    explicit TfrmOrder10View(QWidget *parent = nullptr);
    ~TfrmOrder10View() override;

    void Activate() override;
};

// Order 102 ("102_1"): a transfer from an account of the initiator. The sending account and
// section lookups offer the initiator's, whatever depositor is typed. GUI thread.
class TfrmOrder102View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder102View)

public:
    explicit TfrmOrder102View(QWidget *parent = nullptr);
    ~TfrmOrder102View() override;

    void Activate() override;

protected:
    void AccountEntered(const TTransferChain &chain) override;
    void SectionEntered(const TTransferChain &chain) override;

private:
    // The initiator for the sending side, the typed depositor for the receiving side.
    QString personOf(const TTransferChain &chain) const;
};

} // namespace tarn
