#include "ol_order62_view.h"

#include "ol_owner_list.h"
#include "ol_summary.h"
#include "ol_texts.h"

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
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QString kNoReference =
    u"Формирование списка невозможно. Необходимо заполнить поле \"Референс КД ЖВТ\""_s;
const QString kNoDestination = u"Формирование списка невозможно. Необходимо указать назначение"_s;
const QString kUnknownReference =
    u"Указан неизвестный «Референс КД ЖВТ». Невозможно обеспечить полноценную проверку "
    "распоряжения и формируемого списка."_s;

const QString kNewListReplaces = u"Отправка распоряжения с назначением NEWM приведет к замене ранее "
                                 "предоставленного списка владельцев ценных бумаг."_s;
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

QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

// A lookup over one dictionary of v_partad_dicts (its codes, and the names in nameEdit).
void setupDictionaryLookup(TDBCodeEdit &edit, const QString &dictionary, const QString &caption,
                           QLineEdit *nameEdit, const QString &onlyCodes = {})
{
    QString sql = u"select qvt_code, display_value from v_partad_dicts where partad_dict_id = '"_s +
                  dictionary + u"'"_s;
    if (!onlyCodes.isEmpty())
        sql += u" and qvt_code in ("_s + onlyCodes + u")"_s;
    SetupCodeLookup(edit, sql, u"qvt_code"_s, u"display_value"_s, caption, nameEdit);
}

// The stored status and keep-status codes of a document, trimmed; empty for a missing one (a
// new order's row is not written yet, a corporate action may come without its document).
struct TStoredDocState
{
    QString Status;
    QString Keep;
};

TStoredDocState storedDocState(int docId)
{
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(
        u"select doc_status, keep_status from documents where doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (row.IsEmpty())
        return {};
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

TfrmOrder62View::TfrmOrder62View(QWidget *parent) : TfrmBaseOrderView(parent)
{
    tblOrder->SetTableName(u"ol_order62"_s);
    QWidget *panel = RzPanel1();
    auto *grid = new QGridLayout(panel);
    int row = 0;
    const auto label = [&](const QString &text, int column = 0) {
        grid->addWidget(new QLabel(text, panel), row, column);
    };
    const auto codeEdit = [&](const QString &name, int maxLength) {
        auto *edit = new TDBCodeEdit(panel);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        return edit;
    };

    label(u"Назначение"_s);
    m_destination = codeEdit(u"edDestination"_s, 4);
    auto *destinationName = readOnlyEdit(panel, u"edDestinationDescribe"_s);
    setupDictionaryLookup(*m_destination, u"MESF"_s, u"Назначение предоставляемой информации"_s,
                          destinationName, u"'AMND', 'NEWM'"_s);
    m_destination->SetNameNotFoundStr(u"Назначение не определено"_s);
    grid->addWidget(m_destination, row, 1);
    grid->addWidget(destinationName, row++, 2, 1, 3);

    label(u"Референс КД ЖВТ"_s);
    m_reference = codeEdit(u"edReferenceKD"_s, 12);
    m_endDate = readOnlyEdit(panel, u"edEndDate"_s);
    SetupCodeLookup(*m_reference,
                    u"select ca.doc_id, ca.corp_action_id, ca.reference, ca.corp_action_code, "
                    "ca.fixing_dat, ca.issuer_nam, ca.issuer_cod, ca.r_d_code, ca.finish_dat, "
                    "ca.tfinish_da, ev.display_value, ca.currency_code from ol_corp_actions ca "
                    "left join v_partad_dicts ev on ev.partad_dict_id = 'EVNT' and ev.qvt_code = "
                    "ca.corp_action_code"_s,
                    u"reference"_s, u"corp_action_code"_s, u"Список КД"_s);
    grid->addWidget(m_reference, row, 1);
    label(u"Прием распоряжений до"_s, 2);
    grid->addWidget(m_endDate, row++, 3, 1, 2);

    label(u"Эмитент/Управляющая компания"_s);
    auto *issuerCode = readOnlyEdit(panel, u"edIssuerCode"_s);
    auto *issuerName = readOnlyEdit(panel, u"edIsuerName"_s);
    grid->addWidget(issuerCode, row, 1);
    grid->addWidget(issuerName, row++, 2, 1, 3);

    label(u"Тип корпоративного действия"_s);
    m_typeKD = codeEdit(u"edTypeKD"_s, 4);
    auto *typeName = readOnlyEdit(panel, u"Edit2"_s);
    setupDictionaryLookup(*m_typeKD, u"EVNT"_s, u"Типы корпоративных действий"_s, typeName);
    m_typeKD->SetNameNotFoundStr(u"Тип не определен"_s);
    grid->addWidget(m_typeKD, row, 1);
    grid->addWidget(typeName, row++, 2, 1, 3);

    label(u"Дата фиксации списка"_s);
    m_fixDate = new TqvtDBDateEdit(panel);
    m_fixDate->setObjectName(u"edFIX_DATE"_s);
    SetComponentRequired(m_fixDate, true);
    grid->addWidget(m_fixDate, row, 1);
    label(u"Валюта"_s, 2);
    m_currency = codeEdit(u"edCurrency"_s, 3);
    m_currencyName = readOnlyEdit(panel, u"edCurrencyName"_s);
    SetupCodeLookup(*m_currency, u"select currency_code, central_bank_code, name from currencies"_s,
                    u"currency_code"_s, u"name"_s, u"Валюты"_s, m_currencyName);
    m_currency->SetNameNotFoundStr(u"Валюта не определена"_s);
    grid->addWidget(m_currency, row, 3);
    grid->addWidget(m_currencyName, row++, 4);

    label(u"Тип списка"_s);
    m_listType = codeEdit(u"edListType"_s, 12);
    auto *listTypeName = readOnlyEdit(panel, u"Edit1"_s);
    setupDictionaryLookup(*m_listType, u"INFR"_s, u"Типы списков"_s, listTypeName);
    grid->addWidget(m_listType, row, 1);
    grid->addWidget(listTypeName, row++, 2, 1, 3);

    auto *answer = new QGroupBox(u"В ответ на уведомление"_s, panel);
    auto *answerGrid = new QGridLayout(answer);
    m_andwNum = new TDBCodeEdit(answer);
    m_andwNum->setObjectName(u"edAndwNum"_s);
    m_andwNum->setMaxLength(12);
    SetupCodeLookup(*m_andwNum, kNoticesOfReference, u"doc_num"_s, u"c_t_name"_s,
                    u"Список уведомлений по КД"_s);
    m_outDocDate = new TqvtDBDateEdit(answer);
    m_outDocDate->setObjectName(u"edOutDocDate"_s);
    m_outDocDate->setReadOnly(true);
    answerGrid->addWidget(new QLabel(u"Номер"_s, answer), 0, 0);
    answerGrid->addWidget(m_andwNum, 0, 1);
    answerGrid->addWidget(new QLabel(u"Дата"_s, answer), 0, 2);
    answerGrid->addWidget(m_outDocDate, 0, 3);
    grid->addWidget(answer, row++, 0, 1, 5);

    label(u"Счет депо"_s);
    m_depoAcc = codeEdit(u"edDepoAcc"_s, 12);
    SetupCodeLookup(*m_depoAcc, kOwnAccounts, u"account_code"_s, u"account_type"_s,
                    u"Счет депо"_s);
    grid->addWidget(m_depoAcc, row, 1);
    m_showList = new QPushButton(u"Список / изменения"_s, panel);
    m_showList->setObjectName(u"btShowRegisterList"_s);
    grid->addWidget(m_showList, row++, 3, 1, 2);

    m_summary = new TfrmOlSummary(panel);
    m_summary->setObjectName(u"frmOlSummary"_s);
    m_summary->ShowTotals = true;
    grid->addWidget(m_summary, row++, 0, 1, 5);
    grid->setRowStretch(row - 1, 1);
    // The names beside the codes share the width, so "Валюта не определена" shows whole.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);

    ds->BindControl(m_destination, u"message_function"_s);
    ds->BindControl(m_reference, u"corporate_action_reference_qvt"_s);
    ds->Bind(issuerCode, u"issuer_code"_s);
    ds->Bind(issuerName, u"issuer_name"_s);
    ds->BindControl(m_typeKD, u"corporate_action_code"_s);
    ds->BindControl(m_fixDate, u"record_date"_s);
    ds->BindControl(m_currency, u"currency_code"_s);
    ds->BindControl(m_listType, u"information_indicator"_s);
    ds->BindControl(m_andwNum, u"out_doc_num"_s);
    ds->BindControl(m_outDocDate, u"out_doc_date"_s);
    ds->BindControl(m_depoAcc, u"account_code"_s);

    connect(m_destination, &TCustomCodeEdit::codeChanged, this,
            [this] { edDestinationCodeChange(); });
    connect(m_reference, &TCustomCodeEdit::codeChanged, this,
            [this] { edReferenceKDCodeChange(); });
    // A lookup made anew on entry changes no value.
    connect(m_depoAcc, &TCustomCodeEdit::codeChanged, this, [this](TChangeCircumstances why) {
        if (why != TChangeCircumstances::ccOnAfterRefreshDictionary)
            edDepoAccCodeChange();
    });
    connect(m_andwNum, &TCustomCodeEdit::codeChanged, this, [this](TChangeCircumstances why) {
        if (why != TChangeCircumstances::ccOnAfterRefreshDictionary)
            edAndwNumExit();
    });
    m_depoAcc->installEventFilter(this);
    m_andwNum->installEventFilter(this);
    connect(m_showList, &QPushButton::clicked, this, &TfrmOrder62View::btShowRegisterListClick);
    RunListEditor = [](TfrmO62_OwnerList &editor) { return editor.exec(); };
}

TfrmOrder62View::~TfrmOrder62View()
{
    TfrmOrder62View::Close();
}

void TfrmOrder62View::Open(int docId)
{
    m_opening = true;
    if (!OpenOrder62Model()) {
        m_model = std::make_unique<TDBOrder62>(docId);
        m_model->SetOrderDataSet(tblOrder);
        SetOpenOrder62Model(m_model.get());
    }
    TfrmBaseOrderView::Open(docId);
    SetCaption(u"Распоряжение"_s);
    SetDefaultValue(u"message_function"_s, u"NEWM"_s);
    TDBOrder62 &model = *OpenOrder62Model();
    model.SetMessageFunction(FieldText(u"message_function"_s));
    m_enteredReference = m_reference->text();
    applyCorpAction();
    storeParams();
    m_summary->ReadOnlyDocument = ParamIsYes(u"ReadOnly"_s);
    m_summary->Bind(&model);
    m_summary->SetMessageKind(model.MessageFunction());
    m_summary->RefreshTotals();
    updateControlStates();
    QPalette palette = m_endDate->palette();
    palette.setColor(QPalette::Text, DeadlineIsNear() ? Qt::red : palette.color(QPalette::WindowText));
    m_endDate->setPalette(palette);
    m_opening = false;
}

bool TfrmOrder62View::DeadlineIsNear() const
{
    const QDate deadline = QDate::fromString(m_endDate->text().left(10), u"dd.MM.yyyy"_s);
    const QDate today = Today();
    return deadline.isValid() && deadline >= today && deadline <= today.addDays(2);
}

bool TfrmOrder62View::referenceFound() const
{
    return !m_reference->text().trimmed().isEmpty() &&
           GetCorpActionIDByReference(m_reference->text().trimmed()) > 0;
}

void TfrmOrder62View::applyCorpAction(bool clearBlocks)
{
    const QScopedValueRollback filling(m_filling, true);
    TDBOrder62 &model = *OpenOrder62Model();
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    m_summary->SetViewOnly(readOnly);
    TQuerySlot slot;
    TQVTQuery &action = slot.Open(
        u"select corp_action_id, doc_id, corp_action_code, fixing_dat, issuer_nam, issuer_cod, "
        "r_d_code, finish_dat, tfinish_da, currency_code from ol_corp_actions where reference = "
        ":reference"_s,
        {{u"reference"_s, m_reference->text().trimmed()}});
    const bool shown = State() == 1;
    if (!m_reference->text().trimmed().isEmpty() && !action.IsEmpty()) {
        const int id = action.FieldByName(u"corp_action_id"_s).AsInteger();
        QString end = DayText(action.FieldByName(u"finish_dat"_s).Value());
        const QString trusteeEnd = DayText(action.FieldByName(u"tfinish_da"_s).Value());
        if (!trusteeEnd.isEmpty())
            end += (end.isEmpty() ? QString() : u" "_s) + trusteeEnd;
        m_endDate->setText(end);
        const bool newAction = id != model.CorpActionID() || FieldText(u"corporate_action_code"_s).isEmpty();
        if (newAction) {
            model.SetCorpActionID(id);
            // Payment through the nominee is read from the new action.
            model.SetHasCorpAction(true);
            if (IsEditable()) {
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
                tblOrder->FieldByName(u"currency_code"_s).SetValue(currency.isEmpty() ? u"RUB"_s : currency);
                model.BeginBlockRead();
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
                    {{u"reference"_s, m_reference->text().trimmed()}});
                if (!notice.IsEmpty()) {
                    tblOrder->FieldByName(u"out_doc_num"_s).SetValue(notice.FieldByName(u"doc_num"_s).Value());
                    tblOrder->FieldByName(u"out_doc_date"_s).SetValue(notice.FieldByName(u"doc_date"_s).Value());
                }
                const QString account = GetCorpActionAccountCode(id);
                tblOrder->FieldByName(u"account_code"_s).SetValue(account);
                model.BuildRestsFromCorpAction(account, shown && clearBlocks);
            }
        }
        m_gs161 = IsLastAdviceGS161(action.FieldByName(u"doc_id"_s).AsInteger());
        m_summary->SetViewOnly(readOnly || !m_gs161);
    } else {
        m_endDate->clear();
        model.SetHasCorpAction(false);
        model.SetCorpActionID(-1);
        m_summary->SetViewOnly(readOnly);
        model.SyncSecBalancesWithRests(false, shown && clearBlocks);
        if (shown && IsEditable()) {
            ClearFields({u"issuer_name"_s, u"issuer_code"_s, u"corporate_action_code"_s,
                         u"record_date"_s, u"information_indicator"_s, u"out_doc_num"_s,
                         u"out_doc_date"_s, u"account_code"_s});
            tblOrder->FieldByName(u"currency_code"_s).SetValue(u"RUB"_s);
        }
    }
    m_restsAccount = FieldText(u"account_code"_s).trimmed();
    storeParams();
    m_summary->RefreshTotals();
    updateControlStates();
}

void TfrmOrder62View::updateControlStates()
{
    TDBOrder62 *model = OpenOrder62Model();
    if (!model)
        return;
    const bool amnd = model->MessageFunction() == 2;
    bool hasClients = false;
    bool hasRemoved = false;
    model->ForEveryRow(TDBOrder62::dsShareholders, [&](TDataSet &set, int row) {
        hasClients = true;
        const QString category =
            set.RowValue(row, set.FieldByName(u"shareholder_category"_s).Index()).toString().trimmed();
        hasRemoved = hasRemoved || category.compare(u"DEL"_s, Qt::CaseInsensitive) == 0;
    });
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    const bool referenceLocked = readOnly || (model->MessageFunction() != 1 && hasClients);
    const bool destinationLocked = readOnly || (amnd && hasRemoved);
    m_reference->setReadOnly(referenceLocked);
    SetComponentRequired(m_reference, !referenceLocked);
    m_destination->setReadOnly(destinationLocked);
    SetComponentRequired(m_destination, !destinationLocked);
}

void TfrmOrder62View::storeParams()
{
    if (!Params() || !tblOrder->Active())
        return;
    Params()->SetInt(u"CorpActionID"_s, OpenOrder62Model() ? OpenOrder62Model()->CorpActionID() : -1);
    Params()->SetStr(u"Reference"_s, FieldText(u"corporate_action_reference_qvt"_s));
}

void TfrmOrder62View::edDestinationCodeChange()
{
    TDBOrder62 *model = OpenOrder62Model();
    const QString code = m_destination->text().trimmed();
    if (!model || code.isEmpty() || m_opening)
        return;
    model->SetMessageFunction(code);
    m_summary->SetMessageKind(model->MessageFunction());
    updateControlStates();
    m_summary->RefreshOtherOrders();
}

void TfrmOrder62View::edReferenceKDCodeChange()
{
    if (m_opening || State() != 1)
        return;
    const QString entered = m_reference->text().trimmed();
    if (entered == m_enteredReference)
        return;
    TDBOrder62 &model = *OpenOrder62Model();
    bool accept = true;
    bool clearBlocks = false;
    const int id = GetCorpActionIDByReference(entered);
    QStringList lost;
    if (id > 0) {
        // Securities of the list that the new corporate action's rests will not have are lost;
        // the rests are rebuilt from the same source.
        const QStringList actionCodes =
            TDBOrder62::CorpActionRestSecurities(id, GetCorpActionAccountCode(id));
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
                            m_reference, MB_YESNO | MB_ICONWARNING);
    }
    if (lost.isEmpty()) {
        // Blocks anywhere in the list, not only on the current balance.
        bool blocked = false;
        for (const int index : {int(TDBOrder62::dsBlocked), int(TDBOrder62::dsFrozen)})
            model.ForEveryRow(index, [&](TDataSet &, int) { blocked = true; });
        if (blocked) {
            accept = AskYes(u"При изменении Референса КД будет удалена вся, указанная в cписке "
                            "информация об обременении и ценных бумагах в поставке."_s,
                            m_reference, MB_YESNO | MB_ICONWARNING);
            clearBlocks = accept;
        }
    }
    if (!accept) {
        m_opening = true;
        m_reference->setText(m_enteredReference);
        // A row in browse mode refuses the write; the edit alone then shows the old text.
        if (IsEditable())
            tblOrder->FieldByName(u"corporate_action_reference_qvt"_s)
                .SetValue(m_enteredReference);
        m_opening = false;
        return;
    }
    m_enteredReference = entered;
    // The field first: filling the header redisplays the row.
    if (IsEditable())
        tblOrder->FieldByName(u"corporate_action_reference_qvt"_s).SetValue(entered);
    applyCorpAction(clearBlocks);
    m_listType->setReadOnly(id > 0);
}

bool TfrmOrder62View::listMayOpen()
{
    TDBOrder62 &model = *OpenOrder62Model();
    const QString reference = m_reference->text().trimmed();
    const int actionDocId = model.CorpActionDocID();
    if (actionDocId > 0 && storedDocState(actionDocId).Keep == u"ARCHIVE"_s &&
        storedDocState(DocID()).Status == u"EDIT"_s &&
        !AskYes(u"Указанное корпоративное действие "_s + reference +
                    u" находится в папке 'Архив'.\r\n Продолжить формирование списка?"_s,
                m_reference, MB_YESNO | MB_ICONWARNING))
        return false;
    if (ParamIsYes(u"ReadOnly"_s))
        return true;
    if (model.MessageFunction() == 0) {
        ShowWarning(kNoDestination, m_destination);
        return false;
    }
    if (model.MessageFunction() == 2 && model.CorpActionID() > 0 && actionDocId > 0 &&
        storedDocState(actionDocId).Status == u"OLNEW"_s &&
        !(hasNotice(model.CorpActionID()) && IsLastAdviceGS161(actionDocId)) &&
        !CorpActionHasRegisterList(model.CorpActionID())) {
        ShowWarning(kRegisterFirstList, m_destination);
        return false;
    }
    if (reference.isEmpty()) {
        ShowWarning(kNoReference, m_reference);
        return false;
    }
    if (model.MessageFunction() == 2) {
        if (!referenceFound() &&
            MsgBox(FormatCheckMessage(u"В %s не зарегистрировано корпоративное действие, "
                                      "указанное в поле \"Референс КД ЖВТ\". При формировании "
                                      "изменений списка будет доступно только дораскрытие "
                                      "нераскрытого остатка"_s,
                                      {u"ПО \"Тивер\""_s}),
                   m_reference, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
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
    TDBOrder62 &model = *OpenOrder62Model();
    const bool readOnly = ParamIsYes(u"ReadOnly"_s);
    // Without a message function there is no list to show.
    if (!listMayOpen() || model.MessageFunction() == 0)
        return;
    const QList<int> points = model.GetSavePoints();
    {
        TfrmO62_OwnerList editor(this);
        editor.SetReadOnly(readOnly);
        editor.SetInitiator(Initiator());
        const int result = RunListEditor(editor);
        if (result != QDialog::Accepted && editor.IsModified())
            model.SetSavePoints(points);
        else if (result == QDialog::Accepted && editor.IsModified())
            SetModified();
    }
    m_summary->RefreshTotals();
    updateControlStates();
}

void TfrmOrder62View::edDepoAccEnter()
{
    TDBOrder62 *model = OpenOrder62Model();
    if (!model)
        return;
    if (!model->HasCorpAction() || m_gs161) {
        m_depoAcc->SetSQLText(kOwnAccounts, {{u"person_code"_s, Initiator()}});
        m_depoAcc->SetCaptionDialog(
            u"Междепозитарный счет депонента %1. Справочник \"Депоненты\""_s.arg(Initiator()));
    } else {
        m_depoAcc->SetSQLText(u"select '' as account_type, depo_acc_c as account_code from "
                              "ol_corp_action_rests where "_s +
                                  GetSubstingFunctionForSQLStatement() +
                                  u"(depo_acc_c, 2, 1) = 'L' and rest_type = '1' and "
                                  "corp_action_id = :id group by depo_acc_c"_s,
                              {{u"id"_s, model->CorpActionID()}});
        m_depoAcc->SetCaptionDialog(u"Счет депо (данные из КД "_s + m_reference->text().trimmed() +
                                    u")"_s);
    }
    m_depoAcc->RefreshDictionary();
}

void TfrmOrder62View::edDepoAccCodeChange()
{
    TDBOrder62 *model = OpenOrder62Model();
    if (!model || m_opening || m_filling || State() != 1 || !EnsureEditMode())
        return;
    const QString account = m_depoAcc->text().trimmed();
    // Leaving the edit unchanged keeps the rests and their blocks.
    if (account == m_restsAccount)
        return;
    m_restsAccount = account;
    if (FieldText(u"account_code"_s) != account)
        tblOrder->FieldByName(u"account_code"_s).SetValue(account);
    if (model->HasCorpAction())
        model->BuildRestsFromCorpAction(account, true);
    m_summary->RefreshTotals();
    updateControlStates();
}

void TfrmOrder62View::edAndwNumEnter()
{
    const QString reference = m_reference->text().trimmed();
    // No reference, no notices.
    m_andwNum->SetSQLText(reference.isEmpty() ? QString(kNoticesOfReference + u" and 1 = 0"_s)
                                              : kNoticesOfReference,
                          {{u"reference"_s, reference}});
    m_andwNum->RefreshDictionary();
}

void TfrmOrder62View::edAndwNumExit()
{
    if (m_opening || m_filling || State() != 1 || !EnsureEditMode())
        return;
    const QString number = m_andwNum->text().trimmed();
    if (FieldText(u"out_doc_num"_s) != number)
        tblOrder->FieldByName(u"out_doc_num"_s).SetValue(number);
    TQuerySlot slot;
    TQVTQuery &notice = slot.Open(
        u"select documents.doc_date as doc_date from ol_advice inner join documents on "
        "ol_advice.doc_id = documents.doc_id where ol_advice.reference = :reference and "
        "documents.doc_num = :number order by documents.doc_id desc"_s,
        {{u"reference"_s, m_reference->text().trimmed()}, {u"number"_s, number}});
    TField &date = tblOrder->FieldByName(u"out_doc_date"_s);
    if (number.isEmpty() || notice.IsEmpty()) {
        if (!date.IsNull())
            date.Clear();
    } else if (date.Value() != notice.FieldByName(u"doc_date"_s).Value()) {
        date.SetValue(notice.FieldByName(u"doc_date"_s).Value());
    }
}

bool TfrmOrder62View::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_depoAcc)
            edDepoAccEnter();
        else if (watched == m_andwNum)
            edAndwNumEnter();
    }
    return TfrmBaseOrderView::eventFilter(watched, event);
}

void TfrmOrder62View::Cancel()
{
    TfrmBaseOrderView::Cancel();
    if (TDBOrder62 *model = OpenOrder62Model())
        model->CancelUpdates();
}

void TfrmOrder62View::Save()
{
    TDBOrder62 &model = *OpenOrder62Model();
    if (IsEditable()) {
        tblOrder->FieldByName(u"owner_code"_s).SetValue(Initiator());
        tblOrder->FieldByName(u"in_doc_num"_s).SetValue(tblOrder->FieldByName(u"out_doc_num"_s).Value());
        TDataSet &rests = model.GetDataSet(TDBOrder62::dsRests);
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
    if (ParamIsYes(u"ReadOnly"_s))
        return false;
    const TDBOrder62 *model = OpenOrder62Model();
    return TfrmBaseOrderView::IsModified() || (model && model->IsModified());
}

void TfrmOrder62View::Close()
{
    if (m_model) {
        if (OpenOrder62Model() == m_model.get())
            SetOpenOrder62Model(nullptr);
        m_model.reset();
    }
    if (State() != 2)
        TfrmBaseOrderView::Close();
}

void TfrmOrder62View::Deactivate()
{
    TfrmBaseOrderView::Deactivate();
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
    checks.AddDirectoryCheck(m_typeKD, u"Тип корпоративного действия"_s);
    checks.AddDirectoryCheck(m_destination, u"Назначение"_s);
    checks.AddDirectoryCheck(m_listType, u"Тип списка"_s);
}

quint8 TfrmOrder62View::SyntaxCheck(int docId)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const quint8 base = TfrmBaseOrderView::SyntaxCheck(docId);
    TDBOrder62 &model = *OpenOrder62Model();
    if (m_destination->Found()) {
        const int from = checker.Results().Count();
        TfrmO62_OwnerList editor(this);
        editor.SetReadOnly(true);
        editor.CheckData();
        checker.RebindErrors(from, m_showList, 1);
    }
    if (m_destination->text().trimmed().isEmpty())
        checker.AddError(lvError, kNoDestination, m_destination, 1);
    if (!model.HasCorpAction())
        checker.AddError(lvWarning, kUnknownReference, m_reference, 1);
    const int actionId = model.CorpActionID();
    const int actionDocId = model.CorpActionDocID();
    if (model.MessageFunction() == 1 && model.HasCorpAction() &&
        (CorpActionHasRegisterList(actionId) || HasExecutedNewList(docId))) {
        checker.AddError(lvWarning, kNewListReplaces, nullptr, 1);
        checker.SetConfirmQuestion(u"Предупреждение: "_s + kNewListReplaces);
    }
    if (actionId > 0 && actionDocId > 0) {
        if (model.MessageFunction() == 2 && storedDocState(actionDocId).Status == u"OLNEW"_s)
            checker.AddError(lvError, kRegisterFirstList, m_destination, 1);
        const QString lastNumber = hasNotice(actionId) ? GetLastAdviceNum(actionDocId) : QString();
        if (!lastNumber.isEmpty() && lastNumber != FieldText(u"out_doc_num"_s).trimmed())
            checker.AddError(lvWarning,
                             u"Получены новые Уведомления (запросы по КД) "_s + lastNumber +
                                 u" , "_s +
                                 DateToGenitiveText(GetLastAdviceDate(actionDocId).date()) +
                                 u", проверьте список"_s,
                             m_andwNum, 1);
    }
    checker.SetErrorWindow(TErrorWindowKind::Grid, QString::number(docId));
    return std::max(base, checker.HighestLevel());
}

} // namespace tarn
