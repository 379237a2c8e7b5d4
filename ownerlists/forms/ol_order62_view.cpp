/*
 * Edits one owner-list order as a page: the header fields sit in tblOrder, while the list itself
 * lives in a TDBOrder62 that the page either borrows or creates. Open picks that model, and the
 * later steps reach it through m_list until Close clears the pointer. A new corporate action
 * reference refills the header and rebuilds the rests, after which the summary totals and the
 * read-only states are brought up to date. m_opening and m_filling keep changes made by the code
 * from being handled as user edits. The list editor and the syntax check first make this page's
 * model the open one, and Save writes the header before the list.
 */
#include "ol_order62_view.h"

#include "ui_ol_order62_view.h"

#include "ol_owner_list.h"
#include "ol_summary.h"
#include "ol_texts.h"

#include <documents/services/progress_services.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/value_helpers.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <orders/order_body_table.h>
#include <orders/pages/order_page_lookups.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>
#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/check_kind.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/component_state.h>
#include <ui/edits/date_edit.h>

#include <QDateTime>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QString kNoReference =
    u"Формирование списка невозможно. Необходимо заполнить поле \"Референс КД ЖВТ\""_s;
// Used twice: as the warning that stops the list editor from opening and as an error of the syntax
// check.
const QString kNoDestination = u"Формирование списка невозможно. Необходимо указать назначение"_s;
const QString kUnknownReference =
    u"Указан неизвестный «Референс КД ЖВТ». Невозможно обеспечить полноценную проверку "
    "распоряжения и формируемого списка."_s;

// Goes into the check results as a warning and, with a prefix, into the question the user has to
// confirm.
const QString kNewListReplaces = u"Отправка распоряжения с назначением NEWM приведет к замене ранее "
                                 "предоставленного списка владельцев ценных бумаг."_s;
// The progress window's animation while the order is saved.
constexpr int kSaveAnimation = -2;
const QString kRegisterFirstList =
    u"Формирование изменений списка невозможно. Необходимо зарегистрировать первичный список "
    "владельцев ценных бумаг распоряжением с назначением NEWM"_s;
// The notices of a reference (:reference) for the notice number.
const QString kNoticesOfReference =
    u"select documents.doc_num as doc_num, documents.doc_date as doc_date, ol_advice.c_t_code as "
    "c_t_code, ol_advice.c_t_name as c_t_name from ol_advice left join documents on "
    "ol_advice.doc_id = documents.doc_id where ol_advice.reference = :reference"_s;
// The depositor's (:person_code) own inter-depository accounts.
const QString kOwnAccounts = u"select account_type, account_code from accounts where person_code "
                             "= :person_code and account_type = 'L'"_s;

// A lookup over one dictionary of v_partad_dicts (its codes, and the names in nameEdit).
void setupDictionaryLookup(TDBCodeEdit &edit, const QString &dictionary, const QString &caption,
                           QLineEdit *nameEdit, const QString &onlyCodes = {})
{
    // The dictionary id becomes part of the SQL text, not a parameter; the callers in this source
    // pass constants.
    QString sql = u"select qvt_code, display_value from v_partad_dicts where partad_dict_id = '"_s +
                  dictionary + u"'"_s;
    // The caller supplies the quotes and commas: u"'AMND', 'NEWM'" becomes and qvt_code in
    // ('AMND', 'NEWM'). An empty string leaves the whole dictionary selectable.
    if (!onlyCodes.isEmpty())
        sql += u" and qvt_code in ("_s + onlyCodes + u")"_s;
    SetupCodeLookup(edit, sql, u"qvt_code"_s, u"display_value"_s, caption, nameEdit);
}

// The stored status and keep-status codes of a document, trimmed; empty for a missing one (a
// new order's row is not written yet, a corporate action may come without its document).
struct TStoredDocState
{
    // Compared with EDIT for the order itself and with OLNEW for the corporate action's document.
    QString Status;
    // ARCHIVE here makes listMayOpen ask before it goes on.
    QString Keep;
};

// Opens its query anew on each call, so the callers put the cheap tests, such as a document id
// above zero, in front of it.
TStoredDocState storedDocState(int docId)
{
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(
        u"select doc_status, keep_status from documents where doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (row.IsEmpty())
        return {};
    // The callers compare with ==, so padding left on a code would make the comparison fail.
    return {row.GetStr(u"doc_status"_s).trimmed(), row.GetStr(u"keep_status"_s).trimmed()};
}

// Whether the corporate action has a notice (the newest notice's readers throw without one).
bool hasNotice(int corpActionId)
{
    TQuerySlot slot;
    return !slot.Open(u"select doc_id from ol_advice where corp_action_id = :id"_s,
                      {{u"id"_s, corpActionId}})
                .IsEmpty();
}

} // namespace

// The order of the steps counts: setupUi creates the edits that the lookups and bindings work on,
// and the signals are connected last, so that setting up runs none of the handlers. There is no
// model yet; m_list gets its value in Open.
TfrmOrder62View::TfrmOrder62View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder62View>())
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"ol_order62"_s);
    ui->frmOlSummary->ShowTotals = true;
    setupLookups();
    bindControls();
    connectControls();
    // The click handler runs the editor through this member and looks only at the result code, so
    // another function put here can stand in for the modal exec().
    RunListEditor = [](TfrmO62_OwnerList &editor) { return editor.exec(); };
}

// Most lookups are complete after this. Those of edAndwNum and edDepoAcc only get a first SQL text
// here: its parameters, :reference and :person_code, are supplied by edAndwNumEnter and
// edDepoAccEnter when the edit gets the focus.
void TfrmOrder62View::setupLookups()
{
    setupDictionaryLookup(*ui->edDestination, u"MESF"_s,
                          u"Назначение предоставляемой информации"_s,
                          ui->edDestinationDescribe, u"'AMND', 'NEWM'"_s);
    ui->edDestination->SetNameNotFoundStr(u"Назначение не определено"_s);
    // The left join keeps an action selectable when its type code has no entry in the EVNT
    // dictionary; display_value is then null.
    SetupCodeLookup(*ui->edReferenceKD,
                    u"select ca.doc_id, ca.corp_action_id, ca.reference, ca.corp_action_code, "
                    "ca.fixing_dat, ca.issuer_nam, ca.issuer_cod, ca.r_d_code, ca.finish_dat, "
                    "ca.tfinish_da, ev.display_value, ca.currency_code from ol_corp_actions ca "
                    "left join v_partad_dicts ev on ev.partad_dict_id = 'EVNT' and ev.qvt_code = "
                    "ca.corp_action_code"_s,
                    u"reference"_s, u"corp_action_code"_s, u"Список КД"_s);
    setupDictionaryLookup(*ui->edTypeKD, u"EVNT"_s, u"Типы корпоративных действий"_s,
                          ui->Edit2);
    ui->edTypeKD->SetNameNotFoundStr(u"Тип не определен"_s);
    SetComponentRequired(ui->edFIX_DATE, true);
    SetupCodeLookup(*ui->edCurrency,
                    u"select currency_code, central_bank_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s, ui->edCurrencyName);
    ui->edCurrency->SetNameNotFoundStr(u"Валюта не определена"_s);
    setupDictionaryLookup(*ui->edListType, u"INFR"_s, u"Типы списков"_s, ui->Edit1);
    SetupCodeLookup(*ui->edAndwNum, kNoticesOfReference, u"doc_num"_s, u"c_t_name"_s,
                    u"Список уведомлений по КД"_s);
    SetupCodeLookup(*ui->edDepoAcc, kOwnAccounts, u"account_code"_s, u"account_type"_s,
                    u"Счет депо"_s);
}

// edEndDate is left out on purpose of the data flow: applyCorpAction fills it from the corporate
// action's row, so it is shown but not stored through a binding of this method.
void TfrmOrder62View::bindControls()
{
    ds->BindControl(ui->edDestination, u"message_function"_s);
    ds->BindControl(ui->edReferenceKD, u"corporate_action_reference_qvt"_s);
    ds->Bind(ui->edIssuerCode, u"issuer_code"_s);
    ds->Bind(ui->edIsuerName, u"issuer_name"_s);
    ds->BindControl(ui->edTypeKD, u"corporate_action_code"_s);
    ds->BindControl(ui->edFIX_DATE, u"record_date"_s);
    ds->BindControl(ui->edCurrency, u"currency_code"_s);
    ds->BindControl(ui->edListType, u"information_indicator"_s);
    ds->BindControl(ui->edAndwNum, u"out_doc_num"_s);
    ds->BindControl(ui->edOutDocDate, u"out_doc_date"_s);
    ds->BindControl(ui->edDepoAcc, u"account_code"_s);
}

void TfrmOrder62View::connectControls()
{
    // These connections do not tell a user's edit from a change made by the code. The handlers do
    // that themselves, by m_opening and, depending on the handler, by m_filling, State() or a
    // comparison with the last accepted text.
    connect(ui->edDestination, &TCustomCodeEdit::codeChanged, this,
            [this] { edDestinationCodeChange(); });
    connect(ui->edReferenceKD, &TCustomCodeEdit::codeChanged, this,
            [this] { edReferenceKDCodeChange(); });
    // A lookup made anew on entry changes no value.
    connect(ui->edDepoAcc, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances why) {
                if (why != TChangeCircumstances::ccOnAfterRefreshDictionary)
                    edDepoAccCodeChange();
            });
    connect(ui->edAndwNum, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances why) {
                if (why != TChangeCircumstances::ccOnAfterRefreshDictionary)
                    edAndwNumExit();
            });
    // The SQL of these two edits depends on the initiator, the corporate action and the reference,
    // which may change while the page is open. The filter therefore renews it at each FocusIn.
    ui->edDepoAcc->installEventFilter(this);
    ui->edAndwNum->installEventFilter(this);
    connect(ui->btShowRegisterList, &QPushButton::clicked, this,
            &TfrmOrder62View::btShowRegisterListClick);
}

TDBCodeEdit *TfrmOrder62View::edDestination() const
{
    return ui->edDestination;
}

TDBCodeEdit *TfrmOrder62View::edReferenceKD() const
{
    return ui->edReferenceKD;
}

QLineEdit *TfrmOrder62View::edEndDate() const
{
    return ui->edEndDate;
}

QPushButton *TfrmOrder62View::btShowRegisterList() const
{
    return ui->btShowRegisterList;
}

TfrmOlSummary *TfrmOrder62View::frmOlSummary() const
{
    return ui->frmOlSummary;
}

TDBCodeEdit *TfrmOrder62View::edDepoAcc() const
{
    return ui->edDepoAcc;
}

TDBCodeEdit *TfrmOrder62View::edAndwNum() const
{
    return ui->edAndwNum;
}

QLineEdit *TfrmOrder62View::edCurrencyName() const
{
    return ui->edCurrencyName;
}

TfrmOrder62View::~TfrmOrder62View()
{
    // Unhooks the model from the open-list pointer before the member m_model frees it; otherwise
    // that pointer could outlive its object. The qualified name makes plain that no override of a
    // derived class runs from a destructor.
    TfrmOrder62View::Close();
}

void TfrmOrder62View::Open(int docId)
{
    // Stays true up to the last line of Open. The change handlers return early meanwhile, so
    // loading the stored values asks the user nothing and rebuilds no rests by way of a signal.
    m_opening = true;
    // The open list is this document's when its caller made it; any other (a quick view's, an
    // editor's of another order) stays with its page, which still shows it.
    TDBOrder62 *open = OpenOrder62Model();
    // With docId 15 and an open model of document 15, m_list borrows that model and the page does
    // not own it. With an open model of document 16, or none at all, the page creates its own
    // model and makes it the open one.
    if (open && open->DocID() == docId) {
        m_list = open;
    } else {
        m_model = std::make_unique<TDBOrder62>(docId);
        m_model->SetOrderDataSet(tblOrder);
        m_list = m_model.get();
        SetOpenOrder62Model(m_list);
    }
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Распоряжение"_s);
    // Comes before the model reads the field, so that the model starts from the value after
    // defaulting and not from an empty one.
    SetDefaultValue(u"message_function"_s, u"NEWM"_s);
    TDBOrder62 &model = *m_list;
    model.SetMessageFunction(FieldText(u"message_function"_s));
    // The baseline for edReferenceKDCodeChange: equal text counts as no change, and a refused
    // change is put back to this value.
    m_enteredReference = ui->edReferenceKD->text();
    applyCorpAction();
    storeParams();
    ui->frmOlSummary->ReadOnlyDocument = ParamIsYes(u"ReadOnly"_s);
    ui->frmOlSummary->Bind(&model);
    ui->frmOlSummary->SetMessageKind(model.MessageFunction());
    ui->frmOlSummary->RefreshTotals();
    updateControlStates();
    QPalette palette = ui->edEndDate->palette();
    // The other branch takes WindowText and not the present Text colour, which may still be red
    // from an earlier Open of the same page.
    palette.setColor(QPalette::Text, DeadlineIsNear() ? Qt::red : palette.color(QPalette::WindowText));
    ui->edEndDate->setPalette(palette);
    m_opening = false;
}

// Reads the first ten characters of the shown text, so of two days only the first counts. If today
// is the 10th, deadlines on the 10th, 11th and 12th are near, those on the 9th and 13th are not.
// Text that is empty or no day gives an invalid date and thus false.
bool TfrmOrder62View::DeadlineIsNear() const
{
    const QDate deadline = QDate::fromString(ui->edEndDate->text().left(10), u"dd.MM.yyyy"_s);
    const QDate today = Today();
    return deadline.isValid() && deadline >= today && deadline <= today.addDays(2);
}

// Blank text is answered without a lookup; otherwise an id above zero means found, the same test
// edReferenceKDCodeChange applies.
bool TfrmOrder62View::referenceFound() const
{
    return !ui->edReferenceKD->text().trimmed().isEmpty() &&
           GetCorpActionIDByReference(ui->edReferenceKD->text().trimmed()) > 0;
}

// Brings the page in line with the text in edReferenceKD, on opening and after an accepted change.
// A known reference hands its action to the model and, if the action is new, refills the header
// and the rests; an empty or unknown one detaches the list from any action. clearBlocks takes
// effect only in State() 1, where it carries the user's consent down to BuildRestsFromCorpAction.
void TfrmOrder62View::applyCorpAction(bool clearBlocks)
{
    // Mutes edDepoAccCodeChange and edAndwNumExit while the header is filled; without it, writing
    // account_code could make the handler build the rests a second time. The old value comes back
    // on every way out, exceptions included.
    const QScopedValueRollback filling(m_filling, true);
    TDBOrder62 &model = *m_list;
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    ui->frmOlSummary->SetViewOnly(readOnly);
    TQuerySlot slot;
    TQVTQuery &action = slot.Open(
        u"select corp_action_id, doc_id, corp_action_code, fixing_dat, issuer_nam, issuer_cod, "
        "r_d_code, finish_dat, tfinish_da, currency_code from ol_corp_actions where reference = "
        ":reference"_s,
        {{u"reference"_s, ui->edReferenceKD->text().trimmed()}});
    const bool shown = State() == 1;
    if (!ui->edReferenceKD->text().trimmed().isEmpty() && !action.IsEmpty()) {
        const int id = action.FieldByName(u"corp_action_id"_s).AsInteger();
        QString end = DayText(action.FieldByName(u"finish_dat"_s).Value());
        const QString trusteeEnd = DayText(action.FieldByName(u"tfinish_da"_s).Value());
        // Two days are joined with a space, finish_dat first. If only tfinish_da is present it
        // stands alone, and DeadlineIsNear then judges by it.
        if (!trusteeEnd.isEmpty())
            end += (end.isEmpty() ? QString() : u" "_s) + trusteeEnd;
        ui->edEndDate->setText(end);
        // An action the model already has leaves the header and the rests alone, so a reopened
        // order keeps its own entries. An empty action code in the row means the header still has
        // to be filled, even if the ids agree.
        const bool newAction = id != model.CorpActionID() || FieldText(u"corporate_action_code"_s).isEmpty();
        if (newAction) {
            model.SetCorpActionID(id);
            // Payment through the nominee is read from the new action.
            model.SetHasCorpAction(true);
            // A row that cannot be edited keeps its stored header; the model still learns the
            // action's id.
            if (IsEditable())
                fillHeaderFromCorpAction(action, shown && clearBlocks);
        }
        // Kept beyond this call because edDepoAccEnter chooses the account dictionary by it. The
        // summary can be edited only if this holds and the page is not read-only.
        m_gs161 = IsLastAdviceGS161(action.FieldByName(u"doc_id"_s).AsInteger());
        ui->frmOlSummary->SetViewOnly(readOnly || !m_gs161);
    } else {
        ui->edEndDate->clear();
        model.SetHasCorpAction(false);
        // -1 stands for no corporate action; storeParams uses the same value when there is no
        // list.
        model.SetCorpActionID(-1);
        ui->frmOlSummary->SetViewOnly(readOnly);
        // Without a corporate action the rests stay as they are, and so do their blocks.
        model.SyncSecBalancesWithRests(false, false);
        if (shown && IsEditable()) {
            ClearFields({u"issuer_name"_s, u"issuer_code"_s, u"corporate_action_code"_s,
                         u"record_date"_s, u"information_indicator"_s, u"out_doc_num"_s,
                         u"out_doc_date"_s, u"account_code"_s});
            // RUB is also what fillHeaderFromCorpAction falls back to for an action without a
            // currency, so the field is not left empty in either case.
            tblOrder->FieldByName(u"currency_code"_s).SetValue(u"RUB"_s);
        }
    }
    // Taken after the fill, so that a later codeChanged with the same account is recognised as no
    // change and does not rebuild the rests.
    m_restsAccount = FieldText(u"account_code"_s).trimmed();
    storeParams();
    ui->frmOlSummary->RefreshTotals();
    updateControlStates();
}

// The header's fields from the corporate action's row, the number and date of its newest notice,
// and the rests of its account.
void TfrmOrder62View::fillHeaderFromCorpAction(TQVTQuery &action, bool clearBlocks)
{
    TDBOrder62 &model = *m_list;
    const int id = action.FieldByName(u"corp_action_id"_s).AsInteger();
    // Overwrites whatever the header field holds; the callers have already decided that the action
    // is new and the row editable.
    const auto copy = [&](const QString &to, const QString &from) {
        tblOrder->FieldByName(to).SetValue(action.FieldByName(from).Value());
    };
    copy(u"issuer_name"_s, u"issuer_nam"_s);
    copy(u"issuer_code"_s, u"issuer_cod"_s);
    copy(u"corporate_action_code"_s, u"corp_action_code"_s);
    copy(u"record_date"_s, u"fixing_dat"_s);
    copy(u"information_indicator"_s, u"r_d_code"_s);
    tblOrder->FieldByName(u"corp_action_id"_s).SetValue(id);
    const QString currency = action.FieldByName(u"currency_code"_s).AsString().trimmed();
    // A currency of spaces is empty after trimming and becomes RUB, while USD stays USD.
    tblOrder->FieldByName(u"currency_code"_s).SetValue(currency.isEmpty() ? u"RUB"_s : currency);
    model.BeginBlockRead();
    // Ends the block read in its destructor, so a query or a rebuild of the rests that throws
    // cannot leave the model inside it.
    struct TEnd
    {
        TDBOrder62 &Model;
        ~TEnd() { Model.EndBlockRead(); }
    } endRead{model};
    TQuerySlot noticeSlot;
    TQVTQuery &notice = noticeSlot.Open(
        u"select documents.doc_num as doc_num, documents.doc_date as doc_date from "
        "ol_advice left join documents on ol_advice.doc_id = documents.doc_id where "
        "ol_advice.reference = :reference order by documents.doc_id desc, "
        "documents.doc_date desc"_s,
        {{u"reference"_s, ui->edReferenceKD->text().trimmed()}});
    // The first row wins: sorted by doc_id downwards, notices 7 and 9 give the number and date of
    // 9. With no notice both fields keep their values.
    if (!notice.IsEmpty()) {
        tblOrder->FieldByName(u"out_doc_num"_s).SetValue(notice.FieldByName(u"doc_num"_s).Value());
        tblOrder->FieldByName(u"out_doc_date"_s).SetValue(notice.FieldByName(u"doc_date"_s).Value());
    }
    // One value serves the header and the rests, so the two agree; applyCorpAction then records it
    // from the field as m_restsAccount.
    const QString account = GetCorpActionAccountCode(id);
    tblOrder->FieldByName(u"account_code"_s).SetValue(account);
    model.BuildRestsFromCorpAction(account, clearBlocks);
}

// Decides whether the reference and the destination may still be changed. The client counts come
// from the summary, not from the model, so after a change of the list RefreshTotals has to run
// before this. Without a list, as after Close, it does nothing.
void TfrmOrder62View::updateControlStates()
{
    TDBOrder62 *model = m_list;
    if (!model)
        return;
    // The model's numbers are 0 for no destination, 1 for NEWM and 2 for AMND.
    const bool amnd = model->MessageFunction() == 2;
    // The clients the summary counts: those of a change ("CHN") folder are the registered
    // list's own and tie the list to no corporate action.
    const bool hasClients =
        ui->frmOlSummary->AddedCount() > 0 || ui->frmOlSummary->DeletedCount() > 0;
    bool hasRemoved = false;
    model->ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
        const QString category =
            set.RowValue(row, set.FieldByName(u"shareholder_category"_s).Index()).toString().trimmed();
        // One such row is enough, in any letter case; it then keeps an AMND order from being
        // turned into another kind.
        hasRemoved = hasRemoved || category.compare(u"DEL"_s, Qt::CaseInsensitive) == 0;
    });
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    // Under NEWM the reference stays open even when the list has clients. Under AMND, or with no
    // destination, the first added or deleted client locks it.
    const bool referenceLocked = readOnly || (model->MessageFunction() != 1 && hasClients);
    const bool destinationLocked = readOnly || (amnd && hasRemoved);
    ui->edReferenceKD->setReadOnly(referenceLocked);
    // The required mark goes with the lock: a field the user cannot fill is not marked as one to
    // be filled.
    SetComponentRequired(ui->edReferenceKD, !referenceLocked);
    ui->edDestination->setReadOnly(destinationLocked);
    SetComponentRequired(ui->edDestination, !destinationLocked);
}

// Passes the action's id and the reference on through the page's parameters. It returns without
// writing while there are no parameters or the header's data set is closed, which lets it be
// called at any stage.
void TfrmOrder62View::storeParams()
{
    if (!Params() || !tblOrder->Active())
        return;
    Params()->SetInt(u"CorpActionID"_s, m_list ? m_list->CorpActionID() : -1);
    Params()->SetStr(u"Reference"_s, FieldText(u"corporate_action_reference_qvt"_s));
}

void TfrmOrder62View::edDestinationCodeChange()
{
    TDBOrder62 *model = m_list;
    const QString code = ui->edDestination->text().trimmed();
    if (!model || code.isEmpty() || m_opening)
        return;
    // The model comes first, because the summary's kind and updateControlStates are derived from
    // its message function. An empty code does not get this far and leaves the model's last one in
    // force.
    model->SetMessageFunction(code);
    ui->frmOlSummary->SetMessageKind(model->MessageFunction());
    updateControlStates();
    ui->frmOlSummary->RefreshOtherOrders();
}

// Works out what the list would lose, asks the user at most once, and then either restores the
// former reference or accepts the new one and applies it. Leaving the edit with unchanged text
// ends at the comparison and asks nothing.
void TfrmOrder62View::edReferenceKDCodeChange()
{
    if (m_opening || State() != 1)
        return;
    const QString entered = ui->edReferenceKD->text().trimmed();
    if (entered == m_enteredReference)
        return;
    TDBOrder62 &model = *m_list;
    bool accept = true;
    bool clearBlocks = false;
    const int id = GetCorpActionIDByReference(entered);
    QStringList lost;
    if (id > 0) {
        // Securities of the list that the new corporate action's rests will not have are lost;
        // the rests are rebuilt from the same source.
        const QStringList actionCodes =
            TDBOrder62::CorpActionRestSecurities(id, GetCorpActionAccountCode(id));
        // Rests in A and B against an action with B and C give lost = A. Only the list's own codes
        // are tested, so C, which the action adds, needs no consent; rows without a code are
        // passed over.
        model.ForEveryRow(TDBOrder62::dsRests, [&](TDataSet &set, int row) {
            const QString code =
                set.RowValue(row, set.FieldByName(u"security_code"_s).Index()).toString().trimmed();
            if (!code.isEmpty() && !actionCodes.contains(code))
                lost << code;
        });
        if (!lost.isEmpty())
            accept = AskYes(u"Ценные бумаги, в указанном Вами корпоративном действии не совпадают с "
                            "ценными бумагами, раскрываемыми текущим распоряжением. \r\n При "
                            "изменении референса будут удалены следующие ценные бумаги и связанная "
                            "с ними информация об обременении и поставке:"_s +
                                lost.join(u", "_s),
                            ui->edReferenceKD, MB_YESNO | MB_ICONWARNING);
    }
    if (lost.isEmpty()) {
        // Blocks anywhere in the list, not only on the current balance.
        bool blocked = false;
        // One row in either data set is enough for the question. It is put only when no security
        // would be lost, so the user does not get two questions for one change.
        for (const int index : {int(TDBOrder62::dsBlocked), int(TDBOrder62::dsFrozen)})
            model.ForEveryRow(index, [&](TDataSet &, int) { blocked = true; });
        if (blocked) {
            accept = AskYes(u"При изменении Референса КД будет удалена вся, указанная в cписке "
                            "информация об обременении и ценных бумагах в поставке."_s,
                            ui->edReferenceKD, MB_YESNO | MB_ICONWARNING);
            // The only place where clearBlocks becomes true; it reaches applyCorpAction together
            // with the accepted reference.
            clearBlocks = accept;
        }
    }
    if (!accept) {
        // Mutes codeChanged while the former text is put back into the edit and the field;
        // m_enteredReference has not been touched yet and still holds that text.
        m_opening = true;
        ui->edReferenceKD->setText(m_enteredReference);
        // A row in browse mode refuses the write; the edit alone then shows the old text.
        if (IsEditable())
            tblOrder->FieldByName(u"corporate_action_reference_qvt"_s)
                .SetValue(m_enteredReference);
        m_opening = false;
        return;
    }
    // Recorded before the field is written: if the bound edit reports a change again, the
    // comparison at the top ends the nested call.
    m_enteredReference = entered;
    // The field first: filling the header redisplays the row.
    if (IsEditable())
        tblOrder->FieldByName(u"corporate_action_reference_qvt"_s).SetValue(entered);
    applyCorpAction(clearBlocks);
    // A known action supplies the list type from its r_d_code, so the user enters it by hand only
    // for an unknown reference.
    ui->edListType->setReadOnly(id > 0);
}

// Decides whether the list editor may open and has shown the reason, or asked, before it refuses.
// The archive question comes before the read-only exit and so concerns read-only pages too; the
// remaining tests guard changes and are skipped there.
bool TfrmOrder62View::listMayOpen()
{
    TDBOrder62 &model = *m_list;
    const QString reference = ui->edReferenceKD->text().trimmed();
    const int actionDocId = model.CorpActionDocID();
    // The question is put only for an order whose stored status is EDIT. A new order without a row
    // has an empty status and goes on unasked, and an action without a document is not looked up
    // at all.
    if (actionDocId > 0 && storedDocState(actionDocId).Keep == u"ARCHIVE"_s &&
        storedDocState(DocID()).Status == u"EDIT"_s &&
        !AskYes(u"Указанное корпоративное действие "_s + reference +
                    u" находится в папке 'Архив'.\r\n Продолжить формирование списка?"_s,
                ui->edReferenceKD, MB_YESNO | MB_ICONWARNING))
        return false;
    if (ParamIsYes(u"ReadOnly"_s))
        return true;
    if (model.MessageFunction() == 0) {
        ShowWarning(kNoDestination, ui->edDestination);
        return false;
    }
    // A change needs a first list to refer to. While the action's document is in OLNEW either of
    // two things lifts the refusal: a notice for which IsLastAdviceGS161 holds, or a list already
    // registered for the action.
    if (model.MessageFunction() == 2 && model.CorpActionID() > 0 && actionDocId > 0 &&
        storedDocState(actionDocId).Status == u"OLNEW"_s &&
        !(hasNotice(model.CorpActionID()) && IsLastAdviceGS161(actionDocId)) &&
        !CorpActionHasRegisterList(model.CorpActionID())) {
        ShowWarning(kRegisterFirstList, ui->edDestination);
        return false;
    }
    if (reference.isEmpty()) {
        ShowWarning(kNoReference, ui->edReferenceKD);
        return false;
    }
    // Only a change is questioned about an unknown reference, and Cancel is the default button, so
    // Enter alone does not continue. A NEWM order with an unknown reference opens its list here;
    // the syntax check warns about it later.
    if (model.MessageFunction() == 2) {
        if (!referenceFound() &&
            MsgBox(FormatCheckMessage(u"В %s не зарегистрировано корпоративное действие, "
                                      "указанное в поле \"Референс КД ЖВТ\". При формировании "
                                      "изменений списка будет доступно только дораскрытие "
                                      "нераскрытого остатка"_s,
                                      {u"ПО \"Тивер\""_s}),
                   ui->edReferenceKD, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return false;
        if (model.GetDataSet(TDBOrder62::dsRests).IsEmpty()) {
            ShowWarning(u"В блоке \"Раскрытие остатка\" необходимо указать ценные бумаги, по "
                        "которым формируется список"_s);
            return false;
        }
    }
    return true;
}

void TfrmOrder62View::btShowRegisterListClick()
{
    TDBOrder62 &model = *m_list;
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    // Without a message function there is no list to show.
    if (!listMayOpen() || model.MessageFunction() == 0)
        return;
    // The editor works on the live model, not on a copy, so cancelling depends on these points:
    // they have to be taken before the editor can alter anything.
    const QList<int> points = model.GetSavePoints();
    {
        // The editor's frames work on the open list: this page's, even if another page opened
        // its own since.
        SetOpenOrder62Model(m_list);
        TfrmO62_OwnerList editor(this);
        editor.SetReadOnly(readOnly);
        editor.SetInitiator(Initiator());
        const int result = RunListEditor(editor);
        if (result != QDialog::Accepted && editor.IsModified())
            model.SetSavePoints(points);
        else if (result == QDialog::Accepted && editor.IsModified())
            SetModified();
    }
    // The editor is gone by now and a cancelled change is rolled back, so the totals show the
    // final list; updateControlStates then relies on these counts.
    ui->frmOlSummary->RefreshTotals();
    updateControlStates();
}

// Chooses the account dictionary at the moment of entry: the initiator's own accounts if there is
// no corporate action or m_gs161 is set, otherwise the accounts found in the action's rests.
void TfrmOrder62View::edDepoAccEnter()
{
    TDBOrder62 *model = m_list;
    if (!model)
        return;
    if (!model->HasCorpAction() || m_gs161) {
        ui->edDepoAcc->SetSQLText(kOwnAccounts, {{u"person_code"_s, Initiator()}});
        ui->edDepoAcc->SetCaptionDialog(
            u"Междепозитарный счет депонента %1. Справочник \"Депоненты\""_s.arg(Initiator()));
    } else {
        // The test looks at the second character: XL100 is kept, LX100 is dropped. The grouping
        // lists an account once even if it has rests in several securities.
        ui->edDepoAcc->SetSQLText(u"select '' as account_type, depo_acc_c as account_code from "
                              "ol_corp_action_rests where "_s +
                                  GetSubstingFunctionForSQLStatement() +
                                  u"(depo_acc_c, 2, 1) = 'L' and rest_type = '1' and "
                                  "corp_action_id = :id group by depo_acc_c"_s,
                              {{u"id"_s, model->CorpActionID()}});
        ui->edDepoAcc->SetCaptionDialog(u"Счет депо (данные из КД "_s + ui->edReferenceKD->text().trimmed() +
                                    u")"_s);
    }
    // The notice this raises carries ccOnAfterRefreshDictionary, which connectControls filters
    // out, so merely entering the edit rebuilds nothing.
    ui->edDepoAcc->RefreshDictionary();
}

void TfrmOrder62View::edDepoAccCodeChange()
{
    TDBOrder62 *model = m_list;
    // EnsureEditMode stands last, so it is called only for a change that is the user's own and not
    // one made while opening or filling.
    if (!model || m_opening || m_filling || State() != 1 || !EnsureEditMode())
        return;
    const QString account = ui->edDepoAcc->text().trimmed();
    // Leaving the edit unchanged keeps the rests and their blocks.
    if (account == m_restsAccount)
        return;
    // Set before the field is written, so that a codeChanged raised by the write ends at the
    // comparison above.
    m_restsAccount = account;
    if (FieldText(u"account_code"_s) != account)
        tblOrder->FieldByName(u"account_code"_s).SetValue(account);
    // Unlike a new reference, a new account drops the blocks without a question. Without a
    // corporate action there is no source to build from, and the rests stay.
    if (model->HasCorpAction())
        model->BuildRestsFromCorpAction(account, true);
    ui->frmOlSummary->RefreshTotals();
    updateControlStates();
}

// The added 1 = 0 empties the dictionary but keeps its columns and its :reference parameter, so
// the same call serves both cases.
void TfrmOrder62View::edAndwNumEnter()
{
    const QString reference = ui->edReferenceKD->text().trimmed();
    // No reference, no notices.
    ui->edAndwNum->SetSQLText(reference.isEmpty() ? QString(kNoticesOfReference + u" and 1 = 0"_s)
                                              : kNoticesOfReference,
                          {{u"reference"_s, reference}});
    ui->edAndwNum->RefreshDictionary();
}

// Runs on codeChanged and not on leaving the edit. It stores the number and looks up the date that
// belongs to it among the notices of the current reference.
void TfrmOrder62View::edAndwNumExit()
{
    if (m_opening || m_filling || State() != 1 || !EnsureEditMode())
        return;
    const QString number = ui->edAndwNum->text().trimmed();
    if (FieldText(u"out_doc_num"_s) != number)
        tblOrder->FieldByName(u"out_doc_num"_s).SetValue(number);
    TQuerySlot slot;
    // If a number occurs twice under the reference, the row with the highest doc_id comes first
    // and gives the date.
    TQVTQuery &notice = slot.Open(
        u"select documents.doc_date as doc_date from ol_advice inner join documents on "
        "ol_advice.doc_id = documents.doc_id where ol_advice.reference = :reference and "
        "documents.doc_num = :number order by documents.doc_id desc"_s,
        {{u"reference"_s, ui->edReferenceKD->text().trimmed()}, {u"number"_s, number}});
    TField &date = tblOrder->FieldByName(u"out_doc_date"_s);
    if (number.isEmpty() || notice.IsEmpty()) {
        // A number that is empty or not found has no date, so one left from an earlier number is
        // removed. The field is touched only if its content changes, here and in the other branch.
        if (!date.IsNull())
            date.Clear();
    } else if (date.Value() != notice.FieldByName(u"doc_date"_s).Value()) {
        date.SetValue(notice.FieldByName(u"doc_date"_s).Value());
    }
}

// The dictionary is renewed before the event goes on. The event is not consumed, so the edit's own
// focus handling depends only on the base class.
bool TfrmOrder62View::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->edDepoAcc)
            edDepoAccEnter();
        else if (watched == ui->edAndwNum)
            edAndwNumEnter();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmOrder62View::Cancel()
{
    // The header and the list hold their changes separately, so each has to be cancelled; after
    // Close only the base part remains.
    TfrmBaseOrderView::Cancel();
    if (TDBOrder62 *model = m_list)
        model->CancelUpdates();
}

void TfrmOrder62View::Save()
{
    TDBOrder62 &model = *m_list;
    ShowProgressWindow(kSaveAnimation, u"Идет сохранение распоряжения"_s);
    // Takes the progress window down on every way out, including a save that throws.
    const auto hide = qScopeGuard([] { HideProgressWindow(); });
    if (IsEditable()) {
        tblOrder->FieldByName(u"owner_code"_s).SetValue(Initiator());
        tblOrder->FieldByName(u"in_doc_num"_s).SetValue(tblOrder->FieldByName(u"out_doc_num"_s).Value());
        TDataSet &rests = model.GetDataSet(TDBOrder62::dsRests);
        // The field can name one security only, so it is written when the list has exactly one
        // rest; with none, or with two and more, it keeps its value.
        if (rests.RecordCount() == 1)
            tblOrder->FieldByName(u"code_rest"_s).SetValue(rests.FieldByName(u"security_code"_s).Value());
    }
    // Both inside the editor's transaction: a rolled-back save leaves both pending.
    TfrmBaseOrderView::Save();
    model.ApplyUpdates();
}

void TfrmOrder62View::SaveCommitted()
{
    TfrmBaseOrderView::SaveCommitted();
}

bool TfrmOrder62View::IsModified() const
{
    // A read-only page reports no change even if its model has some pending, so its pending state
    // does not count as something to save.
    if (ParamIsYes(u"ReadOnly"_s))
        return false;
    const TDBOrder62 *model = m_list;
    return TfrmBaseOrderView::IsModified() || (model && model->IsModified());
}

void TfrmOrder62View::Close()
{
    // Clears the shared pointer only if it is this page's model; one that another page has opened
    // since stays open. It must come before m_model.reset(), while the compared pointer is still
    // that of a living object.
    if (OpenOrder62Model() == m_list)
        SetOpenOrder62Model(nullptr);
    m_list = nullptr;
    // Deletes only a model the page created. A borrowed one remains with its caller, although it
    // is no longer the open one.
    m_model.reset();
    if (State() != 2)
        TfrmBaseOrderView::Close();
}

void TfrmOrder62View::Deactivate()
{
    TfrmBaseOrderView::Deactivate();
    // Renews the parameters on leaving, so that they hold the reference as it stands at that
    // moment.
    storeParams();
}

void TfrmOrder62View::PrepareChecks()
{
    TfrmBaseOrderView::PrepareChecks();
    TCheckCollection &checks = Checks();
    for (const auto &[field, caption] :
         {std::pair{u"out_doc_num"_s, u"В ответ на уведомление / Номер"_s},
          {u"account_code"_s, u"Счет депо"_s},
          {u"corporate_action_reference_qvt"_s, u"Референс КД ЖВТ"_s},
          {u"corporate_action_code"_s, u"Тип корпоративного действия"_s},
          {u"message_function"_s, u"Назначение"_s},
          {u"information_indicator"_s, u"Тип списка"_s},
          {u"record_date"_s, u"Дата фиксации списка"_s}})
        checks.AddCheck(field, caption, TCheckKind::ckRequired);
    // These three are required fields as well, so an empty value is already covered by the checks
    // above; these go by the edit, which has the dictionary behind it.
    checks.AddDirectoryCheck(ui->edTypeKD, u"Тип корпоративного действия"_s);
    checks.AddDirectoryCheck(ui->edDestination, u"Назначение"_s);
    checks.AddDirectoryCheck(ui->edListType, u"Тип списка"_s);
}

// Gathers everything in one shared checker: the base checks, the summary, the whole list through
// an editor that is not shown, and last the rules that join the header with the corporate action
// and its notices.
quint8 TfrmOrder62View::SyntaxCheck(int docId)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const quint8 base = TfrmBaseOrderView::SyntaxCheck(docId);
    TDBOrder62 &model = *m_list;
    {
        // The rests the list discloses: the page's own summary, shown or not.
        const int from = checker.Results().Count();
        ui->frmOlSummary->CheckData();
        checker.RebindErrors(from, nullptr, 1);
    }
    if (ui->edDestination->Found()) {
        // With 3 results already present, from is 3 and the list's own results start at that
        // index, so earlier ones keep the controls they point to.
        const int from = checker.Results().Count();
        SetOpenOrder62Model(m_list);
        TfrmO62_OwnerList editor(this);
        editor.SetReadOnly(true);
        editor.CheckData();
        // The editor is destroyed at the end of this block, so its errors are tied to the button
        // that opens the list, which outlives it.
        checker.RebindErrors(from, ui->btShowRegisterList, 1);
    }
    if (ui->edDestination->text().trimmed().isEmpty())
        checker.AddError(lvError, kNoDestination, ui->edDestination, 1);
    if (!model.HasCorpAction())
        checker.AddError(lvWarning, kUnknownReference, ui->edReferenceKD, 1);
    const int actionId = model.CorpActionID();
    const int actionDocId = model.CorpActionDocID();
    if (model.MessageFunction() == 1 && model.HasCorpAction() &&
        (CorpActionHasRegisterList(actionId) ||
         HasExecutedNewList(docId, ui->edReferenceKD->text().trimmed()))) {
        checker.AddError(lvWarning, kNewListReplaces, nullptr, 1);
        checker.SetConfirmQuestion(u"Предупреждение: "_s + kNewListReplaces);
    }
    if (actionId > 0 && actionDocId > 0) {
        if (model.MessageFunction() == 2 && storedDocState(actionDocId).Status == u"OLNEW"_s)
            checker.AddError(lvError, kRegisterFirstList, ui->edDestination, 1);
        const QString lastNumber = hasNotice(actionId) ? GetLastAdviceNum(actionDocId) : QString();
        // An order answering notice 5 while the newest is 7 gets a warning that names 7 and its
        // date. Without a notice lastNumber is empty and nothing is compared.
        if (!lastNumber.isEmpty() && lastNumber != FieldText(u"out_doc_num"_s).trimmed())
            checker.AddError(lvWarning,
                             u"Получены новые Уведомления (запросы по КД) "_s + lastNumber +
                                 u" , "_s +
                                 DateToGenitiveText(GetLastAdviceDate(actionDocId).date()) +
                                 u", проверьте список"_s,
                             ui->edAndwNum, 1);
    }
    checker.SetErrorWindow(TErrorWindowKind::Grid, QString::number(docId));
    // The base result was taken before the page added its own, so the higher of the two levels
    // counts and a clean base check cannot hide an error found here.
    return std::max(base, checker.HighestLevel());
}

} // namespace tarn
