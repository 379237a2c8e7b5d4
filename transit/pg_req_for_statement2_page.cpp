/*
 * Edits a request for information whose kind, typed in ceInfoType, steers the rest of the page.
 * RequestKindRule turns the kind into the panels to show and, on saving, into the columns to clear
 * and whether the counterparty stays. Open loads the rows before it sets panels, marks and looks;
 * a later change of kind repeats most of those steps. The required looks of boxes that depend on
 * one another are recomputed by paintPairs whenever one of their texts changes, and SyntaxCheck
 * applies matching rules when the document is checked.
 */
#include "pg_req_for_statement2_page.h"

#include "pg_authorization_doc2.h"
#include "pg_based_info.h"
#include "registrar_page_support.h"
#include "registrar_request_kinds.h"
#include "ui_pg_req_for_statement2_page.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <directories/lists/person_reg_docs.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

Tfrm_PgReqForStatement2::Tfrm_PgReqForStatement2(QWidget *parent)
    : TRegistrarPage2(u"pg_reqforstatement"_s, true, parent)
    , ui(std::make_unique<Ui::Tfrm_PgReqForStatement2>())
{
    ui->setupUi(RzPanel1());
    SetupCodeLookup(*ui->ceInfoType,
                    u"select * from o_rep_forms where order_type = '4RESTR02' and version = 2"_s,
                    u"rep_form"_s, u"description"_s, u"Тип запрашиваемой информации"_s,
                    ui->edInfoTypeName);
    // Grouping by both selected columns leaves one line for each code and name, even if the view
    // repeats them.
    SetupCodeLookup(*ui->edOpCode,
                    u"SELECT partad_code, display_value FROM v_partad_dicts "
                    "where partad_dict_id = 'TRAN' and partad_code in ('DELI', 'RECE') "
                    "group by partad_code, display_value order by partad_code"_s,
                    u"partad_code"_s, u"display_value"_s, u"Операция"_s, ui->edOpName);
    SetupCodeLookup(*ui->edBlockType,
                    u"SELECT partad_code, display_value FROM v_partad_dicts "
                    "where partad_dict_id = 'BLOK' order by display_order"_s,
                    u"partad_code"_s, u"display_value"_s, u"Вид обременения"_s,
                    ui->edBlockTypeName);
    SetupSecurityBoxes(RegistrarSecurityBoxesOf(*ui, ui->edDealAmmount));
    // The availability panel shows the quantity and its fraction again.
    ui->edQuantityBCD2->SetPrecision(32);
    // The quantity may have ten decimals, while the two parts of the fraction get scale 0 in the
    // loop below and so are whole numbers.
    ui->edQuantityBCD2->SetScale(10);
    for (TDBBCDStringEdit *part : {ui->edAvaiNumerator, ui->edAvaiDenominator}) {
        part->SetPrecision(32);
        part->SetScale(0);
    }
    QObject *noMinus = NoMinusKeyFilter(this);
    for (TDBBCDStringEdit *box : {ui->edQuantityBCD2, ui->edAvaiNumerator, ui->edAvaiDenominator})
        box->installEventFilter(noMinus);

    ds->BindControl(ui->ceInfoType, u"rep_form"_s);
    ds->BindControl(ui->edStartDate, u"start_date"_s);
    ds->BindControl(ui->edEndDate, u"end_date"_s);
    ds->BindControl(ui->edBalanceDate, u"balance_date"_s);
    ds->BindControl(ui->edAcceptDate, u"accept_date"_s);
    ds->Bind(ui->edInstrToDeliverId, u"instr_to_deliver_id"_s);
    ds->BindControl(ui->edInRegDate, u"in_reg_date"_s);
    ds->Bind(ui->edINDocNum, u"in_doc_num"_s);
    ds->BindControl(ui->edOpCode, u"transaction_type"_s);
    ds->BindControl(ui->edBlockType, u"block_type"_s);
    // This is the second box on balance_date: edBalanceDate above is bound to the same column, so
    // both show one stored value.
    ds->BindControl(ui->edBalanceDate2, u"balance_date"_s);
    ds->BindControl(ui->edQuantityBCD2, u"quantity_bcd"_s);
    ds->BindControl(ui->edAvaiNumerator, u"fraction_numerator"_s);
    ds->BindControl(ui->edAvaiDenominator, u"fraction_denominator"_s);
    m_person = AddParty(ui->pnlAuthorization, u"D"_s);
    m_counterparty = AddParty(ui->pnlAuthorizationContr, u"C"_s);
    AddBasisList(ui->pnlBase);

    connect(ui->ceInfoType, &TCustomCodeEdit::codeChanged, this,
            &Tfrm_PgReqForStatement2::ceInfoTypeCodeChange);
    connect(ui->edOpCode, &TCustomCodeEdit::codeChanged, this,
            &Tfrm_PgReqForStatement2::ShowCounterpartyTexts);
    // Unlike textEdited, textChanged is also emitted when code sets the text, so the looks follow
    // a loaded row as well as typing.
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{
             ui->edDealAmmount, ui->edCurrency, ui->edNumerator, ui->edDenominator,
             ui->edAvaiNumerator, ui->edAvaiDenominator, ui->edInstrToDeliverId, ui->edINDocNum,
             ui->edAcceptDate, ui->edInRegDate})
        connect(box, &QLineEdit::textChanged, this, &Tfrm_PgReqForStatement2::paintPairs);
}

Tfrm_PgReqForStatement2::~Tfrm_PgReqForStatement2()
{
    // The qualified name binds the call to this class without virtual dispatch. It runs in the
    // destructor body, while ui still exists; by the time the base destructor runs, ui is gone.
    Tfrm_PgReqForStatement2::Close();
}

QString Tfrm_PgReqForStatement2::kind() const
{
    // The box, not the field: its change is told before the typed code reaches the row.
    return ui->ceInfoType->text();
}

void Tfrm_PgReqForStatement2::Open(int docId)
{
    OpenRows(docId);
    RequireDocuments(*m_person, u"Для лица, по счету которого запрашивается информация, "
                                "необходимо указать как минимум 1 регистрационный документ"_s);
    SetCaption(u"Распоряжение на предоставление информации"_s);
    ShowRows();
    ShowInfoPanels();
    // The looks are laid on in layers: old marks go first, then the read-only look is put back,
    // the marks of the kind are set, and paintPairs has the last word on the boxes it handles.
    ClearRequiredMarks();
    SetControlLook(ui->edIssuerName, TControlLook::ReadOnly);
    MarkRequiredFields(kind());
    ShowCounterpartyTexts();
    paintPairs();
    SetControlLook(ui->ceInfoType, TControlLook::Required);
    PrepareChecks();
    // Comes last, so that what the steps above set in the boxes does not count as an edit.
    ClearModified();
}

void Tfrm_PgReqForStatement2::ShowInfoPanels()
{
    // Panels is a bit mask, so one kind can show several panels; with none of these five bits set,
    // all five are hidden.
    const int panels = RequestKindRule(kind()).Panels;
    ui->pnlSecurity->setVisible(panels & rpSecurity);
    ui->pnReestr->setVisible(panels & rpReestr);
    ui->pnOperations->setVisible(panels & rpOperations);
    ui->pnlConfirmation->setVisible(panels & rpConfirmation);
    ui->pnAvailability->setVisible(panels & rpAvailability);
}

void Tfrm_PgReqForStatement2::ceInfoTypeCodeChange()
{
    // Lifts the minimum number of counterparty documents for the new kind. If the kind is "CONF",
    // ShowCounterpartyTexts at the end applies RequireDocuments again, with the message that suits
    // the operation.
    m_counterparty->frmPersonRegDocs()->SetMinCount(0);
    ShowInfoPanels();
    ClearRequiredMarks();
    SetControlLook(ui->edIssuerName, TControlLook::ReadOnly);
    MarkRequiredFields(kind());
    SetControlLook(ui->ceInfoType, TControlLook::Required);
    paintPairs();
    if (kind() == u"CONF"_s)
        ShowCounterpartyTexts();
}

void Tfrm_PgReqForStatement2::ShowCounterpartyTexts()
{
    // The box is read here, as in kind(), so the texts match the operation just typed. The caption
    // is also kept in a member for CounterpartyCaption().
    const TCounterpartyTexts texts = CounterpartyTexts(ui->edOpCode->text());
    m_counterpartyCaption = texts.Caption;
    m_counterparty->SetCaption(texts.Caption);
    RequireDocuments(*m_counterparty, texts.MinCountMessage);
}

void Tfrm_PgReqForStatement2::paintPairs()
{
    PaintFilledTogether({ui->edDealAmmount, ui->edCurrency});
    PaintFilledTogether({ui->edNumerator, ui->edDenominator});
    PaintFilledTogether({ui->edAvaiNumerator, ui->edAvaiDenominator});
    // One filled box out of four is enough. With only an acceptance date entered, both document
    // numbers become required; once it is emptied, they return to the plain editable look. The two
    // dates are never marked here.
    const bool notice =
        AnyHasText({ui->edAcceptDate, ui->edInstrToDeliverId, ui->edINDocNum, ui->edInRegDate});
    for (QWidget *box : {static_cast<QWidget *>(ui->edInstrToDeliverId),
                         static_cast<QWidget *>(ui->edINDocNum)})
        SetControlLook(box, notice ? TControlLook::Required : TControlLook::Editable);
}

void Tfrm_PgReqForStatement2::ClearUnusedFields()
{
    // EditBody is tried only when the page is not read-only. If it answers false, the method stops
    // before anything is removed, the counterparty's rows included.
    if (ParamIsYes(u"ReadOnly"_s) || !EditBody())
        return;
    const TRequestKindRule rule = RequestKindRule(kind());
    for (const QString &column : rule.ClearedColumns())
        tblOrder->FieldByName(column).Clear();
    if (rule.KeepsCounterparty)
        return;
    // The counterparty's identity documents, its row and the bases of the version.
    for (TDataSet *rows : std::initializer_list<TDataSet *>{&m_counterparty->qPersonRegDocs(),
                                                           &m_counterparty->qPersonDtl(),
                                                           &BasisTable()}) {
        // A table that is not open has no rows to delete here and is passed over.
        if (!rows->Active())
            continue;
        rows->First();
        // Each Delete takes away the current row, so the loop tests IsEmpty and needs no Next;
        // three rows take three passes.
        while (!rows->IsEmpty())
            rows->Delete();
    }
}

void Tfrm_PgReqForStatement2::Save()
{
    // Clearing comes before the base class saves, so the emptied columns and deleted rows are part
    // of the same save.
    ClearUnusedFields();
    TRegistrarPage2::Save();
}

quint8 Tfrm_PgReqForStatement2::SyntaxCheck(int docId)
{
    TfrmBaseOrderView::SyntaxCheck(docId);
    // The counterparty is checked only for a confirmation; for other kinds ClearUnusedFields may
    // remove its data, so gaps in it are not reported.
    if (kind() == u"CONF"_s)
        CheckParties({m_person, m_counterparty});
    else
        CheckParties({m_person});
    // isVisibleTo(this) asks whether the panel would show if the page did. Plain isVisible would
    // be false while the page itself is hidden, and the checks would be skipped.
    if (ui->pnlConfirmation->isVisibleTo(this)) {
        // The same condition as in paintPairs: an incoming date alone makes both numbers
        // compulsory, while four empty boxes demand nothing.
        if (AnyHasText({ui->edAcceptDate, ui->edInstrToDeliverId, ui->edINDocNum,
                        ui->edInRegDate})) {
            CheckRequiredControl(ui->edInstrToDeliverId, u"Исходящий номер документа"_s);
            CheckRequiredControl(ui->edINDocNum, u"Входящий номер документа"_s);
        }
        CheckBasisPresent(&BasisList());
    }
    if (kind().isEmpty())
        CheckRequiredControl(ui->ceInfoType, u"Тип запрашиваемой информации"_s);
    // The amount and currency are compared for every kind, without looking at a panel.
    CheckPair(ui->edDealAmmount, u"Сумма сделки"_s, ui->edCurrency, u"Валюта"_s);
    // The fraction has boxes in two panels, so each pair is checked only where its own panel is
    // shown.
    if (ui->pnlConfirmation->isVisibleTo(this))
        CheckPair(ui->edNumerator, u"Др.часть (числитель)"_s, ui->edDenominator,
                  u"Др.часть (знаменатель)"_s);
    if (ui->pnAvailability->isVisibleTo(this))
        CheckPair(ui->edAvaiNumerator, u"Др.часть (числитель)"_s, ui->edAvaiDenominator,
                  u"Др.часть (знаменатель)"_s);
    CheckAddInfo(ui->mAddInfo);
    // The answer is the highest level held by the checker, which covers the findings of the calls
    // above and not just the last one.
    return SyntaxChecker().HighestLevel();
}

} // namespace tarn
