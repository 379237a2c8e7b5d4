/*
 * Builds the version 4 and 5 pages of the receive orders from shared frames for the depo account,
 * the registrar, the sender and the clients. The base constructor binds the frames to field names,
 * and Open later hands them the row, sets the required checks and shows the boxes. The pages
 * differ by overriding ConfigureFrames, UpdateChecks and AfterOpen, the last of which fills null
 * fields on editable documents. Version 5 derives from version 4 and swaps the client code for the
 * receiver's client frame.
 */
#include "order35_views4.h"

#include "ui_order35_base_view4.h"

#include "order_page_lookups.h"
#include "settlement_rules.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/lookups/stored_templates.h>
#include <foundation/data/field.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/numeric_limit.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;


// The two flags say whether the operation mark and the counter-order are tied to the row. A box
// that is not tied is disabled, so it cannot suggest a value that would not be saved.
TfrmOrder35BaseView4::TfrmOrder35BaseView4(QWidget *parent, bool operMarkBound,
                                           bool needCvitBound)
    : TfrmRegistrarBaseView4(parent)
    , ui(std::make_unique<Ui::TfrmOrder35BaseView4>())
{
    ui->setupUi(RzPanel1());
    // Has to come right after setupUi, which creates these frames, and before any use of Parts().
    MakeParts(*ui->frmDepAccSec1, *ui->frmOrderDocBases, *ui->FrameRegistratorCode,
              *ui->edSECURITY_C);
    tblOrder->SetTableName(u"order35"_s);

    SetupCodeLookup(*ui->edCLIENT_COD, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Клиенты и инвесторы"_s,
                    ui->edCLIENT_NAME);
    ui->edCLIENT_COD->SetNameNotFoundStr(u"Депонент не найден"_s);
    SetupCodeLookup(*ui->edCURR_CODE, u"select currency_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s, ui->edCURR_NAME);
    // Only securities marked active are offered in the list.
    SetupCodeLookup(*ui->edSECURITY_C,
                    u"select SECURITY_C, SHORT_NAME from securities where isactive = 'Y'"_s,
                    u"SECURITY_C"_s, u"SHORT_NAME"_s, u"Ценные бумаги"_s, ui->edSECURITY_NAME);

    // The sender keeps the default field names of the bindings; the two client frames below name
    // their own.
    ui->frameSender->Bind(TClientRequisitesBindings{});
    TClientRequisitesBindings senderClient;
    senderClient.Code = u"pr_client_code"_s;
    senderClient.FullName = u"pr_client_name"_s;
    senderClient.Bic = u"pr_client_bic"_s;
    senderClient.Account = u"pr_client_acc"_s;
    senderClient.CodeCaption = u"Код клиента"_s;
    ui->frameClientSender->Bind(senderClient);
    // Starts as a copy of the sender's client, so it keeps the caption "Код клиента" while all
    // four field names are replaced, pr_client_code by client_cod for instance.
    TClientRequisitesBindings receiverClient = senderClient;
    receiverClient.Code = u"client_cod"_s;
    receiverClient.FullName = u"client_name"_s;
    receiverClient.Bic = u"client_bic"_s;
    receiverClient.Account = u"client_acc"_s;
    ui->frameClientReceiver->Bind(receiverClient);

    ds->Bind(ui->edOperNum, u"oper_num"_s);
    ds->Bind(ui->edADD_INFO, u"add_info"_s);
    ds->Bind(ui->DBEdit1, u"base_on"_s);
    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edSECURITY_C, u"security_c"}, {ui->edSECURITY_Q, u"security_q"},
        {ui->edSEC_PRICE, u"sec_price"},   {ui->edCURR_CODE, u"curr_code"},
        {ui->edCLIENT_COD, u"client_cod"},
    };
    // The client code edit and the receiver frame both use client_cod. Version 4 turns the frame
    // off and version 5 hides the code panel, so one of them serves at a time.
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    ui->edSEC_PRICE->SetBounds(kMoneyIntDigits, kMoneyDecimals);

    if (operMarkBound)
        Boxes().Add(*this, ui->cbOperMark, u"oper_mark"_s);
    else
        ui->cbOperMark->setEnabled(false);
    if (needCvitBound)
        Boxes().Add(*this, ui->cbNeedCvit, u"need_cvit"_s);
    else
        ui->cbNeedCvit->setEnabled(false);
    // Tied to the row on every page; the pages where the value is fixed disable the box
    // themselves.
    Boxes().Add(*this, ui->cbRecivPayment, u"reciv_payment"_s);
    // Off unless a page asks for it: "35_4", and so "35_5" by inheritance, and "37_5" switch it
    // on.
    ShowHelpButton(false);

    connect(ui->edSECURITY_C, &TCustomCodeEdit::codeChanged, this,
            &TfrmRegistrarBaseView4::FieldValueChange);
    // The casts bring both edits to their common base type, which the list in the loop needs.
    for (TCustomCodeEdit *edit : {static_cast<TCustomCodeEdit *>(ui->FrameRegistratorCode->edReestrCode()),
                                  static_cast<TCustomCodeEdit *>(ui->FrameRegistratorCode->edReestrBic())})
        connect(edit, &TCustomCodeEdit::codeChanged, this, &TfrmRegistrarBaseView4::FieldValueChange);
    connect(ui->btHelp, &QPushButton::clicked, this, &TfrmOrder35BaseView4::btHelpClick);
}

TfrmOrder35BaseView4::~TfrmOrder35BaseView4() = default;

void TfrmOrder35BaseView4::ShowHelpButton(bool shown)
{
    ui->pnHelp->setVisible(shown);
}

void TfrmOrder35BaseView4::Open(int docId)
{
    TfrmRegistrarBaseView4::Open(docId);
    // Runs before the isHidden test below, which depends on what it hides.
    ConfigureFrames();
    const bool readOnly = ReadOnlyDocument();
    Parts().OpenLists(docId, readOnly);
    ui->frameSender->SetDataSet(tblOrder);
    ui->frameSender->NameOrBicRequired = true;
    ui->frameClientSender->SetDataSet(tblOrder);
    // isHidden is asked rather than isVisible because a widget is not visible until its window is
    // shown, while an explicit hide already counts here.
    if (!ui->pnClientReceiverCaption->isHidden())
        ui->frameClientReceiver->SetDataSet(tblOrder);
    ui->FrameRegistratorCode->SetDataSet(tblOrder);
    ui->FrameRegistratorCode->SetChooseLocked(readOnly);
    // Reads the settlement place, so the registrar frame must have the row by now.
    UpdateChecks();
    Parts().SetupSecurities();
    Boxes().Show(*tblOrder);
    ClearModified();
}

// Writes the mark only into an empty field, so a stored "Y" survives opening the document.
void TfrmOrder35BaseView4::AfterOpen()
{
    TfrmRegistrarBaseView4::AfterOpen();
    if (EnsureEditMode())
        SetValueIfNull(u"oper_mark"_s, u"N"_s);
}

// The hidden caption panel doubles as a switch: Open and SyntaxCheck leave the receiver frame out
// while it is hidden.
void TfrmOrder35BaseView4::ConfigureFrames()
{
    ui->pnClientReceiverCaption->setVisible(false);
}

// The check is removed first so that repeated calls neither pile up checks nor leave an old one
// behind. The account number is then required only for settlement at a depository.
void TfrmOrder35BaseView4::UpdateChecks()
{
    TCheckCollection &checks = ui->frameSender->GetChecks();
    checks.RemoveCheck(u"sr_acc_c"_s, TCheckKind::ckRequired);
    if (IsDepositorySettlement(Parts().SettlementCode(), Parts().SettlementBic()))
        checks.AddCheck(u"sr_acc_c"_s, u"Номер счета"_s, TCheckKind::ckRequired);
    ui->frameSender->ApplyChecks();
}

void TfrmOrder35BaseView4::btHelpClick()
{
    ShowHelpFile(u"ORD35_TOLM"_s);
}

quint8 TfrmOrder35BaseView4::SyntaxCheck(int docId)
{
    // Every frame reports its findings, so all of them run.
    bool framesOk = ui->FrameRegistratorCode->CheckData();
    // CheckData stands to the left of && so that it runs even after an earlier frame has failed;
    // the other way round, the first failure would silence the rest.
    framesOk = ui->frameSender->CheckData() && framesOk;
    framesOk = ui->frameClientSender->CheckData() && framesOk;
    framesOk = ui->frmOrderDocBases->CheckData() && framesOk;
    if (!ui->pnClientReceiverCaption->isHidden())
        framesOk = ui->frameClientReceiver->CheckData() && framesOk;
    Q_UNUSED(framesOk); // the frames' findings are in the run
    TfrmRegistrarBaseView4::SyntaxCheck(docId);
    // The sender's BIC is refused when settling through a registrar. The text is trimmed, so
    // blanks alone count as empty.
    if (!IsDepositorySettlement(Parts().SettlementCode(), Parts().SettlementBic()) &&
        !ui->frameSender->edBic()->text().trimmed().isEmpty()) {
        SyntaxChecker().AddError(
            lvError, u"Не допускается заполнение поля BIC/BEI при расчетах через реестродержателей"_s,
            ui->frameSender->edBic(), -1);
    }
    CheckDepoAccountEdit(ui->frmDepAccSec1->ceAccount());
    return SyntaxChecker().HighestLevel();
}

// ---------------------------------------------------------------------------------------------
// "35_4"

TfrmOrder35View4::TfrmOrder35View4(QWidget *parent)
    : TfrmOrder35BaseView4(parent, true, false)
{
    ShowHelpButton(true);
}

// A counter-order is not given on these pages: a stored one goes without a word.
static void order35v4ClearCounterOrder(TfrmBaseOrderView &page, TDataSet &row)
{
    // Here the field is set to null rather than to an empty string, and only when it is not null
    // already.
    if (page.IsEditable() && !row.FieldByName(u"need_cvit"_s).IsNull())
        row.FieldByName(u"need_cvit"_s).Clear();
}

// Clears the counter-order after the shared Open and then resets the flag, so a document that was
// only looked at stays unmodified.
void TfrmOrder35View4::Open(int docId)
{
    TfrmOrder35BaseView4::Open(docId);
    order35v4ClearCounterOrder(*this, *tblOrder);
    ClearModified();
}

void TfrmOrder35View4::AfterOpen()
{
    TfrmOrder35BaseView4::AfterOpen();
    if (!IsEditable())
        return;
    // A payment value already stored is kept; only a null field becomes "N".
    SetValueIfNull(u"reciv_payment"_s, u"N"_s);
    order35v4ClearCounterOrder(*this, *tblOrder);
}

// Replaces the shared rule for the account: whatever the parent decided is removed, then the name
// and the account become required together or not at all, depending on the settlement code and the
// security.
void TfrmOrder35View4::UpdateChecks()
{
    TfrmOrder35BaseView4::UpdateChecks();
    TframeClientRequisitions &sender = *Form().frameSender;
    TCheckCollection &checks = sender.GetChecks();
    checks.RemoveCheck(u"full_name"_s, TCheckKind::ckRequired);
    checks.RemoveCheck(u"sr_acc_c"_s, TCheckKind::ckRequired);
    if (RequiresPartyName(Parts().SettlementCode(), Form().edSECURITY_C->text())) {
        // The caption comes from the frame's own label, so the finding names the field as the user
        // sees it.
        checks.AddCheck(u"full_name"_s, CaptionOfLabel(sender.Label1()->text()),
                        TCheckKind::ckRequired);
        checks.AddCheck(u"sr_acc_c"_s, CaptionOfLabel(sender.Label35()->text()),
                        TCheckKind::ckRequired);
    }
    sender.ApplyChecks();
}

// ---------------------------------------------------------------------------------------------
// "351_4"

TfrmOrder351View4::TfrmOrder351View4(QWidget *parent)
    : TfrmOrder35BaseView4(parent, false, false)
{
    // The receiver pays on this order: AfterOpen puts "Y" into an empty field, and the user cannot
    // change it.
    Form().cbRecivPayment->setEnabled(false);
}

// The operation date and number are displayed but cannot be typed, whatever the state of the
// document.
void TfrmOrder351View4::Open(int docId)
{
    TfrmOrder35BaseView4::Open(docId);
    Form().FrameRegistratorCode->edOperDate()->setReadOnly(true);
    Form().edOperNum->setReadOnly(true);
}

void TfrmOrder351View4::AfterOpen()
{
    TfrmOrder35BaseView4::AfterOpen();
    if (!IsEditable())
        return;
    SetValueIfNull(u"reciv_payment"_s, u"Y"_s);
    order35v4ClearCounterOrder(*this, *tblOrder);
}

// ---------------------------------------------------------------------------------------------
// "37_4"

// Only the bridge's securities are offered at the bridge registrar.
static constexpr char16_t kOrder37BridgeSecurities[] = u" and qvt_dcc_bridge = 'Y'";

TfrmOrder37View4::TfrmOrder37View4(QWidget *parent)
    : TfrmOrder35BaseView4(parent, true, true)
{
    // Both boxes stay tied to the row but are locked; their values come from the document or from
    // AfterOpen.
    Form().cbNeedCvit->setEnabled(false);
    Form().cbRecivPayment->setEnabled(false);
    // The security's change has a handler of its own here.
    disconnect(Form().edSECURITY_C, &TCustomCodeEdit::codeChanged, this,
               &TfrmRegistrarBaseView4::FieldValueChange);
    connect(Form().edSECURITY_C, &TCustomCodeEdit::codeChanged, this,
            &TfrmOrder37View4::edSECURITY_CChange);
    // Needed for edSECURITY_CEnter, which is called from eventFilter on focus.
    Form().edSECURITY_C->installEventFilter(this);
}

// Only null fields are filled, so a stored "N" for the counter-order stays as it is, unlike on the
// version 3 page.
void TfrmOrder37View4::AfterOpen()
{
    TfrmOrder35BaseView4::AfterOpen();
    if (!IsEditable())
        return;
    SetValueIfNull(u"need_cvit"_s, u"Y"_s);
    SetValueIfNull(u"reciv_payment"_s, u"N"_s);
}

// The settlement place may change between visits, so the condition is set at each entry; any other
// place passes an empty one, which lifts the bridge restriction.
void TfrmOrder37View4::edSECURITY_CEnter()
{
    const bool bridge = Parts().SettlementCode() == QString::fromUtf16(kBridgeSettlementCode);
    Parts().SetSecuritiesOfPlace(bridge ? QString::fromUtf16(kOrder37BridgeSecurities)
                                        : QString());
}

void TfrmOrder37View4::edSECURITY_CChange()
{
    TFrameRegistratorCode &place = *Form().FrameRegistratorCode;
    TCheckCollection &checks = place.GetChecks();
    // Removed before the kind is looked at, so going from a security of kind "3" to one of kind
    // "1" drops the requirement again.
    checks.RemoveCheck(u"oper_date"_s, TCheckKind::ckRequired);
    const QString kind = GetSecurityType07(Form().edSECURITY_C->text());
    if (kind == u"3"_s || kind == u"4"_s)
        checks.AddCheck(u"oper_date"_s, u"Дата расчетов"_s, TCheckKind::ckRequired);
    place.ApplyChecks();
}

// Narrows the list as the edit gets the focus and then passes the event on, so focus handling is
// not disturbed.
bool TfrmOrder37View4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Form().edSECURITY_C && event->type() == QEvent::FocusIn)
        edSECURITY_CEnter();
    return TfrmOrder35BaseView4::eventFilter(watched, event);
}

// The bridge test comes first because the parent reads the highest level at its end; a finding
// added after that call would be missing from the returned level.
quint8 TfrmOrder37View4::SyntaxCheck(int docId)
{
    Parts().CheckBridgeSecurity(Form().edSECURITY_C);
    return TfrmOrder35BaseView4::SyntaxCheck(docId);
}

// ---------------------------------------------------------------------------------------------
// Version 5

// What version 5 shows instead of version 4: the receiver's client as a party, not its code.
static void order35v5Configure(Ui::TfrmOrder35BaseView4 &form)
{
    form.pnClientCode->setVisible(false);
}

TfrmOrder35View5::TfrmOrder35View5(QWidget *parent)
    : TfrmOrder35View4(parent)
{
}
// Does not call the version 4 method, so the receiver's caption panel is not hidden by it. While
// that panel is shown, Open gives the receiver frame the row and SyntaxCheck checks it.
void TfrmOrder35View5::ConfigureFrames()
{
    order35v5Configure(Form());
}

TfrmOrder351View5::TfrmOrder351View5(QWidget *parent)
    : TfrmOrder351View4(parent)
{
}
// Only the client part changes; the locked operation fields and the payment default are inherited
// from "351_4".
void TfrmOrder351View5::ConfigureFrames()
{
    order35v5Configure(Form());
}

TfrmOrder37View5::TfrmOrder37View5(QWidget *parent)
    : TfrmOrder37View4(parent)
{
    // The version 4 page of this order leaves the help button hidden, so it is switched on here.
    ShowHelpButton(true);
}
void TfrmOrder37View5::ConfigureFrames()
{
    order35v5Configure(Form());
}

} // namespace tarn
