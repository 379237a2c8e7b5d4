/*
 * Fills, checks and saves the deliver-order pages that keep their bodies in table order36, in two
 * versions of the layout. One base class builds the form, binds its controls to columns and lets a
 * constant row of flags decide what is shown, bound and marked required; the version 1 pages add
 * just their row. Open brings the unbound pledge choice and Y/N boxes from the record to the
 * screen, and Save takes them back before the inherited save runs. Version 2 hands events, the
 * amount check and part of the opening to a shared helper. Each Open override calls the inherited
 * one first and ends with ClearModified, so that filling the page does not count as an edit.
 */
#include "order36_views.h"

#include "ui_order36_base_view.h"

#include "order10_base_view.h"
#include "order_page_lookups.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/settings/param_store.h>
#include <orders/order_body_table.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/numeric_limit.h>

#include <QEvent>
#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Default for reestr_cod over the bridge: Activate uses it for order types 38 and 38/1, and
// TfrmOrder38View2 uses it at open as well.
static constexpr char16_t kOrder36BridgeRegistrar[] = u"MC0079900000";
static constexpr int kOrder36NumberLength = 16;
static constexpr int kOrder36ClientLength = 12;

// The pages of the family, one row each:
//   version, identity required, receiver required, need_cvit bound, bridge.
static constexpr TOrder36Page kPage36_1{1, true, false, false, false};
static constexpr TOrder36Page kPage38_1{1, false, true, false, false};
// With both required flags off, Open marks the document date alone.
static constexpr TOrder36Page kPage381_1{1, false, false, false, false};
static constexpr TOrder36Page kPage36_2{2, false, false, true, false};
static constexpr TOrder36Page kPage38_2{2, false, false, false, true};

// The columns 38_2 stores null whatever was shown.
static constexpr const char16_t *kOrder38ClearedColumns[] = {
    u"recv_num", u"recv_part", u"recv_date", u"recv_organ",
    u"reestr_bic", u"oper_date", u"need_cvit", u"oper_mode"};

// setupUi must come first, since the rest works on the widgets it creates. Derived constructors
// may use Form() because this one has finished by then.
TfrmOrder36BaseView::TfrmOrder36BaseView(const TOrder36Page &page, QWidget *parent)
    : TfrmBaseOrderView(parent)
    , m_page(page)
    , ui(std::make_unique<Ui::TfrmOrder36BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order36"_s);
    SetupRegistrarLookups({ui->edDEPONENT_C, ui->edDEPONENT_NAME, ui->edCLIENT_COD,
                           ui->edCLIENT_NAME, ui->edREESTR_COD, ui->edREESTR_NAME,
                           ui->edSECURITY_C, ui->edSECURITY_NAME, ui->edCURR_CODE,
                           ui->edCURR_NAME, ui->edSEC_C});
    SetupCodeLookup(*ui->edACC_TYPE, u"select * from o_account_type"_s, u"ACCOUNT_TYPE"_s,
                    u"type_name"_s, u"Типы счетов"_s, ui->edACC_TYPE_NAME);

    const std::pair<QLineEdit *, const char16_t *> plain[] = {
        {ui->edRECV_ACC_C, u"recv_acc_c"}, {ui->edFULL_NAME, u"full_name"},
        {ui->edRECV_NAME, u"recv_name"},   {ui->edRECV_NUM, u"recv_num"},
        {ui->edRECV_PART, u"recv_part"},   {ui->edRECV_ORGAN, u"recv_organ"},
        {ui->edDOC_TYPE, u"doc_type"},     {ui->edDOC_NUM, u"doc_num"},
        {ui->edDOC2_NUM, u"doc2_num"},     {ui->edDOC3_NUM, u"doc3_num"},
        {ui->edBASE_ON, u"base_on"},       {ui->edREESTR_BIC, u"reestr_bic"},
        {ui->edADD_INFO, u"add_info"},
    };
    for (const auto &[edit, field] : plain)
        ds->Bind(edit, QString::fromUtf16(field));
    const std::pair<IFieldControl *, const char16_t *> controls[] = {
        {ui->edDEP_ACC_C, u"dep_acc_c"},   {ui->edDEPONENT_C, u"deponent_c"},
        {ui->edSEC_C, u"sec_c"},           {ui->edCLIENT_COD, u"client_cod"},
        {ui->edREESTR_COD, u"reestr_cod"}, {ui->edACC_TYPE, u"acc_type"},
        {ui->edRECV_DATE, u"recv_date"},   {ui->edDOC_DATE, u"doc_date"},
        {ui->edDOC2_DATE, u"doc2_date"},   {ui->edDOC3_DATE, u"doc3_date"},
        {ui->edSECURITY_C, u"security_c"}, {ui->edSECURITY_Q, u"security_q"},
        {ui->edSEC_PRICE, u"sec_price"},   {ui->edCURR_CODE, u"curr_code"},
        {ui->edOPER_DATE, u"oper_date"},
    };
    for (const auto &[control, field] : controls)
        ds->BindControl(control, QString::fromUtf16(field));
    ui->edSEC_PRICE->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    // These boxes are not bound through ds: m_boxes shows them in Open and writes them in Save. An
    // unbound need_cvit box stays out of m_boxes and is disabled, so nobody can tick a value that
    // would not be written.
    m_boxes.Add(*this, ui->cbIS_ACCOUNT, u"is_account"_s);
    if (page.NeedCvitBound)
        m_boxes.Add(*this, ui->cbNEED_CVIT, u"need_cvit"_s);
    ui->cbNEED_CVIT->setEnabled(page.NeedCvitBound);
    ui->cbOPER_MODE->setEnabled(false);

    const bool settlement = page.Version >= 2;
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->lbREESTR_BIC, ui->edREESTR_BIC,
                                                            ui->gbSettlement, ui->edSECURITY_NAME})
        widget->setVisible(settlement && !page.Bridge);
    // Must follow the loop, which also covers the security name. Version 1 gets false from both
    // and 36_2 gets true from both; for 38_2 the loop hides the name and this line shows it again.
    ui->edSECURITY_NAME->setVisible(settlement);
    ui->cbIS_ACCOUNT->setVisible(!page.Bridge);
    ui->gbIdentity->setVisible(!page.Bridge);
    if (settlement) {
        for (QLineEdit *edit : {ui->edDOC_NUM, ui->edDOC2_NUM, ui->edDOC3_NUM, ui->edRECV_NUM,
                                ui->edRECV_PART})
            edit->setMaxLength(kOrder36NumberLength);
    }
    ui->edCLIENT_COD->setMaxLength(kOrder36ClientLength);

    // The filter is virtual, so on version 2 pages the events of these edits reach m_version2
    // before the base handling.
    for (QWidget *edit : std::initializer_list<QWidget *>{ui->edDEP_ACC_C, ui->edSEC_C, ui->edSEC_PRICE})
        edit->installEventFilter(this);
    // setChecked does not emit clicked, so Open can set the buttons without these handlers marking
    // the page modified.
    connect(ui->cbIS_ACCOUNT, &QCheckBox::clicked, this, &TfrmOrder36BaseView::cbIS_ACCOUNTClick);
    connect(ui->rbPROMISE_Y, &QRadioButton::clicked, this, &TfrmOrder36BaseView::cbPROMISE_YClick);
    connect(ui->rbPROMISE_N, &QRadioButton::clicked, this, &TfrmOrder36BaseView::cbPROMISE_NClick);
}

// Defaulted here because the header only forward-declares the Ui class, and std::unique_ptr needs
// the complete type to delete it.
TfrmOrder36BaseView::~TfrmOrder36BaseView() = default;

void TfrmOrder36BaseView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    const bool pledged = tblOrder->FieldByName(u"promise_ch"_s).AsString() == u"Y"_s;
    ui->rbPROMISE_Y->setChecked(pledged);
    ui->rbPROMISE_N->setChecked(!pledged);
    m_boxes.Show(*tblOrder);
    // Version 1 starts from the document date and adds by row: 36 adds five identity fields, 38
    // adds three receiver fields, 38/1 adds none. The version 2 rows have both flags off, so their
    // list stays empty; TfrmOrder36View2 marks its identity fields itself.
    QList<QWidget *> required = {ui->edDOC_DATE};
    if (m_page.Version >= 2)
        required.clear();
    if (m_page.IdentityRequired)
        required << ui->edRECV_NAME << ui->edRECV_NUM << ui->edRECV_PART << ui->edRECV_DATE
                 << ui->edRECV_ORGAN;
    if (m_page.ReceiverRequired)
        required << ui->edREESTR_COD << ui->edRECV_ACC_C << ui->edFULL_NAME;
    SetComponentsRequired(required, true);
    ClearModified();
}

void TfrmOrder36BaseView::Save()
{
    // The unbound controls must reach the record before the inherited save. Without edit mode they
    // are skipped, yet the inherited Save is still called.
    if (EnsureEditMode()) {
        TField &promise = tblOrder->FieldByName(u"promise_ch"_s);
        const QString value = YesNo(ui->rbPROMISE_Y->isChecked());
        // An unchanged choice does not touch the record; a null differs from N and is therefore
        // written.
        if (promise.AsString() != value)
            promise.SetValue(value);
        m_boxes.Write(*tblOrder);
    }
    TfrmBaseOrderView::Save();
}

void TfrmOrder36BaseView::Activate()
{
    TfrmBaseOrderView::Activate();
    // Null Params give an empty type and no defaults. Otherwise type 36 gets deponent_c from
    // Initiator, 38/1 gets the bridge registrar, and 38 gets both.
    const QString orderType = Params() ? Params()->GetStr(u"OrderType"_s) : QString();
    if (orderType != u"38/1"_s && Params())
        SetDefaultValue(u"deponent_c"_s, Params()->GetStr(u"Initiator"_s));
    if (orderType == u"38"_s || orderType == u"38/1"_s)
        SetDefaultValue(u"reestr_cod"_s, QString::fromUtf16(kOrder36BridgeRegistrar));
}

void TfrmOrder36BaseView::edSEC_PRICEKeyUp()
{
    LimitNumericEditDigits(ui->edSEC_PRICE, kMoneyIntDigits, kMoneyDecimals);
}

// The two choices exclude each other by code, as they did where each stood alone.
void TfrmOrder36BaseView::cbPROMISE_YClick()
{
    // With Y on, N is set to off. The two handlers cannot call each other in a loop, because
    // setChecked raises no clicked signal.
    ui->rbPROMISE_N->setChecked(!ui->rbPROMISE_Y->isChecked());
    SetModified();
}

void TfrmOrder36BaseView::cbPROMISE_NClick()
{
    ui->rbPROMISE_Y->setChecked(!ui->rbPROMISE_N->isChecked());
    SetModified();
}

bool TfrmOrder36BaseView::eventFilter(QObject *watched, QEvent *event)
{
    // The lists are set when an edit gains the focus, from the depositor and account entered at
    // that moment, so a change made since the last visit is taken in. The event is not consumed
    // here but goes on to the inherited filter.
    if (event->type() == QEvent::FocusIn && watched == ui->edDEP_ACC_C) {
        const QString person = ui->edDEPONENT_C->text();
        TfrmOrder10BaseView::SetAccountsOf(*ui->edDEP_ACC_C, person,
                                           u"Счета депонента %1"_s.arg(person));
    } else if (event->type() == QEvent::FocusIn && watched == ui->edSEC_C) {
        const QString person = ui->edDEPONENT_C->text();
        const QString account = ui->edDEP_ACC_C->text();
        TfrmOrder10BaseView::SetSectionsOf(
            *ui->edSEC_C, person, account,
            u"Разделы депонента %1, на счете %2"_s.arg(person, account));
    } else if (event->type() == QEvent::KeyRelease && watched == ui->edSEC_PRICE) {
        edSEC_PRICEKeyUp();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

TfrmOrder36View::TfrmOrder36View(QWidget *parent)
    : TfrmOrder36BaseView(kPage36_1, parent)
{
}
TfrmOrder38View::TfrmOrder38View(QWidget *parent)
    : TfrmOrder36BaseView(kPage38_1, parent)
{
}
TfrmOrder381View::TfrmOrder381View(QWidget *parent)
    : TfrmOrder36BaseView(kPage381_1, parent)
{
}

// ---------------------------------------------------------------------------------------------
// Version 2

TfrmOrder36BaseView2::TfrmOrder36BaseView2(const TOrder36Page &page, QWidget *parent)
    : TfrmOrder36BaseView(page, parent)
    , m_version2(*this, {Form().cbOPER_MODE, Form().edSECURITY_C, Form().edSECURITY_Q,
                         Form().edSEC_PRICE, Form().edCURR_CODE})
{
}

void TfrmOrder36BaseView2::Open(int docId)
{
    TfrmOrder36BaseView::Open(docId);
    // The helper gets the table after the inherited Open has loaded it. It may clear the operation
    // mode on an editable document, hence the second ClearModified.
    m_version2.Open(*tblOrder);
    ClearModified();
}

void TfrmOrder36BaseView2::Close()
{
    m_version2.Close();
    TfrmOrder36BaseView::Close();
}

void TfrmOrder36BaseView2::Activate()
{
    TfrmOrder36BaseView::Activate();
    m_version2.AmountChanged();
}

bool TfrmOrder36BaseView2::eventFilter(QObject *watched, QEvent *event)
{
    // When the helper returns true the event ends here, and the base filter with its account and
    // section lists does not run.
    return m_version2.Filter(watched, event) || TfrmOrder36BaseView::eventFilter(watched, event);
}

quint8 TfrmOrder36BaseView2::SyntaxCheck(int docId)
{
    // The returned level is dropped on purpose: it is read again after CheckAmount, so that a
    // finding of that check counts too.
    TfrmOrder36BaseView::SyntaxCheck(docId);
    m_version2.CheckAmount(PageIndex());
    return SyntaxChecker().HighestLevel();
}

TfrmOrder36View2::TfrmOrder36View2(QWidget *parent)
    : TfrmOrder36BaseView2(kPage36_2, parent)
{
    connect(Form().edREESTR_COD, &QLineEdit::textChanged, this,
            &TfrmOrder36View2::edREESTR_CODCodeChange);
    connect(Form().edREESTR_BIC, &QLineEdit::textChanged, this,
            &TfrmOrder36View2::edREESTR_BICChange);
}

void TfrmOrder36View2::UpdateIdentityRequired()
{
    Ui::TfrmOrder36BaseView &form = Form();
    // Neither registrar nor BIC makes the five fields required; one of them makes the fields
    // optional. SyntaxCheck repeats this condition, and the two must stay in step or the marks and
    // the errors will disagree.
    const bool required = form.edREESTR_COD->text().isEmpty() && form.edREESTR_BIC->text().isEmpty();
    SetComponentsRequired({form.edRECV_NAME, form.edRECV_PART, form.edRECV_NUM, form.edRECV_DATE,
                           form.edRECV_ORGAN},
                          required);
}

void TfrmOrder36View2::Open(int docId)
{
    TfrmOrder36BaseView2::Open(docId);
    // Called directly because textChanged stays silent when an edit keeps its text, as when a
    // document with both fields blank follows an empty page.
    UpdateIdentityRequired();
    SetDefaultValue(u"need_cvit"_s, u"Y"_s);
    // Arming waits until the record and the default are in place, because the amount and currency
    // rule acts while armed.
    SetArmed(true);
    ClearModified();
}

quint8 TfrmOrder36View2::SyntaxCheck(int docId)
{
    TfrmOrder36BaseView2::SyntaxCheck(docId);
    Ui::TfrmOrder36BaseView &form = Form();
    const std::pair<QLineEdit *, const char16_t *> identity[] = {
        {form.edRECV_NAME, u"Поле «Удостоверяющий документ» должно быть заполнено"},
        {form.edRECV_NUM, u"Поле «Номер удостоверяющего документа» должно быть заполнено"},
        {form.edRECV_PART, u"Поле «Серия удостоверяющего документа» должно быть заполнено"},
        {form.edRECV_DATE, u"Поле «Дата выдачи удостоверяющего документа» должно быть заполнено"},
        {form.edRECV_ORGAN, u"Поле «Орган, выдавший удост. документ» должно быть заполнено"},
    };
    const bool required = form.edREESTR_COD->text().isEmpty() && form.edREESTR_BIC->text().isEmpty();
    // Each missing field gets its own error at its own edit: with registrar and BIC blank and just
    // the name and number filled, three errors are added, for the series, the date and the issuing
    // body.
    for (const auto &[edit, text] : identity) {
        // The date is tested on the stored value.
        const bool empty = edit == form.edRECV_DATE
                               ? tblOrder->FieldByName(u"recv_date"_s).IsNull()
                               : edit->text().isEmpty();
        if (required && empty)
            SyntaxChecker().AddError(lvError, QString::fromUtf16(text), edit, PageIndex());
    }
    // With the loop above this leaves two ways to pass: exactly one of registrar and BIC, or
    // neither with a complete identity document.
    if (!form.edREESTR_COD->text().isEmpty() && !form.edREESTR_BIC->text().isEmpty()) {
        SyntaxChecker().AddError(lvError,
                                 u"Поля «Реестродержатель/Депозитарий» и «BIC места расчетов» не "
                                 "могут быть заполнены одновременно"_s,
                                 form.edREESTR_COD, PageIndex());
    }
    return SyntaxChecker().HighestLevel();
}

TfrmOrder38View2::TfrmOrder38View2(QWidget *parent)
    : TfrmOrder36BaseView2(kPage38_2, parent)
{
}

void TfrmOrder38View2::Open(int docId)
{
    TfrmOrder36BaseView2::Open(docId);
    SetDefaultValue(u"reestr_cod"_s, QString::fromUtf16(kOrder36BridgeRegistrar));
    SetArmed(true);
    ClearModified();
}

void TfrmOrder38View2::Save()
{
    if (EnsureEditMode()) {
        // The columns are nulled before the base save. need_cvit stays null through it, because on
        // this page its box is not in m_boxes and so is not written back.
        for (const char16_t *column : kOrder38ClearedColumns) {
            TField &field = tblOrder->FieldByName(QString::fromUtf16(column));
            if (!field.IsNull())
                field.Clear();
        }
    }
    // The base Save is still needed for the pledge choice and the account flag;
    // TfrmOrder36BaseView2 has no Save of its own.
    TfrmOrder36BaseView::Save();
}

} // namespace tarn
