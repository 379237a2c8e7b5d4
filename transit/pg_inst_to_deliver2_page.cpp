#include "pg_inst_to_deliver2_page.h"

#include "pg_authorization_doc2.h"
#include "pg_based_info.h"
#include "registrar_page_support.h"
#include "ui_pg_inst_to_deliver2_page.h"

#include <orders/order_body_table.h>

#include <directories/lists/person_reg_docs.h>
#include <orders/pages/order_page_lookups.h>

#include <foundation/widgets/data/field_binder.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

class TNoMinusFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->text() == u"-"_s)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QObject *NoMinusKeyFilter(QObject *owner)
{
    return new TNoMinusFilter(owner);
}

TfrmTrzt_PgInstToDeliver2::TfrmTrzt_PgInstToDeliver2(QWidget *parent)
    : TRegistrarPage2(u"pg_insttodeliver"_s, false, parent)
    , ui(std::make_unique<Ui::TfrmTrzt_PgInstToDeliver2>())
{
    ui->setupUi(RzPanel1());
    // The issuer's name comes from the directory.
    SetControlLook(ui->edIssuerName, TControlLook::ReadOnly);
    ui->ceSecurity->SetNameEdit(ui->edSecurityName);
    SetupCodeLookup(*ui->edCurrency, u"select * from currencies"_s, u"currency_code"_s,
                    u"name"_s, u"Валюта"_s);
    ui->edQuantityBCD->SetPrecision(32);
    ui->edQuantityBCD->SetScale(10);
    for (TDBBCDStringEdit *part : {ui->edNumerator, ui->edDenominator}) {
        part->SetPrecision(32);
        part->SetScale(0);
    }
    ui->DBSum->SetPrecision(15);
    ui->DBSum->SetScale(2);
    QObject *noMinus = NoMinusKeyFilter(this);
    for (QWidget *box : {static_cast<QWidget *>(ui->edQuantityBCD),
                         static_cast<QWidget *>(ui->edNumerator),
                         static_cast<QWidget *>(ui->edDenominator)})
        box->installEventFilter(noMinus);

    ds->BindControl(ui->ceIssuerCode, u"issuer_code"_s);
    ds->Bind(ui->edIssuerName, u"issuer_name"_s);
    ds->BindControl(ui->ceSecurity, u"issue_code"_s);
    ds->BindControl(ui->edQuantityBCD, u"quantity_bcd"_s);
    ds->BindControl(ui->edNumerator, u"fraction_numerator"_s);
    ds->BindControl(ui->edDenominator, u"fraction_denominator"_s);
    ds->BindControl(ui->DBSum, u"deal_amount"_s);
    ds->BindControl(ui->edCurrency, u"deal_currency_code"_s);
    ds->Bind(ui->mAddInfo, u"add_info"_s);
    SetupSecurityBoxes(ui->ceIssuerCode, ui->ceSecurity, ui->mmSecurity, ui->cbBlockIndicator);
    m_sender = AddParty(ui->pnlAuthorizationSender, u"S"_s);
    m_receiver = AddParty(ui->pnlAuthorizationReceiver, u"R"_s);
    AddBasisList(ui->pnlBase);

    for (QLineEdit *box : {static_cast<QLineEdit *>(ui->DBSum),
                           static_cast<QLineEdit *>(ui->edCurrency),
                           static_cast<QLineEdit *>(ui->edNumerator),
                           static_cast<QLineEdit *>(ui->edDenominator)})
        connect(box, &QLineEdit::textChanged, this, &TfrmTrzt_PgInstToDeliver2::paintPairs);
}

TfrmTrzt_PgInstToDeliver2::~TfrmTrzt_PgInstToDeliver2()
{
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
    paintPairs();
    PrepareChecks();
    ClearModified();
}

void TfrmTrzt_PgInstToDeliver2::paintPairs()
{
    PaintFilledTogether({ui->DBSum, ui->edCurrency});
    PaintFilledTogether({ui->edNumerator, ui->edDenominator});
}

quint8 TfrmTrzt_PgInstToDeliver2::SyntaxCheck(int docId)
{
    TfrmBaseOrderView::SyntaxCheck(docId);
    CheckParties({m_sender, m_receiver});
    CheckBasisPresent(&BasisList());
    CheckPair(ui->DBSum, u"Сумма сделки"_s, ui->edCurrency, u"Валюта"_s);
    CheckPair(ui->edNumerator, u"Др.часть (числитель)"_s, ui->edDenominator,
              u"Др.часть (знаменатель)"_s);
    if (FieldText(u"block_indicator"_s) != u"No"_s)
        SyntaxChecker().AddError(lvError,
                                 u"Оформление в электронном виде передаточного распоряжения "
                                 "допускается только для не обремененных ценных бумаг"_s,
                                 ui->cbBlockIndicator, PageIndex());
    CheckAddInfo(ui->mAddInfo);
    return SyntaxChecker().HighestLevel();
}

} // namespace tarn
