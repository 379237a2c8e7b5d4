#include "ank_of_deal_view.h"

#include "ui_ank_of_deal_view.h"

#include "order170_views.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <orders/sec_list.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/numeric_limit.h>
#include <ui/qvt_lookup_combo.h>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The credit's rate: at most 12 digits before the comma and 3 after.
static constexpr int kRateIntDigits = 12;
static constexpr int kRateDecimals = 3;

// The deal pages of the orders that carry the questionnaire, in the order they are looked for.
static constexpr const char16_t *kAnkDealPages[] = {
    u"170_1", u"171_1", u"176_1", u"177_1", u"170_2", u"171_2", u"176_2", u"177_2",
    u"170_3", u"171_3", u"176_3", u"177_3", u"170_4", u"171_4", u"176_4", u"177_4"};

// The credit terms a disabled questionnaire clears. The deal's basis (BASE_ON) is the deal
// page's "Основание:" and stays.
static constexpr const char16_t *kAnkCreditFields[] = {u"ADD_PERCEN", u"CR_DATE_IN",
                                                       u"CR_DATE_OU", u"CURR_CREDI",
                                                       u"SUM_CREDIT", u"RATE_CREDI",
                                                       u"STATE_DEAL"};

TfrmAnkOfDealView::TfrmAnkOfDealView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmAnkOfDealView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order170"_s);
    SetupCodeLookup(*ui->edCURR_CREDI, u"select CURRENCY_CODE, NAME from currencies"_s,
                    u"CURRENCY_CODE"_s, u"NAME"_s, u"Валюты"_s, ui->edCURR_CREDIName);
    ui->cbADD_PERCEN->SetLookupSQL(u"select add_percent, description from o_add_percent"_s);
    ui->cbADD_PERCEN->SetLookupField(u"add_percent"_s);
    ui->cbADD_PERCEN->SetLookupDisplay(u"description"_s);
    ui->cbSTATE_DEAL->SetLookupSQL(u"select state_deal, description from o_state_deal"_s);
    ui->cbSTATE_DEAL->SetLookupField(u"state_deal"_s);
    ui->cbSTATE_DEAL->SetLookupDisplay(u"description"_s);

    connect(ui->edSUM_CREDIT, &QLineEdit::textEdited, this, &TfrmAnkOfDealView::edSUM_CREDITKeyUp);
    connect(ui->edRATE_CREDI, &QLineEdit::textEdited, this, &TfrmAnkOfDealView::edRATE_CREDIKeyUp);
    connect(ui->frmSecList1, &TfrmSecList::changed, this, &TfrmAnkOfDealView::SetModified);
}

TfrmAnkOfDealView::~TfrmAnkOfDealView()
{
    TfrmAnkOfDealView::Close();
}

TfrmSecList &TfrmAnkOfDealView::PledgeList() const
{
    return *ui->frmSecList1;
}

TfrmOrder170BaseView *TfrmAnkOfDealView::findDealPage() const
{
    if (!Views())
        return nullptr;
    for (const char16_t *uid : kAnkDealPages) {
        if (Views()->HasView(QString::fromUtf16(uid)))
            return qobject_cast<TfrmOrder170BaseView *>(
                &Views()->ViewByUID(QString::fromUtf16(uid)));
    }
    return nullptr;
}

void TfrmAnkOfDealView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    // The row is the deal page's: the one this page just read or appended is dropped.
    tblOrder->CancelUpdates();
    tblOrder->Close();
    m_deal = findDealPage();
    if (!m_deal)
        throw Exception(u"Анкета сделки не может соседствовать c поручением."_s);
    TOrderBodyTable &row = m_deal->BodyTable();
    ds->SetDataSet(&row);
    // Bound once the deal's row is there, so that the edits take the settings of its fields.
    if (!m_bound) {
        ds->BindControl(ui->edCR_DATE_IN, u"CR_DATE_IN"_s);
        ds->BindControl(ui->edCR_DATE_OU, u"CR_DATE_OU"_s);
        ds->BindControl(ui->edCURR_CREDI, u"CURR_CREDI"_s);
        // Decimal fields: the edits of exact decimals read the typed "1500,25" themselves.
        ds->BindControl(ui->edSUM_CREDIT, u"SUM_CREDIT"_s);
        ds->BindControl(ui->edRATE_CREDI, u"RATE_CREDI"_s);
        ui->edSUM_CREDIT->SetBounds(kMoneyIntDigits, kMoneyDecimals);
        ui->edRATE_CREDI->SetBounds(kRateIntDigits, kRateDecimals);
        m_bound = true;
    }
    SetCaption(u"Анкета сделки"_s);
    ui->frmSecList1->Open(docId, 3, 0, u"Y"_s);
    for (TQVTADOLookupCombo *list : {ui->cbADD_PERCEN, ui->cbSTATE_DEAL}) {
        list->SetDataSource(&row);
        list->OpenLookup();
    }
    ui->cbADD_PERCEN->SetDataField(u"ADD_PERCEN"_s);
    ui->cbSTATE_DEAL->SetDataField(u"STATE_DEAL"_s);
    // Opening never changes the document: a stored questionnaire the section does not call
    // for is shown closed with what it holds (CheckDetails says so), not emptied.
    switchControls(!m_deal->QuestionnaireApplies());
    ClearModified();
}

void TfrmAnkOfDealView::switchControls(bool disabled)
{
    ui->gbAnket->setEnabled(!disabled);
    // Closed, it takes no lines: the button of the list would still add them.
    ui->frmSecList1->SetReadOnly(disabled || ParamIsYes(u"ReadOnly"_s));
    m_disabled = disabled;
    ClearRequiredMarks();
    MarkRequiredFields(disabled ? u"1"_s : u"2"_s);
}

void TfrmAnkOfDealView::SetQuestionnaireDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    switchControls(disabled);
    if (disabled && !ParamIsYes(u"ReadOnly"_s) && m_deal && m_deal->BodyTable().Active()) {
        ui->frmSecList1->DeleteAll();
        clearCreditTerms();
    }
}

bool TfrmAnkOfDealView::holdsTerms() const
{
    if (ui->frmSecList1->Count() > 0)
        return true;
    const TOrderBodyTable &row = m_deal->BodyTable();
    return std::any_of(std::begin(kAnkCreditFields), std::end(kAnkCreditFields),
                       [&row](const char16_t *name) {
                           return !row.FieldByName(QString::fromUtf16(name)).IsNull();
                       });
}

void TfrmAnkOfDealView::clearCreditTerms()
{
    if (!m_deal->EnsureEditMode())
        return;
    TOrderBodyTable &row = m_deal->BodyTable();
    // An emptied date is null here: the database has no zero date.
    for (const char16_t *name : kAnkCreditFields) {
        TField &field = row.FieldByName(QString::fromUtf16(name));
        if (!field.IsNull())
            field.Clear();
    }
}

void TfrmAnkOfDealView::ApplySaveDefaults()
{
    if (m_disabled || !m_deal)
        return;
    m_deal->SetDefaultValue(u"SUM_CREDIT"_s, u"0"_s);
    m_deal->SetDefaultValue(u"RATE_CREDI"_s, u"0"_s);
}

void TfrmAnkOfDealView::Cancel()
{
    ui->frmSecList1->Cancel();
    ui->frmSecList1->Close();
    TfrmBaseOrderView::Cancel();
}

void TfrmAnkOfDealView::Save()
{
    // The row itself is written by the deal page (see ApplySaveDefaults).
    ui->frmSecList1->Save();
}

void TfrmAnkOfDealView::SaveCommitted()
{
    ui->frmSecList1->SaveCommitted();
    ClearModified();
}

bool TfrmAnkOfDealView::IsModified() const
{
    return TfrmBaseOrderView::IsModified() || ui->frmSecList1->IsModified();
}

bool TfrmAnkOfDealView::CheckDetails(const TListError &)
{
    if (m_disabled) {
        if (m_deal && m_deal->BodyTable().Active() && holdsTerms()) {
            SyntaxChecker().AddError(
                lvWarning,
                u"Анкета сделки заполнена, хотя раздел получателя не раздел РЕПО (не "
                "начинается с «37»): её условия и строки залога сохранены без изменений"_s,
                ui->frmSecList1, PageIndex());
        }
        return false;
    }
    return ui->frmSecList1->SyntaxCheck(PageIndex(), u"2"_s) != 0;
}

void TfrmAnkOfDealView::Close()
{
    ui->cbSTATE_DEAL->LookupQuery().Close();
    ui->cbADD_PERCEN->LookupQuery().Close();
    ui->frmSecList1->Close();
    TfrmBaseOrderView::Close();
}

void TfrmAnkOfDealView::edSUM_CREDITKeyUp()
{
    LimitNumericEditDigits(ui->edSUM_CREDIT, kMoneyIntDigits, kMoneyDecimals);
}

void TfrmAnkOfDealView::edRATE_CREDIKeyUp()
{
    LimitNumericEditDigits(ui->edRATE_CREDI, kRateIntDigits, kRateDecimals);
}

} // namespace tarn
