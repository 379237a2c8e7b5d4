/*
 * Shows and saves the registration form of a transit document, whose body is the current
 * tranzit_docs row. Two helpers share the work: one handles delivery and envelope, the other the
 * document's number and date, and the page forwards opening, saving and clicks to them. Open loads
 * the row, then publishes type, number, date and distribution centre as parameters for others to
 * read. Deactivate publishes the parties again and hands the final recipient to the RZQ body
 * pages, so edits made here reach them when the page is left.
 */
#include "rzq_doc_property_page.h"

#include "rzq_base_order_view.h"
#include "tranzit_delivery.h"
#include "tranzit_doc_number.h"
#include "trzt_file_info_frame.h"
#include "ui_rzq_doc_property_page.h"

#include <documents/codes/tranzit_groups.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TRZQDocProperty_page::TRZQDocProperty_page(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TRZQDocProperty_page>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"tranzit_docs"_s);
    // Both answer frames have the panel as their Qt parent, which deletes them; the members are
    // plain pointers. They differ only in the flag given to Setup when a document is opened.
    m_qvtInfo = new TTrzt_FileInfo_Frm(ui->pnAnswers);
    m_qvtInfo->setObjectName(u"qvt_info"_s);
    m_recipientInfo = new TTrzt_FileInfo_Frm(ui->pnAnswers);
    m_recipientInfo->setObjectName(u"recip_info"_s);
    ui->layAnswers->addWidget(m_qvtInfo);
    ui->layAnswers->addWidget(m_recipientInfo);
    SetupCodeNameLookup(*ui->ed_deposit_c, u"person_code"_s, u"name"_s,
                        u"Возможные получатели (Участники транзита)"_s, ui->ed_deposit_n);
    ui->ed_deposit_c->SetNameNotFoundStr(u"Получатель не найден"_s);
    ui->ed_deposit_c->SetSQLText(
        u"select person_code, name from tranzit_contragents order by person_code"_s);
    SetupCodeNameLookup(*ui->ed_contrag_c, u"person_code"_s, u"name"_s,
                        u"Возможные отправители  (Участники транзита)"_s, ui->ed_contrag_n);
    ui->ed_contrag_c->SetSQLText(u"select person_code, name from tranzit_contragents"_s);
    // Only participants that are distribution centres of the bank.
    SetupCodeNameLookup(*ui->_depositary_code, u"person_code"_s, u"name"_s,
                        u"Возможные конечные получатели"_s, ui->_depositary_name);
    ui->_depositary_code->SetSQLText(
        u"select tc.person_code, tc.name from tranzit_contragents tc, distribution_centers dc "
        "where dc.person_code = tc.person_code"_s);
    ds->BindControl(ui->ed_deposit_c, u"recipient_code"_s);
    ds->BindControl(ui->ed_contrag_c, u"originator_code"_s);
    ds->BindControl(ui->_depositary_code, u"depositary_code"_s);
    ds->Bind(ui->Mail_type, u"mail_type"_s);
    ds->Bind(ui->Mail_Address, u"mail_address"_s);
    ds->BindControl(ui->edMaxDelivTime, u"max_delivery_time"_s);
    // The sender's box is left out, since a change of sender does not touch the envelope.
    for (TDBCodeEdit *edit : {ui->ed_deposit_c, ui->_depositary_code})
        connect(edit, &TCustomCodeEdit::codeChanged, this, [this](TChangeCircumstances how) {
            // Not while typing: after the lookup dialog, on leaving, after a refresh.
            if (how != TChangeCircumstances::ccDueToFastFind)
                UpdateEnvelope();
        });
    // Only the recipient's transit entry fixes the envelope of the bank's documents.
    m_delivery = new TTranzitDelivery(*this, *tblOrder,
                                      {ui->SendToEDO, ui->Mail_type, ui->Mail_Address,
                                       ui->cbStoreInQvt, ui->cbClosedEnvelope, ui->edMaxDelivTime},
                                      TEnvelopeRule::Recipient);
    // Number and date are handed to this helper and not bound through ds, which is why Save,
    // SaveCommitted and IsModified each have to ask it separately.
    m_docNumber = new TTranzitDocNumber(*this, *ui->_Doc_Num, *ui->_Doc_Date);
}

TRZQDocProperty_page::~TRZQDocProperty_page() = default;

bool TRZQDocProperty_page::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtTranzit;
}

// The code is passed as a bound parameter. A person without a row in distribution_centers gives an
// empty string, and the value is copied out before the query is closed.
QString TRZQDocProperty_page::DistributionCentreOf(const QString &personCode)
{
    TQuerySlot slot;
    TQVTQuery &centre = slot.Open(
        u"select distribution_center from distribution_centers where person_code = :p"_s,
        {{u"p"_s, personCode}});
    const QString dc = centre.IsEmpty() ? QString() : centre.GetStr(u"distribution_center"_s);
    centre.Close();
    return dc;
}

// Finds the type through the descriptor of the document's current row. The left join keeps a type
// that has no entry in order_codes: its code is still shown, with an empty name. Without any row
// m_orderType stays empty, because it is cleared first.
void TRZQDocProperty_page::readType(int docId)
{
    m_orderType.clear();
    TQuerySlot slot;
    TQVTQuery &type = slot.Open(
        u"select od.order_type_id, oc.order_name from tranzit_docs o "
        "inner join order_descriptors od on od.order_desc_id = o.order_desc_id "
        "left join order_codes oc on oc.order_type_id = od.order_type_id "
        "where o.doc_id = :d and o.is_current = 'Y'"_s,
        {{u"d"_s, docId}});
    if (!type.IsEmpty()) {
        m_orderType = type.GetStr(u"order_type_id"_s);
        ui->ed_ORDER_T_ID->setText(m_orderType);
        ui->Memo1->setPlainText(type.GetStr(u"order_name"_s));
    }
    type.Close();
}

void TRZQDocProperty_page::Open(int docId)
{
    // Loading stays switched on until the row, the lookups and the answers have been filled, and
    // is switched off near the end of this method.
    m_delivery->SetLoading(true);
    // Two keys are in use: docId names the document, while the body row is selected by
    // tranzit_doc_id. The condition must be set before the base class opens the table.
    m_tranzitDocId = GetCurrentTranzitDocId(docId);
    tblOrder->SetKeyCondition(u"tranzit_doc_id"_s, m_tranzitDocId);
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Рег.форма"_s);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    m_docNumber->Open(docId, readOnly);
    readType(docId);
    // Stands after m_docNumber->Open and readType because it passes on their results. RubleAgr is
    // true for exactly two types: 2SELL4RU gives true, an empty type gives false.
    if (TParamStore *params = Params()) {
        params->SetStr(u"TranzitType"_s, m_orderType);
        params->SetBool(u"RubleAgr"_s,
                        m_orderType == u"2SELL4RU"_s || m_orderType == u"2SELL_RU"_s);
        params->SetDate(u"DocDate"_s, m_docNumber->Date());
        params->SetStr(u"DocNum"_s, m_docNumber->Number());
        params->SetInt(u"TranzitDocId"_s, m_tranzitDocId);
    }
    m_delivery->Show(readOnly);
    ui->cbClosedEnvelope->setVisible(true);
    for (TDBCodeEdit *edit : {ui->ed_deposit_c, ui->ed_contrag_c, ui->_depositary_code})
        edit->RefreshDictionary();
    // The date box gets its look separately: read-only if the document is, otherwise marked as
    // required.
    MarkRequiredFields(u"1"_s);
    SetControlLook(ui->_Doc_Date, readOnly ? TControlLook::ReadOnly : TControlLook::Required);
    m_qvtInfo->Setup(m_tranzitDocId, false);
    m_recipientInfo->Setup(m_tranzitDocId, true);
    // Follows all the filling above, so that a document just opened does not report itself as
    // modified.
    ClearModified();
    m_delivery->SetLoading(false);
    publishDC();
}

void TRZQDocProperty_page::publishDC()
{
    // Looks up the centre by the final recipient's code in the row. A code that belongs to no
    // centre publishes an empty DC, which replaces the value of an earlier recipient.
    if (TParamStore *params = Params())
        params->SetStr(u"DC"_s, DistributionCentreOf(tblOrder->GetStr(u"depositary_code"_s)));
}

// Initiator and Receiver are published here and not in Open, so they carry the values at the
// moment of leaving. DC is published both times, as the final recipient may have been changed in
// between.
void TRZQDocProperty_page::Deactivate()
{
    TfrmBaseOrderView::Deactivate();
    if (TParamStore *params = Params()) {
        params->SetStr(u"Initiator"_s, tblOrder->GetStr(u"originator_code"_s));
        params->SetStr(u"Receiver"_s, tblOrder->GetStr(u"recipient_code"_s));
    }
    publishDC();
    const QString finalRecipient = tblOrder->GetStr(u"depositary_code"_s);
    if (const TOrderViewList *views = Views())
        for (int i = 0; i < views->Count(); ++i)
            if (auto *body = qobject_cast<TfrmRZQBaseOrderView *>(views->GetView(i)))
                body->SetDCByPerson(finalRecipient);
}

void TRZQDocProperty_page::UpdateEnvelope()
{
    m_delivery->ApplyEnvelopeDefault();
}

void TRZQDocProperty_page::EnvelopeClicked()
{
    m_delivery->EnvelopeClicked();
}

bool TRZQDocProperty_page::DeliveryTimeShownExpired() const
{
    return m_delivery->DeliveryTimeShownExpired();
}

void TRZQDocProperty_page::DeliveryTimeExit()
{
    m_delivery->DeliveryTimeExit();
}

void TRZQDocProperty_page::Save()
{
    // Both helpers do their part before the base class saves the body row.
    m_delivery->PrepareSave();
    m_docNumber->Save(DocID());
    TfrmBaseOrderView::Save();
}

void TRZQDocProperty_page::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
    m_docNumber->SaveCommitted();
}

// Saving is never refused here and reason stays untouched. Empty required fields are reported by
// SyntaxCheck instead, so an incomplete form can still be stored.
bool TRZQDocProperty_page::CanSave(QString &)
{
    return true;
}

// A changed number or date counts even when the body row itself is untouched.
bool TRZQDocProperty_page::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || m_docNumber->Changed();
}

quint8 TRZQDocProperty_page::SyntaxCheck(int docId)
{
    const quint8 level = TfrmBaseOrderView::SyntaxCheck(docId);
    bool filled = true;
    // The captions are the names handed to the check for each control.
    const std::pair<QWidget *, const char16_t *> required[] = {
        {ui->_Doc_Num, u"Исходящий №"},
        {ui->_Doc_Date, u"Дата формирования"},
        {ui->ed_contrag_c, u"Отправитель"},
        {ui->ed_deposit_c, u"Получатель"},
        {ui->_depositary_code, u"Конечный получатель"},
    };
    for (const auto &[control, caption] : required)
        filled = CheckRequiredControl(control, QString::fromUtf16(caption)) && filled;
    // One empty field raises the result to lvError whatever the base check returned; with all five
    // filled, the base level is passed on.
    return filled ? level : lvError;
}

} // namespace tarn
