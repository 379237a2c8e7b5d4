/*
 * Embeds a chooser of depositor, account and section in an order page and binds its three edits to
 * the body table as if they were the page's own. Activation decides from the order's initiator
 * which persons the chooser offers and proposes the initiator as depositor. The page check adds a
 * test of the account to the inherited one.
 */
#include "order91_view.h"

#include "ui_order91_view.h"

#include "order_page_lookups.h"

#include <documents/codes/doc_codes.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/settings/param_store.h>
#include <orders/dep_acc_sec.h>
#include <orders/order_body_table.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>

#include <QLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The chooser's person lookups: the depository's counterparties, or the clients and investors.
static constexpr int kOrder91Counterparties = 2;
static constexpr int kOrder91Clients = 1;

TfrmOrder91View::TfrmOrder91View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder91View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order91"_s);
    SetupBaseLookup(*ui->ed_base_on);
    TfrmDepAccSec &chooser = *ui->frmDepAccSec;
    // The chooser's labels line up with the basis label beside it.
    chooser.layout()->setContentsMargins(0, 0, 0, 0);
    ds->BindControl(chooser.ceDeponent(), u"deponent_c"_s);
    ds->BindControl(chooser.ceAccount(), u"depo_acc_c"_s);
    ds->BindControl(chooser.ceSection(), u"section_co"_s);
    ds->BindControl(ui->ed_base_on, u"base_on"_s);
}

TfrmOrder91View::~TfrmOrder91View() = default;

TfrmDepAccSec *TfrmOrder91View::DepAccSec() const
{
    return ui->frmDepAccSec;
}

void TfrmOrder91View::Activate()
{
    TfrmBaseOrderView::Activate();
    // Without page parameters the initiator is empty, which selects the client lookup.
    const QString initiator = Params() ? Params()->GetStr(u"Initiator"_s) : QString();
    const bool byDepository = initiator == QString::fromUtf16(kDepositoryParticipantCode);
    ui->frmDepAccSec->SetMode(byDepository ? kOrder91Counterparties : kOrder91Clients,
                              u"Депонента"_s, u"Счет депо"_s, u"Раздел счета депо"_s);
    // Follows SetMode, so the proposed code meets a chooser already switched to the matching
    // lookup.
    SetDefaultValue(u"deponent_c"_s, initiator);
}

quint8 TfrmOrder91View::SyntaxCheck(int docId)
{
    // The inherited check runs first and in full, so its findings are collected even when the
    // account is invalid. A bad account then raises the result to lvError whatever the inherited
    // level was.
    const quint8 inherited = TfrmBaseOrderView::SyntaxCheck(docId);
    if (!CheckDepoAccountEdit(ui->frmDepAccSec->ceAccount()))
        return lvError;
    return inherited;
}

} // namespace tarn
