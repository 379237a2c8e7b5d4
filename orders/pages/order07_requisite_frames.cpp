/*
 * Ties the edits of three embedded frames to the columns of one requisite row. Each constructor
 * builds its form, binds the edits by column name through ds() and marks those that must be
 * filled; afterwards the classes only hand out pointers to controls. No dataset is chosen here, so
 * the owner has to connect one before values can show. The fixing date and the KPP of TfrmAddInfo
 * are bound to no column and depend on the owner for their contents.
 */
#include "order07_requisite_frames.h"

#include "ui_order07_add_info_frame.h"
#include "ui_order07_currency_req.h"
#include "ui_order07_ruble_req.h"

#include "order_page_lookups.h"

#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>

#include <QLineEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Every edit of a frame wide enough for a 20-digit account or a 35-character line.
static void widenRequisiteEdits(QWidget *frame)
{
    // The edits are found as children at any depth, so this has to follow setupUi. A maxLength of
    // 3 gives a minimum width of 60, 4 gives 200, and an edit left at Qt's default limit of 32767
    // gets 200 too.
    for (QLineEdit *edit : frame->findChildren<QLineEdit *>())
        edit->setMinimumWidth(edit->maxLength() <= 3 ? 60 : 200);
}

TfrmRubleRequisitions::TfrmRubleRequisitions(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmRubleRequisitions>())
{
    ui->setupUi(this);
    // Binding goes by these names, so they must match the table letter for letter, shortened forms
    // such as pay_accoun included.
    const std::pair<QLineEdit *, const char16_t *> bindings[] = {
        {ui->edBankName, u"bank_name"}, {ui->edBankCity, u"bank_city"},
        {ui->edBankBIC, u"bank_bic"},   {ui->edBankCorr, u"bank_corr"},
        {ui->edINN, u"inn"},            {ui->edPayName, u"pay_name"},
        {ui->edPayAccoun, u"pay_accoun"}, {ui->edAddition, u"addition"}};
    for (const auto &[edit, field] : bindings)
        ds().Bind(edit, QString::fromUtf16(field));
    widenRequisiteEdits(this);
    SetComponentsRequired({ui->edBankName, ui->edBankBIC, ui->edBankCorr, ui->edINN,
                           ui->edPayName, ui->edPayAccoun},
                          true);
}

TfrmRubleRequisitions::~TfrmRubleRequisitions() = default;

// The six edits handed out are the ones marked required; the city and the addition are reached
// through their bindings alone.
QLineEdit *TfrmRubleRequisitions::edBankName() const { return ui->edBankName; }
QLineEdit *TfrmRubleRequisitions::edBankBIC() const { return ui->edBankBIC; }
QLineEdit *TfrmRubleRequisitions::edBankCorr() const { return ui->edBankCorr; }
QLineEdit *TfrmRubleRequisitions::edINN() const { return ui->edINN; }
QLineEdit *TfrmRubleRequisitions::edPayName() const { return ui->edPayName; }
QLineEdit *TfrmRubleRequisitions::edPayAccoun() const { return ui->edPayAccoun; }

TfrmCurrencyReq::TfrmCurrencyReq(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmCurrencyReq>())
{
    ui->setupUi(this);
    // The name edit belongs to the lookup and is bound to no column, so the row keeps only the
    // currency code.
    SetupCodeLookup(*ui->ceCurrencyCode,
                    u"select currency_code, name from currencies order by currency_code"_s,
                    u"currency_code"_s, u"name"_s, u"Код валюты"_s, ui->edCurrencyName);
    ui->ceCurrencyCode->SetNameNotFoundStr(u"Код валюты не найден!"_s);
    ds().BindControl(ui->ceCurrencyCode, u"currency_c"_s);
    const std::pair<QLineEdit *, const char16_t *> bindings[] = {
        {ui->edOw_acc_n1, u"ow_acc_n1"},   {ui->edOw_acc_n2, u"ow_acc_n2"},
        {ui->edOw_addr1, u"ow_addr1"},     {ui->edOw_addr2, u"ow_addr2"},
        {ui->edOwner_inn, u"owner_inn"},   {ui->edOwner_iin, u"owner_iin"},
        {ui->edOw_swift, u"ow_swift"},     {ui->edOw_acc, u"ow_acc"},
        {ui->edOw_bn_n1, u"ow_bn_n1"},     {ui->edOw_bn_n2, u"ow_bn_n2"},
        {ui->edOw_bn_a1, u"ow_bn_a1"},     {ui->edOw_bn_a2, u"ow_bn_a2"},
        {ui->edOw_b_swift, u"ow_b_swift"}, {ui->edOw_b_bic, u"ow_b_bic"},
        {ui->edBank_acc_c, u"bank_acc_c"}, {ui->edMd_bn_n1, u"md_bn_n1"},
        {ui->edMd_bn_n2, u"md_bn_n2"},     {ui->edMd_bn_a1, u"md_bn_a1"},
        {ui->edMd_bn_a2, u"md_bn_a2"},     {ui->edMd_b_swift, u"md_b_swift"},
        {ui->edMd_b_bic, u"md_b_bic"}};
    for (const auto &[edit, field] : bindings)
        ds().Bind(edit, QString::fromUtf16(field));
    widenRequisiteEdits(this);
    // Of all the columns above only the currency and ow_acc are marked; the bank and intermediary
    // details may stay empty as far as this frame goes.
    SetComponentsRequired({ui->ceCurrencyCode, ui->edOw_acc}, true);
}

TfrmCurrencyReq::~TfrmCurrencyReq() = default;

TDBCodeEdit *TfrmCurrencyReq::ceCurrencyCode() const { return ui->ceCurrencyCode; }
QLineEdit *TfrmCurrencyReq::edOwAcc() const { return ui->edOw_acc; }
QLineEdit *TfrmCurrencyReq::edOwnerInn() const { return ui->edOwner_inn; }
QLineEdit *TfrmCurrencyReq::edOwnerIin() const { return ui->edOwner_iin; }
QLineEdit *TfrmCurrencyReq::edOwBBic() const { return ui->edOw_b_bic; }
QLineEdit *TfrmCurrencyReq::edMdBBic() const { return ui->edMd_b_bic; }

TfrmAddInfo::TfrmAddInfo(QWidget *parent)
    : TFrameBaseTypeF(parent)
    , ui(std::make_unique<Ui::TfrmAddInfo>())
{
    ui->setupUi(this);
    ds().Bind(ui->mmAddInfo, u"add_info"_s);
    ds().Bind(ui->edProperCod, u"proper_cod"_s);
    ui->edKPP->setMinimumWidth(110);
    // Marked once, although still hidden. The KPP is left unmarked because its need changes with
    // the lines, see TPaymentReqForm::RefreshKppRequirement.
    SetComponentRequired(ui->edFixDate, true);
    // The frame starts in its memo form; TPaymentReqForm::LayoutAddInfo decides when the date and
    // the KPP take over.
    ui->edFixDate->hide();
    ui->edKPP->hide();
    ui->lbKPP->hide();
}

TfrmAddInfo::~TfrmAddInfo() = default;

QLabel *TfrmAddInfo::lbAddInfo() const { return ui->lbAddInfo; }
QPlainTextEdit *TfrmAddInfo::mmAddInfo() const { return ui->mmAddInfo; }
QDateEdit *TfrmAddInfo::edFixDate() const { return ui->edFixDate; }
QLabel *TfrmAddInfo::lbKPP() const { return ui->lbKPP; }
QLineEdit *TfrmAddInfo::edKPP() const { return ui->edKPP; }
QLineEdit *TfrmAddInfo::edProperCod() const { return ui->edProperCod; }

} // namespace tarn
