/*
 * Shows the terms of a deal from its rc_credi_deal row. The constructor names the table, prepares
 * the code lookups and binds the edits to fields; Open then marks the shared parameters read-only,
 * lets the base class load the row and passes the deal's reference on through the same parameters.
 */
#include "credi_deal_page.h"

#include "ui_credi_deal_page.h"

#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>

#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TFrameCrediDeal::TFrameCrediDeal(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TFrameCrediDeal>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"rc_credi_deal"_s);
    SetupCodeLookup(*ui->edStatusCode, u"select * from rc_status"_s, u"code"_s, u"name"_s,
                    u"Состояние операции"_s, ui->edStatusName);
    // Debtor and creditor use the same lookup and differ just in the pair of edits.
    for (auto [code, name] : {std::pair{ui->edDebtorCode, ui->edDebtorName},
                              std::pair{ui->edCreditorCode, ui->edCreditorName}})
        SetupCodeLookup(*code, u"select * from q_persons"_s, u"PERSON_CODE"_s, u"SHORT_NAME"_s,
                        u"Депоненты"_s, name);
    ui->edDebiSecCode->SetNameEdit(ui->edDebiSecName);
    ui->edCrediSecCode->SetNameEdit(ui->edCrediSecName);
    // Whole numbers of up to 32 digits, with no fraction.
    for (auto *quantity : {ui->edDebiSecQty, ui->edCrediSecQty}) {
        quantity->SetPrecision(32);
        quantity->SetScale(0);
    }
    // The column prefixes are uneven: debtor_code stands beside deb_account_code, and
    // creditor_code beside cred_account_code and credi_sec_code. A name derived from its neighbour
    // would miss the column.
    ds->Bind(ui->edReference, u"reference"_s);
    ds->Bind(ui->edClDocNum, u"cl_doc_num"_s);
    ds->BindControl(ui->edClDocDate, u"cl_doc_date"_s);
    ds->BindControl(ui->edStatusCode, u"status_code"_s);
    ds->BindControl(ui->edDebiSecCode, u"debi_sec_code"_s);
    ds->BindControl(ui->edDebiSecQty, u"debi_sec_qty"_s);
    ds->BindControl(ui->edCrediSecCode, u"credi_sec_code"_s);
    ds->BindControl(ui->edCrediSecQty, u"credi_sec_qty"_s);
    ds->BindControl(ui->edDebtorCode, u"debtor_code"_s);
    ds->Bind(ui->edDebtorAccount, u"deb_account_code"_s);
    ds->Bind(ui->edDebtorSection, u"deb_section_code"_s);
    ds->BindControl(ui->edCreditorCode, u"creditor_code"_s);
    ds->Bind(ui->edCreditorAccount, u"cred_account_code"_s);
    ds->Bind(ui->edCreditorSection, u"cred_section_code"_s);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs it to delete the form.
TFrameCrediDeal::~TFrameCrediDeal() = default;

bool TFrameCrediDeal::AppliesToDocType(TDocType docKind)
{
    return docKind == TDocType::dtCrdDeal;
}

void TFrameCrediDeal::Open(int docId)
{
    // The deal is only viewed, and so are the pages the editor opens after this one.
    if (Params())
        Params()->SetBool(u"ReadOnly"_s, true);
    // Follows the ReadOnly flag, so that it already holds while the row is being opened, and
    // precedes FieldText, which reads that row.
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Реквизиты по сделке"_s);
    if (Params())
        Params()->SetStr(u"Reference"_s, FieldText(u"reference"_s));
    SetupSecurityCodeEdit(*ui->edDebiSecCode, false, QString(), 0);
    SetupSecurityCodeEdit(*ui->edCrediSecCode, false, QString(), 0);
}

} // namespace tarn
