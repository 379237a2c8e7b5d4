/*
 * Implements a page for regular payments and the common base of two pledge deal pages, with the
 * small differences of the two deals at the end. The payment page couples the periodicity to the
 * amount: a daily payment disables and clears it. The pledge base joins one order record with two
 * securities lists, so opening, saving, cancelling, closing and checking pass through both lists
 * as well as the base page. Its account and section lookups are rebuilt on focus from the order's
 * current fields, while the depositor lookups are chosen in Activate by the receiver.
 */
#include "order164_174_views.h"

#include "ui_order164_view.h"
#include "ui_order174_base_view.h"

#include "db_radio_group.h"
#include "order07_requisite_frames.h"
#include "order_page_lookups.h"

#include <orders/order_body_table.h>
#include <orders/sec_list.h>

#include <documents/lookups/system_params.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/numeric_limit.h>
#include <ui/grid/filtered_grid.h>

#include <QKeyEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The receiver code for which TfrmOrder174BaseView::Activate offers q_deponents in the depositor
// edits.
static const char16_t kOrder164Depository[] = u"QVT000000000";
// The amount: at most 13 digits before the separator and 2 after it.

bool TNoMinusFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Compares the text the key produces, so the minus of the main keys and of the numeric pad are
    // both caught. Returning true drops the event before the edit sees it.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->text() == u"-"_s)
        return true;
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// 164_1

TfrmOrder164View::TfrmOrder164View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder164View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order164"_s);
    // The group box is the Qt parent and deletes the frame, so m_currency stays a plain pointer.
    m_currency = new TfrmCurrencyReq(ui->gbReceiver);
    m_currency->setObjectName(u"frmCurrencyReq"_s);
    ui->gbReceiver->layout()->addWidget(m_currency);
    // The first value of a pair is the code kept in the period field, the second its caption;
    // rgPeriodChange and the default in Open rely on these codes.
    ui->rgPeriod->SetItems({{u"Q"_s, u"По запросу"_s}, {u"D"_s, u"Ежедневно"_s}});
    ds->Bind(ui->edBic, u"bic"_s);
    ds->Bind(ui->DBEdit2, u"facial_acc"_s);
    ds->BindControl(ui->rgPeriod, u"period"_s);
    ds->BindControl(ui->edPayment_su, u"payment_su"_s);
    ui->edPayment_su->SetBounds(kMoneyIntDigits, kMoneyDecimals);
    // Qt calls the filter installed last first: this page sees a key before the minus filter does.
    // That works because the page acts on key releases and passes the event on.
    ui->edPayment_su->installEventFilter(new TNoMinusFilter(this));
    ui->edPayment_su->installEventFilter(this);
    connect(ui->rgPeriod, &TDBRadioGroup::valueChanged, this, &TfrmOrder164View::rgPeriodChange);
}

TfrmOrder164View::~TfrmOrder164View() = default;

TDBRadioGroup *TfrmOrder164View::rgPeriod() const { return ui->rgPeriod; }
TDBBCDStringEdit *TfrmOrder164View::edPayment_su() const { return ui->edPayment_su; }

void TfrmOrder164View::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    // The frame can take the table only after the base has opened it for this document.
    m_currency->SetDataSet(tblOrder);
    SetDefaultValue(u"period"_s, u"Q"_s);
    // Called directly because setting the value need not emit valueChanged, for instance when the
    // stored period is the one already shown; the amount would then keep the wrong enabled state.
    rgPeriodChange();
}

bool TfrmOrder164View::eventFilter(QObject *watched, QEvent *event)
{
    // On release the edit already holds the character of the key press, so the digit limit is
    // applied to the complete text.
    if (watched == ui->edPayment_su && event->type() == QEvent::KeyRelease)
        edPayment_suKeyUp();
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmOrder164View::edPayment_suKeyUp()
{
    LimitNumericEditDigits(ui->edPayment_su, kMoneyIntDigits, kMoneyDecimals);
}

void TfrmOrder164View::rgPeriodChange()
{
    const bool daily = ui->rgPeriod->Value() == u"D"_s;
    ui->edPayment_su->setEnabled(!daily);
    ui->lbPayment_su->setEnabled(!daily);
    // The order of the tests matters: EnsureEditMode comes last, so a daily order without an
    // amount is not put into edit mode just by being opened. With "D" and an amount of 100.00 the
    // field is cleared; with "D" and an empty amount nothing is touched.
    if (daily && !FieldText(u"payment_su"_s).isEmpty() && EnsureEditMode())
        tblOrder->FieldByName(u"payment_su"_s).Clear();
}

// ---------------------------------------------------------------------------------------------
// 174_1 and 175_1

TfrmOrder174BaseView::TfrmOrder174BaseView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder174BaseView>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order174"_s);
    SetupCodeLookup(*ui->CEKontrAgent, u"select person_code,short_name from q_deponents"_s,
                    u"person_code"_s, u"short_name"_s, u"Контрагенты"_s, ui->edKontrAgentName);
    SetupBaseLookup(*ui->CEBaseOn);
    const std::pair<TDBCodeEdit *, QLineEdit *> depositors[] = {
        {ui->CEDeponent1, ui->edDeponent1Name},
        {ui->CEDeponent2, ui->edDeponent2Name},
        {ui->CEDeponent3, ui->edDeponent3Name}};
    // The query and the caption stay empty here, since they depend on the receiver; Activate fills
    // them in.
    for (const auto &[edit, name] : depositors)
        SetupCodeLookup(*edit, QString(), u"person_code"_s, u"short_name"_s, QString(), name);
    const std::pair<QWidget *, const char16_t *> bindings[] = {
        {ui->CEKontrAgent, u"con_code"},   {ui->CEDeponent3, u"deponent3"},
        {ui->CESchetNum, u"base_acc"},     {ui->CEZalogRazdel, u"base_sec"},
        {ui->CEDeponent1, u"deponent1"},   {ui->CEDepoOut, u"dep_acc_c"},
        {ui->CESchetOut, u"sec_c"},        {ui->CEDeponent2, u"deponent2"},
        {ui->CEDepoIn, u"cor_acc_c"},      {ui->CESchetIn, u"cor_sec_c"},
        {ui->CEBaseOn, u"base_on"}};
    // The cast from QWidget is unchecked, so an entry of this table must be a TDBCodeEdit.
    // Controls of another type are bound separately, as below.
    for (const auto &[control, field] : bindings)
        ds->BindControl(static_cast<TDBCodeEdit *>(control), QString::fromUtf16(field));
    ds->Bind(ui->edDealNum, u"deal_num"_s);
    ds->BindControl(ui->edDealDate, u"deal_date"_s);
    // These six edits depend on other fields of the order; eventFilter renews their queries when
    // they get the focus.
    for (QWidget *edit : std::initializer_list<QWidget *>{ui->CEDepoOut, ui->CEDepoIn,
                                                         ui->CESchetNum, ui->CESchetOut,
                                                         ui->CESchetIn, ui->CEZalogRazdel})
        edit->installEventFilter(this);
    connect(ui->CEKontrAgent, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    CEKontrAgentExit();
            });
    // The lists keep their rows outside the order table, so their edits have to mark the page as
    // modified themselves.
    for (TfrmSecList *list : {ui->frmSecList1, ui->frmSecList2})
        connect(list, &TfrmSecList::changed, this, &TfrmBaseOrderView::SetModified);
}

TfrmOrder174BaseView::~TfrmOrder174BaseView() = default;

TDBCodeEdit *TfrmOrder174BaseView::CEKontrAgent() const { return ui->CEKontrAgent; }
TfrmSecList &TfrmOrder174BaseView::SecList1() const { return *ui->frmSecList1; }
TfrmSecList &TfrmOrder174BaseView::SecList2() const { return *ui->frmSecList2; }

// Side 1 is the source and 2 the target; any other number gives the pledge depositor.
TDBCodeEdit *TfrmOrder174BaseView::CEDeponent(int side) const
{
    switch (side) {
    case 1:
        return ui->CEDeponent1;
    case 2:
        return ui->CEDeponent2;
    default:
        return ui->CEDeponent3;
    }
}

void TfrmOrder174BaseView::Open(int docId)
{
    // The base opens first here, whereas Cancel, Save, SaveCommitted and Close handle both lists
    // before the base.
    TfrmBaseOrderView::Open(docId);
    ui->frmSecList1->Open(docId, 0, 0, u"C"_s);
    ui->frmSecList2->Open(docId, 0, 0, u"D"_s);
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    for (TfrmSecList *list : {ui->frmSecList1, ui->frmSecList2}) {
        // Read-only mode is switched on here but not off again; without the parameter a list keeps
        // the state it got from its own Open.
        if (readOnly)
            list->SetReadOnly(true);
        SetComponentRequired(list->Grid(), true);
    }
}

void TfrmOrder174BaseView::Cancel()
{
    ui->frmSecList1->Cancel();
    ui->frmSecList2->Cancel();
    TfrmBaseOrderView::Cancel();
}

void TfrmOrder174BaseView::Save()
{
    ui->frmSecList1->Save();
    ui->frmSecList2->Save();
    TfrmBaseOrderView::Save();
}

void TfrmOrder174BaseView::SaveCommitted()
{
    ui->frmSecList1->SaveCommitted();
    ui->frmSecList2->SaveCommitted();
    TfrmBaseOrderView::SaveCommitted();
}

bool TfrmOrder174BaseView::IsModified() const
{
    // An edit in either list counts as a change of the order, even if no field of the order itself
    // differs.
    return TfrmBaseOrderView::IsModified() || ui->frmSecList1->IsModified() ||
           ui->frmSecList2->IsModified();
}

void TfrmOrder174BaseView::Close()
{
    ui->frmSecList1->Close();
    ui->frmSecList2->Close();
    TfrmBaseOrderView::Close();
}

bool TfrmOrder174BaseView::CheckDetails(const TListError &)
{
    // Both checks run before their results are combined, so the user gets the messages of both
    // lists at once. Joining the calls with || would skip the other list after the first failure.
    // Results of 0 and 2 give true, 0 and 0 give false.
    const quint8 second = ui->frmSecList2->SyntaxCheck(PageIndex(), u"1"_s);
    const quint8 first = ui->frmSecList1->SyntaxCheck(PageIndex(), u"1"_s);
    return std::max(first, second) != 0;
}

void TfrmOrder174BaseView::Activate()
{
    TfrmBaseOrderView::Activate();
    const QString receiver = Receiver();
    QString sql;
    QString caption;
    // The depository is tested first and so wins if the own code is the same. For any other
    // receiver both strings stay empty, and the three edits get an empty query in place of an
    // earlier one.
    if (receiver == QStringView(kOrder164Depository)) {
        sql = u"select person_code, short_name from q_deponents"_s;
        caption = u"Депоненты"_s;
    } else if (receiver == GetOwnCode()) {
        sql = u"select person_code, short_name from q_clients"_s;
        caption = u"Клиенты и инвесторы"_s;
    }
    for (TDBCodeEdit *edit : {ui->CEDeponent1, ui->CEDeponent2, ui->CEDeponent3}) {
        edit->SetCaptionDialog(caption);
        edit->SetSQLText(sql);
    }
}

bool TfrmOrder174BaseView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->CEDepoOut)
            CEDepoOutEnter();
        else if (watched == ui->CEDepoIn)
            CEDepoInEnter();
        else if (watched == ui->CESchetNum)
            CESchetNumEnter();
        else if (watched == ui->CESchetOut)
            CESchetOutEnter();
        else if (watched == ui->CESchetIn)
            CESchetInEnter();
        else if (watched == ui->CEZalogRazdel)
            CEZalogRazdelEnter();
    }
    // The focus event is passed on after the query is renewed; swallowing it would keep the edit
    // from handling its own focus.
    return TfrmBaseOrderView::eventFilter(watched, event);
}

// The account lookups narrowed to the depositor of their group, its code bound.
static void order174Accounts(TDBCodeEdit &edit, const QString &depositor)
{
    SetupAccountsOf(edit, depositor, u"Счета депонента %1"_s.arg(depositor));
}

static void order174Sections(TDBCodeEdit &edit, const QString &depositor, const QString &account)
{
    // One arg() call with both values, so that a place marker inside the depositor's code is not
    // replaced by the account.
    SetupSectionsOf(edit, depositor, account,
                    u"Разделы депонента %1, на счете %2"_s.arg(depositor, account));
}

void TfrmOrder174BaseView::CEDepoOutEnter()
{
    order174Accounts(*ui->CEDepoOut, FieldText(u"deponent1"_s));
}

void TfrmOrder174BaseView::CEDepoInEnter()
{
    order174Accounts(*ui->CEDepoIn, FieldText(u"deponent2"_s));
}

void TfrmOrder174BaseView::CESchetNumEnter()
{
    order174Accounts(*ui->CESchetNum, FieldText(u"deponent3"_s));
}

// A section is narrowed by two fields of its own group, here deponent1 and dep_acc_c. They are
// read from the order's fields, so the values used are those already written there by the edits
// bound in the constructor.
void TfrmOrder174BaseView::CESchetOutEnter()
{
    order174Sections(*ui->CESchetOut, FieldText(u"deponent1"_s), FieldText(u"dep_acc_c"_s));
}

void TfrmOrder174BaseView::CESchetInEnter()
{
    order174Sections(*ui->CESchetIn, FieldText(u"deponent2"_s), FieldText(u"cor_acc_c"_s));
}

void TfrmOrder174BaseView::CEZalogRazdelEnter()
{
    // The pledge group pairs deponent3 with base_acc, the field bound to CESchetNum.
    order174Sections(*ui->CEZalogRazdel, FieldText(u"deponent3"_s), FieldText(u"base_acc"_s));
}

void TfrmOrder174View::Activate()
{
    TfrmOrder174BaseView::Activate();
    SetDefaultIfKnown(u"deponent3"_s, Initiator());
}

// Reached from the base constructor's connection when the counterparty edit is left. The base
// version does nothing, which is what order 174 keeps, as it takes the initiator in Activate
// instead.
void TfrmOrder175View::CEKontrAgentExit()
{
    // The code is written into its field only after this handler: read it from the edit.
    SetDefaultIfKnown(u"deponent3"_s, CEKontrAgent()->text());
}

} // namespace tarn
