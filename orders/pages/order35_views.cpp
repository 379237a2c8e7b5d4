/*
 * Builds the receive order pages of versions 1 to 3 over one row of the order35 table. A constant
 * TOrder35Page row decides what the shared constructor shows, binds and enables, and the derived
 * pages add only the steps that differ. Every Open runs its parent's Open first, then sets values,
 * shows the check boxes and ends with ClearModified, so that values filled in while opening do not
 * leave the page modified. Check boxes pass through TYesNoBoxes: Open reads them from the row and
 * Save writes them back. SyntaxCheck overrides add their findings to one shared checker and return
 * its highest level.
 */
#include "order35_views.h"

#include "ui_order35_base_view.h"

#include "order10_base_view.h"
#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <orders/order_body_table.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>
#include <ui/edits/numeric_limit.h>

#include <QEvent>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The registrar of the bridge orders, and the three the bridge works with.
static constexpr char16_t kOrder35BridgeRegistrar[] = u"MC0079900000";
// The position in the list matters: the constructor binds items 0, 1 and 2 to :code1, :code2 and
// :code3, so a fourth code needs a change of that query too.
static const QStringList &order35BridgeRegistrars()
{
    // A function-local static is built on the first call, which keeps QString construction out of
    // program start-up.
    static const QStringList codes = {QString::fromUtf16(kOrder35BridgeRegistrar),
                                      u"MC0002500000"_s, u"MC0070200000"_s};
    return codes;
}

// The pages of the family, one row each:
//   version, order 37, limited registrars, operation hidden, sender account required,
//   need_cvit bound, reciv_payment shown, enabled, armed after Open, reciv_payment default.
static constexpr TOrder35Page kPage35_1{1, false, false, false, false, false, false, false, false, nullptr};
// The one row with limited registrars, a hidden operation group and a required sender account.
static constexpr TOrder35Page kPage37_1{1, true, true, true, true, false, false, false, false, nullptr};
static constexpr TOrder35Page kPage35_2{2, false, false, false, false, true, false, false, false, nullptr};
static constexpr TOrder35Page kPage37_2{2, true, false, false, false, true, false, false, false, nullptr};
static constexpr TOrder35Page kPage35_3{3, false, false, false, false, false, true, true, true, u"N"};
// The payment box is shown but locked here and a new order gets "Y", the only value
// TfrmOrder351View3::SyntaxCheck accepts.
static constexpr TOrder35Page kPage351_3{3, false, false, false, false, false, true, false, true, u"Y"};
// Also locked, but with "N", which TfrmOrder37View3::SyntaxCheck demands; this is the version 3
// row that binds need_cvit.
static constexpr TOrder35Page kPage37_3{3, true, false, false, false, true, true, false, true, u"N"};

// The amount keeps 13 integer and 2 fraction digits; document numbers of version 2 at most 16.
static constexpr int kOrder35DocNumberLength = 16;
static constexpr int kOrder35SenderLength = 14;

// Finds the accounts by the counterparty's person code. The inner join gives no row at all for a
// sender without accounts.
static constexpr char16_t kOrder35SenderAccountSql[] =
    u"select ca.account_code from contragents cs inner join contragentaccounts ca "
    u"on cs.contragent_id = ca.contragent_id where cs.person_code = :person_code";

// Copies the page row into m_page, since Open and Activate consult it again later. The widgets
// exist only after setupUi, so everything else follows it.
TfrmOrder35BaseView::TfrmOrder35BaseView(const TOrder35Page &page, QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_page(page)
    , ui(std::make_unique<Ui::TfrmOrder35BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order35"_s);
    SetupRegistrarLookups({ui->edDEPONENT_C, ui->edDEPONENT_NAME, ui->edCLIENT_COD,
                           ui->edCLIENT_NAME, ui->edREESTR_COD, ui->edREESTR_NAME,
                           ui->edSECURITY_C, ui->edSECURITY_NAME, ui->edCURR_CODE,
                           ui->edCURR_NAME, ui->edSEC_C});
    // Replaces the registrar query after the shared lookups are set up, so that the narrower list
    // is the one in effect. The codes go in as bound values, not as query text.
    if (page.LimitedRegistrars) {
        const QStringList &codes = order35BridgeRegistrars();
        ui->edREESTR_COD->SetSQLText(
            u"select person_code, short_name from q_deponents "
            "where person_code in (:code1, :code2, :code3)"_s,
            {{u"code1"_s, codes[0]}, {u"code2"_s, codes[1]}, {u"code3"_s, codes[2]}});
    }
    SetupCodeLookup(*ui->edSENDER_COD, u"select person_code, name from contragents"_s,
                    u"person_code"_s, u"name"_s, u"Отправитель"_s);
    // Code edits take 12 characters; a sender's code is longer.
    ui->edSENDER_COD->setMaxLength(kOrder35SenderLength);

    // Ordinary line edits are bound directly; the edits that implement IFieldControl go through
    // BindControl in the next table. A new field belongs in the table that fits its widget.
    const std::pair<QLineEdit *, const char16_t *> plain[] = {
        {ui->edFULL_NAME, u"full_name"},   {ui->edSR_ACC_C, u"sr_acc_c"},
        {ui->edDOC_TYPE, u"doc_type"},     {ui->edDOC_NUM, u"doc_num"},
        {ui->edDOC2_NUM, u"doc2_num"},     {ui->edDOC3_NUM, u"doc3_num"},
        {ui->edBASE_ON, u"base_on"},       {ui->edOPER_NUM, u"oper_num"},
        {ui->edREESTR_BIC, u"reestr_bic"}, {ui->edADD_INFO, u"add_info"},
    };
    for (const auto &[edit, field] : plain)
        ds->Bind(edit, QString::fromUtf16(field));
    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edDEP_ACC_C, u"dep_acc_c"},   {ui->edDEPONENT_C, u"deponent_c"},
        {ui->edSEC_C, u"sec_c"},           {ui->edCLIENT_COD, u"client_cod"},
        {ui->edREESTR_COD, u"reestr_cod"}, {ui->edSENDER_COD, u"sender_cod"},
        {ui->edDOC_DATE, u"doc_date"},     {ui->edDOC2_DATE, u"doc2_date"},
        {ui->edDOC3_DATE, u"doc3_date"},   {ui->edSECURITY_C, u"security_c"},
        {ui->edSECURITY_Q, u"security_q"}, {ui->edSEC_PRICE, u"sec_price"},
        {ui->edCURR_CODE, u"curr_code"},   {ui->edOPER_DATE, u"oper_date"},
    };
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    ui->edSEC_PRICE->SetBounds(kMoneyIntDigits, kMoneyDecimals);

    // Only boxes added here are shown by Open and written by Save. A box left out, such as
    // cbNEED_CVIT on "35_3", leaves its field untouched by Save.
    m_boxes.Add(*this, ui->cbOPER_MARK, u"oper_mark"_s);
    if (page.NeedCvitBound)
        m_boxes.Add(*this, ui->cbNEED_CVIT, u"need_cvit"_s);
    if (page.ReceiverPaysShown)
        m_boxes.Add(*this, ui->cbRECIV_PAYMENT, u"reciv_payment"_s);

    // What the versions show.
    const bool settlement = page.Version >= 2;
    // Version 1 has no settlement place, and the name of the security is hidden along with it.
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->lbREESTR_BIC, ui->edREESTR_BIC,
                                                            ui->gbSettlement, ui->edSECURITY_NAME})
        widget->setVisible(settlement);
    // From version 2 on the operation date edit serves as the settlement date, so only its label
    // changes while the field stays oper_date.
    if (settlement)
        ui->lbOPER_DATE->setText(u"Дата расчетов"_s);
    ui->gbOperation->setVisible(!page.HideOperation);
    // The operation mode and counter-order boxes are locked on all these pages; their values are
    // changed by code, not by a click.
    ui->cbOPER_MODE->setEnabled(false);
    ui->cbNEED_CVIT->setEnabled(false);
    ui->cbRECIV_PAYMENT->setVisible(page.ReceiverPaysShown);
    ui->cbRECIV_PAYMENT->setEnabled(page.ReceiverPaysEnabled);
    // Version 1 keeps the length limits of the form itself.
    if (page.Version >= 2) {
        for (QLineEdit *edit : {ui->edDOC_NUM, ui->edDOC2_NUM, ui->edDOC3_NUM})
            edit->setMaxLength(kOrder35DocNumberLength);
        ui->cbRECIV_PAYMENT->setText(u"Оплата операции в месте расчетов получателем"_s);
    }

    // These edits get their enter and key handlers through eventFilter: the account and section on
    // focus, the price on key release.
    for (QWidget *edit : std::initializer_list<QWidget *>{ui->edDEP_ACC_C, ui->edSEC_C, ui->edSEC_PRICE})
        edit->installEventFilter(this);
    // One signal serves both handlers. Leaving the edit looks up the sender's account, while any
    // other change only fills in the name.
    connect(ui->edSENDER_COD, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    edSENDER_CODExit();
                else
                    edSENDER_CODChange();
            });
    // Qt emits clicked for a user's action but not for setChecked, so showing the stored mark in
    // Open does not count as a change.
    connect(ui->cbOPER_MARK, &QCheckBox::clicked, this, &TfrmOrder35BaseView::cbOPER_MARKClick);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TfrmOrder35BaseView::~TfrmOrder35BaseView() = default;

void TfrmOrder35BaseView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    // Required on every page of versions 1 to 3; further conditions are added by the page row or
    // by the derived SyntaxCheck methods.
    QList<QWidget *> required = {ui->edDEP_ACC_C, ui->edDEPONENT_C, ui->edSEC_C,
                                 ui->edFULL_NAME, ui->edDOC_TYPE,   ui->edDOC_NUM,
                                 ui->edDOC_DATE,  ui->edSECURITY_C};
    if (m_page.SenderAccountRequired)
        required << ui->edSR_ACC_C;
    SetComponentsRequired(required, true);
    // Must follow the base Open, which loads the row the boxes are read from.
    m_boxes.Show(*tblOrder);
    ClearModified();
}

// The boxes are not bound to the row, so they are written before the base saves it. When the row
// cannot be edited the write is skipped, but the base Save still runs.
void TfrmOrder35BaseView::Save()
{
    if (EnsureEditMode())
        m_boxes.Write(*tblOrder);
    TfrmBaseOrderView::Save();
}

void TfrmOrder35BaseView::Activate()
{
    TfrmBaseOrderView::Activate();
    // The depositor defaults to the initiator from the parameters, when there are parameters at
    // all.
    if (Params())
        SetDefaultValue(u"deponent_c"_s, Params()->GetStr(u"Initiator"_s));
    // Only "37_1" gets the registrar here. Later versions of order 37 do it in
    // TfrmOrder37View2::Activate, where a filled BIC prevents it.
    if (m_page.Order37 && m_page.Version == 1)
        SetDefaultValue(u"reestr_cod"_s, QString::fromUtf16(kOrder35BridgeRegistrar));
}

// Takes the name only when the lookup knows the code and full_name still needs a default, so a
// name the user has typed is not overwritten with each change of the code.
void TfrmOrder35BaseView::edSENDER_CODChange()
{
    if (State() == 1 && ui->edSENDER_COD->Found() && NeedsDefaultValue(u"full_name"_s))
        tblOrder->FieldByName(u"full_name"_s).SetValue(ui->edSENDER_COD->NameText());
}

// An account already present ends the method before the query is run.
void TfrmOrder35BaseView::edSENDER_CODExit()
{
    if (!NeedsDefaultValue(u"sr_acc_c"_s))
        return;
    // One account of the sender is taken; none or several leave the field to the user.
    const QString account = GetSQLValueFmt(QString::fromUtf16(kOrder35SenderAccountSql),
                                           {{u"person_code"_s, ui->edSENDER_COD->text()}})
                                .toString();
    // Both an empty result and the text "-1" count as no account to take.
    if (!account.isEmpty() && account != u"-1"_s)
        tblOrder->FieldByName(u"sr_acc_c"_s).SetValue(account);
}

// Runs on key release, when the edit already holds the new character, and trims the text to the
// money digits.
void TfrmOrder35BaseView::edSEC_PRICEKeyUp()
{
    LimitNumericEditDigits(ui->edSEC_PRICE, kMoneyIntDigits, kMoneyDecimals);
}

// The list is narrowed at each entry rather than once, because the depositor may have changed
// since the last visit.
void TfrmOrder35BaseView::edDEP_ACC_CEnter()
{
    const QString person = ui->edDEPONENT_C->text();
    TfrmOrder10BaseView::SetAccountsOf(*ui->edDEP_ACC_C, person,
                                       u"Счета депонента %1"_s.arg(person));
}

// Sections depend on both the depositor and the account, so both are read afresh when the edit
// gets the focus.
void TfrmOrder35BaseView::edSEC_CEnter()
{
    const QString person = ui->edDEPONENT_C->text();
    const QString account = ui->edDEP_ACC_C->text();
    TfrmOrder10BaseView::SetSectionsOf(
        *ui->edSEC_C, person, account,
        u"Разделы депонента %1, на счете %2"_s.arg(person, account));
}

// The handlers here never consume the event; what the base filter answers decides that, so the
// edits still receive their focus and keys.
bool TfrmOrder35BaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edDEP_ACC_C)
            edDEP_ACC_CEnter();
        else if (watched == ui->edSEC_C)
            edSEC_CEnter();
    } else if (event->type() == QEvent::KeyRelease && watched == ui->edSEC_PRICE) {
        edSEC_PRICEKeyUp();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

TfrmOrder35View::TfrmOrder35View(QWidget *parent)
    : TfrmOrder35BaseView(kPage35_1, parent)
{
}
// Uses the same row as "35_1": at version 1 the two pages differ only in their class.
TfrmOrder351View::TfrmOrder351View(QWidget *parent)
    : TfrmOrder35BaseView(kPage35_1, parent)
{
}
TfrmOrder37View::TfrmOrder37View(QWidget *parent)
    : TfrmOrder35BaseView(kPage37_1, parent)
{
}

// ---------------------------------------------------------------------------------------------
// Version 2

TfrmOrder35BaseView2::TfrmOrder35BaseView2(const TOrder35Page &page, QWidget *parent)
    : TfrmOrder35BaseView(page, parent)
    , m_version2(*this, {Form().cbOPER_MODE, Form().edSECURITY_C, Form().edSECURITY_Q,
                         Form().edSEC_PRICE, Form().edCURR_CODE})
{
}

// The version 2 parts need the row loaded by the base. ClearModified is repeated because those
// parts may change the row after the base has already cleared the flag.
void TfrmOrder35BaseView2::Open(int docId)
{
    TfrmOrder35BaseView::Open(docId);
    m_version2.Open(*tblOrder);
    ClearModified();
}

// Goes in the reverse order of Open: the version 2 parts are closed while the base page is still
// open.
void TfrmOrder35BaseView2::Close()
{
    m_version2.Close();
    TfrmOrder35BaseView::Close();
}

// The amount rule is evaluated again after the defaults are in place, so the checks match what the
// page now shows.
void TfrmOrder35BaseView2::Activate()
{
    TfrmOrder35BaseView::Activate();
    m_version2.AmountChanged();
}

// The version 2 parts see the event first; when they return true the base filter, with its lookups
// on focus, is not reached.
bool TfrmOrder35BaseView2::eventFilter(QObject *watched, QEvent *event)
{
    return m_version2.Filter(watched, event) || TfrmOrder35BaseView::eventFilter(watched, event);
}

// The level returned by the parent is dropped on purpose: its findings stay in the checker, and
// HighestLevel at the end covers them together with the ones added here.
quint8 TfrmOrder35BaseView2::SyntaxCheck(int docId)
{
    TfrmOrder35BaseView::SyntaxCheck(docId);
    Ui::TfrmOrder35BaseView &form = Form();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    // The registrar code and the settlement BIC exclude each other. With both empty this test
    // passes; order 37 adds its own test for that case.
    if (!form.edREESTR_COD->text().isEmpty() && !form.edREESTR_BIC->text().isEmpty()) {
        checker.AddError(lvError,
                         u"Поля \"Реестродержатель/Депозитарий\" и \"BIC места расчетов\" не могут "
                         "быть заполнены одновременно"_s,
                         form.edREESTR_COD, PageIndex());
    }
    m_version2.CheckAmount(PageIndex());
    return checker.HighestLevel();
}

// The order matters. The default is set first so that Show displays it: a new "351_3" order gets
// "Y" and the box appears ticked. The amount rule is then armed and run at once, without waiting
// for the first edit.
void TfrmOrder35BaseView2::OpenVersion3()
{
    SetDefaultValue(u"reciv_payment"_s, QString::fromUtf16(PageRow().ReceiverPaysDefault));
    Boxes().Show(*tblOrder);
    SetArmed(true);
    edSEC_PRICEChange();
}

TfrmOrder35View2::TfrmOrder35View2(QWidget *parent)
    : TfrmOrder35BaseView2(kPage35_2, parent)
{
}

TfrmOrder37View2::TfrmOrder37View2(QWidget *parent)
    : TfrmOrder35BaseView2(kPage37_2, parent)
{
}

// The bridge registrar is offered only while the BIC is empty, since having both filled is an
// error in SyntaxCheck.
void TfrmOrder37View2::Activate()
{
    TfrmOrder35BaseView2::Activate();
    if (Form().edREESTR_BIC->text().isEmpty())
        SetDefaultValue(u"reestr_cod"_s, QString::fromUtf16(kOrder35BridgeRegistrar));
}

quint8 TfrmOrder37View2::SyntaxCheck(int docId)
{
    TfrmOrder35BaseView2::SyntaxCheck(docId);
    Ui::TfrmOrder35BaseView &form = Form();
    // Together with the inherited test this means exactly one of the two must be filled on order
    // 37.
    if (form.edREESTR_COD->text().isEmpty() && form.edREESTR_BIC->text().isEmpty()) {
        SyntaxChecker().AddError(lvError,
                                 u"Поля \"Реестродержатель/Депозитарий\" и \"BIC места расчетов\" "
                                 "не могут быть пустыми одновременно"_s,
                                 form.edREESTR_COD, PageIndex());
    }
    return SyntaxChecker().HighestLevel();
}

// ---------------------------------------------------------------------------------------------
// Version 3

TfrmOrder35View3::TfrmOrder35View3(QWidget *parent)
    : TfrmOrder35View2(kPage35_3, parent)
{
}

// The counter-order is not given on these pages: a stored one goes without a word.
static void order35ClearCounterOrder(TfrmOrder35BaseView2 &page, TDataSet &row)
{
    // Writes only when the row may be edited and a value is present, so opening a viewed document
    // or an already empty field changes nothing.
    if (page.IsEditable() && !row.FieldByName(u"need_cvit"_s).AsString().isEmpty())
        row.FieldByName(u"need_cvit"_s).SetValue(QString());
}

// The counter-order is cleared before OpenVersion3 and the flag is reset last, so the clearing
// does not show up as the user's change.
void TfrmOrder35View3::Open(int docId)
{
    TfrmOrder35View2::Open(docId);
    order35ClearCounterOrder(*this, *tblOrder);
    OpenVersion3();
    ClearModified();
}

TfrmOrder351View3::TfrmOrder351View3(QWidget *parent)
    : TfrmOrder35View2(kPage351_3, parent)
{
}

void TfrmOrder351View3::Open(int docId)
{
    TfrmOrder35View2::Open(docId);
    order35ClearCounterOrder(*this, *tblOrder);
    OpenVersion3();
    ClearModified();
}

// Compares the field itself with "Y", so an empty value fails just as "N" does. The finding names
// no control, only the page.
quint8 TfrmOrder351View3::SyntaxCheck(int docId)
{
    TfrmOrder35View2::SyntaxCheck(docId);
    if (tblOrder->FieldByName(u"reciv_payment"_s).AsString() != u"Y"_s) {
        SyntaxChecker().AddError(
            lvError, u"Параметр [Оплата перевода получателем] должен быть установлен"_s, nullptr,
            PageIndex());
    }
    return SyntaxChecker().HighestLevel();
}

TfrmOrder37View3::TfrmOrder37View3(QWidget *parent)
    : TfrmOrder37View2(kPage37_3, parent)
{
}

// An empty counter-order gets the default "Y" quietly, but a stored "N" is turned into "Y" with a
// message to the user. Both happen before OpenVersion3, whose Show then displays the final value.
void TfrmOrder37View3::Open(int docId)
{
    TfrmOrder37View2::Open(docId);
    // The bridge always wants the counter-order.
    SetDefaultValue(u"need_cvit"_s, u"Y"_s);
    TField &needCvit = tblOrder->FieldByName(u"need_cvit"_s);
    if (IsEditable() && needCvit.AsString() == u"N"_s) {
        needCvit.SetValue(u"Y"_s);
        ShowInfo(ValueAdjustedMessage(u"Необходимость встречного поручения"_s));
    }
    OpenVersion3();
    ClearModified();
}

// The reverse of the "351_3" rule: only "N" passes, and an empty field is an error as well.
quint8 TfrmOrder37View3::SyntaxCheck(int docId)
{
    TfrmOrder37View2::SyntaxCheck(docId);
    if (tblOrder->FieldByName(u"reciv_payment"_s).AsString() != u"N"_s) {
        SyntaxChecker().AddError(
            lvError, u"Параметр [Оплата перевода получателем] не должен быть установлен"_s,
            nullptr, PageIndex());
    }
    return SyntaxChecker().HighestLevel();
}

} // namespace tarn
