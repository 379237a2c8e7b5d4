#pragma once

#include <ui/forms/frame_base.h>

#include <memory>

namespace Ui {
class TframeOlAllSecBalancesF;
}

namespace tarn {

class TDBOrder62;
class TfrmOlBlocked;
class TfrmOlFrozen;
class TfrmOlSecBalances;

// A shareholder's balances with their encumbrances and securities in delivery, together.
// Owned by its parent; GUI thread.
class TframeOlAllSecBalancesF final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TframeOlAllSecBalancesF)

public:
    explicit TframeOlAllSecBalancesF(QWidget *parent = nullptr);
    ~TframeOlAllSecBalancesF() override;

    TfrmOlSecBalances *frmOlSecBalances() const;
    TfrmOlBlocked *frmOlBlocked() const;
    TfrmOlFrozen *frmOlFrozen() const;

    // Balances on model dataset 3, encumbrances on 4, deliveries on 5 (the open list's when
    // null).
    void Bind(TDBOrder62 *order = nullptr);
    void SetViewOnly(bool viewOnly);
    bool ViewOnly() const { return m_viewOnly; }
    bool CheckData() override;

private:
    std::unique_ptr<Ui::TframeOlAllSecBalancesF> m_ui;
    bool m_viewOnly = false;
};

} // namespace tarn
