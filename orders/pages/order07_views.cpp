/*
 * Shows and edits an order 07: its own row with the kind of change, the person and the
 * destination, plus two lists, the requisites and the lines belonging to them. Open loads both
 * lists for the document, and from then on the lines are filtered to the current requisite, on
 * which the dialogs and the deletion rely. Edits stay pending in the two datasets until Save
 * writes them; SaveCommitted then accepts them, while Cancel throws them away. The kind of a
 * requisite, "R", "C" or "D" in prop_curr, decides which dialog opens, which buttons are enabled
 * and what SyntaxCheck objects to.
 */
#include "order07_views.h"

#include "ui_order07_view.h"

#include "db_radio_group.h"
#include "order07_payment_req_form.h"
#include "order07_payment_req_sec.h"
#include "order_page_lookups.h"

#include <orders/grid_columns.h>
#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QScopeGuard>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The one initiator that SyntaxCheck lets give an order for another person.
const QString kDepositoryCode = u"QVT000000000"_s;

// The requisites grid: column, caption, width.
struct TOrder07Column
{
    const char16_t *Field;
    const char16_t *Caption;
    int Width;
};

// The order of these entries is the order of the grid's columns, as showRequisites passes it on
// unchanged.
constexpr TOrder07Column kOrder07Columns[] = {
    {u"prop_curr", u"Реквизиты в рублях / валюте", 200},
    {u"add_info", u"Дополнительная информация", 260},
    {u"proper_cod", u"Код реквизитов в сделках", 170},
};

// The highest number in column of the document's rows, or 1 when there is none.
int order07Highest(TOrderBodyTable &rows, const QString &column)
{
    // Every row counts, not only those the filter shows.
    const bool filtered = rows.Filtered();
    // The filter state is put back below, as the caller's view must not change.
    rows.SetFiltered(false);
    // Callers add one before using the result: rows 3 and 7 give 7, so the next is 8, while an
    // empty document gives 1 and its first row gets 2.
    int highest = 1;
    for (int row = 0; row < rows.RecordCount(); ++row)
        highest = std::max(highest, rows.RowValue(row, rows.FieldByName(column).Index()).toInt());
    rows.SetFiltered(filtered);
    return highest;
}

} // namespace

TfrmOrder07View::TfrmOrder07View(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TfrmOrder07View>())
    , m_requisites(new TOrderBodyTable(this))
    , m_lines(new TOrderBodyTable(this))
{
    ui->setupUi(RzPanel1());
    tblOrder->SetTableName(u"order07"_s);
    m_requisites->setObjectName(u"qrPayReq"_s);
    m_requisites->SetTableName(u"o07_payment_req"_s);
    m_lines->setObjectName(u"qrPayReqSec"_s);
    m_lines->SetTableName(u"o07_pay_req_sec"_s);

    ui->rgChange->SetItems({{u"I"_s, u"Ввод"_s}, {u"C"_s, u"Внесение изменений"_s}});
    SetupCodeLookup(*ui->ceAnketCode,
                    u"select person_code, short_name from q_contrag order by person_code"_s,
                    u"person_code"_s, u"short_name"_s, u"Допустимые инициаторы"_s,
                    ui->edAnketName);
    ui->ceAnketCode->SetCaptionCode(u"Депозитарный код"_s);
    ui->ceAnketCode->SetCaptionName(u"Краткое наименование"_s);
    SetupCodeLookup(*ui->ceRekvizitAssignment,
                    u"select dest_type_id, destination_name from o_dest_types order by 1"_s,
                    u"dest_type_id"_s, u"destination_name"_s,
                    u"Назначение платежных реквизитов"_s, ui->edAssignmentName);
    ui->ceRekvizitAssignment->SetCaptionCode(u"Код назначения"_s);
    ui->ceRekvizitAssignment->SetCaptionName(u"Наименование"_s);
    ds->BindControl(ui->rgChange, u"change"_s);
    ds->BindControl(ui->ceAnketCode, u"person_cod"_s);
    ds->BindControl(ui->ceRekvizitAssignment, u"destinatio"_s);

    ui->grdPaymentReq->AllowFilter = false;
    ui->grdPaymentReq->ShowFilterMenu = false;
    ui->grdPaymentReq->SetDataSet(m_requisites);
    // Keeps the two lists in step: whenever the current requisite changes, the lines are filtered
    // to it.
    m_requisites->AfterScroll = [this](TDataSet &) { qrPayReqAfterScroll(); };

    // The three add buttons share one handler and differ only in the kind it stores in prop_curr.
    connect(ui->bt_Add, &QToolButton::clicked, this, [this] { bt_AddClick(u"R"_s); });
    connect(ui->bt_AddCurr, &QToolButton::clicked, this, [this] { bt_AddClick(u"C"_s); });
    connect(ui->btnDeregister, &QToolButton::clicked, this, [this] { bt_AddClick(u"D"_s); });
    connect(ui->bt_Edit, &QToolButton::clicked, this, &TfrmOrder07View::bt_EditClick);
    connect(ui->bt_Del, &QToolButton::clicked, this, &TfrmOrder07View::bt_DelClick);
    connect(ui->grdPaymentReq, &QAbstractItemView::doubleClicked, this,
            &TfrmOrder07View::grdPaymentReqDblClick);
    connect(ui->rgChange, &TDBRadioGroup::valueChanged, this, &TfrmOrder07View::rgChangeChange);
}

TfrmOrder07View::~TfrmOrder07View()
{
    // Virtual calls do not go to derived classes during destruction, and the qualified name makes
    // that plain. The datasets are child objects and still exist at this point.
    TfrmOrder07View::Close();
}

TFiltereddxDBGrid *TfrmOrder07View::grdPaymentReq() const { return ui->grdPaymentReq; }
TDBRadioGroup *TfrmOrder07View::rgChange() const { return ui->rgChange; }
TDBCodeEdit *TfrmOrder07View::ceAnketCode() const { return ui->ceAnketCode; }
TDBCodeEdit *TfrmOrder07View::ceRekvizitAssignment() const { return ui->ceRekvizitAssignment; }
QAbstractButton *TfrmOrder07View::bt_Add() const { return ui->bt_Add; }
QAbstractButton *TfrmOrder07View::bt_AddCurr() const { return ui->bt_AddCurr; }
QAbstractButton *TfrmOrder07View::btnDeregister() const { return ui->btnDeregister; }
QAbstractButton *TfrmOrder07View::bt_Edit() const { return ui->bt_Edit; }
QAbstractButton *TfrmOrder07View::bt_Del() const { return ui->bt_Del; }

void TfrmOrder07View::openLists(int docId)
{
    for (TOrderBodyTable *rows : {m_requisites, m_lines}) {
        // A connection that was already set is kept; otherwise the lists use the order table's
        // own, so the order row has to be opened first.
        if (rows->ConnectionName().isEmpty())
            rows->SetConnectionName(tblOrder->ConnectionName());
        rows->SetKeyCondition(u"doc_id"_s, docId);
        rows->Open();
        rows->SetReadOnly(m_readOnly);
    }
    // The stored tables key their rows by unique indexes: the keys are named here.
    for (const QString &name : {u"pay_req_id"_s, u"doc_id"_s})
        m_requisites->FieldByName(name).ProviderFlags.InKey = true;
    // A line needs its own number in the key as well, since one requisite can have several lines.
    for (const QString &name : {u"pay_req_id"_s, u"doc_id"_s, u"pay_req_sec_id"_s})
        m_lines->FieldByName(name).ProviderFlags.InKey = true;
    m_requisites->SortByField(u"pay_req_id"_s);
    m_lines->SortByField(u"pay_req_sec_id"_s);
}

void TfrmOrder07View::showRequisites()
{
    // Every column is hidden first, so that only those in kOrder07Columns show, whatever else the
    // table holds.
    for (int i = 0; i < m_requisites->FieldCount(); ++i)
        m_requisites->Field(i)->Visible = false;
    QList<TPageGridColumn> order;
    for (const TOrder07Column &column : kOrder07Columns) {
        TField &field = m_requisites->FieldByName(QString::fromUtf16(column.Field));
        field.DisplayLabel = QString::fromUtf16(column.Caption);
        field.Visible = true;
        order.append({field.FieldName(), column.Width});
    }
    // Changes only what is displayed; the stored value stays the one-letter code that the rest of
    // the class compares with.
    m_requisites->FieldByName(u"prop_curr"_s).OnGetText = [this](const TField &field,
                                                                  bool display) {
        return grdPaymentReqColumn1GetText(field, display);
    };
    PlaceGridColumns(*ui->grdPaymentReq, order);
}

void TfrmOrder07View::Open(int docId)
{
    // Comes first because the lists take their connection from the order table and the code below
    // reads fields of the order row.
    TfrmBaseOrderView::Open(docId);
    m_listsModified = false;
    // Has to be known before openLists, which hands it to both datasets.
    m_readOnly = ParamIsYes(u"ReadOnly"_s);
    {
        m_requisites->DisableControls();
        const auto enable = qScopeGuard([this] { m_requisites->EnableControls(); });
        openLists(docId);
        showRequisites();
    }
    // Read once per opening and then only counted up, so numbers are not reused: with 7 as the
    // highest, a new requisite gets 8, and if that one is dropped the next gets 9.
    m_highestReq = order07Highest(*m_requisites, u"pay_req_id"_s);
    m_highestLine = order07Highest(*m_lines, u"pay_req_sec_id"_s);

    // Only an empty value is filled in. EnsureEditMode stands last, so merely opening an order
    // that already has a value does not put it into edit state.
    if (!m_readOnly && FieldText(u"change"_s).isEmpty() && EnsureEditMode())
        SetValueIfNull(u"change"_s, u"I"_s);
    m_requisites->First();
    filterLines();
    // The grid lays its columns out again once the rows are shown: place them after that.
    showRequisites();
    // Set only now, so that rgChangeChange does not warn while the values are still being loaded.
    m_opened = true;
    if (m_readOnly) {
        // bt_Edit is left out because a read only requisite can still be opened for viewing.
        // updateButtons returns at once in this mode, so what is disabled here stays disabled.
        for (QAbstractButton *button : {ui->bt_Del, ui->bt_Add, ui->bt_AddCurr, ui->btnDeregister})
            button->setEnabled(false);
    }
    updateButtons();
}

void TfrmOrder07View::Activate()
{
    TfrmBaseOrderView::Activate();
    // The initiator is only a default: a person already entered is kept, and edit state is asked
    // for only when there is something to fill in.
    if (!m_readOnly && FieldText(u"person_cod"_s).isEmpty() && !Initiator().isEmpty() &&
        EnsureEditMode())
        SetValueIfNull(u"person_cod"_s, Initiator());
}

QString TfrmOrder07View::grdPaymentReqColumn1GetText(const TField &field, bool displayText) const
{
    const QString kind = field.AsString();
    // Code asking for the value rather than the display text gets the raw letter; a kind not
    // listed below is displayed as it is.
    if (!displayText)
        return kind;
    if (kind == u"R"_s)
        return u"Реквизиты в рублях"_s;
    if (kind == u"C"_s)
        return u"Реквизиты в валюте"_s;
    if (kind == u"D"_s)
        return u"Дерегистрация реквизитов"_s;
    return kind;
}

bool TfrmOrder07View::hasKind(const QString &kind) const
{
    // The dataset has to be open, which the callers check first. Rows are read by index without
    // moving the current one, so the line filter stays as it is.
    const int column = m_requisites->FieldByName(u"prop_curr"_s).Index();
    for (int row = 0; row < m_requisites->RecordCount(); ++row)
        if (m_requisites->RowValue(row, column).toString() == kind)
            return true;
    return false;
}

// With change "I" adding and editing are enabled and deregistration is not. With another value, an
// empty list enables everything, a list with a "D" row disables both groups, and one with only "R"
// or "C" rows disables deregistration alone. bt_Del is not touched, so a "D" row can still be
// deleted to get the other buttons back.
void TfrmOrder07View::updateButtons()
{
    if (m_readOnly || !m_requisites->Active())
        return;
    ui->grdPaymentReq->viewport()->update();
    // Until the flag is set only the grid is repainted and the buttons keep their state.
    if (!m_actionShown)
        return;
    const bool entry = FieldText(u"change"_s) == u"I"_s;
    const bool deregistration = hasKind(u"D"_s);
    bool deregister = false;
    bool others = true;
    if (entry) {
        deregister = false;
    } else if (m_requisites->IsEmpty()) {
        deregister = true;
    } else if (deregistration) {
        others = false;
    }
    ui->btnDeregister->setEnabled(deregister);
    for (QAbstractButton *button : {ui->bt_Add, ui->bt_AddCurr, ui->bt_Edit})
        button->setEnabled(others);
}

void TfrmOrder07View::filterLines()
{
    const QVariant number = m_requisites->Active() && !m_requisites->IsEmpty()
                                ? m_requisites->FieldByName(u"pay_req_id"_s).Value()
                                : QVariant();
    // Nothing of an empty list: a number no requisite has.
    const QString filter =
        u"pay_req_id = "_s + (number.isNull() ? u"-1"_s : QString::number(number.toInt()));
    // An unchanged filter is not set again, but it is switched on below in any case, since other
    // code turns it off for a while. For requisite 4 the text is "pay_req_id = 4".
    if (m_lines->Filter().compare(filter, Qt::CaseInsensitive) != 0)
        m_lines->SetFilter(filter);
    m_lines->SetFiltered(true);
}

void TfrmOrder07View::qrPayReqAfterScroll()
{
    // Scrolling can happen while the requisites are being opened and the lines are not open yet.
    if (m_lines->Active())
        filterLines();
}

void TfrmOrder07View::bt_AddClick(const QString &kind)
{
    if (m_readOnly || !m_requisites->Active())
        return;
    m_requisites->Append();
    // The counter is raised even if the dialog is cancelled later, which leaves a gap in the
    // numbers but no duplicate.
    m_requisites->FieldByName(u"pay_req_id"_s).SetValue(++m_highestReq);
    m_requisites->FieldByName(u"doc_id"_s).SetValue(DocID());
    m_requisites->FieldByName(u"prop_curr"_s).SetValue(kind);
    // The rouble frame has no edit for the currency, so it is set here.
    if (kind == u"R"_s)
        m_requisites->FieldByName(u"currency_c"_s).SetValue(u"RUB"_s);
    // The row has its number only now. No line carries that number yet, so the dialog starts with
    // an empty list.
    filterLines();
    // A deregistration has no details to enter, so the row is posted directly without a dialog.
    if (kind == u"D"_s) {
        m_requisites->Post();
        m_listsModified = true;
        updateButtons();
        return;
    }
    EditPaymentRequisite();
    updateButtons();
    PaymentRequisitesChanged();
}

void TfrmOrder07View::bt_EditClick()
{
    if (!m_requisites->Active() || m_requisites->IsEmpty())
        return;
    // A deregistration has nothing to edit; without this return it would open the currency dialog,
    // which takes every kind but "R".
    if (m_requisites->FieldByName(u"prop_curr"_s).AsString() == u"D"_s)
        return;
    // In read only mode the row stays in browse state and the dialog only shows it.
    if (!m_readOnly)
        m_requisites->Edit();
    filterLines();
    EditPaymentRequisite();
    updateButtons();
    PaymentRequisitesChanged();
}

void TfrmOrder07View::grdPaymentReqDblClick()
{
    bt_EditClick();
}

void TfrmOrder07View::EditPaymentRequisite()
{
    const int number = m_requisites->FieldByName(u"pay_req_id"_s).AsInteger();
    const QString destination = FieldText(u"destinatio"_s);
    // Starts as false for this one dialog and is merged below, so a cancelled dialog does not
    // clear changes noted earlier.
    bool modified = false;
    if (m_requisites->FieldByName(u"prop_curr"_s).AsString() == u"R"_s)
        EditRoublePaymentRequisite(*m_requisites, *m_lines, DocID(), number, m_readOnly,
                                   destination, m_highestLine, modified);
    else
        EditCurrencyPaymentRequisite(*m_requisites, *m_lines, DocID(), number, m_readOnly,
                                     destination, m_highestLine, modified);
    if (modified)
        m_listsModified = true;
    // The dialog may have dropped a new requisite: show the lines of the current one.
    filterLines();
}

// Does nothing here; it is called after a requisite has gone through its dialog or been deleted,
// once the buttons are up to date.
void TfrmOrder07View::PaymentRequisitesChanged() {}

QWidget *TfrmOrder07View::RequisiteListControl() const
{
    return ui->grdPaymentReq;
}

void TfrmOrder07View::bt_DelClick()
{
    if (m_readOnly || !m_requisites->Active() || m_requisites->IsEmpty())
        return;
    const QString kind = m_requisites->FieldByName(u"prop_curr"_s).AsString();
    const QString question =
        kind == u"D"_s ? u"Удалить запись о дерегистрации банковских реквизитов?"_s
                       : u"Удалить набор "_s + (kind == u"R"_s ? u"рублевых"_s : u"валютных"_s) +
                             u" реквизитов?"_s;
    if (!AskYes(question, RequisiteListControl()))
        return;
    // DeleteRequisiteLines removes every row the filter shows, so the filter must stand on this
    // requisite or another one's lines would go.
    filterLines();
    DeleteRequisiteLines(*m_lines);
    m_listsModified = true;
    // Comes after the lines, because once the row is gone another requisite becomes current and
    // the filter moves to it.
    m_requisites->Delete();
    filterLines();
    updateButtons();
    PaymentRequisitesChanged();
}

void TfrmOrder07View::rgChangeChange()
{
    if (m_readOnly)
        return;
    updateButtons();
    // m_opened is tested first because hasKind needs an open list. The choice is not undone: this
    // is only a warning, and SyntaxCheck reports the same conflict as an error.
    if (m_opened && hasKind(u"D"_s) && ui->rgChange->Value() == u"I"_s)
        ShowWarning(u"Запись о дерегистрации банковских реквизитов\nдопускается включать в "
                    "поручение, только если\nпроизводится «Внесение изменений»"_s,
                    ui->rgChange);
}

// ---------------------------------------------------------------------------------------------
// Saving and checking

void TfrmOrder07View::Cancel()
{
    for (TOrderBodyTable *rows : {m_requisites, m_lines}) {
        if (!rows->Active())
            continue;
        // A row still being edited is settled first, then the posted but unsaved changes of the
        // whole list are dropped.
        if (rows->State() != TDataSetState::Browse)
            rows->Cancel();
        rows->CancelUpdates();
    }
    m_listsModified = false;
    TfrmBaseOrderView::Cancel();
}

void TfrmOrder07View::Save()
{
    if (m_requisites->Active() && !m_readOnly) {
        // Requisites are written before the lines that refer to them, and the order itself last.
        // m_listsModified is left alone, so the view still counts as modified until SaveCommitted.
        m_requisites->WritePending();
        // Every line is written, not only those of the current requisite.
        const QString filter = m_lines->Filter();
        m_lines->SetFiltered(false);
        // The guard brings the filter back even if writing throws, so the grid's current requisite
        // and its lines stay matched.
        const auto refilter = qScopeGuard([&] {
            m_lines->SetFilter(filter);
            m_lines->SetFiltered(true);
        });
        m_lines->WritePending();
    }
    TfrmBaseOrderView::Save();
}

void TfrmOrder07View::SaveCommitted()
{
    m_requisites->AcceptWritten();
    m_lines->AcceptWritten();
    m_listsModified = false;
    filterLines();
    TfrmBaseOrderView::SaveCommitted();
}

bool TfrmOrder07View::IsModified() const
{
    // The flag notes changes made through the buttons and dialogs, the datasets report their own
    // pending ones; either is enough.
    return TfrmBaseOrderView::IsModified() || m_listsModified ||
           m_requisites->HasPendingChanges() || m_lines->HasPendingChanges();
}

void TfrmOrder07View::Close()
{
    // Can run twice, once when called and again from the destructor; the test skips lists that are
    // already closed.
    for (TOrderBodyTable *rows : {m_requisites, m_lines})
        if (rows->Active())
            rows->Close();
    m_opened = false;
    TfrmBaseOrderView::Close();
}

quint8 TfrmOrder07View::SyntaxCheck(int docId)
{
    // The result is not needed here: the shared checker collects the errors, and its highest level
    // is returned at the end.
    TfrmBaseOrderView::SyntaxCheck(docId);
    TOrderSyntaxChecker &checker = SyntaxChecker();
    const QString initiator = Initiator();
    if (initiator != kDepositoryCode && FieldText(u"person_cod"_s) != initiator)
        checker.AddError(lvError, u"Код анкеты должен совпадать с кодом инициатора поручения"_s,
                         ui->ceAnketCode, PageIndex());
    // A list that is not open is reported like an empty one.
    if (!m_requisites->Active() || m_requisites->IsEmpty())
        checker.AddError(lvError, u"Должна быть хотя бы одна строка с реквизитами"_s,
                         RequisiteListControl(), PageIndex());
    if (m_requisites->Active() && hasKind(u"D"_s)) {
        if (FieldText(u"change"_s) != u"C"_s)
            checker.AddError(lvError,
                             u"Запись о дерегистрации банковских реквизитов допускается "
                             "включать в поручение, только если производится «Внесение "
                             "изменений»"_s,
                             ui->rgChange, PageIndex());
        // A "D" row has to stand alone. With change "I" and rows "D" and "R" both this error and
        // the one above are added; a single "D" row with change "C" adds neither.
        if (hasKind(u"R"_s) || hasKind(u"C"_s))
            checker.AddError(lvError,
                             u"Не допускается одновременная Регистрация и Дерегистрация "
                             "банковских реквизитов"_s,
                             RequisiteListControl(), PageIndex());
    }
    return checker.HighestLevel();
}

} // namespace tarn
