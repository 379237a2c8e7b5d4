/*
 * Combines three child frames (balances, encumbrances and securities in delivery) into one.
 * Binding, view-only mode and checking each fan out to the three children, which hold the data
 * handling themselves; the only state kept here is the view-only flag.
 */
#include "ol_all_sec_balances.h"

#include "ui_ol_all_sec_balances.h"

#include "ol_blocked_lists.h"
#include "ol_sec_balances.h"

namespace tarn {

TframeOlAllSecBalancesF::TframeOlAllSecBalancesF(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , m_ui(std::make_unique<Ui::TframeOlAllSecBalancesF>())
{
    m_ui->setupUi(this);
}

TframeOlAllSecBalancesF::~TframeOlAllSecBalancesF() = default;

TfrmOlSecBalances *TframeOlAllSecBalancesF::frmOlSecBalances() const { return m_ui->frmOlSecBalances; }
TfrmOlBlocked *TframeOlAllSecBalancesF::frmOlBlocked() const { return m_ui->frmOlBlocked; }
TfrmOlFrozen *TframeOlAllSecBalancesF::frmOlFrozen() const { return m_ui->frmOlFrozen; }

void TframeOlAllSecBalancesF::Bind(TDBOrder62 *order)
{
    m_ui->frmOlBlocked->Bind(order);
    m_ui->frmOlFrozen->Bind(order);
    m_ui->frmOlSecBalances->Bind(order);
}

void TframeOlAllSecBalancesF::SetViewOnly(bool viewOnly)
{
    m_viewOnly = viewOnly;
    m_ui->frmOlSecBalances->SetViewOnly(viewOnly);
    m_ui->frmOlBlocked->SetViewOnly(viewOnly);
    m_ui->frmOlFrozen->SetViewOnly(viewOnly);
}

bool TframeOlAllSecBalancesF::CheckData()
{
    // Each child's check stands left of &&, so it still runs after an earlier failure and its
    // errors are reported in the same pass.
    bool ok = m_ui->frmOlSecBalances->CheckData();
    ok = m_ui->frmOlBlocked->CheckData() && ok;
    ok = m_ui->frmOlFrozen->CheckData() && ok;
    return ok;
}

} // namespace tarn
