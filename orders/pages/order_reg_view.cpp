/*
 * Shows and edits the registration data of an order and passes its key values to the other pages
 * through the shared parameter store. Open loads the row, stores the order type and participants,
 * then sets up panels, captions and lookups from them. Edits go through bound controls into
 * tblOrder, and Deactivate and SyntaxCheck publish them again. CanSave gives the reason that stops
 * a save, while SyntaxCheck collects messages in the shared checker. Both leave the period out
 * when its panel is hidden, so the panel choice is also a rule for checking.
 */
#include "order_reg_view.h"

#include "report_periods.h"

#include "ui_order_reg_view.h"

#include <documents/codes/doc_codes.h>
#include <documents/codes/doc_types_ext.h>
#include <documents/store/doc_orders.h>
#include <foundation/core/program_locale.h>
#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>
#include <ui/checks/check_messages.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/controls/component_state.h>

#include <QEvent>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Compared with the receiver's text to tell the depository from other receivers. The query Open
// builds for a direction holds the same code as a literal, so the two must change together.
static constexpr char16_t kRegViewDepository[] = u"QVT000000000";
// The characters of a participant code.
static constexpr char16_t kRegViewCodeChars[] =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()+:?";

// Sets what does not depend on the document: lookups, bindings and required marks. The queries
// given to the receiver and initiator here are starting values, which Open and the focus handlers
// replace.
TfrmOrderRegView::TfrmOrderRegView(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrderRegView>())
{
    ui->setupUi(RzPanel1());
    SetupDepositorLookup(*ui->ed_deposit_c, ui->ed_deposit_c_name, u"Возможные получатели"_s);
    ui->ed_deposit_c->SetSQLText(u"select * from q_deposit"_s);
    SetupDepositorLookup(*ui->ed_contrag_c, ui->ed_contrag_c_name, u"Депоненты"_s);
    ui->ed_contrag_c->SetSQLText(u"select * from q_persons"_s);
    TCodeEdit &code = *ui->ed_ORDER_T_ID;
    code.SetFieldCode(u"order_type_id"_s);
    code.SetFieldName(u"order_name"_s);
    code.SetCaptionCode(u"Код"_s);
    code.SetCaptionName(u"Наименование"_s);
    code.SetCaptionDialog(u"Поручения депо"_s);
    code.SetNameMemo(ui->Memo1);
    code.SetTableReadOnly(true);
    code.SetReadOnly(true);
    // Only order types with at least one active descriptor are found.
    code.SetSQLText(u"select oc.order_type_id, oc.order_name from order_codes oc "
                    "where exists (select 1 from order_descriptors od where "
                    "od.order_type_id = oc.order_type_id and od.isactive = 'Y') "
                    "order by oc.order_type_id"_s);
    // The ends get different default seconds, 0 for the start and 59 for the expiry, so a period
    // given to the minute takes in its last minute.
    ui->ed_execute_tm->SetDefaultSeconds(0);
    ui->ed_expirat_tm->SetDefaultSeconds(59);
    ui->ed_reg_dt->SetReadOnly(true);
    // A changed copy of the palette has to be set back, since changing the copy alone does not
    // affect the memo.
    QPalette rejected = ui->mmRejected->palette();
    rejected.setColor(QPalette::Text, Qt::red);
    ui->mmRejected->setPalette(rejected);

    ds->Bind(ui->ed_contr_d_id, u"contr_d_id"_s);
    ds->BindControl(ui->ed_createdate, u"createdate"_s);
    ds->Bind(ui->DBEdit1, u"description"_s);
    ds->BindControl(ui->ed_deposit_c, u"deposit_c"_s);
    ds->BindControl(ui->ed_contrag_c, u"contrag_c"_s);
    ds->Bind(ui->ed_reg_n, u"reg_n"_s);
    ds->BindControl(ui->ed_reg_dt, u"reg_dt"_s);
    // Date and time are separate edits over one field, here and for expirat_dt, so each pair shows
    // and changes a single date-time value.
    ds->BindControl(ui->ed_execute_dt, u"execute_dt"_s);
    ds->BindControl(ui->ed_execute_tm, u"execute_dt"_s);
    ds->BindControl(ui->ed_expirat_dt, u"expirat_dt"_s);
    ds->BindControl(ui->ed_expirat_tm, u"expirat_dt"_s);
    ds->Bind(ui->mmRejected, u"rejected"_s);
    SetComponentsRequired({ui->ed_contr_d_id, ui->ed_createdate, ui->ed_execute_dt,
                           ui->ed_execute_tm, ui->ed_expirat_dt, ui->ed_expirat_tm},
                          true);

    // The signal also comes for other circumstances. Only leaving the edit counts, so the
    // initiator's lookup is not switched while the receiver is still being entered.
    connect(ui->ed_deposit_c, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) {
                if (circumstances == TChangeCircumstances::ccOnExit)
                    ed_deposit_cExit();
            });
    // Entering the initiator is noticed through its focus event, which eventFilter turns into
    // ed_contrag_cEnter.
    ui->ed_contrag_c->installEventFilter(this);
}

TfrmOrderRegView::~TfrmOrderRegView() = default;

bool TfrmOrderRegView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ed_contrag_c && event->type() == QEvent::FocusIn)
        ed_contrag_cEnter();
    // The event is passed on in either case: the lookup is only prepared here and focus handling
    // goes on as usual.
    return TfrmBaseOrderView::eventFilter(watched, event);
}

bool TfrmOrderRegView::isOrder() const
{
    return Params() && Params()->GetStr(u"DocType"_s) == u"ORDER"_s;
}

bool TfrmOrderRegView::periodShown() const
{
    // Whether the page shows it, also while the page itself is not on screen.
    return !ui->pnPeriod->isHidden();
}

// A null field becomes an invalid QDateTime, which callers can test with isValid instead of taking
// it for a real date.
QDateTime TfrmOrderRegView::fieldDateTime(const QString &fieldName) const
{
    const TField &field = tblOrder->FieldByName(fieldName);
    return field.IsNull() ? QDateTime() : field.AsDateTime();
}

// Gives the noun that ends both captions, so a direction reads "Получатель распоряжения". Kinds
// without a case of their own are called an order.
static QString regViewGenitive(TDocTypeExt kind)
{
    switch (kind) {
    case TDocTypeExt::dteDirection:
        return u"распоряжения"_s;
    case TDocTypeExt::dteAsAdvice:
        return u"уведомления"_s;
    default:
        return u"поручения"_s;
    }
}

// Read from the label, so messages use the wording Open chose for this kind of document.
QString TfrmOrderRegView::ReceiverCaption() const
{
    return ui->lbDeposit->text();
}

QString TfrmOrderRegView::InitiatorCaption() const
{
    return ui->lbContrag->text();
}

// The order of steps matters. The base must load the row before the panels look at it, and
// OrderType must be in the store before it is read back for the panels and the document kind. The
// execution state comes after showPanels, which hides its panel.
void TfrmOrderRegView::Open(int docId)
{
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Рег. форма"_s);
    TParamStore &params = *Params();
    {
        TQuerySlot head;
        TQVTQuery &query = head.Open(
            u"select od.order_type_id, od.isactive, o.deposit_c, o.contrag_c from orders o, "
            "order_descriptors od where o.doc_id = :doc_id and od.order_desc_id = "
            "o.order_desc_id"_s,
            {{u"doc_id"_s, docId}});
        params.SetStr(u"OrderType"_s, query.GetStr(u"order_type_id"_s));
        params.SetStr(u"Receiver"_s, query.GetStr(u"deposit_c"_s));
        params.SetStr(u"Initiator"_s, query.GetStr(u"contrag_c"_s));
        query.Close();
    }
    const QString orderType = params.GetStr(u"OrderType"_s);
    ui->ed_ORDER_T_ID->SetCode(orderType);
    showPanels(orderType);

    const TDocTypeExt kind = GetDocTypeExt(params.GetStr(u"DocType"_s), orderType);
    const QString genitive = regViewGenitive(kind);
    ui->lbDeposit->setText(u"Получатель "_s + genitive);
    ui->lbContrag->setText(u"Инициатор "_s + genitive);
    // A direction goes to the depository alone. Its receiver query is the initiator's current
    // query with a where clause added, so that query must not have a where of its own.
    QString receivers = u"select * from q_deposit"_s;
    if (kind == TDocTypeExt::dteDirection)
        receivers = ui->ed_contrag_c->GetSQLText() + u" where person_code = 'QVT000000000'"_s;
    ui->ed_deposit_c->SetSQLText(receivers);
    showExecutionState();
    publishParams();
}

// Starts from a fixed layout each time, so a panel shown for the previous document does not stay.
// Later rules override earlier ones, and their order is therefore part of the result.
void TfrmOrderRegView::showPanels(const QString &orderType)
{
    const TParamStore &params = *Params();
    const QString status = params.GetStr(u"DocStatus"_s);
    // The design's layout, which the rules below change.
    ui->pnNums->show();
    ui->pnPattern->hide();
    ui->pnPeriod->show();
    ui->pnRegNums->hide();
    ui->pnRejected->hide();
    ui->pnConditionOfExecution->hide();

    if (status == u"ACCEPT"_s || status == u"EXECUTE"_s || status == u"NEXECUTE"_s)
        ui->pnRegNums->show();
    if (status == u"NACCEPT"_s)
        ui->pnRejected->show();
    // Data already in the row shows its panel whatever the status is, so a stored number or
    // rejection reason is not hidden by a later status.
    if (!tblOrder->GetStr(u"reg_n"_s).isEmpty())
        ui->pnRegNums->show();
    if (!tblOrder->GetStr(u"rejected"_s).isEmpty())
        ui->pnRejected->show();

    const QString docType = params.GetStr(u"DocType"_s);
    const bool pattern = docType == u"PATTERN"_s;
    // The list of types without a period comes from a system setting with "62" as default. With
    // that default, an ORDER of type 62 keeps the number panel and loses only the period. A
    // PATTERN loses the period too, and has its name panel in place of the numbers.
    const bool withoutPeriod =
        docType == u"ORDER"_s &&
        IsWordInList(orderType,
                     GetControlVar(u"SYS"_s, u"ORD_WO_EXEC_P"_s,
                                   u"Перечень кодов опер.без пер.исп. (через ',')"_s, u"62"_s),
                     u",");
    if (pattern || withoutPeriod) {
        ui->pnPattern->setVisible(pattern);
        ui->pnNums->setVisible(!pattern);
        ui->pnPeriod->hide();
    }
    // Comes last because an advice has neither period nor registration numbers, even if the status
    // or a stored number has just shown that panel.
    if (GetDocTypeExt(docType, orderType) == TDocTypeExt::dteAsAdvice) {
        ui->pnPeriod->hide();
        ui->pnRegNums->hide();
    }
}

// Only an accepted order is looked up. In other cases, or when the view has no row, the panel
// stays hidden as showPanels left it.
void TfrmOrderRegView::showExecutionState()
{
    if (Params()->GetStr(u"DocStatus"_s) != u"ACCEPT"_s)
        return;
    TQuerySlot answer;
    TQVTQuery &query = answer.Open(u"select * from v_order_request where doc_id = :doc_id"_s,
                                   {{u"doc_id"_s, DocID()}});
    if (!query.IsEmpty()) {
        ui->mmConditionOfExecution->setPlainText(
            query.GetDateTime(u"info_date"_s).toString(u"dd.MM.yyyy hh:mm"_s) + u' ' +
            query.GetStr(u"info_text"_s));
        ui->pnConditionOfExecution->show();
    }
    query.Close();
}

// Reads the row, not the controls, so the store gets what the fields hold. OrderType is not among
// the values: Open alone sets it.
void TfrmOrderRegView::publishParams()
{
    TParamStore &params = *Params();
    // A null end is published as an empty string, which lets readers of the store tell a missing
    // end from a date.
    const auto periodEnd = [this](const QString &field) {
        const QDateTime value = fieldDateTime(field);
        return value.isValid() ? value.toString(u"dd.MM.yyyy hh:mm:ss"_s) : QString();
    };
    params.SetStr(u"DocDate"_s, DateToProgramText(fieldDateTime(u"createdate"_s).date()));
    params.SetStr(u"DocNum"_s, tblOrder->GetStr(u"contr_d_id"_s));
    params.SetStr(u"Initiator"_s, tblOrder->GetStr(u"contrag_c"_s));
    params.SetStr(u"Receiver"_s, tblOrder->GetStr(u"deposit_c"_s));
    params.SetStr(u"execute_dt"_s, periodEnd(u"execute_dt"_s));
    params.SetStr(u"expirat_dt"_s, periodEnd(u"expirat_dt"_s));
}

void TfrmOrderRegView::Deactivate()
{
    publishParams();
}

bool TfrmOrderRegView::RowOpen() const
{
    return tblOrder->Active();
}

// The comparison is with midnight of the day. If execute_dt is already exactly that, nothing is
// touched and edit mode is not even asked for. The same day with another time still counts as
// different and is moved.
void TfrmOrderRegView::MoveExecutionTo(QDate day)
{
    const QDateTime execute = fieldDateTime(u"execute_dt"_s);
    if (execute == QDateTime(day, QTime(0, 0)) || !EnsureEditMode())
        return;
    const TMovedRegistration moved =
        MovedRegistration(execute, fieldDateTime(u"expirat_dt"_s), day);
    tblOrder->FieldByName(u"execute_dt"_s).SetValue(moved.Execute);
    // A missing expiry stays missing, and one that did not change is not written again.
    if (moved.Expire.isValid() && moved.Expire != fieldDateTime(u"expirat_dt"_s))
        tblOrder->FieldByName(u"expirat_dt"_s).SetValue(moved.Expire);
    // Publishes the new dates at once, as leaving the page would, because the move can come while
    // the user is elsewhere.
    Deactivate();
}

// Switches the initiator's query and dialog caption together: counterparties when the receiver is
// the depository, clients and investors otherwise.
void TfrmOrderRegView::ed_deposit_cExit()
{
    const bool depository = ui->ed_deposit_c->text() == QStringView(kRegViewDepository);
    ui->ed_contrag_c->SetSQLText(depository ? u"select * from q_contrag "_s
                                            : u"select * from q_clients "_s);
    ui->ed_contrag_c->SetCaptionDialog(u"Возможные инициаторы / %1"_s.arg(
        depository ? u"Доверители"_s : u"Инвесторы и клиенты"_s));
}

// Done on entering rather than once, so the lookup follows the receiver as it stands at that
// moment.
void TfrmOrderRegView::ed_contrag_cEnter()
{
    SetupContragentDBCodeEdit(*ui->ed_contrag_c, ui->ed_deposit_c->text());
}

// Returns false with the reason filled in when the save must not go on. Documents other than an
// ORDER pass without checks. Within an order the uniqueness test runs only once the number has
// passed the tests before it.
bool TfrmOrderRegView::CanSave(QString &reason)
{
    if (!isOrder())
        return true;
    const QString number = tblOrder->GetStr(u"contr_d_id"_s);
    reason.clear();
    if (number.isEmpty())
        reason = u"Исходящий номер документа не может быть пустым"_s;
    if (!IsValidDocNumber(number))
        reason = u"Исходящий номер документа может содержать только следующие символы: "
                 "\r0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?\r\n"_s;
    const QDateTime created = fieldDateTime(u"createdate"_s);
    const QDateTime start = fieldDateTime(u"execute_dt"_s);
    const QDateTime end = fieldDateTime(u"expirat_dt"_s);
    if (reason.isEmpty() &&
        !IsOrderNumberUnique(number, Params()->GetStr(u"OrderType"_s), DocID(), created.date()))
        reason = u"Номер и дата формирования документа должны быть уникальны"_s;
    // Equal ends are accepted; only a start after the end is refused. A hidden period is not
    // judged, since the user could not correct it.
    if (reason.isEmpty() && periodShown() && start > end)
        reason = u"Неправильный период исполнения"_s;
    if (!reason.isEmpty())
        return false;
    // Full date-times are compared, not days, so the time of forming counts as well.
    if (periodShown() && created > start) {
        reason = u"Дата формирования поручения больше даты периода исполнения"_s;
        return false;
    }
    return true;
}

// The documents row is written only if the number or date changed, and before the base saves the
// order itself. An empty forming date is written as null.
void TfrmOrderRegView::Save()
{
    // The number is bound: its allowed characters include the apostrophe.
    if (IsFieldChanged(u"contr_d_id"_s) || IsFieldChanged(u"createdate"_s)) {
        const QDateTime created = fieldDateTime(u"createdate"_s);
        ExecSQLFmt(u"update documents set doc_num = :doc_num, doc_date = :doc_date "
                   "where doc_id = :doc_id"_s,
                   {{u"doc_num"_s, tblOrder->GetStr(u"contr_d_id"_s)},
                    {u"doc_date"_s, created.isValid() ? QVariant(created.date()) : QVariant()},
                    {u"doc_id"_s, DocID()}});
    }
    TfrmBaseOrderView::Save();
}

// An empty code gets one message and ends the check, since length and characters would add
// nothing. Otherwise both remaining checks run and may both report. A length other than 12 is only
// a warning, while a character outside the list is an error.
void TfrmOrderRegView::checkParticipantCode(QWidget *edit, const QString &fieldName,
                                            const QString &caption)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const QString code = tblOrder->GetStr(fieldName);
    if (code.isEmpty()) {
        checker.AddError(lvError, RequiredFieldMessage(caption), edit, 0);
        return;
    }
    if (code.size() != 12)
        checker.AddError(lvWarning, FieldLengthMessage(caption, 12), edit, 0);
    if (!StrCharsInList(code, kRegViewCodeChars))
        checker.AddError(lvError,
                         u"В поле \"%1\" не должно содержаться русских символов"_s.arg(caption),
                         edit, 0);
}

// Reports everything it finds instead of stopping at the first problem. The participant codes are
// checked for each document type, the number, date and period only for an ORDER, and the name only
// for a PATTERN.
quint8 TfrmOrderRegView::SyntaxCheck(int docId)
{
    publishParams();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const QString docType = Params()->GetStr(u"DocType"_s);
    if (docType == u"ORDER"_s) {
        if (tblOrder->GetStr(u"contr_d_id"_s).isEmpty())
            checker.AddError(lvError, RequiredFieldMessage(u"Исходящий №"_s), ui->ed_contr_d_id, 0);
        if (tblOrder->FieldByName(u"createdate"_s).IsNull())
            checker.AddError(lvError, RequiredFieldMessage(u"Дата формирования"_s),
                             ui->ed_createdate, 0);
        // No limit is kept as null or 0; the period is counted in whole days.
        const int maxPeriod = GetHdeMaxPeriod(Params()->GetStr(u"OrderType"_s));
        // The first day counts as part of the period. With a limit of 30 and a start on 1 March,
        // start plus 30 days is 31 March: an end on 30 March passes, one on 31 March is reported.
        const QDate start = fieldDateTime(u"execute_dt"_s).date();
        const QDate end = fieldDateTime(u"expirat_dt"_s).date();
        if (periodShown() && maxPeriod > 0 && start.isValid() && end.isValid() &&
            end >= start.addDays(maxPeriod))
            checker.AddError(lvError,
                             u"Установленный период исполнения превышает максимально допустимый"_s,
                             ui->ed_expirat_dt, 0);
    } else if (docType == u"PATTERN"_s && tblOrder->GetStr(u"description"_s).isEmpty()) {
        checker.AddError(lvError, RequiredFieldMessage(u"Название шаблона"_s), ui->DBEdit1, 0);
    }
    checkParticipantCode(ui->ed_deposit_c, u"deposit_c"_s, ReceiverCaption());
    checkParticipantCode(ui->ed_contrag_c, u"contrag_c"_s, InitiatorCaption());
    TfrmBaseOrderView::SyntaxCheck(docId);
    // The checker's level is returned, not the base's result, so messages added by this page and
    // by the base both count.
    return checker.HighestLevel();
}

} // namespace tarn
