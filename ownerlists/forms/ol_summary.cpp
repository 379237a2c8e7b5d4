/*
 * Shows the balances an owner list discloses per security, lets the user edit them, and for a
 * change list adds up what other lists of the same corporate action add and delete. RefreshTotals
 * recounts the rests in the model, then RefreshOtherOrders loads the other lists into two linked
 * memory datasets, securities as master and orders as detail. From these recalcTotals works out
 * each total and writes it back to the rests. Bind gives the model; without one the open owner
 * list is used. CheckData reports the totals that fall below zero.
 */
#include "ol_summary.h"

#include "ui_ol_summary.h"
#include "ui_ol_summary_item.h"

#include "ol_sec_balances.h"

#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/widgets/data/field_binder.h>
#include <ownerlists/model/order62_model.h>
#include <ownerlists/model/order62_values.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <ui/forms/wait_cursor.h>
#include <ui/grid/filtered_grid.h>

#include <QBrush>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The statuses of the lists being prepared for sending.
const char16_t *const kPreparedStatuses[] = {u"EDIT", u"CHECK", u"SIGN", u"LSEND", u"SEND"};
// Index names shared by the master link of m_orders and the key search in updateOwnRows.
const QString kOrdersBySecurity = u"orders_by_security"_s;
const QString kSecuritiesByCode = u"securities_by_code"_s;

// Kinds other than 1 and 2 give an empty text. The words match those read from ol_order62, because
// recalcTotals compares this list's row and the other lists' rows with the same "AMND".
QString messageFunctionText(int kind)
{
    return kind == 1 ? u"NEWM"_s : kind == 2 ? u"AMND"_s : QString();
}

// A decimal as the summary's own rows keep it: "-5", "2.5".
QString amountText(const TBcd &value)
{
    return value.Normalized().ToText();
}

// A null date leaves nothing after "от".
QString docInfo(const QString &number, const QVariant &date)
{
    return u"№ %1 от %2"_s.arg(number.trimmed(), date.toDateTime().toString(u"dd.MM.yyyy"_s));
}

// The grid asks for one role at a time; roles other than text colour and font get an empty answer
// and keep their default.
QVariant redBold(int role)
{
    if (role == Qt::ForegroundRole)
        return QBrush(Qt::red);
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

// Reads a row by number without moving the cursor, so loops and cell styles can use it while
// another row is current.
QVariant rowValue(const TDataSet &set, int row, const QString &field)
{
    return set.RowValue(row, set.FieldByName(field).Index());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The item dialog

TfrmSummaryItem::TfrmSummaryItem(QWidget *parent)
    : TfrmDirectoryItemBase(parent)
    , m_ui(std::make_unique<Ui::TfrmSummaryItem>())
{
    m_ui->setupUi(pnBody());
    setWindowTitle(u"Раскрытие остатка по ЦБ"_s);
    SetupCodeNameLookup(*m_ui->edSecurityCode, u"security_c"_s, u"short_name"_s,
                        u"Ценные бумаги"_s, nullptr);
    // The left join keeps a security whose issuer is not in the issuers table; its issuer_name is
    // then null.
    m_ui->edSecurityCode->SetSQLText(
        u"select s.security_c, s.state_regi, s.short_name, s.rts_code, s.isin_code, "
        "s.registrator_code, s.sec_type_07, s.issuer_code, i.short_name as issuer_name, s.dc "
        "from securities s left join issuers i on s.issuer_code = i.person_code "
        "where s.dc = 'QVT' order by s.security_c"_s);
    DataSource().BindControl(m_ui->edSecurityCode, u"security_code"_s);
    DataSource().Bind(m_ui->edShortName, u"short_name"_s);
    DataSource().Bind(m_ui->edStateRegi, u"state_regi"_s);
    DataSource().Bind(m_ui->edIsin, u"isin_code"_s);
    DataSource().Bind(m_ui->edRest, u"rest"_s);
    connect(m_ui->edSecurityCode, &TCustomCodeEdit::codeChanged, this,
            [this](TChangeCircumstances circumstances) { edSecurityCodeChange(circumstances); });
    FormCreate();
}

TfrmSummaryItem::~TfrmSummaryItem() = default;

TDBCodeEdit *TfrmSummaryItem::edSecurityCode() const { return m_ui->edSecurityCode; }

// Copies name, registration number and ISIN from the securities table into the record once the
// code is settled: after the lookup dialog or on leaving the field. Other changes of the code are
// ignored, so nothing is queried at each keystroke.
void TfrmSummaryItem::edSecurityCodeChange(TChangeCircumstances circumstances)
{
    if (circumstances != TChangeCircumstances::ccAfterDialog &&
        circumstances != TChangeCircumstances::ccOnExit)
        return;
    TDataSet *set = DataSource().DataSet();
    // An unknown code or a read-only record leaves the three fields as they are.
    if (!m_ui->edSecurityCode->Found() || !set || !set->Active() || set->ReadOnly())
        return;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select short_name, state_regi, isin_code from securities "
                                 "where security_c = :code"_s,
                                 {{u"code"_s, m_ui->edSecurityCode->text().trimmed()}});
    if (IsEmptyDS(query))
        return;
    // A record already being edited or inserted keeps its state; only one in browse has to be put
    // into edit before its fields can be set.
    if (set->State() == TDataSetState::Browse)
        set->Edit();
    // Overwrites what the fields held, values typed by hand included.
    for (const QString &field : {u"short_name"_s, u"state_regi"_s, u"isin_code"_s})
        set->FieldByName(field).SetValue(query.FieldByName(field).Value());
}

// Adds to errorText after the base class's own messages, one "\r"-ended line per empty field, so
// the user sees the problems together. Code and registration number are required here; ISIN and
// rest are not checked.
void TfrmSummaryItem::CheckBeforeSave(QString &errorText)
{
    TfrmDirectoryItemBase::CheckBeforeSave(errorText);
    if (m_ui->edSecurityCode->text().trimmed().isEmpty())
        errorText += u"Поле \"Код ЦБ\" должно быть заполнено\r"_s;
    if (m_ui->edStateRegi->text().trimmed().isEmpty())
        errorText += u"Поле \"№ гос.регистрации\" должно быть заполнено\r"_s;
}

// ---------------------------------------------------------------------------------------------
// The summary

TfrmOlSummary::TfrmOlSummary(QWidget *parent)
    : TfrmCustomList(parent)
    , m_ui(std::make_unique<Ui::TfrmOlSummary>())
    , m_securities(std::make_unique<TMemoryDataSet>())
    , m_orders(std::make_unique<TMemoryDataSet>())
{
    // The totals and the other orders go below the list's own grid.
    auto *panels = new QWidget(this);
    m_ui->setupUi(panels);
    layout()->addWidget(panels);
    SetCaption(u"Раскрытие остатка по распоряжению"_s);
    SetKeyFieldName(u"ol_order62_rest_id"_s);
    SetItemClass(TItemClass::Of<TfrmSummaryItem>());

    // Field order matters: loadOtherOrders appends records by position, so security_code and rest
    // must stay first. The total_ fields are blank until recalcTotals fills them.
    for (const QString &field : {u"security_code"_s, u"rest"_s, u"opened"_s, u"total_add"_s,
                                 u"total_del"_s, u"total"_s})
        m_securities->AddField(field, TFieldType::String, 254);
    m_securities->Open();
    m_securities->AddIndex(kSecuritiesByCode, u"security_code"_s);
    // The six fields must keep the order in which loadOtherOrders lists its values: code, document
    // id, document text, added, deleted, function.
    m_orders->AddField(u"security_code"_s, TFieldType::String, 254);
    m_orders->AddField(u"doc_id"_s, TFieldType::Integer);
    for (const QString &field : {u"doc_info"_s, u"add"_s, u"del"_s, u"message_function"_s})
        m_orders->AddField(field, TFieldType::String, 254);
    m_orders->Open();
    m_orders->AddIndex(kOrdersBySecurity, u"security_code"_s);
    // From here on m_orders shows only the rows of the security that is current in m_securities.
    m_orders->SetMasterLink(m_securities.get(), u"security_code"_s, kOrdersBySecurity);
    m_ui->gridSecurities->SetDataSet(m_securities.get());
    ShowOwnerListColumns(*m_ui->gridSecurities,
                         {{u"security_code"_s, u"Код ЦБ"_s}, {u"total_add"_s, u"Раскрыто (+)"_s},
                          {u"total_del"_s, u"Удалено (-)"_s}, {u"total"_s, u"Нераскрытый остаток"_s}},
                         {90, 100, 100, 110});
    m_ui->gridOrders->SetDataSet(m_orders.get());
    ShowOwnerListColumns(*m_ui->gridOrders,
                         {{u"doc_info"_s, u"Распоряжение"_s}, {u"message_function"_s, u"Назначение"_s},
                          {u"add"_s, u"Раскрыто (+)"_s}, {u"del"_s, u"Удалено (-)"_s}},
                         {170, 90, 90, 90});
    m_ui->gridOrders->DataModel()->SetCellStyle(
        [this](int row, int column, int role) { return ordersStyle(row, column, role); });
    applyColumns();
}

// The grids are child widgets and are deleted after the members, so they must let go of the memory
// datasets first. The link is cut so that m_orders does not refer to a master that may be
// destroyed before it.
TfrmOlSummary::~TfrmOlSummary()
{
    m_ui->gridSecurities->SetDataSet(nullptr);
    m_ui->gridOrders->SetDataSet(nullptr);
    m_orders->SetMasterLink(nullptr, {}, {});
}

QWidget *TfrmOlSummary::pnlTotal() const { return m_ui->pnlTotal; }
QWidget *TfrmOlSummary::pnlAMND() const { return m_ui->pnlAMND; }
QWidget *TfrmOlSummary::pOtherOrder() const { return m_ui->pOtherOrder; }
QLabel *TfrmOlSummary::lblTotal() const { return m_ui->lblTotal; }
QLabel *TfrmOlSummary::lblAdd2() const { return m_ui->lblAdd2; }
QLabel *TfrmOlSummary::lblDel() const { return m_ui->lblDel; }

// The bound model wins over the open one. Throws when there is neither, so callers that may run
// without a list test for a model first, as ListChanged does.
TDBOrder62 &TfrmOlSummary::model() const
{
    TDBOrder62 *found = m_model ? m_model : OpenOrder62Model();
    if (!found)
        throw Exception(u"Список владельцев не открыт."_s);
    return *found;
}

// Rebuilds the columns from scratch, since both the message kind and the short-name switch change
// the set. Kind 2 adds the opened, rested and deleted amounts to those a new list has.
void TfrmOlSummary::applyColumns()
{
    const bool change = m_messageKind == 2;
    ClearColumns();
    AddColumn(u"security_code"_s, u"Код"_s, 10);
    if (m_shortNameShown)
        AddColumn(u"short_name"_s, u"Краткое наименование"_s, 20);
    AddColumn(u"rest"_s, u"Остаток на междеп. счете депо ЖВТ"_s, 16);
    if (change) {
        AddColumn(u"opened"_s, u"Раскрыто"_s, 12);
        AddColumn(u"rested"_s, u"Нераскрытый остаток"_s, 14);
    }
    AddColumn(u"added"_s, u"Раскрыто (+)"_s, 12);
    if (change)
        AddColumn(u"deleted"_s, u"Удалено (-)"_s, 12);
    AddColumn(u"total"_s, u"Нераскрытый остаток"_s, 14);
}

// A null model is allowed and means the open list; with none open this throws. The message kind is
// set before RefreshOtherOrders, which decides by it whether to load anything.
void TfrmOlSummary::Bind(TDBOrder62 *model)
{
    m_model = model;
    TDBOrder62 &found = this->model();
    SetIndexList(&found.IndexList());
    ShowQuantitiesPlain(found.GetDataSet(TDBOrder62::dsRests),
                        {u"rest"_s, u"opened"_s, u"rested"_s, u"added"_s, u"deleted"_s, u"total"_s});
    SetDataSet(&found.GetDataSet(TDBOrder62::dsRests));
    // Set after the dataset is bound, since it goes to the data model of that binding.
    if (TDataSetModel *rows = grid()->DataModel())
        rows->SetCellStyle(
            [this](int row, int column, int role) { return totalStyle(row, column, role); });
    SetMessageKind(found.MessageFunction());
    RefreshOtherOrders();
}

// Changes only the columns; the other lists are loaded again at the next RefreshOtherOrders.
void TfrmOlSummary::SetMessageKind(int kind)
{
    m_messageKind = kind;
    applyColumns();
}

void TfrmOlSummary::ShowShortName(bool visible)
{
    m_shortNameShown = visible;
    applyColumns();
}

// Only an editable change list (kind 2) loads the others. For a new or read-only document m_found
// stays false, the panel is hidden and the totals in the rests are not rewritten. ShowOtherOrders
// governs the panel alone: the totals are recalculated even when it is hidden.
void TfrmOlSummary::RefreshOtherOrders()
{
    m_found = false;
    if (m_messageKind == 2 && !ReadOnlyDocument) {
        loadOtherOrders();
        if (m_found)
            updateOwnRows();
    }
    m_ui->pOtherOrder->setVisible(m_found && ShowOtherOrders);
}

// Refills both memory datasets: a row per security of this list, and under it this list's own row
// and those of the other lists being prepared for the same corporate action. Leaves m_found false
// when there are no others. The own row's amounts are left blank for updateOwnRows.
void TfrmOlSummary::loadOtherOrders()
{
    TDBOrder62 &list = model();
    m_found = true;
    m_docId = list.DocID();
    m_reference.clear();
    if (TDataSet *order = list.OrderDataSet(); order && order->Active() && !order->IsEmpty())
        if (const TField *reference = order->FindField(u"corporate_action_reference_qvt"_s))
            m_reference = reference->AsString();

    m_securities->DisableControls();
    m_orders->DisableControls();
    // The link is off while the tables are refilled. With it on, m_orders keeps to the current
    // security's rows, and the emptying loop could stop with rows of other securities left. The
    // guard below links them again on the early return and on an exception as well.
    m_orders->SetMasterLink(nullptr, {}, {});
    const auto restore = qScopeGuard([this] {
        m_orders->SetMasterLink(m_securities.get(), u"security_code"_s, kOrdersBySecurity);
        m_securities->EnableControls();
        m_orders->EnableControls();
    });
    for (TMemoryDataSet *set : {m_orders.get(), m_securities.get()})
        while (!set->IsEmpty()) {
            set->First();
            set->Delete();
        }

    // The statuses are bound one by one; their parameter names are made here.
    QVariantMap args{{u"doc_id"_s, m_docId}, {u"corp_action_id"_s, list.CorpActionID()}};
    QStringList statuses;
    for (size_t i = 0; i < std::size(kPreparedStatuses); ++i) {
        // Gives ":status0" to ":status4" for the five statuses; the argument key inserted next is
        // the same name without the colon. Only these names go into the statement text, the values
        // are bound.
        statuses << u":status%1"_s.arg(i);
        args.insert(u"status%1"_s.arg(i), QString::fromUtf16(kPreparedStatuses[i]));
    }
    TQuerySlot slot;
    // Finds the other documents of the same corporate action, leaving out this one, whose amounts
    // come from the model and so include edits not yet stored. Only documents with keep_status
    // 'WORK' and a status from the list count.
    TQVTQuery &query = slot.Open(
        u"select rs.doc_id as doc_id, o62.message_function as message_function, "
        "rs.security_code as security_code, d.doc_num, d.doc_date, rs.added as added, "
        "rs.deleted as deleted from ((ol_order62_rest rs inner join ol_order62 o62 on "
        "rs.doc_id = o62.doc_id) inner join ol_corp_actions ca on o62.corp_action_id = "
        "ca.corp_action_id) inner join documents d on d.doc_id = o62.doc_id where "
        "rs.doc_id <> :doc_id and ca.corp_action_id = :corp_action_id and d.doc_status in (%1) "
        "and d.keep_status = 'WORK' order by rs.doc_id, rs.security_code"_s.arg(statuses.join(u", "_s)),
        args);
    // Both tables are already empty here, so no rows of an earlier load remain. With m_found false
    // updateOwnRows is not run either.
    if (IsEmptyDS(query)) {
        m_found = false;
        return;
    }
    QString ownInfo;
    {
        TQuerySlot own;
        TQVTQuery &document = own.Open(u"select doc_num, doc_date from documents where doc_id = :doc_id"_s,
                                       {{u"doc_id"_s, m_docId}});
        // A document not found in the table leaves its text empty; its row is still added.
        if (!IsEmptyDS(document))
            ownInfo = docInfo(document.FieldByName(u"doc_num"_s).AsString(),
                              document.FieldByName(u"doc_date"_s).Value());
    }
    const TDataSet &rests = list.GetDataSet(TDBOrder62::dsRests);
    QSet<QString> codes;
    for (int row = 0; row < rests.RecordCount(); ++row) {
        const QString code = rowValue(rests, row, u"security_code"_s).toString().trimmed();
        codes.insert(code);
        // Fills security_code and rest by position. The rest column takes the model's "rested"
        // amount, not its "rest", and the fields after it are left unset.
        m_securities->AppendRecord(
            {code, amountText(o62::DecimalOf(rowValue(rests, row, u"rested"_s)))});
        m_orders->AppendRecord({code, m_docId, ownInfo, {}, {}, messageFunctionText(m_messageKind)});
    }
    for (query.First(); !query.Eof(); query.Next()) {
        const QString code = query.FieldByName(u"security_code"_s).AsString().trimmed();
        // Another list may disclose securities this one does not have; they have no master row
        // here and are left out.
        if (!codes.contains(code))
            continue;
        m_orders->AppendRecord({code, query.FieldByName(u"doc_id"_s).AsInteger(),
                                docInfo(query.FieldByName(u"doc_num"_s).AsString(),
                                        query.FieldByName(u"doc_date"_s).Value()),
                                amountText(o62::DecimalOf(query.FieldByName(u"added"_s).Value())),
                                amountText(o62::DecimalOf(query.FieldByName(u"deleted"_s).Value())),
                                query.FieldByName(u"message_function"_s).AsString().trimmed()});
    }
}

// Puts this list's added and deleted amounts from the model into its own rows, then recalculates.
// Expects loadOtherOrders to have filled the tables and set m_docId, by which the own row is
// found.
void TfrmOlSummary::updateOwnRows()
{
    TDBOrder62 &list = model();
    const TDataSet &rests = list.GetDataSet(TDBOrder62::dsRests);
    for (int row = 0; row < rests.RecordCount(); ++row) {
        const QString code = rowValue(rests, row, u"security_code"_s).toString().trimmed();
        if (!m_securities->FindKey(kSecuritiesByCode, code))
            continue;
        // Brings m_orders to the security just found, so that Locate looks for the document among
        // that security's rows.
        m_orders->FollowMaster();
        if (!m_orders->Locate(u"doc_id"_s, m_docId))
            continue;
        m_orders->Edit();
        m_orders->FieldByName(u"add"_s).SetValue(amountText(o62::DecimalOf(rowValue(rests, row, u"added"_s))));
        m_orders->FieldByName(u"del"_s).SetValue(amountText(o62::DecimalOf(rowValue(rests, row, u"deleted"_s))));
        m_orders->Post();
    }
    recalcTotals();
}

// Goes through the securities, sums the orders under each, and stores the total in the summary row
// and, where it differs, in the model's rests.
void TfrmOlSummary::recalcTotals()
{
    TDBOrder62 &list = model();
    TQVTADOClientDataSet &rests = list.GetDataSet(TDBOrder62::dsRests);
    m_securities->DisableControls();
    m_orders->DisableControls();
    // Locate below moves the cursor of the rests the user is looking at, so its place is
    // remembered. An empty dataset has no row to come back to.
    const std::optional<TBookmark> at =
        rests.IsEmpty() ? std::nullopt : std::optional<TBookmark>(rests.GetBookmark());
    // Runs on an exception too: the cursor returns to its row and the controks are enabled again.
    const auto restore = qScopeGuard([&] {
        if (at)
            rests.GotoBookmark(*at);
        m_securities->EnableControls();
        m_orders->EnableControls();
    });
    for (m_securities->First(); !m_securities->Eof(); m_securities->Next()) {
        // The master has moved, so the detail rows must follow before RecordCount and the row
        // numbers refer to this security.
        m_orders->FollowMaster();
        TBcd added;
        TBcd deleted;
        // The change lists count, this one included; a new list is shown but not counted.
        for (int row = 0; row < m_orders->RecordCount(); ++row) {
            if (rowValue(*m_orders, row, u"message_function"_s).toString() != u"AMND"_s)
                continue;
            added += o62::DecimalOf(rowValue(*m_orders, row, u"add"_s));
            deleted += o62::DecimalOf(rowValue(*m_orders, row, u"del"_s));
        }
        // With rest 100, opened 0, and the change lists adding 30 and deleting 10 between them,
        // the total is 100 - 0 - 30 + 10 = 80. Deleted amounts go back to what is undisclosed. The
        // result may be negative, which CheckData reports.
        const TBcd total = o62::DecimalOf(m_securities->FieldByName(u"rest"_s).Value()) -
                           o62::DecimalOf(m_securities->FieldByName(u"opened"_s).Value()) - added +
                           deleted;
        m_securities->Edit();
        m_securities->FieldByName(u"total_add"_s).SetValue(amountText(added));
        m_securities->FieldByName(u"total_del"_s).SetValue(amountText(deleted));
        m_securities->FieldByName(u"total"_s).SetValue(amountText(total));
        m_securities->Post();
        const QString code = m_securities->FieldByName(u"security_code"_s).AsString();
        // With read-only rests, or no row for the code, the total stays in the summary row only.
        if (rests.ReadOnly() || !rests.Locate(u"security_code"_s, code))
            continue;
        // Gives no value for a total that does not fit the stored precision; the exception then
        // ends the recalculation at this security.
        const std::optional<TBcd> stored = o62::StoredTotal(total);
        if (!stored)
            throw Exception(u"Итог по бумаге %1 (%2) не помещается в 32 знака с 14 знаками после "
                            "запятой"_s.arg(code, total.ToText()));
        // Compared as decimals, so "80" and "80.00" are equal. An unchanged total is not posted,
        // which keeps the rests from being edited for nothing.
        if (o62::DecimalOf(rests.FieldByName(u"total"_s).Value()) == *stored)
            continue;
        rests.Edit();
        rests.FieldByName(u"total"_s).SetValue(stored->ToText());
        rests.Post();
    }
    list.UpdateTotalRestText();
    // The loop leaves the master past its last step, so the orders are aligned with it once more
    // before going to the first row.
    m_orders->FollowMaster();
    m_orders->First();
}

// The recount comes before RefreshOtherOrders, which takes the added and deleted amounts from the
// rests. The labels show the two counts and their difference: 5 added and 2 deleted give 3.
void TfrmOlSummary::RefreshTotals()
{
    const TWaitCursor wait;
    m_ui->pnlTotal->setVisible(ShowTotals);
    m_ui->pnlAMND->setVisible(m_messageKind == 2);
    const TDBOrder62::TRecountResult counts = model().RecountRests();
    m_added = counts.AddedOutsideChanges;
    m_deleted = counts.DeletedOutsideChanges;
    m_ui->lblAdd2->setText(QString::number(m_added));
    m_ui->lblDel->setText(QString::number(m_deleted));
    m_ui->lblTotal->setText(QString::number(m_added - m_deleted));
    RefreshOtherOrders();
}

// Tests for a model first, because the list may change before Bind with no owner list open, and
// model() would then throw.
void TfrmOlSummary::ListChanged()
{
    TfrmCustomList::ListChanged();
    if (m_model || OpenOrder62Model())
        RefreshTotals();
}

// Any row in the shareholders dataset is enough to refuse, before the base class is asked. Without
// a model the base class alone decides.
bool TfrmOlSummary::CanDelete()
{
    TDBOrder62 *list = m_model ? m_model : OpenOrder62Model();
    if (list && !list->GetDataSet(TDBOrder62::dsShareholders).IsEmpty()) {
        MsgBox(u"В поручении присутствуют владельцы удаляемого выпуска. Удаление невозможно"_s,
               this, MB_OK | MB_ICONWARNING);
        return false;
    }
    return TfrmCustomList::CanDelete();
}

// Adds an error for each security with a negative total and a warning for an empty list. Works on
// the totals as they stand in the dataset, so they should be refreshed before the check.
bool TfrmOlSummary::CheckData()
{
    bool ok = TfrmCustomList::CheckData();
    TDataSet *rests = DataSet();
    if (!rests || !rests->Active())
        return ok;
    // Used only in the message text; both stay empty when the order has no open record.
    QString account;
    QString recordDate;
    if (TDataSet *order = model().OrderDataSet(); order && order->Active() && !order->IsEmpty()) {
        account = order->FieldByName(u"account_code"_s).AsString().trimmed();
        if (const TField *date = order->FindField(u"record_date"_s); date && !date->IsNull())
            recordDate = date->AsDateTime().toString(u"dd.MM.yyyy"_s);
    }
    for (int row = 0; row < rests->RecordCount(); ++row) {
        // A total of exactly zero passes: the whole balance may be disclosed.
        if (!o62::DecimalOf(rowValue(*rests, row, u"total"_s)).IsNegative())
            continue;
        const QVariant code = rowValue(*rests, row, u"security_code"_s);
        SyntaxChecker().AddErrorEx(
            lvError,
            u"Превышен остаток ценных бумаг %1 %2 на междепозитарном счете депо %3 по состоянию "
            "на %4.  Данные не будут переданы реестродержателю / эмитенту / платежному агенту "_s
                .arg(code.toString().trimmed(),
                     rowValue(*rests, row, u"short_name"_s).toString().trimmed(), account,
                     recordDate),
            grid(), -1, u"security_code"_s, code);
        ok = false;
    }
    // An empty list gives a warning and not an error; ok becomes true here whatever the base check
    // answered.
    if (rests->IsEmpty()) {
        SyntaxChecker().AddError(lvWarning,
                                 u"В блоке \"Раскрытие остатка\" необходимо указать ценные "
                                 "бумаги, по которым формируется список"_s,
                                 grid(), 1);
        ok = true;
    }
    return ok;
}

// The column is recognised by its field name, since applyColumns changes how many columns stand
// before it. Only the negative totals that CheckData reports are marked.
QVariant TfrmOlSummary::totalStyle(int row, int column, int role) const
{
    const TDataSet *rests = DataSet();
    const TField *field = grid()->DataModel() ? grid()->DataModel()->Field(column) : nullptr;
    if (!rests || !field || field->FieldName() != u"total"_s)
        return {};
    return o62::DecimalOf(rowValue(*rests, row, u"total"_s)).IsNegative() ? redBold(role) : QVariant();
}

// Marks the whole row of a "NEWM" list, the kind that recalcTotals shows but leaves out of the
// sums.
QVariant TfrmOlSummary::ordersStyle(int row, int, int role) const
{
    return rowValue(*m_orders, row, u"message_function"_s).toString() == u"NEWM"_s ? redBold(role)
                                                                                  : QVariant();
}

} // namespace tarn
