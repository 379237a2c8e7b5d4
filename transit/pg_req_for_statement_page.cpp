/*
 * Edits a request for information in which the kind, one digit in ceInfoType, picks one of four
 * panels and the set of required fields. Open loads the body row, opens the frame of the
 * registered person, fetches the security's description and marks the fields; code changes later
 * redo the part they affect. Two panels repeat the same security boxes over the same columns, so
 * their texts are filled together. Save and IsModified include the person frame beside the base
 * page.
 */
#include "pg_req_for_statement_page.h"

#include "pg_authorization_doc.h"
#include "registrar_page_support.h"
#include "ui_pg_req_for_statement_page.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by Open and ceSecurityCodeChange, so a stored security and a newly chosen one are
// described from the same columns. The alias gives state_regi the name state_reg_num.
constexpr char16_t kSecurityData[] =
    u"select security_type, state_regi as state_reg_num from v_securities "
    u"where security_c = :code";

} // namespace

TfrmTrzt_PgReqForStatement::TfrmTrzt_PgReqForStatement(QWidget *parent)
    : TRegistrarPage1(u"pg_reqforstatement"_s, parent)
    , ui(std::make_unique<Ui::TfrmTrzt_PgReqForStatement>())
{
    ui->setupUi(RzPanel1());
    // The issuer's name comes from the directory.
    SetControlLook(ui->mmIssuerName, TControlLook::ReadOnly);
    SetupCodeLookup(*ui->ceInfoType,
                    u"select * from o_rep_forms where order_type = '4RESTR02' and version = 1"_s,
                    u"rep_form"_s, u"description"_s, u"Тип запрашиваемой информации"_s,
                    ui->edInfoTypeName);
    SetupIssuerBox(ui->ceIssuerCode);
    SetupCodeLookup(*ui->edCounterpartyCode, u"select * from contragents"_s, u"person_code"_s,
                    u"short_name"_s, u"Контрагенты в реестрах/депозитариях"_s);
    // Both boxes are bound to issue_code further down and share one handler. The lambda captures
    // the pointer by value, so each connection passes on the code of its own box.
    for (TDBCodeEdit *security : {ui->ceSecurity, ui->ceSecurity2}) {
        SetupCodeLookup(*security, u"select * from v_securities"_s, u"security_c"_s,
                        u"short_name"_s, u"Ценные бумаги"_s);
        connect(security, &TCustomCodeEdit::codeChanged, this,
                [this, security] { ceSecurityCodeChange(security->text()); });
    }
    ui->ceSecurity->SetNameEdit(ui->edSecurityName);
    ui->ceSecurity2->SetNameEdit(ui->edSecurityName2);
    ds->BindControl(ui->ceInfoType, u"rep_form"_s);
    ds->BindControl(ui->ceIssuerCode, u"issuer_code"_s);
    ds->Bind(ui->mmIssuerName, u"issuer_name"_s);
    ds->BindControl(ui->edBalanceDate, u"balance_date"_s);
    ds->BindControl(ui->edStartDate, u"start_date"_s);
    ds->BindControl(ui->edEndDate, u"end_date"_s);
    ds->BindControl(ui->edCounterpartyCode, u"counterparty_code"_s);
    ds->Bind(ui->edCounterparty, u"counterparty"_s);
    ds->Bind(ui->edBasedOn, u"based_on"_s);
    ds->BindControl(ui->edAcceptDate, u"accept_date"_s);
    ds->BindControl(ui->ceSecurity, u"issue_code"_s);
    ds->Bind(ui->edQuantity, u"quantity"_s);
    ds->Bind(ui->edInstrToDeliverId, u"instr_to_deliver_id"_s);
    ds->BindControl(ui->ceSecurity2, u"issue_code"_s);
    ds->BindControl(ui->edBalanceDate2, u"balance_date"_s);
    ds->Bind(ui->edQuantity2, u"quantity"_s);
    m_person = AddFrame<TfrmPg_AuthorizationDoc>(ui->pnlAuthorization, u"frmPg_AuthorizationDoc"_s);
    connect(ui->ceInfoType, &TCustomCodeEdit::codeChanged, this,
            &TfrmTrzt_PgReqForStatement::ceInfoTypeCodeChange);
    // The circumstance is handed on as an int, the type the handler compares with ccDueToFastFind.
    connect(ui->edCounterpartyCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                edCounterpartyCodeCodeChange(int(circumstances));
            });
    // ShowInfoPanels leaves the panels alone when the kind is empty or unknown. Without hiding
    // them here, a request with no kind yet would open with all four on view.
    for (QWidget *panel : {ui->pnReestr, ui->pnOperations, ui->pnConfirmation,
                           ui->pnAvailability})
        panel->hide();
}

TfrmTrzt_PgReqForStatement::~TfrmTrzt_PgReqForStatement() = default;

void TfrmTrzt_PgReqForStatement::Open(int docId)
{
    OpenBody(docId);
    // Needs the opened row: the kind is taken from the box that OpenBody's data fills.
    ShowInfoPanels();
    SetCaption(u"Распоряжение на предоставление информации"_s);
    m_person->Open(TranzitDocId(), FieldText(u"issue_code"_s), u"D"_s, ParamIsYes(u"ReadOnly"_s),
                   TAuthorizationMode::RegisteredPerson);
    // The description is fetched for the stored security before ShowSecurityText, which builds its
    // text from tblOrder.
    CopySecurityData(QString::fromUtf16(kSecurityData), FieldText(u"issue_code"_s));
    ShowSecurityText();
    ClearRequiredMarks();
    // Set again after the marks are cleared, so the issuer's name keeps its read-only look;
    // ceInfoTypeCodeChange does the same.
    SetControlLook(ui->mmIssuerName, TControlLook::ReadOnly);
    // Here the stored field names the variant, since the row has just been loaded. In
    // ceInfoTypeCodeChange the box is used instead, because the field may still hold the old kind.
    MarkRequiredFields(FieldText(u"rep_form"_s));
}

void TfrmTrzt_PgReqForStatement::Activate()
{
    TRegistrarPage1::Activate();
    SetupIssuersOfRegistrar(*ui->ceIssuerCode, Receiver());
    // Initiator() is read at each activation, so the person frame adapts to its current value and
    // not to the one at opening.
    m_person->ApplyMode(Initiator());
}

void TfrmTrzt_PgReqForStatement::Save()
{
    // The person frame is saved ahead of the body, which the base class handles.
    m_person->Save();
    TRegistrarPage1::Save();
}

bool TfrmTrzt_PgReqForStatement::IsModified() const
{
    return TRegistrarPage1::IsModified() || m_person->IsModified();
}

void TfrmTrzt_PgReqForStatement::ShowInfoPanels()
{
    // The box, not the field: its change is told before the typed code reaches the row.
    const QString kind = ui->ceInfoType->text();
    QWidget *const panels[] = {ui->pnReestr, ui->pnOperations, ui->pnConfirmation,
                               ui->pnAvailability};
    // Turns the digit into an index from 0: "3" gives 2, the confirmation panel. An empty or
    // longer text gives -1, "0" also gives -1 and "7" gives 6; all of these return below with the
    // panels unchanged.
    const int shown = kind.size() == 1 ? kind.at(0).unicode() - u'1' : -1;
    if (shown < 0 || shown > 3)
        return;
    for (int i = 0; i < 4; ++i)
        panels[i]->setVisible(i == shown);
}

void TfrmTrzt_PgReqForStatement::ShowSecurityText()
{
    // The text is built once and put into both boxes, so whichever panel is shown has the current
    // description.
    const QString text = RequestSecurityText(*tblOrder);
    ui->mmSecurity->setPlainText(text);
    ui->mmSecurity2->setPlainText(text);
}

void TfrmTrzt_PgReqForStatement::ceInfoTypeCodeChange()
{
    ShowInfoPanels();
    // The marks of the former kind have to go first, or its required fields would stay marked
    // beside those of the new one.
    ClearRequiredMarks();
    SetControlLook(ui->mmIssuerName, TControlLook::ReadOnly);
    MarkRequiredFields(ui->ceInfoType->text());
}

void TfrmTrzt_PgReqForStatement::ceSecurityCodeChange(const QString &code)
{
    // A change of code rewrites the security data only on an editable page whose State() is 1;
    // otherwise the row and the text stay as they are.
    if (ParamIsYes(u"ReadOnly"_s) || State() != 1)
        return;
    CopySecurityData(QString::fromUtf16(kSecurityData), code);
    ShowSecurityText();
}

void TfrmTrzt_PgReqForStatement::edCounterpartyCodeCodeChange(int circumstances)
{
    // isVisible is false as soon as the box or a widget around it is hidden, so a code that
    // changes outside a shown panel looks up no name. Changes for a reason other than
    // ccDueToFastFind are left out too.
    if (State() != 1 || circumstances != int(TChangeCircumstances::ccDueToFastFind) ||
        !ui->edCounterpartyCode->isVisible())
        return;
    // The read-only state is passed on as an argument here, where ceSecurityCodeChange tests it
    // before doing anything.
    TakeDirectoryName(*tblOrder, u"counterparty"_s,
                      u"select name from contragents where person_code = :code"_s,
                      ui->edCounterpartyCode->text(), ParamIsYes(u"ReadOnly"_s),
                      u"Код не найден в справочнике"_s);
}

} // namespace tarn
