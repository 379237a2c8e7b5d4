/*
 * Runs the version-2 page of order 07, where a two-level tree stands in for the base page's
 * requisite grid: requisites on top, their security lines below. The tree model holds copies of
 * texts, so PaymentRequisitesChanged has to reread both tables after they change. Control flows
 * back through the focused row: locateFocused moves the requisite table to that row's requisite
 * before the base page adds, deletes or opens one by double click. The destination code selects
 * the rules object, which drives the add buttons, the header colours and the checks.
 */
#include "order07_views2.h"

#include "ui_order07_view2.h"

#include "db_radio_group.h"
#include "order07_dest_rules.h"
#include "order07_payment_req2.h"
#include "order07_payment_req2_frames.h"

#include <orders/order_body_table.h>

#include <foundation/data/field.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/grid/filtered_grid.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A row's position here is the tree's column number. PaymentRequisitesChanged fills the line texts
// in this same order, and the constructor sets widths by position, so a column moved here must be
// moved there too.
constexpr const char16_t *kTreeColumns[][2] = {
    {u"depo_acc_c", u"Номер счета депо"},
    {u"section_co", u"Раздел счета депо"},
    {u"security_c", u"Код ценной бумаги"},
    {u"sec_type_07", u"Группа ц/б для выплаты доходов"},
    {u"issuer_code", u"Эмитент"},
    {u"pay_req_id", u"Номер реквизита"},
};

// Requisite rows lie on silver in the window-text colour; a selected row of either kind is
// bold rather than highlighted.
class TOrder07TreeDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool requisite = !index.parent().isValid();
        // The selected flag has to be read before it is cleared below. Clearing it keeps the base
        // painting from drawing the highlight, which would cover the silver band.
        if (option->state & QStyle::State_Selected)
            option->font.setBold(true);
        option->state &= ~QStyle::State_Selected;
        const QPalette palette = option->widget ? option->widget->palette() : QPalette();
        option->palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        option->backgroundBrush =
            requisite ? QBrush(QColor(0xC0, 0xC0, 0xC0)) : palette.brush(QPalette::Base);
    }
};

// The tree's row id: 0 for a requisite row, else the requisite's position + 1.
quintptr treeParentId(const QModelIndex &index)
{
    return index.internalId();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The model

TOrder07RequisiteTreeModel::TOrder07RequisiteTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

TOrder07RequisiteTreeModel::~TOrder07RequisiteTreeModel() = default;

QString TOrder07RequisiteTreeModel::ColumnField(int column)
{
    // A column outside the table gives an empty name rather than reading past the array.
    return column >= 0 && column < int(std::size(kTreeColumns))
               ? QString::fromUtf16(kTreeColumns[column][0])
               : QString();
}

void TOrder07RequisiteTreeModel::Reset(QList<TRequisite> requisites)
{
    // Indexes carry positions in m_requisites, so the list may be replaced only between these two
    // calls; they make attached views drop the indexes they hold.
    beginResetModel();
    m_requisites = std::move(requisites);
    endResetModel();
}

QModelIndex TOrder07RequisiteTreeModel::index(int row, int column,
                                              const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount() || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_requisites.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // The tree has two levels: a line row, whose id is not 0, has no children.
    if (treeParentId(parent) != 0 || parent.row() >= m_requisites.size())
        return {};
    if (row >= m_requisites.at(parent.row()).Lines.size())
        return {};
    // The id stores the parent's position plus 1, because 0 already marks a requisite row. A line
    // under the third requisite (position 2) gets id 3, and parent() turns 3 back into row 2.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TOrder07RequisiteTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || treeParentId(child) == 0)
        return {};
    return createIndex(int(treeParentId(child) - 1), 0, quintptr(0));
}

int TOrder07RequisiteTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_requisites.size());
    // Children hang on column 0 of a requisite row, as is usual for Qt tree models; other columns
    // and line rows report none.
    if (treeParentId(parent) != 0 || parent.column() != 0)
        return 0;
    return int(m_requisites.at(parent.row()).Lines.size());
}

int TOrder07RequisiteTreeModel::columnCount(const QModelIndex &) const
{
    return int(std::size(kTreeColumns));
}

bool TOrder07RequisiteTreeModel::IsRequisiteRow(const QModelIndex &index) const
{
    return index.isValid() && treeParentId(index) == 0;
}

int TOrder07RequisiteTreeModel::NumberOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return 0;
    // Both kinds of row lead to a requisite: its own row gives the position directly, a line gives
    // it from the id. A line with id 1 belongs to the requisite at position 0. An invalid index or
    // a position past the list gives 0.
    const qsizetype requisite =
        treeParentId(index) == 0 ? index.row() : qsizetype(treeParentId(index) - 1);
    return requisite < m_requisites.size() ? m_requisites.at(requisite).Number : 0;
}

QModelIndex TOrder07RequisiteTreeModel::RequisiteIndex(int number) const
{
    // Searches by the requisite's number, not its position, since the two can differ once
    // requisites are deleted. The first match wins, and no match gives an invalid index.
    for (qsizetype row = 0; row < m_requisites.size(); ++row)
        if (m_requisites.at(row).Number == number)
            return index(int(row), 0);
    return {};
}

QVariant TOrder07RequisiteTreeModel::data(const QModelIndex &index, int role) const
{
    // No tool tips of the view's own: the page shows cell hints only when the settings ask.
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // Answered ahead of the split by row kind, because this column holds the requisite's number
    // for requisites and lines alike.
    if (index.column() == kNumberColumn)
        return NumberOf(index);
    if (treeParentId(index) == 0) {
        const TRequisite &requisite = m_requisites.at(index.row());
        // The summary sits in column 0, which the page spans across the whole row; the other cells
        // of a requisite stay empty.
        return index.column() == 0 ? requisite.Summary : QString();
    }
    const TLine &line = m_requisites.at(qsizetype(treeParentId(index) - 1)).Lines.at(index.row());
    // A line may carry fewer texts than there are columns; the missing cells read as empty.
    return index.column() < line.Texts.size() ? line.Texts.at(index.column()) : QString();
}

QVariant TOrder07RequisiteTreeModel::headerData(int section, Qt::Orientation orientation,
                                                int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(kTreeColumns[section][1]);
    // HeaderRule may be unset, so it is tested before the call. It is asked again on each request
    // for the colour, so a new destination needs a header repaint but no model reset.
    if (role == Qt::ForegroundRole && HeaderRule && HeaderRule(ColumnField(section)) == u"N"_s)
        return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return {};
}

// ---------------------------------------------------------------------------------------------
// The page

TfrmOrder07View2::TfrmOrder07View2(QWidget *parent)
    : TfrmOrder07View(parent)
    , ui2(std::make_unique<Ui::TfrmOrder07View2>())
    , m_model(new TOrder07RequisiteTreeModel(this))
    , m_hintTimer(new QTimer(this))
{
    // A temporary parent for the form's widgets. It is destroyed when the constructor ends, with
    // whatever is still its child, so the panel and the tree must have moved to the page's layouts
    // by then.
    QWidget holder;
    ui2->setupUi(&holder);
    // Always an entry: no action and no deregistration.
    m_actionShown = false;
    rgChange()->hide();
    btnDeregister()->hide();
    auto *head = qobject_cast<QVBoxLayout *>(RzPanel1()->layout());
    Q_ASSERT(head);
    // removeWidget takes a widget out of the layout but leaves its parent unchanged. The
    // insertWidget calls below give it the new parent.
    ui2->layOrder07V2->removeWidget(ui2->pnCorporate);
    ui2->layOrder07V2->removeWidget(ui2->tlRequisitionList);
    head->insertWidget(1, ui2->pnCorporate);
    // The tree takes the grid's place.
    auto *list = qobject_cast<QVBoxLayout *>(grdPaymentReq()->parentWidget()->layout());
    Q_ASSERT(list);
    // The tree is inserted at the grid's own position. The grid is hidden, not deleted, so
    // grdPaymentReq() still returns a live widget.
    list->insertWidget(list->indexOf(grdPaymentReq()), ui2->tlRequisitionList);
    grdPaymentReq()->hide();

    ds->Bind(ui2->edFixingDate, u"fixing_date"_s);
    ds->Bind(ui2->edCoporateCode, u"corporate_code"_s);
    TDBCodeEdit &destination = *ceRekvizitAssignment();
    destination.setMaxLength(4);
    destination.SetSQLText(u"select dest_type_id, destination_name from o_dest_types where "
                           "use_dest = 'Y' order by 1"_s);
    destination.SetNameNotFoundStr(u"Не найдено в справочнике"_s);

    QTreeView &tree = *ui2->tlRequisitionList;
    tree.setModel(m_model);
    tree.setItemDelegate(new TOrder07TreeDelegate(&tree));
    // The number column is hidden, but the model still answers for it. The loop below sizes the
    // visible columns: 230 pixels for column 3, 150 for the others, until the stretch mode takes
    // over the last visible one.
    tree.setColumnHidden(TOrder07RequisiteTreeModel::kNumberColumn, true);
    tree.header()->setStretchLastSection(false);
    for (int column = 0; column < TOrder07RequisiteTreeModel::kNumberColumn; ++column)
        tree.setColumnWidth(column, column == 3 ? 230 : 150);
    // The issuer takes the rest, so that a requisite's band spans the tree.
    tree.header()->setSectionResizeMode(TOrder07RequisiteTreeModel::kNumberColumn - 1,
                                        QHeaderView::Stretch);
    // Mouse moves over the cells arrive at the viewport, not at the tree widget itself, so the
    // filter has to sit there.
    tree.viewport()->installEventFilter(this);
    // The rule looks up the current rules object at each call instead of keeping a reference, so
    // it follows a change of destination.
    m_model->HeaderRule = [](const QString &field) {
        return CheckerToDest().HeaderRuleOfField(field);
    };
    m_hintTimer->setInterval(3000);
    m_hintTimer->setSingleShot(true);
    connect(m_hintTimer, &QTimer::timeout, this, &TfrmOrder07View2::tmHintTimer);

    connect(&tree, &QAbstractItemView::doubleClicked, this,
            &TfrmOrder07View2::tlRequisitionListDblClick);
    // The base's buttons first find the requisite of the focused row.
    for (QAbstractButton *button : {bt_Add(), bt_AddCurr(), bt_Del()})
        disconnect(button, &QAbstractButton::clicked, this, nullptr);
    // The disconnect above drops every clicked connection from these buttons to this page; without
    // it a click would run the base handler as well. The base's bt_AddClick and bt_DelClick are
    // not virtual, so the versions of this class are reached only by connecting to them here.
    connect(bt_Add(), &QAbstractButton::clicked, this, [this] { bt_AddClick(u"R"_s); });
    connect(bt_AddCurr(), &QAbstractButton::clicked, this, [this] { bt_AddClick(u"C"_s); });
    connect(bt_Del(), &QAbstractButton::clicked, this, &TfrmOrder07View2::bt_DelClick);
    // Two stages: each change of the code refreshes the marks and buttons, while leaving the edit
    // also runs the check that may offer to clear values.
    connect(&destination, &TCustomCodeEdit::codeChanged, this,
            &TfrmOrder07View2::ceRekvizitAssignmentChange);
    connect(&destination, &QLineEdit::editingFinished, this,
            &TfrmOrder07View2::ceRekvizitAssignmentExit);
}

TfrmOrder07View2::~TfrmOrder07View2()
{
    // Runs while ui2 and the timer still exist, since members and child objects are destroyed
    // after this body. Close therefore has to tolerate being called on a page that was closed
    // before.
    TfrmOrder07View2::Close();
}

QTreeView *TfrmOrder07View2::tlRequisitionList() const { return ui2->tlRequisitionList; }
QDateEdit *TfrmOrder07View2::edFixingDate() const { return ui2->edFixingDate; }
QLineEdit *TfrmOrder07View2::edCoporateCode() const { return ui2->edCoporateCode; }

QWidget *TfrmOrder07View2::RequisiteListControl() const
{
    return ui2->tlRequisitionList;
}

void TfrmOrder07View2::Open(int docId)
{
    // The base opens the tables first; the two calls below read them and would find nothing to
    // work on earlier.
    TfrmOrder07View::Open(docId);
    ceRekvizitAssignmentChange();
    PaymentRequisitesChanged();
}

void TfrmOrder07View2::Cancel()
{
    TfrmOrder07View::Cancel();
    // The base has changed the tables' state, and the tree's copied texts do not follow by
    // themselves.
    PaymentRequisitesChanged();
}

void TfrmOrder07View2::Close()
{
    TfrmOrder07View::Close();
    FreeCheckerToDest();
    m_hintTimer->stop();
    QToolTip::hideText();
}

void TfrmOrder07View2::ceRekvizitAssignmentChange()
{
    if (!tblOrder->Active())
        return;
    // The code as typed: the row takes it when the edit is left.
    const QString destination = ceRekvizitAssignment()->text().trimmed();
    // The result is not used here. The call comes before the marks, the buttons and the header
    // repaint, so that these work with the rules of the code just typed.
    GetCheckerToDest(destination);
    // On a read-only page the marks and add buttons are left as the base set them; the header is
    // repainted in both cases.
    if (!PageReadOnly()) {
        MarkControl(ui2->edFixingDate, u"fixing_date"_s);
        MarkControl(ui2->edCoporateCode, u"corporate_code"_s);
        // No destination admits no currency: the previous destination's buttons must not stay.
        bt_Add()->setEnabled(IsCurrencyAllowed(destination, true, {}));
        bt_AddCurr()->setEnabled(IsCurrencyAllowed(destination, false, {}));
    }
    // The header colours come from HeaderRule when painted, so a repaint is enough to show the new
    // rules.
    ui2->tlRequisitionList->header()->viewport()->update();
}

void TfrmOrder07View2::ceRekvizitAssignmentExit()
{
    if (!tblOrder->Active() || PageReadOnly())
        return;
    // The code the user left is the one the rules follow.
    ceRekvizitAssignmentChange();
    TOrderSyntaxChecker &checker = SyntaxChecker();
    checker.BeginCheck(nullptr);
    // Ends the check on every way out of the function, which includes the time the question below
    // is open.
    const auto endCheck = qScopeGuard([&checker] { checker.EndCheck(); });
    TCheckerToDest &rules = GetCheckerToDest(ceRekvizitAssignment()->text().trimmed());
    rules.CheckOrder(*tblOrder, Requisites(), Lines());
    // The order of the conditions matters: the question is asked only if something forbidden was
    // found, and edit mode is entered only after a yes. If any of the three fails, the values stay
    // as they are.
    if (rules.ForbiddenFound() &&
        AskYes(u"В поручении есть не пустые реквизиты, которые по правилам заполнения \rтекущего "
               "\"Назначения\" недопустимы для заполнения.\r Очистить их значения?"_s,
               ceRekvizitAssignment()) &&
        EnsureEditMode()) {
        rules.ClearForbiddenValues(*tblOrder, Requisites(), Lines());
        // The clearing reaches the requisite and line tables as well as the order row, so the
        // lists are marked as modified too.
        SetListsModified();
    }
    qrPayReqAfterScroll();
    PaymentRequisitesChanged();
}

void TfrmOrder07View2::PaymentRequisitesChanged()
{
    TOrderBodyTable &requisites = Requisites();
    TOrderBodyTable &lines = Lines();
    if (!requisites.Active() || !lines.Active()) {
        // With a table closed the tree is emptied, so that it does not go on showing rows of a
        // document no longer open.
        m_model->Reset({});
        return;
    }
    const auto text = [](const TDataSet &rows, int row, const QString &name) {
        return rows.RowValue(row, rows.FieldByName(name).Index()).toString();
    };
    // Every line, not only those of the current requisite.
    const bool filtered = lines.Filtered();
    // The filter is lifted just for the reading loop and put back as it was found. Left on, it
    // would give lines to the current requisite alone, and the others would look empty.
    lines.SetFiltered(false);
    QHash<int, QList<TOrder07RequisiteTreeModel::TLine>> linesOf;
    for (int row = 0; row < lines.RecordCount(); ++row) {
        QStringList texts;
        texts << text(lines, row, u"depo_acc_c"_s) << text(lines, row, u"section_co"_s)
              << text(lines, row, u"security_c"_s)
              << Order07GroupText(text(lines, row, u"sec_type_07"_s))
              << Order07IssuerText(text(lines, row, u"issuer_code"_s));
        // Lines are grouped by requisite number in one pass: two lines with pay_req_id 3 both land
        // in linesOf[3], in table order.
        linesOf[text(lines, row, u"pay_req_id"_s).toInt()].append({texts});
    }
    lines.SetFiltered(filtered);
    QList<TOrder07RequisiteTreeModel::TRequisite> tree;
    for (int row = 0; row < requisites.RecordCount(); ++row) {
        TOrder07RequisiteTreeModel::TRequisite requisite;
        requisite.Number = text(requisites, row, u"pay_req_id"_s).toInt();
        // Bank data is read from two sets of columns and joined, so whichever is filled shows.
        // Trimming the ow_ part removes the joining space when one or both of its names are empty.
        const QString bankName =
            text(requisites, row, u"bank_name"_s) +
            QString(text(requisites, row, u"ow_bn_n1"_s) + u' ' +
                    text(requisites, row, u"ow_bn_n2"_s))
                .trimmed();
        // All four values go into a single arg call, which replaces the markers in one pass. With
        // chained calls, a "%1" inside a bank name could be taken for a marker.
        requisite.Summary =
            u"Валюта:%1  Счет №: %2  Банк: %3  %4"_s.arg(
                text(requisites, row, u"currency_c"_s),
                text(requisites, row, u"pay_accoun"_s) + text(requisites, row, u"ow_acc"_s),
                text(requisites, row, u"bank_bic"_s) + text(requisites, row, u"ow_b_swift"_s),
                bankName);
        // A requisite without lines gets an empty list. Lines whose number matches no requisite do
        // not appear in the tree.
        requisite.Lines = linesOf.value(requisite.Number);
        tree.append(requisite);
    }
    // Taken from the table, not from the tree, because the reset below loses the tree's focus. An
    // empty table gives 0.
    const int current =
        requisites.IsEmpty() ? 0 : requisites.FieldByName(u"pay_req_id"_s).AsInteger();
    // Resetting the model and setting the current row can both report a focus change. The flag
    // makes tlRequisitionListChangeNode ignore these until the function returns, so a rebuild does
    // not move the table.
    m_rebuilding = true;
    const auto rebuilt = qScopeGuard([this] { m_rebuilding = false; });
    m_model->Reset(tree);
    QTreeView &view = *ui2->tlRequisitionList;
    // A reset makes the view forget spans and expansion, so both are set again after each rebuild.
    for (int row = 0; row < m_model->rowCount(); ++row)
        view.setFirstColumnSpanned(row, {}, true);
    view.expandAll();
    const QModelIndex focused = m_model->RequisiteIndex(current);
    if (focused.isValid())
        view.setCurrentIndex(focused);
    // This runs on every rebuild; the unique connection keeps the slot from being connected again
    // and called several times per focus change.
    connect(view.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmOrder07View2::tlRequisitionListChangeNode, Qt::UniqueConnection);
}

bool TfrmOrder07View2::locateFocused()
{
    TOrderBodyTable &requisites = Requisites();
    const QModelIndex focused = ui2->tlRequisitionList->currentIndex();
    // True means that the caller may go on. With no focused row or no requisites there is nothing
    // to look for, so adding the first requisite to an empty document gets through.
    if (!requisites.Active() || requisites.IsEmpty() || !focused.isValid())
        return true;
    // A focused security line yields the number of its requisite, so the table moves to the
    // requisite even when the user stands on a line.
    const int number = m_model->NumberOf(focused);
    if (requisites.FieldByName(u"pay_req_id"_s).AsInteger() == number)
        return true;
    if (requisites.Locate(u"pay_req_id"_s, number))
        return true;
    ShowWarning(u"Не найдена запись в таблице o07_payment_req (pay_req_id=%1)"_s.arg(number),
                ui2->tlRequisitionList);
    return false;
}

void TfrmOrder07View2::tlRequisitionListChangeNode()
{
    // Focus moves by the user keep the table on the same requisite as the tree. The result is
    // ignored, as locateFocused gives its own warning.
    if (!m_rebuilding)
        locateFocused();
}

void TfrmOrder07View2::tlRequisitionListDblClick(const QModelIndex &index)
{
    if (!index.isValid() || !locateFocused())
        return;
    bt_EditClick();
}

void TfrmOrder07View2::bt_AddClick(const QString &kind)
{
    if (!locateFocused())
        return;
    // The add goes to the base only once the table stands on the focused requisite; a failed
    // search has already warned the user and stops it.
    TfrmOrder07View::bt_AddClick(kind);
}

void TfrmOrder07View2::bt_DelClick()
{
    if (!locateFocused())
        return;
    TfrmOrder07View::bt_DelClick();
}

void TfrmOrder07View2::EditPaymentRequisite()
{
    TOrderBodyTable &requisites = Requisites();
    TParamStore &params = *Params();
    // The dialog receives its context through the page's parameters, so these are set before it
    // opens. The destination comes from the order row, not from the text in the edit.
    params.SetStr(u"Destination"_s, FieldText(u"destinatio"_s));
    params.SetInt(u"DocId"_s, DocID());
    params.SetStr(u"Initiator"_s, Initiator());
    // Mode 0 stands for a rouble requisite ("R"), 1 for any other kind. SyntaxCheck derives it the
    // same way, so the dialog and the check must be kept in step.
    const int mode = requisites.FieldByName(u"prop_curr"_s).AsString() == u"R"_s ? 0 : 1;
    bool modified = false;
    EditPaymentRequisite2(mode, requisites.FieldByName(u"pay_req_id"_s).AsInteger(), requisites,
                          params, modified, LineCounter(), Lines());
    // The flag is set but not cleared here: closing the dialog without changes must not drop an
    // earlier modification.
    if (modified)
        SetListsModified();
    qrPayReqAfterScroll();
}

quint8 TfrmOrder07View2::SyntaxCheck(int docId)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    QTreeView *tree = ui2->tlRequisitionList;
    const QString destination = FieldText(u"destinatio"_s);
    TCheckerToDest &rules = GetCheckerToDest(destination);
    bool failed = false;
    TOrderBodyTable &requisites = Requisites();
    TOrderBodyTable &lines = Lines();
    if (requisites.Active() && lines.Active()) {
        requisites.DisableControls();
        lines.DisableControls();
        // The loop below moves the table through all requisites. The bookmark lets the guard
        // return to the user's row, and the disabled controls keep the screen still meanwhile.
        const TBookmark mark = requisites.GetBookmark();
        const auto restore = qScopeGuard([&] {
            if (requisites.BookmarkValid(mark))
                requisites.GotoBookmark(mark);
            lines.EnableControls();
            requisites.EnableControls();
            qrPayReqAfterScroll();
        });
        rules.ResetRegisterSpecif();
        // The number of results before the loop, so that RebindErrors is given just those the
        // requisite checks add.
        const int from = checker.Results().Count();
        for (requisites.First(); !requisites.Eof(); requisites.Next()) {
            // Called by hand at each step, ahead of the validation, and once more by the guard
            // after the cursor has returned.
            qrPayReqAfterScroll();
            const int number = requisites.FieldByName(u"pay_req_id"_s).AsInteger();
            const int mode = requisites.FieldByName(u"prop_curr"_s).AsString() == u"R"_s ? 0 : 1;
            // A failed requisite does not end the loop, so the user sees the errors of all
            // requisites in one run.
            if (!ValidateRequisite2(mode, destination, docId, lines, requisites, number, tree))
                failed = true;
        }
        checker.RebindErrors(from, tree, PageIndex());
    }
    // From here on too, each failure sets the flag without returning, and the base check runs
    // whatever came before.
    if (!rules.CheckReceiver(Receiver(), ceRekvizitAssignment()))
        failed = true;
    const quint8 base = TfrmOrder07View::SyntaxCheck(docId);
    if (requisites.Active() && !rules.CheckUniqueness(requisites, lines, tree))
        failed = true;
    if (!rules.CheckFixingDate(FieldText(u"fixing_date"_s), ui2->edFixingDate))
        failed = true;
    if (!rules.CheckCorporateCode(FieldText(u"corporate_code"_s), ui2->edCoporateCode))
        failed = true;
    // Destination "08" allows one requisite: a count of 1 passes, 2 gives the error.
    if (destination == u"08"_s && requisites.Active() && requisites.RecordCount() > 1) {
        checker.AddError(lvError,
                         u"Для 08 \"Назначения\" допустим только один блок с банковскими "
                         "реквизитами"_s,
                         tree, PageIndex());
        failed = true;
    }
    // A failure found here outranks the base's level; otherwise that level is passed on unchanged.
    return failed ? lvError : base;
}

// ---------------------------------------------------------------------------------------------
// Cell hints

bool TfrmOrder07View2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui2->tlRequisitionList->viewport() && event->type() == QEvent::MouseMove)
        showCellHint(static_cast<QMouseEvent *>(event)->position().toPoint());
    // The move event is not consumed, so the tree still handles it as usual.
    return TfrmOrder07View::eventFilter(watched, event);
}

void TfrmOrder07View2::showCellHint(const QPoint &position)
{
    if (!SettingsStore() || !SettingsStore()->GetBool(u"ShowGridHints"_s))
        return;
    QTreeView &tree = *ui2->tlRequisitionList;
    const QModelIndex index = tree.indexAt(position);
    QString hint;
    if (index.isValid()) {
        const QString text = index.data().toString().trimmed();
        // A requisite shows its full summary wherever the pointer is on the row. A line shows a
        // hint only when its text does not fit: in a column 150 pixels wide, when it is wider than
        // 145.
        if (m_model->IsRequisiteRow(index))
            hint = m_model->index(index.row(), 0).data().toString();
        else if (QFontMetrics(tree.font()).horizontalAdvance(text) >
                 tree.columnWidth(index.column()) - 5)
            hint = text;
    }
    if (hint.isEmpty()) {
        // Moving to a cell without a hint hides the previous one at once instead of waiting for
        // the timer.
        tmHintTimer();
        return;
    }
    QToolTip::showText(tree.viewport()->mapToGlobal(position + QPoint(0, 20)), hint,
                       tree.viewport());
    // Starting a running timer restarts it, so the hint goes 3 seconds after the last move that
    // showed it.
    m_hintTimer->start();
}

void TfrmOrder07View2::tmHintTimer()
{
    m_hintTimer->stop();
    QToolTip::hideText();
}

} // namespace tarn
