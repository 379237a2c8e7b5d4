/*
 * Builds the order 02 page, which binds a depositor, an account, a basis and a contract to the
 * body table order02. The constructor leaves the account lookup without a depositor; each time the
 * account gets the focus, the event filter narrows it to the depositor typed at that moment. The
 * syntax check adds a check of the account to the base page's.
 */
#include "order02_view.h"

#include "ui_order02_view.h"

#include "order_page_lookups.h"

#include <orders/order_body_table.h>

#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmOrder02View::TfrmOrder02View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder02View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order02"_s);
    SetupCodeLookup(*ui->edDeponentC, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Инвесторы"_s, ui->edDeponentName);
    SetupAccountsOf(*ui->edDepoAccC, QString(), QString());
    SetupBaseLookup(*ui->DBCodeEdit3);
    ui->DBCodeEdit3->SetCaptionDialog(u"Основания "_s);
    // The basis is free text in mixed case, picked from the bases or typed.
    ui->DBCodeEdit3->setValidator(nullptr);
    SetupTypedCode(*ui->edContractN);
    ds->BindControl(ui->edDeponentC, u"DEPONENT_C"_s);
    ds->BindControl(ui->edDepoAccC, u"DEPO_ACC_C"_s);
    ds->BindControl(ui->DBCodeEdit3, u"BASE_ON"_s);
    ds->BindControl(ui->edContractN, u"CONTRACT_N"_s);
    ds->BindControl(ui->dtContractD, u"CONTRACT_D"_s);
    ui->edDepoAccC->installEventFilter(this);
}

TfrmOrder02View::~TfrmOrder02View() = default;

TDBCodeEdit *TfrmOrder02View::edDepoAccC() const
{
    return ui->edDepoAccC;
}

void TfrmOrder02View::Activate()
{
    TfrmBaseOrderView::Activate();
    // Follows the base Activate and offers the initiator as the depositor.
    SetDefaultIfKnown(u"DEPONENT_C"_s, Initiator());
}

void TfrmOrder02View::edDepoAccCEnter()
{
    // Read from the control's text, so a depositor just typed or changed already decides which
    // accounts are offered.
    const QString deponent = ui->edDeponentC->text();
    SetupAccountsOf(*ui->edDepoAccC, deponent, u"Счета депонента %1"_s.arg(deponent));
}

bool TfrmOrder02View::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edDepoAccC && event->type() == QEvent::FocusIn)
        edDepoAccCEnter();
    return TfrmBaseOrderView::eventFilter(watched, event);
}

quint8 TfrmOrder02View::SyntaxCheck(int docId)
{
    // The base check runs first whatever the account holds, so its findings are not lost. A failed
    // account check then replaces the base's result with lvError.
    const quint8 result = TfrmBaseOrderView::SyntaxCheck(docId);
    return CheckDepoAccountEdit(ui->edDepoAccC) ? result : lvError;
}

} // namespace tarn
