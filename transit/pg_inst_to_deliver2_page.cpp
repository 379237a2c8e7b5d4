/*
 * Shows and checks a transfer instruction with two parties, a list of bases and the security
 * boxes, most of it through helpers of the base page. The constructor adds the parties and the
 * list to their panels, Open fills them for one document, and SyntaxCheck gathers the errors. The
 * sum with its currency, and the numerator with its denominator, are treated as pairs: painted
 * while the user types and checked together later.
 */
#include "pg_inst_to_deliver2_page.h"

#include "pg_authorization_doc2.h"
#include "pg_based_info.h"
#include "registrar_page_support.h"
#include "ui_pg_inst_to_deliver2_page.h"

#include <orders/order_body_table.h>

#include <directories/lists/person_reg_docs.h>

#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TfrmTrzt_PgInstToDeliver2::TfrmTrzt_PgInstToDeliver2(QWidget *parent)
    : TRegistrarPage2(u"pg_insttodeliver"_s, false, parent)
    , ui(std::make_unique<Ui::TfrmTrzt_PgInstToDeliver2>())
{
    ui->setupUi(RzPanel1());
    SetupSecurityBoxes(RegistrarSecurityBoxesOf(*ui, ui->DBSum));
    m_sender = AddParty(ui->pnlAuthorizationSender, u"S"_s);
    m_receiver = AddParty(ui->pnlAuthorizationReceiver, u"R"_s);
    AddBasisList(ui->pnlBase);

    // The casts give the boxes one common pointer type, which the braced list needs. A change in
    // either box of a pair repaints both pairs.
    for (QLineEdit *box : {static_cast<QLineEdit *>(ui->DBSum),
                           static_cast<QLineEdit *>(ui->edCurrency),
                           static_cast<QLineEdit *>(ui->edNumerator),
                           static_cast<QLineEdit *>(ui->edDenominator)})
        connect(box, &QLineEdit::textChanged, this, &TfrmTrzt_PgInstToDeliver2::paintPairs);
}

TfrmTrzt_PgInstToDeliver2::~TfrmTrzt_PgInstToDeliver2()
{
    // The class is named because a destructor does not dispatch to further derived classes; Close
    // runs while ui still exists.
    TfrmTrzt_PgInstToDeliver2::Close();
}

void TfrmTrzt_PgInstToDeliver2::Open(int docId)
{
    OpenRows(docId);
    RequireDocuments(*m_sender, u"Для лица передающего ценные бумаги необходимо указать как "
                                "минимум 1 регистрационный документ"_s);
    RequireDocuments(*m_receiver, u"Для лица принимающего ценные бумаги необходимо указать как "
                                  "минимум 1 регистрационный документ"_s);
    SetCaption(u"Передаточное распоряжение"_s);
    ShowRows();
    MarkRequiredFields(u"1"_s);
    // Painted once here, so the pairs look right before the user has typed anything.
    paintPairs();
    PrepareChecks();
    // Comes last, so that filling the boxes above does not count as a change by the user.
    ClearModified();
}

void TfrmTrzt_PgInstToDeliver2::paintPairs()
{
    PaintFilledTogether({ui->DBSum, ui->edCurrency});
    PaintFilledTogether({ui->edNumerator, ui->edDenominator});
}

quint8 TfrmTrzt_PgInstToDeliver2::SyntaxCheck(int docId)
{
    // This names TfrmBaseOrderView directly, so an override in a class between it and this page
    // would not run. No check below ends the method early, so one pass gathers the errors of them
    // all.
    TfrmBaseOrderView::SyntaxCheck(docId);
    CheckParties({m_sender, m_receiver});
    CheckBasisPresent(&BasisList());
    CheckPair(ui->DBSum, u"Сумма сделки"_s, ui->edCurrency, u"Валюта"_s);
    CheckPair(ui->edNumerator, u"Др.часть (числитель)"_s, ui->edDenominator,
              u"Др.часть (знаменатель)"_s);
    // Only the exact text "No" passes; an empty indicator is an error as well. The error carries
    // the box and the page index to show where it belongs.
    if (FieldText(u"block_indicator"_s) != u"No"_s)
        SyntaxChecker().AddError(lvError,
                                 u"Оформление в электронном виде передаточного распоряжения "
                                 "допускается только для не обремененных ценных бумаг"_s,
                                 ui->cbBlockIndicator, PageIndex());
    CheckAddInfo(ui->mAddInfo);
    return SyntaxChecker().HighestLevel();
}

} // namespace tarn
