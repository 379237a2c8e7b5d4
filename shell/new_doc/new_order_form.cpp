/*
 * Creates an order, a pattern, a direction or a notice of consent; the kind given to the
 * constructor selects the caption, the counter and the filter of operation codes. InitData draws
 * the number and fills the fields, CheckBeforeSave gathers the faults into one text, and SaveData
 * inserts the document and its orders row in one transaction. The new id is set by a callback at
 * the transaction's end, not by SaveData directly, and while that outcome is open FormCloseQuery
 * settles it before anything else. A cancel gives the number back to its counter.
 */
#include "new_order_form.h"

#include "ui_new_order_form.h"

#include <documents/lookups/system_params.h>
#include <documents/manager/doc_numbers.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>
#include <shell/main_window.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>

#include <QEvent>
#include <QPointer>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// What differs between the kinds of the dialog.
struct TNewOrderKind
{
    TDocTypeExt Kind;
    const char16_t *Caption;
    const char16_t *Counter;
    // Begins with "and" because InitData puts it between the fixed conditions of the where clause
    // and the order by.
    const char16_t *CodeCondition; // a code constant inserted into the code lookup
    const char16_t *LabelWord;
};

} // namespace

// The table is static, so the returned reference stays valid. A kind without a row, such as
// dteFiles, throws; the constructor calls this among its initialisers, so such a dialog fails
// before its form is set up.
static const TNewOrderKind &newOrderKind(TDocTypeExt kind)
{
    static const TNewOrderKind kinds[] = {
        {TDocTypeExt::dteOrder, u"Новое поручение", u"ORDER_NUM",
         u"and not (oc.order_type_id in ('62', '63'))", u"поручения"},
        {TDocTypeExt::dtePattern, u"Новый шаблон", u"PATT_NUM",
         u"and not (oc.order_type_id in ('62', '63'))", u"поручения"},
        {TDocTypeExt::dteDirection, u"Новое распоряжение", u"DIRECTION_NUM",
         u"and oc.order_type_id in ('62', '63')", u"распоряжения"},
        {TDocTypeExt::dteAsAdvice, u"Новое уведомление о согласии", u"ASADVICE_NUM",
         u"and oc.order_type_id in ('ASADVICE')", u"уведомления"},
    };
    for (const TNewOrderKind &row : kinds) {
        if (row.Kind == kind)
            return row;
    }
    throw EArgumentError(u"Неизвестный тип нового поручения"_s);
}

TfrmNewOrder::TfrmNewOrder(TDocTypeExt kind, QWidget *parent)
    : TfrmBaseDialog(parent)
    , ui(std::make_unique<Ui::TfrmNewOrder>())
    , m_kind(kind)
    , m_counter(QString::fromUtf16(newOrderKind(kind).Counter))
{
    ui->setupUi(pnBody());
    // The right is read again at OK: it may have been taken away while the dialog was open.
    SetOkPermission(u"CREATE"_s);
    setupLookups();
    ui->ed_execute_tm->SetDefaultSeconds(0);
    ui->ed_expirat_tm->SetDefaultSeconds(59);
    SetComponentsRequired({ui->ed_deposit_c, ui->ed_contrag_c, ui->ed_contr_d_id, ui->ed_createdate,
                           ui->ed_pattern_name, ui->ed_ORDER_T_ID, ui->ed_execute_dt,
                           ui->ed_execute_tm, ui->ed_expirat_dt, ui->ed_expirat_tm},
                          true);
    connect(ui->ed_ORDER_T_ID, &TCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                // Only these two circumstances count as a finished choice; after another kind of
                // change the expiry date and the execution panel stay as they are.
                if (circumstances == TChangeCircumstances::ccOnExit ||
                    circumstances == TChangeCircumstances::ccAfterDialog)
                    ed_ORDER_T_IDChange();
            });
    // Lets eventFilter notice when the initiator field gets the focus, the moment its lookup is
    // set up for the chosen receiver.
    ui->ed_contrag_c->installEventFilter(this);
    for (TCodeEdit *code : {ui->ed_deposit_c, ui->ed_contrag_c})
        FitCodeEditToItsCodes(*code);
    FormCreate();
}

TfrmNewOrder::~TfrmNewOrder() = default;

bool TfrmNewOrder::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here: it still goes on to the base class, so the field gets its
    // focus as usual.
    if (watched == ui->ed_contrag_c && event->type() == QEvent::FocusIn)
        ed_contrag_cEnter();
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmNewOrder::setupLookups()
{
    SetupCodeNameLookup(*ui->ed_deposit_c, u"person_code"_s, u"short_name"_s,
                        u"Возможные получатели"_s, ui->ed_deposit_c_name);
    SetupCodeNameLookup(*ui->ed_contrag_c, u"person_code"_s, u"short_name"_s,
                        u"Возможные инициаторы"_s, ui->ed_contrag_c_name);
    // A first list of all persons, in place until the field is entered and ed_contrag_cEnter sets
    // it up again.
    ui->ed_contrag_c->SetSQLText(u"select * from persons"_s);
    SetupCodeNameLookup(*ui->ed_ORDER_T_ID, u"order_type_id"_s, u"order_name"_s,
                        u"Поручения депо"_s);
    ui->ed_ORDER_T_ID->SetNameMemo(ui->Memo1);
}

bool TfrmNewOrder::Execute()
{
    return exec() == Accepted;
}

void TfrmNewOrder::InitData()
{
    TfrmBaseDialog::InitData();
    // FormCloseQuery takes an id above 0 as a stored order, so the start value must not be
    // positive.
    m_newDocId = -1;
    const TNewOrderKind &kind = newOrderKind(m_kind);
    setWindowTitle(QString::fromUtf16(kind.Caption));
    QString receivers = u"select * from q_deposit"_s;
    // For a direction the list of receivers is cut down to this one code.
    if (m_kind == TDocTypeExt::dteDirection)
        receivers += u" where person_code = 'QVT000000000'"_s;
    ui->ed_deposit_c->SetSQLText(receivers);
    // The join yields a type once for each of its active descriptors; distinct brings that down to
    // one row.
    ui->ed_ORDER_T_ID->SetSQLText(
        u"select distinct oc.order_type_id, oc.order_name from order_codes oc inner join "
        "order_descriptors od on oc.order_type_id = od.order_type_id where od.isactive = 'Y' "
        "and oc.doc_type = 'ORDER' and oc.in_use = 'Y' "_s +
        QString::fromUtf16(kind.CodeCondition) + u" order by oc.order_type_id"_s);
    ui->ed_contr_d_id->setText(DocCounters().NextValue(m_counter));
    const QString word = QString::fromUtf16(kind.LabelWord);
    ui->lbDeposit->setText(u"Получатель %1"_s.arg(word));
    ui->lbContrag->setText(u"Инициатор %1"_s.arg(word));
    const bool pattern = m_kind == TDocTypeExt::dtePattern;
    ui->Panel5->setVisible(pattern);
    ui->Panel6->setVisible(!pattern);
    ui->pnlExecuteDate->setVisible(m_kind == TDocTypeExt::dteOrder);
    // The lookup's condition lets only this code through for a notice of consent, so it is filled
    // in for the user.
    if (m_kind == TDocTypeExt::dteAsAdvice)
        ui->ed_ORDER_T_ID->SetCode(u"ASADVICE"_s);

    const QDate today = QDate::currentDate();
    ui->ed_execute_dt->SetDate(today);
    ui->ed_createdate->SetDate(today);
    // Together with today this makes 90 days: from 1 January to 31 March in a common year.
    ui->ed_expirat_dt->SetDate(today.addDays(89));
    ui->ed_execute_tm->SetTime(QTime(0, 0));
    ui->ed_expirat_tm->SetTime(QTime(23, 59));
    ui->ed_deposit_c->SetCode(QString::fromUtf16(kDepositoryParticipantCode));
    ui->ed_contrag_c->SetCode(GetOwnCode());
}

void TfrmNewOrder::ed_ORDER_T_IDChange()
{
    const QString code = ui->ed_ORDER_T_ID->text();
    const int period = GetOrderTypePeriods(code);
    // The execution day counts as the first day of the period, hence the minus one: a period of 30
    // starting on 1 March ends on 30 March.
    ui->ed_expirat_dt->SetDate(ui->ed_execute_dt->Date().addDays(period - 1));
    if (code == u"13/0"_s) {
        ui->ed_expirat_dt->SetDate(QDate(2004, 12, 31));
        ui->ed_expirat_tm->SetTime(QTime(23, 59, 59));
    }
    // For the other kinds InitData has hidden the execution panel, and it must stay hidden
    // whatever code is chosen.
    if (m_kind != TDocTypeExt::dteOrder)
        return;
    // An order whose code is in this comma-separated setting has no execution period to enter.
    // Hiding the panel also switches off the period check in CheckBeforeSave, which looks at the
    // panel's state.
    const QString withoutPeriod = GetControlVar(
        u"SYS"_s, u"ORD_WO_EXEC_P"_s, u"Перечень кодов опер.без пер.исп. (через ',')"_s, u"62"_s);
    ui->pnlExecuteDate->setVisible(!IsWordInList(code, withoutPeriod, u","));
}

void TfrmNewOrder::ed_contrag_cEnter()
{
    // Repeated at each entry, because the receiver may have been changed since the last one.
    SetupContragentCodeEdit(*ui->ed_contrag_c, ui->ed_deposit_c->text());
}

QDateTime TfrmNewOrder::executeDateTime() const
{
    return QDateTime(ui->ed_execute_dt->Date(), ui->ed_execute_tm->Time());
}

QDateTime TfrmNewOrder::expiryDateTime() const
{
    return QDateTime(ui->ed_expirat_dt->Date(), ui->ed_expirat_tm->Time());
}

// Decides whether CheckBeforeSave looks at the number and the dates; patterns and notices of
// consent go without those checks.
bool TfrmNewOrder::checksNumberAndPeriod() const
{
    return m_kind == TDocTypeExt::dteOrder || m_kind == TDocTypeExt::dteDirection;
}

// Collects the faults instead of stopping at the first, so the user sees them together, one to a
// line. The text comes back empty when there are none.
void TfrmNewOrder::CheckBeforeSave(QString &errorText)
{
    QStringList errors;
    if (ui->ed_deposit_c->text().trimmed().isEmpty())
        errors << u" - Не указан получатель документа"_s;
    if (ui->ed_contrag_c->text().trimmed().isEmpty())
        errors << u" - Не указан инициатор документа"_s;
    if (!ui->ed_ORDER_T_ID->Found())
        errors << u" - Неправильный код операции"_s;
    if (checksNumberAndPeriod()) {
        const QString number = ui->ed_contr_d_id->text();
        if (number.trimmed().isEmpty())
            errors << u" - Не указан исходящий № документа"_s;
        // Blanks at the ends count too, as SaveData stores the number untrimmed: 18 characters
        // pass, 19 do not.
        if (number.size() > 18)
            errors << u" - Исходящий № документа не должен привышать 18 символов"_s;
        const QDate created = ui->ed_createdate->Date();
        if (!IsOrderNumberUnique(number, ui->ed_ORDER_T_ID->text(), 0, created))
            errors << u" - Номер и дата формирования документа должны быть уникальны"_s;
        // isHidden() tells whether the panel itself was hidden; isVisible() would also be false
        // whenever a parent is not shown, and the check would then be skipped wrongly.
        if (!ui->pnlExecuteDate->isHidden() && executeDateTime() > expiryDateTime())
            errors << u" - Неправильный период исполнения"_s;
        // The creation date is taken at midnight, so a document created and executed on the same
        // day passes at any hour. This check runs with the panel hidden too, against the date its
        // field still holds.
        if (QDateTime(created, QTime(0, 0)) > executeDateTime())
            errors << u" - Дата формирования документа больше даты периода исполнения"_s;
    }
    if (m_kind == TDocTypeExt::dtePattern && ui->ed_pattern_name->text().trimmed().isEmpty())
        errors << u" - Не указано название шаблона"_s;
    errorText.clear();
    for (const QString &error : errors)
        errorText += error + u"\r\n"_s;
}

void TfrmNewOrder::SaveData()
{
    // Only a pattern has a document type of its own here; the other three kinds are stored as
    // dtOrder.
    const TDocType type =
        m_kind == TDocTypeExt::dtePattern ? TDocType::dtPattern : TDocType::dtOrder;
    // The number and the creation date go into both the document's row and the orders row; taking
    // each from one variable keeps the two rows alike.
    const QString number = ui->ed_contr_d_id->text();
    const QDateTime created(ui->ed_createdate->Date(), QTime(0, 0));
    TTransactionScope transaction;
    const int docId = InsertDocument(type, number, TDocStatus::dsEdit, created);
    // The dialog's document is the one the server stored: known at the commit, or, for a commit
    // lost on the way, once the server says so (see FormCloseQuery).
    m_saveUnsettled = true;
    // The outcome may become known after the dialog is gone; the guarded pointer is null then and
    // nothing is touched. Without a commit the flag is cleared all the same and the id stays
    // unset, which tells FormCloseQuery that no order was stored.
    AfterTransactionEnds([dialog = QPointer<TfrmNewOrder>(this), docId](bool committed) {
        if (!dialog)
            return;
        dialog->m_saveUnsettled = false;
        if (committed)
            dialog->m_newDocId = docId;
    });
    // Refuses an operation code that another workstation made inactive meanwhile.
    const int orderDescId = GetActiveOrderDescId(ui->ed_ORDER_T_ID->text());
    ExecSQLFmt(u"insert into orders (doc_id, deposit_c, contrag_c, contr_d_id, createdate, "
               "execute_dt, expirat_dt, order_desc_id, description, created_by) values (:doc_id, "
               ":deposit_c, :contrag_c, :contr_d_id, :createdate, :execute_dt, :expirat_dt, "
               ":order_desc_id, :description, :created_by)"_s,
               {{u"doc_id"_s, docId},
                {u"deposit_c"_s, ui->ed_deposit_c->text()},
                {u"contrag_c"_s, ui->ed_contrag_c->text()},
                {u"contr_d_id"_s, number},
                {u"createdate"_s, created},
                {u"execute_dt"_s, executeDateTime()},
                {u"expirat_dt"_s, expiryDateTime()},
                {u"order_desc_id"_s, orderDescId},
                {u"description"_s,
                 m_kind == TDocTypeExt::dtePattern ? ui->ed_pattern_name->text() : u""_s},
                {u"created_by"_s, DocManagerUserId()}});
    transaction.Commit();
}

bool TfrmNewOrder::FormCloseQuery(int &modalResult)
{
    // An OK whose commit was lost on the way: the server says what became of its order before
    // the dialog does anything more, so that no order is stored twice or left behind. Stored,
    // the dialog ends with it however it is closed now (the editor opens on it, and cancelling
    // there discards it with its number); not stored, the dialog goes on as before that OK.
    if (m_saveUnsettled) {
        // Settling may throw although the outcome has become known. The flag tells the cases
        // apart: still set, the exception goes on and the question stays open; cleared, the
        // callback has run, so the exception is dropped and m_newDocId decides.
        try {
            SettleLostCommit();
        } catch (const Exception &) {
            if (m_saveUnsettled)
                throw; // not known yet
        }
        if (m_newDocId > 0) {
            modalResult = Accepted;
            return true;
        }
    }
    return TfrmBaseDialog::FormCloseQuery(modalResult);
}

void TfrmNewOrder::CancelData()
{
    ReturnDocNumber();
}

void TfrmNewOrder::ReturnDocNumber()
{
    DocCounters().ReturnValue(m_counter, ui->ed_contr_d_id->text());
}

void RegisterNewOrderDialog()
{
    // The program entry may run more than once in one process (its tests): once is enough.
    if (NewDocDialogs().Find(TNewDocDialogKind::Order))
        return;
    NewDocDialogs().Register(TNewDocDialogKind::Order, [](const TNewDocRequest &request) {
        // The main window is asked for at each request, not at registration, so it need not exist
        // yet when this function runs. The caller owns the dialog through the returned pointer.
        return std::make_unique<TfrmNewOrder>(request.Kind, MainForm());
    });
}

} // namespace tarn
