/*
 * Edits a transfer instruction held in one body row and four child frames, two for the sender and
 * two for the receiver. The constructor ties the boxes to columns and the two code boxes to
 * handlers; Open loads the row and then gives the frames the transit document id with their side's
 * letter. Save and IsModified take in the frames as well as the base page, so a change made only
 * inside a frame still counts. The two handlers do nothing on a read-only page, which leaves its
 * stored data as it was.
 */
#include "pg_inst_to_deliver_page.h"

#include "pg_authorization_doc.h"
#include "pg_client_info.h"
#include "registrar_page_support.h"
#include "ui_pg_inst_to_deliver_page.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/numeric_limit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmTrzt_PgInstToDeliver::TfrmTrzt_PgInstToDeliver(QWidget *parent)
    : TRegistrarPage1(u"pg_insttodeliver"_s, parent)
    , ui(std::make_unique<Ui::TfrmTrzt_PgInstToDeliver>())
{
    ui->setupUi(RzPanel1());
    // The issuer's name comes from the directory.
    SetControlLook(ui->edIssuerName, TControlLook::ReadOnly);
    SetupIssuerBox(ui->ceIssuerCode);
    ui->ceSecurity->SetNameEdit(ui->edSecurityName);
    SetupCodeLookup(*ui->ceSecurity, u"select security_c, short_name from v_securities"_s,
                    u"security_c"_s, u"short_name"_s, u"Ценные бумаги"_s);
    SetupCodeLookup(*ui->ceCurrency, u"select * from currencies"_s, u"currency_code"_s,
                    u"name"_s, u"Валюта"_s);
    SetupCodeLookup(*ui->ceBaseType,
                    u"select * from display_values where field_name = 'based_type'"_s,
                    u"field_value"_s, u"display_value"_s, u"Вид договора"_s,
                    ui->edBaseTypeName);
    ui->DBSum->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    ds->BindControl(ui->ceIssuerCode, u"issuer_code"_s);
    ds->Bind(ui->edIssuerName, u"issuer_name"_s);
    ds->BindControl(ui->ceSecurity, u"issue_code"_s);
    ds->Bind(ui->edQuantity, u"quantity"_s);
    ds->BindControl(ui->DBSum, u"deal_amount"_s);
    ds->BindControl(ui->ceCurrency, u"deal_currency_code"_s);
    ds->BindControl(ui->ceBaseType, u"based_type"_s);
    ds->Bind(ui->edBasedTypeStr, u"based_type_str"_s);
    ds->Bind(ui->edBasedNum, u"based_num"_s);
    ds->BindControl(ui->edBasedDate, u"based_date"_s);
    // Both frame classes are used twice on this page, so the name given to each instance carries
    // its side.
    m_sender = AddFrame<TfrmPg_AuthorizationDoc>(ui->pnlSender, u"frmPg_AuthorizationDocSender"_s);
    m_senderClients =
        AddFrame<TfrmPgClientInfo>(ui->gbClientsSender, u"frmPgClientInfoSender"_s);
    m_receiver =
        AddFrame<TfrmPg_AuthorizationDoc>(ui->pnlReceiver, u"frmPg_AuthorizationDocReceiver"_s);
    m_receiverClients =
        AddFrame<TfrmPgClientInfo>(ui->gbClientsReceiver, u"frmPgClientInfoReceiver"_s);
    connect(ui->ceSecurity, &TCustomCodeEdit::codeChanged, this,
            &TfrmTrzt_PgInstToDeliver::ceSecurityCodeChange);
    // The handler takes an int rather than the enum, so Open can also call it with a plain -1 when
    // no code has changed.
    connect(ui->ceBaseType, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                ceBaseTypeCodeChange(int(circumstances));
            });
}

TfrmTrzt_PgInstToDeliver::~TfrmTrzt_PgInstToDeliver() = default;

void TfrmTrzt_PgInstToDeliver::Open(int docId)
{
    // ShowSecurityText and the basis handler below work on tblOrder and the boxes bound to it, so
    // the row has to be opened first.
    OpenBody(docId);
    SetCaption(u"Передаточное распоряжение"_s);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    // The letter tells the parties apart: a side's client frame further down gets the same one as
    // its party frame, "S" for the sender and "R" for the receiver.
    m_sender->Open(TranzitDocId(), QString(), u"S"_s, readOnly, TAuthorizationMode::Counterparty);
    m_receiver->Open(TranzitDocId(), QString(), u"R"_s, readOnly,
                     TAuthorizationMode::Counterparty);
    m_senderClients->Open(TranzitDocId(), readOnly, u"S"_s);
    m_receiverClients->Open(TranzitDocId(), readOnly, u"R"_s);
    ShowSecurityText();
    ceBaseTypeCodeChange(-1);
    MarkRequiredFields(u"1"_s);
}

void TfrmTrzt_PgInstToDeliver::Activate()
{
    TRegistrarPage1::Activate();
    // Receiver() is read at each activation and not once in Open, so the issuer list follows what
    // it returns at that moment.
    SetupIssuersOfRegistrar(*ui->ceIssuerCode, Receiver());
    m_receiver->ApplyMode(QString());
    m_sender->ApplyMode(QString());
}

void TfrmTrzt_PgInstToDeliver::Save()
{
    m_receiver->Save();
    m_sender->Save();
    m_receiverClients->UpdateEdit();
    m_senderClients->UpdateEdit();
    TRegistrarPage1::Save();
}

bool TfrmTrzt_PgInstToDeliver::IsModified() const
{
    return TRegistrarPage1::IsModified() || m_senderClients->IsModified() ||
           m_receiverClients->IsModified() || m_sender->IsModified() || m_receiver->IsModified();
}

void TfrmTrzt_PgInstToDeliver::ShowSecurityText()
{
    ui->mmSecurity->setPlainText(InstructionSecurityText(*tblOrder));
}

void TfrmTrzt_PgInstToDeliver::ceSecurityCodeChange()
{
    if (ParamIsYes(u"ReadOnly"_s))
        return;
    // The aliases rename the view's columns, so state_regi arrives as state_reg_num and face_value
    // as nominal_value. The copy has to precede ShowSecurityText, which builds its text from
    // tblOrder.
    CopySecurityData(u"select security_type, state_regi as state_reg_num, "
                     "face_value as nominal_value, face_currency as nom_currency_code "
                     "from v_securities where security_c = :code"_s,
                     ui->ceSecurity->text());
    ShowSecurityText();
}

void TfrmTrzt_PgInstToDeliver::ceBaseTypeCodeChange(int circumstances)
{
    if (ParamIsYes(u"ReadOnly"_s))
        return;
    // Only the kind "00" (another contract) is named in words.
    const bool named = ui->ceBaseType->text() == u"00"_s;
    ui->edBasedTypeStr->setEnabled(named);
    SetControlLook(ui->edBasedTypeStr, named ? TControlLook::Editable : TControlLook::ReadOnly);
    // The wording is dropped only after a change reported as ccDueToFastFind and with the row
    // already in edit state. Going from "00" to "01" that way clears based_type_str, while the
    // call from Open with -1 adjusts the look of the box and keeps the stored words.
    if (!named && circumstances == int(TChangeCircumstances::ccDueToFastFind) &&
        tblOrder->State() == TDataSetState::Edit && !FieldText(u"based_type_str"_s).isEmpty())
        tblOrder->FieldByName(u"based_type_str"_s).Clear();
}

} // namespace tarn
