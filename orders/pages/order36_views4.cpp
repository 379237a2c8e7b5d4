/*
 * Builds, fills and checks the deliver-order pages of versions 4 and 5 on table order36, out of
 * frames for the receiver, the clients, the settlement place and the order's bases. The base
 * constructor maps frames and edits to columns; Open then gives the frames the loaded table, and
 * UpdateChecks decides from the account type, the settlement place and the security which fields
 * are required or must be empty. AfterOpen fills chosen columns that are still null. SyntaxCheck
 * gathers the findings of the frames and adds rules that span several of them. The two version 4
 * pages add their own rules and defaults, while the version 5 pages change nothing but which
 * panels are hidden.
 */
#include "order36_views4.h"

#include "ui_order36_base_view4.h"

#include "db_radio_group.h"
#include "order_page_lookups.h"
#include "settlement_rules.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/lookups/stored_templates.h>
#include <documents/lookups/system_params.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/numeric_limit.h>
#include <ui/forms/directory_services.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kOrder36v4ClientLength = 25;

// The receiver's client: the fields that stay empty unless the receiver's account is of type
// "02", with their captions.
static constexpr std::pair<const char16_t *, const char16_t *> kOrder36ReceiverClientFields[] = {
    {u"pr_client_code", u"Код клиента"},
    {u"pr_client_bic", u"BIC/BEI"},
    {u"pr_client_name", u"Полное наименование юр.лица / ФИО физ.лица"},
    {u"pr_client_acc", u"Номер счета"},
};

TfrmOrder36BaseView4::TfrmOrder36BaseView4(QWidget *parent, bool needCvitBound)
    : TfrmRegistrarBaseView4(parent)
    , ui(std::make_unique<Ui::TfrmOrder36BaseView4>())
{
    // The order is fixed: setupUi creates the frames, MakeParts takes them, and Parts() is used
    // from then on.
    ui->setupUi(RzPanel1());
    MakeParts(*ui->frmDepAccSec1, *ui->frmOrderDocBases, *ui->FrameRegistratorCode,
              *ui->edSECURITY_C);
    Parts().KeepDocumentsOf(*ui->frameReceiver);
    tblOrder->SetTableName(u"order36"_s);

    SetupCodeLookup(*ui->edCLIENT_COD, u"select person_code, short_name from q_clients"_s,
                    u"person_code"_s, u"short_name"_s, u"Клиенты и инвесторы"_s,
                    ui->edCLIENT_NAME);
    ui->edCLIENT_COD->SetNameNotFoundStr(u"Депонент не найден"_s);
    ui->edCLIENT_COD->setMaxLength(kOrder36v4ClientLength);
    SetupCodeLookup(*ui->edCURR_CODE, u"select currency_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s, ui->edCURR_NAME);
    SetupCodeLookup(*ui->edSECURITY_C,
                    u"select SECURITY_C, SHORT_NAME from securities where isactive = 'Y'"_s,
                    u"SECURITY_C"_s, u"SHORT_NAME"_s, u"Ценные бумаги"_s, ui->edSECURITY_NAME);

    TClientRequisitesBindings receiver;
    receiver.Code = u"receiver_code"_s;
    receiver.FullName = u"full_name"_s;
    receiver.Bic = u"person_bic"_s;
    receiver.Account = u"recv_acc_c"_s;
    receiver.CodeCaption = u"Код получателя"_s;
    ui->frameReceiver->Bind(receiver);
    TClientRequisitesBindings receiverClient;
    receiverClient.Code = u"pr_client_code"_s;
    receiverClient.FullName = u"pr_client_name"_s;
    receiverClient.Bic = u"pr_client_bic"_s;
    receiverClient.Account = u"pr_client_acc"_s;
    receiverClient.CodeCaption = u"Код клиента"_s;
    ui->frameReceiverClientReq->Bind(receiverClient);
    // Copied to keep the code caption. The four column names must all be replaced, or the sender's
    // client would show and write the receiver's client columns.
    TClientRequisitesBindings senderClient = receiverClient;
    senderClient.Code = u"client_cod"_s;
    senderClient.FullName = u"client_name"_s;
    senderClient.Bic = u"client_bic"_s;
    senderClient.Account = u"client_acc"_s;
    ui->frameSenderClientReq->Bind(senderClient);

    // The group is bound to promise_ch below and carries the stored N or Y itself, so the pledge
    // needs no Save override here.
    ui->rgPROMISE_CH->SetItems({{u"N"_s, u"Не обременены никакими обязательствами"_s},
                                {u"Y"_s, u"Являются предметом залога"_s}});
    ds->Bind(ui->edADD_INFO, u"add_info"_s);
    ds->Bind(ui->DBEdit1, u"base_on"_s);
    // client_cod is bound here to edCLIENT_COD and above to the sender's client frame.
    // ConfigureFrames hides pnSenderClientReq in version 4 and pnClientCode in version 5.
    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edSECURITY_C, u"security_c"}, {ui->edSECURITY_Q, u"security_q"},
        {ui->edSEC_PRICE, u"sec_price"},   {ui->edCURR_CODE, u"curr_code"},
        {ui->edCLIENT_COD, u"client_cod"}, {ui->rgPROMISE_CH, u"promise_ch"},
    };
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    ui->edSEC_PRICE->SetBounds(kMoneyIntDigits, kMoneyDecimals);

    if (needCvitBound)
        Boxes().Add(*this, ui->cbNeedCvit, u"need_cvit"_s);
    else
        ui->cbNeedCvit->setEnabled(false);

    // These codes feed the choices in UpdateChecks: account type, security and settlement place.
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (TCustomCodeEdit *edit :
         {static_cast<TCustomCodeEdit *>(ui->frameReceiver->edACC_TYPE()),
          static_cast<TCustomCodeEdit *>(ui->edSECURITY_C),
          static_cast<TCustomCodeEdit *>(ui->FrameRegistratorCode->edReestrCode())})
        connect(edit, &TCustomCodeEdit::codeChanged, this, &TfrmRegistrarBaseView4::FieldValueChange);
    connect(ui->btHelp, &QPushButton::clicked, this, &TfrmOrder36BaseView4::btHelpClick);
}

// Defined where the Ui class is complete, as its std::unique_ptr requires.
TfrmOrder36BaseView4::~TfrmOrder36BaseView4() = default;

void TfrmOrder36BaseView4::Open(int docId)
{
    TfrmRegistrarBaseView4::Open(docId);
    // ConfigureFrames and UpdateChecks are virtual and are called from Open rather than from the
    // constructor, where the derived overrides would not be reached yet.
    ConfigureFrames();
    const bool readOnly = ReadOnlyDocument();
    Parts().OpenLists(docId, readOnly);
    Parts().BindReceiver(tblOrder, docId, readOnly);
    ui->frameReceiver->NameOrBicRequired = true;
    ui->FrameRegistratorCode->SetDataSet(tblOrder);
    ui->FrameRegistratorCode->SetChooseLocked(readOnly);
    ui->frameReceiverClientReq->SetDataSet(tblOrder);
    ui->frameSenderClientReq->SetDataSet(tblOrder);
    // Runs after the frames have their data, since it reads fields and edits to choose the checks.
    // It may clear the receiver's client on an editable document, which the closing ClearModified
    // covers too.
    UpdateChecks();
    Parts().SetupSecurities();
    Boxes().Show(*tblOrder);
    ClearModified();
}

void TfrmOrder36BaseView4::AfterOpen()
{
    TfrmRegistrarBaseView4::AfterOpen();
    // A stored Y stays Y, and a record that cannot enter edit mode keeps its null.
    if (EnsureEditMode())
        SetValueIfNull(u"promise_ch"_s, u"N"_s);
}

void TfrmOrder36BaseView4::ConfigureFrames()
{
    // SyntaxCheck depends on this: while the panel is hidden, the sender's client is not checked.
    ui->pnSenderClientReq->setVisible(false);
}

void TfrmOrder36BaseView4::btHelpClick()
{
    ShowHelpFile(u"ORD36_TOLM"_s);
}

void TfrmOrder36BaseView4::UpdateChecks()
{
    TframeClientRequisitions &client = *ui->frameReceiverClientReq;
    TCheckCollection &clientChecks = client.GetChecks();
    // Checks chosen for the former account type must go first. No kind is named, because
    // pr_client_acc may carry ckMustBeEmpty from one pass and ckRequired from another.
    for (const auto &[field, caption] : kOrder36ReceiverClientFields)
        clientChecks.RemoveChecks(QString::fromUtf16(field));
    const QString accountType = ui->frameReceiver->edACC_TYPE()->text().trimmed();
    // A type of 01 or a blank one wants the four fields empty. Type 02 with security kind 5
    // requires pr_client_acc, and type 02 with another kind sets no check on them.
    if (accountType != u"02"_s) {
        // Only an account of type "02" has clients: what was entered for one goes.
        QStringList filled;
        for (const auto &[field, caption] : kOrder36ReceiverClientFields)
            if (!FieldText(QString::fromUtf16(field)).isEmpty())
                filled << QString::fromUtf16(field);
        // One filled field is enough to clear the four. With none filled the record is not
        // touched, and a document that is not editable keeps what it stores, though the
        // must-be-empty checks are still set.
        if (!filled.isEmpty() && IsEditable()) {
            QStringList all;
            for (const auto &[field, caption] : kOrder36ReceiverClientFields)
                all << QString::fromUtf16(field);
            ClearFields(all);
        }
        for (const auto &[field, caption] : kOrder36ReceiverClientFields)
            clientChecks.AddCheck(QString::fromUtf16(field), QString::fromUtf16(caption),
                                  TCheckKind::ckMustBeEmpty);
    } else if (GetSecurityType07(ui->edSECURITY_C->text()) == u"5"_s) {
        clientChecks.AddCheck(u"pr_client_acc"_s, u"Номер счета"_s, TCheckKind::ckRequired);
    }
    client.ApplyChecks();

    TframeClientRequisitionsEx &receiver = *ui->frameReceiver;
    TCheckCollection &checks = receiver.GetChecks();
    // Account number and account type are alternatives, and one of them is required. Both
    // requirements are removed first, or a change of settlement place could leave the two in force
    // together. Naming the kind spares other checks on these fields.
    checks.RemoveCheck(u"recv_acc_c"_s, TCheckKind::ckRequired);
    checks.RemoveCheck(u"acc_type"_s, TCheckKind::ckRequired);
    if (RequiresAccountNumber(Parts().SettlementCode(), Parts().SettlementBic()))
        checks.AddCheck(u"recv_acc_c"_s, u"Номер счета"_s, TCheckKind::ckRequired);
    else
        checks.AddCheck(u"acc_type"_s, u"Тип счета"_s, TCheckKind::ckRequired);
    receiver.ApplyChecks();
}

bool TfrmOrder36BaseView4::checkIdentityDocuments()
{
    TframeClientRequisitionsEx &receiver = *ui->frameReceiver;
    // The findings about documents point at the grid, or at the whole receiver frame when there is
    // no documents frame.
    QWidget *grid = receiver.frmPersonRegDocs() ? receiver.frmPersonRegDocs()->Grid()
                                                : static_cast<QWidget *>(&receiver);
    const TOrderBodyTable *documents = Parts().Documents();
    // A null table, a closed one and an empty one count alike as no documents.
    const bool hasDocuments = documents && documents->Active() && documents->RecordCount() > 0;
    // Through a depository, no documents passes and one document fails, and the BIC is not looked
    // at. Otherwise the rule turns round: documents are needed and the BIC must be blank, so a BIC
    // without documents gives two errors.
    if (IsDepositorySettlement(Parts().SettlementCode(), Parts().SettlementBic())) {
        if (!hasDocuments)
            return true;
        SyntaxChecker().AddError(lvError,
                                 u"Для расчетов, проводимых через депозитарий, недопустимо наличие "
                                 "удостоверяющих документов получателя"_s,
                                 grid, -1);
        return false;
    }
    bool ok = true;
    if (!hasDocuments) {
        SyntaxChecker().AddError(lvError,
                                 u"Необходимо наличие удостоверяющих документов получателя для "
                                 "расчетов, проводимых через реестродержателей / некоторых "
                                 "депозитариев"_s,
                                 grid, -1);
        ok = false;
    }
    if (!receiver.edBic()->text().trimmed().isEmpty()) {
        SyntaxChecker().AddError(
            lvError, u"Не допускается заполнение поля BIC/BEI при расчетах через реестродержателей"_s,
            receiver.edBic(), -1);
        ok = false;
    }
    return ok;
}

// Applies wherever the order settles. An individual with a BIC settling outside a depository gets
// two errors on the same edit, one here and one from checkIdentityDocuments.
bool TfrmOrder36BaseView4::checkIndividualBic()
{
    TframeClientRequisitionsEx &receiver = *ui->frameReceiver;
    if (FieldText(u"pr_jur_or_ind"_s) != u"I"_s || receiver.edBic()->text().trimmed().isEmpty())
        return true;
    SyntaxChecker().AddError(lvError,
                             u"Не допускается заполнения поля BIC/BEI для физического лица"_s,
                             receiver.edBic(), -1);
    return false;
}

quint8 TfrmOrder36BaseView4::SyntaxCheck(int docId)
{
    // Every part reports its findings, so all of them run; the findings are in the run.
    ui->FrameRegistratorCode->CheckData();
    ui->frameReceiver->CheckData();
    ui->frameReceiverClientReq->CheckData();
    ui->frmOrderDocBases->CheckData();
    checkIdentityDocuments();
    checkIndividualBic();
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while a
    // parent is not shown, and the sender's client would then be skipped.
    if (!ui->pnSenderClientReq->isHidden())
        ui->frameSenderClientReq->CheckData();
    TfrmRegistrarBaseView4::SyntaxCheck(docId);
    CheckDepoAccountEdit(ui->frmDepAccSec1->ceAccount());
    // The two warnings are independent: with no settlement code, no BIC and no additional
    // information, both are added. Either a code or a BIC is enough to silence the first.
    if (IsTolmSecCode(ui->edSECURITY_C->text())) {
        if (Parts().SettlementCode().isEmpty() && Parts().SettlementBic().isEmpty()) {
            SyntaxChecker().AddError(
                lvWarning,
                u"При списании акций Толмира в количестве, превышающем зачисленное депонентом в "
                "реестр, Депонент должен будет возместить затраты ЖВТ на перемещение бумаг в "
                "реестр"_s,
                ui->FrameRegistratorCode->edReestrCode(), 1);
        }
        if (ui->edADD_INFO->text().trimmed().isEmpty()) {
            SyntaxChecker().AddError(lvWarning,
                                     u"Не заполнено поле «Дополнительная информация». Смотри "
                                     "«Подсказку» по правилам заполнения поля"_s,
                                     ui->edADD_INFO, 1);
        }
    }
    return SyntaxChecker().HighestLevel();
}

// ---------------------------------------------------------------------------------------------
// "36_4"

TfrmOrder36View4::TfrmOrder36View4(QWidget *parent)
    : TfrmOrder36BaseView4(parent, true)
{
}

void TfrmOrder36View4::AfterOpen()
{
    TfrmOrder36BaseView4::AfterOpen();
    // A stored answer is kept; just a null becomes N, and just on an editable document.
    if (IsEditable())
        SetValueIfNull(u"need_cvit"_s, u"N"_s);
}

void TfrmOrder36View4::UpdateChecks()
{
    TfrmOrder36BaseView4::UpdateChecks();
    TFrameRegistratorCode &place = *Form().FrameRegistratorCode;
    // Going from kind 3 to kind 5 must lift the requirement for the date, so it is removed before
    // the kind is tested; kinds 3 and 4 put it back.
    place.GetChecks().RemoveCheck(u"oper_date"_s, TCheckKind::ckRequired);
    const QString kind = GetSecurityType07(Form().edSECURITY_C->text());
    if (kind == u"3"_s || kind == u"4"_s)
        place.GetChecks().AddCheck(u"oper_date"_s, u"Дата расчетов"_s, TCheckKind::ckRequired);
    place.ApplyChecks();
    place.UpdateEnabling();

    TframeClientRequisitionsEx &receiver = *Form().frameReceiver;
    // The base UpdateChecks does not touch full_name, so it is handled here and the receiver's
    // checks are applied a second time. The caption comes from the frame's own label, so that the
    // check uses the wording the page shows.
    receiver.GetChecks().RemoveCheck(u"full_name"_s, TCheckKind::ckRequired);
    if (RequiresPartyName(Parts().SettlementCode(), Form().edSECURITY_C->text()))
        receiver.GetChecks().AddCheck(u"full_name"_s, CaptionOfLabel(receiver.Label1()->text()),
                                      TCheckKind::ckRequired);
    receiver.ApplyChecks();
}

// ---------------------------------------------------------------------------------------------
// "38_4"

TfrmOrder38View4::TfrmOrder38View4(QWidget *parent)
    : TfrmOrder36BaseView4(parent, false)
{
    Form().edSECURITY_C->installEventFilter(this);
}

void TfrmOrder38View4::Open(int docId)
{
    TfrmOrder36BaseView4::Open(docId);
    // The counter-order box is unbound on this page, so a value left in need_cvit could not be
    // changed here; it is cleared when the document is editable.
    if (IsEditable() && !tblOrder->FieldByName(u"need_cvit"_s).IsNull())
        tblOrder->FieldByName(u"need_cvit"_s).Clear();
    // Set for an editable document too: the place is not chosen here, and AfterOpen supplies the
    // bridge's code where reestr_cod is null.
    Form().FrameRegistratorCode->SetReadOnly(true);
    ClearModified();
}

void TfrmOrder38View4::AfterOpen()
{
    TfrmOrder36BaseView4::AfterOpen();
    if (IsEditable())
        SetValueIfNull(u"reestr_cod"_s, QString::fromUtf16(kBridgeSettlementCode));
}

void TfrmOrder38View4::edSECURITY_CEnter()
{
    // Reached through the event filter when the security edit gains the focus, so the list is set
    // before a security is picked.
    Parts().SetSecuritiesOfPlace(QString());
}

bool TfrmOrder38View4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Form().edSECURITY_C && event->type() == QEvent::FocusIn)
        edSECURITY_CEnter();
    return TfrmOrder36BaseView4::eventFilter(watched, event);
}

quint8 TfrmOrder38View4::SyntaxCheck(int docId)
{
    // Comes before the inherited check, which ends by reading the highest level; a finding added
    // after that would be missing from the result.
    Parts().CheckBridgeSecurity(Form().edSECURITY_C);
    return TfrmOrder36BaseView4::SyntaxCheck(docId);
}

// ---------------------------------------------------------------------------------------------
// Version 5

TfrmOrder36View5::TfrmOrder36View5(QWidget *parent)
    : TfrmOrder36View4(parent)
{
}
void TfrmOrder36View5::ConfigureFrames()
{
    // Replaces the version 4 step without calling it, so pnSenderClientReq is not hidden here and
    // SyntaxCheck can reach the sender's client.
    Form().pnClientCode->setVisible(false);
}

TfrmOrder38View5::TfrmOrder38View5(QWidget *parent)
    : TfrmOrder38View4(parent)
{
}
void TfrmOrder38View5::ConfigureFrames()
{
    // The version 4 step is not called here either, with the same effect on the sender's client.
    Form().pnClientCode->setVisible(false);
    Form().pnHelp->setVisible(false);
}

} // namespace tarn
