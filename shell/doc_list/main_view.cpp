// The window, its category tree and the follow-up of the current row. The list itself (its
// statement, order, columns and layouts) is in main_view_list.cpp.

#include "main_view.h"

#include "doc_list_cell_delegate.h"
#include "filter/filter_doc.h"
#include "main_view_host.h"
#include "selection_order.h"
#include "ui_main_view.h"
#include "unread/thread_update_doc_read.h"
#include "unread/update_doc_read.h"

#include <documents/manager/doc_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/connection/dm.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The delay is counted from the last move, not the first: a clerk who steps through ten rows with
// less than 250 ms between them gets one follow-up, for the tenth row.
static constexpr int kRefreshDocStateMs = 250;
static constexpr int kDefaultSplitterPercentage = 15;

// The report forms that open in the list's own viewer rather than in the print preview.
static bool mvOpensOnGrid(const QString &outForm)
{
    // The match is exact, case included: any other form name counts as one for the print preview.
    return outForm == u"IS401"_s || outForm == u"IS411"_s || outForm == u"MS140"_s;
}

// The query, both timers and the selection tracker get the window as parent, while the designed
// widgets are held by ui. FormCreate runs last because it works on the widgets and the grid wired
// up here.
TfrmMainView::TfrmMainView(IMainViewHost *host, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmMainView>())
    , m_host(host)
    , qrOrders(new TQVTADOQuery(this))
    , tmRefreshDocState(new QTimer(this))
    , tmRefreshList(new QTimer(this))
    , m_selection(new TSelectionOrder(this))
{
    ui->setupUi(this);
    qrOrders->setObjectName(u"qrOrders"_s);
    tmRefreshDocState->setObjectName(u"tmRefreshDocState"_s);
    tmRefreshDocState->setInterval(kRefreshDocStateMs);
    tmRefreshDocState->setSingleShot(true);
    tmRefreshList->setObjectName(u"tmRefreshList"_s);

    TFiltereddxDBGrid *grid = ui->grdOrders;
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->SetDataSet(qrOrders);
    // The delegate gets a callback, not a table of colours, so a changed highlight setting or
    // newly loaded status colours count from the next time it asks.
    grid->setItemDelegate(new TDocListCellDelegate(
        [this](TDocStatus status) { return GetStatusColor(status); }, grid));
    grid->installEventFilter(this);
    m_selection->Attach(grid);

    connect(ui->tvDocTypes, &QTreeWidget::currentItemChanged, this,
            &TfrmMainView::tvDocTypesChange);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmMainView::grdOrdersColumnClick);
    connect(grid, &TFiltereddxDBGrid::columnsReset, this, &TfrmMainView::showSortMark);
    connect(grid, &QAbstractItemView::doubleClicked, this, &TfrmMainView::grdOrdersDblClick);
    // This binds to the selection model the grid holds at this moment. Qt's setModel installs a
    // new selection model, so replacing the grid's model later would need this connection made
    // again.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmMainView::grdOrdersSelectedCountChange);
    connect(qrOrders, &TDataSet::stateChanged, this, &TfrmMainView::DataSource1StateChange);
    // Moves made while the controls are disabled, as during a category change, start no follow-up;
    // code that disables them must call RefreshDocSt itself. A running quick filter is the
    // exception, since the rows it hides can change the current one.
    qrOrders->AfterScroll = [this](TDataSet &) {
        if (!qrOrders->ControlsDisabled() || ui->FltPanel->IsFiltering())
            tmRefreshDocState->start(); // restarts: the follow-up waits for the last move
    };
    connect(tmRefreshDocState, &QTimer::timeout, this, &TfrmMainView::RefreshDocSt);
    connect(tmRefreshList, &QTimer::timeout, this, &TfrmMainView::tmRefreshListTimer);
    connect(ui->btFilterOn, &QToolButton::clicked, this, &TfrmMainView::btFilterOnClick);
    connect(ui->btFilterOf, &QToolButton::clicked, this, &TfrmMainView::btFilterOfClick);
    connect(ui->acSaveGridLayout, &QAction::triggered, this, &TfrmMainView::SaveGridLayout);
    connect(ui->acCusomizeGrid, &QAction::triggered, this, &TfrmMainView::CustomizeColumns);
    connect(ui->acSaveGridToExcell, &QAction::triggered, this,
            &TfrmMainView::acSaveGridToExcellExecute);
    connect(ui->btGotoExcel, &QToolButton::clicked, this,
            &TfrmMainView::acSaveGridToExcellExecute);
    connect(&UnreadCounts(), &TUnreadCounts::UnreadCountChanged, this,
            &TfrmMainView::UpdateUnreadCount);
    ui->pnHeader->installEventFilter(this);
    FormCreate();
}

TfrmMainView::~TfrmMainView()
{
    // FormDestroy: the tree's share of the width, for the next window.
    const QList<int> sizes = ui->ViewPaneSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A window that was never shown has no share of its own, and m_shown keeps it from overwriting
    // the saved one. Sizes 150 and 850 save 150 * 100 / 1000 = 15.
    if (TTARNParamStore *settings = SettingsStore(); settings && total > 0 && m_shown)
        settings->SetInt(u"SplitterPercentage"_s, sizes.value(0) * 100 / total);
    // The frame cache keeps the filter frame for the next window.
    if (m_filterFrame)
        m_filterFrame->setParent(nullptr);
    // The list goes before the widgets that show it: they let go of it first.
    ui->FltPanel->SetGrid(nullptr);
    ui->grdOrders->SetDataSet(nullptr);
}

void TfrmMainView::FormCreate()
{
    ui->grdOrders->CustomizingCaption = u"Доступные поля"_s;
    ui->grdOrders->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->pnlFilters->hide();
    ui->tvDocTypes->clear();
    buildPopupMenu();
    SetPreviewVisible(false, true);
}

// The host's actions are put into this menu as the same objects, so their enabled state and
// handlers stay the host's. QMenu does not take ownership of actions added this way, and they
// outlive the menu.
void TfrmMainView::buildPopupMenu()
{
    pmOrderGrid = new QMenu(this);
    pmOrderGrid->setObjectName(u"pmOrderGrid"_s);
    const TMainViewActions actions = m_host ? m_host->Actions() : TMainViewActions();
    QMenu *documents = pmOrderGrid->addMenu(u"Документы"_s);
    documents->addActions(actions.Documents);
    QMenu *create = pmOrderGrid->addMenu(u"Создать"_s);
    if (actions.NewDocument)
        create->addActions(actions.NewDocument->actions()); // the same actions, shared
    pmOrderGrid->addAction(ui->acCusomizeGrid);
    pmOrderGrid->addAction(ui->acSaveGridLayout);
    m_autoSaveLayout = pmOrderGrid->addAction(u"Сохранять автоматически"_s);
    m_autoSaveLayout->setObjectName(u"miAutoSaveLayout"_s);
    m_autoSaveLayout->setCheckable(true);
    m_autoSaveLayout->setVisible(false);
    // Checked for exactly "YES"; any other value of the user property, or no data module, leaves
    // the entry unchecked. It is hidden in the menu, so here the property alone decides its state.
    if (Dm())
        m_autoSaveLayout->setChecked(Dm()->GetUserProp(u"AUTOSAVEGRIDLAYOUT"_s) == u"YES"_s);
    pmOrderGrid->addAction(ui->acSaveGridToExcell);
    if (actions.FilterWindow)
        pmOrderGrid->addAction(actions.FilterWindow);
    ui->grdOrders->SetPopupMenu(pmOrderGrid);
}

// Qt sends a show event each time the window is shown again, but the splitter share and the tree
// are set up on the first one. Later ones must not undo the user's width or reload the categories.
void TfrmMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    int percentage = kDefaultSplitterPercentage;
    if (TTARNParamStore *settings = SettingsStore()) {
        try {
            percentage = settings->GetInt(u"SplitterPercentage"_s);
        } catch (const Exception &) {
            // Not set yet, or not a number: the default share.
        }
    }
    // The share of the width the window opens with; later changes of the width go to the list.
    percentage = std::clamp(percentage, 1, 99);
    // The handle takes its width from neither pane. With a width of 1005, a handle of 5 and 15
    // percent, the tree gets 150 and the list 850; the list takes the remainder, so rounding loses
    // no pixel.
    const int total = ui->ViewPaneSplitter->width() - ui->ViewPaneSplitter->handleWidth();
    ui->ViewPaneSplitter->setSizes({total * percentage / 100, total - total * percentage / 100});
    FormShow();
}

void TfrmMainView::FormShow()
{
    DataSource1StateChange();
    if (m_host) {
        if (QAction *create = m_host->Actions().CreateDoc)
            create->setEnabled(true);
    }
    {
        // Clearing, filling and moving through the tree would each report a new current item and
        // open a list for it. With the signals blocked, the saved node is settled first and
        // selectCategory then opens one list, by the direct call below.
        const QSignalBlocker blocker(ui->tvDocTypes);
        ui->tvDocTypes->setUpdatesEnabled(false);
        const auto release = qScopeGuard([this] { ui->tvDocTypes->setUpdatesEnabled(true); });
        ui->tvDocTypes->clear();
        m_categories.clear();
        BuildCategoryTree(nullptr);
        fitCategoryTree();
        // The first root is the fallback: it stays current when no node was saved or the saved
        // category no longer exists. Without any category no list is opened.
        if (ui->tvDocTypes->topLevelItemCount() > 0) {
            ui->tvDocTypes->setCurrentItem(ui->tvDocTypes->topLevelItem(0));
            RestoreTreeState();
            selectCategory();
        }
    }
    if (m_host)
        m_host->LoadStatusColors();
    ui->grdOrders->SetShowTooltips(SettingsStore() && SettingsStore()->GetBool(u"ShowGridHints"_s)
                                       ? TShowTooltip::stIfNeed
                                       : TShowTooltip::stNever);
    RestartRefreshTimer(true);
}

// ---------------------------------------------------------------------------------------------
// The category tree

void TfrmMainView::BuildCategoryTree(QTreeWidgetItem *parent)
{
    // The parent's row is found through its tree node. A null parent matches no entry, which
    // selects the statement for the roots.
    const TDocCategoryItem *parentCategory = nullptr;
    for (const auto &category : m_categories) {
        if (category->Node == parent)
            parentCategory = category.get();
    }
    // Each level of the recursion holds its own slot until its loop ends. The nested call in the
    // loop body must not move this level's query, or the remaining siblings would be skipped.
    TQuerySlot query;
    if (!parentCategory)
        query.Open(u"select * from doc_categories where parent_category_id is null "
                   u"order by sort_order"_s);
    else
        query.Open(u"select * from doc_categories where parent_category_id = :parent_id "
                   u"order by sort_order"_s,
                   {{u"parent_id"_s, parentCategory->doc_category_id}});
    QIcon icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The open folder is added for the Selected mode, so the view swaps the icon by itself as the
    // selection moves.
    icon.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    PreScan(&query.Query());
    while (Scan(query.Query())) {
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->tvDocTypes);
        const QString caption = query->GetStr(u"caption"_s);
        node->setText(0, caption);
        node->setIcon(0, icon);
        // The entry has to be stored before the recursive call, which looks up its parent in
        // m_categories by node. This also leaves the entries in the order the tree shows them from
        // top to bottom.
        m_categories.push_back(std::make_unique<TDocCategoryItem>(
            node, query->GetInt(u"doc_category_id"_s), query->GetInt(u"parent_category_id"_s),
            query->GetInt(u"image_index"_s), caption, query->GetStr(u"doc_type"_s),
            query->GetStr(u"sql_str"_s)));
        // Branches start out expanded; RestoreTreeState later collapses those the user had closed.
        if (parent)
            parent->setExpanded(true);
        BuildCategoryTree(node);
    }
}

// The tree shows every caption whole, also in bold with an unread count, up to a third of the
// screen: the user may widen it, not narrow it below that.
void TfrmMainView::fitCategoryTree()
{
    QTreeWidget *tree = ui->tvDocTypes;
    const QStyle *style = tree->style();
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    option.font.setBold(true);
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const int icon = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int widest = 0;
    for (const auto &category : m_categories) {
        // Every level costs one indentation, and a decorated root adds one for its branch sign. A
        // child of a root then has depth 2, which at an indentation of 20 puts 40 pixels before
        // its cell.
        int depth = tree->rootIsDecorated() ? 1 : 0;
        for (const QTreeWidgetItem *item = category->Node->parent(); item; item = item->parent())
            ++depth;
        // Room for a three-digit count is reserved whether or not the category has unread
        // documents, so counts arriving later do not need a new fitting.
        option.text = category->Caption + u" (999)"_s;
        option.icon = category->Node->icon(0);
        const QSize cell = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, tree);
        widest = std::max(widest, depth * tree->indentation() + cell.width());
    }
    // The frame on both sides, and a scroll bar when the nodes do not all fit the height.
    const int width = widest + 2 * tree->frameWidth() +
                      style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    const QScreen *screen = tree->screen();
    // On a screen 1920 pixels wide the minimum stops at 640, and longer captions are cut. Without
    // a screen the measured width stands.
    const int bound = screen ? screen->availableGeometry().width() / 3 : width;
    tree->setMinimumWidth(std::min(width, bound));
    const QList<int> sizes = ui->ViewPaneSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Widens the tree's pane when the opening share is below the minimum: with sizes 150 and 850
    // and a minimum of 260 they become 260 and 740. Sizes that add up to 0 mean the splitter has
    // no layout to adjust yet.
    if (total > 0 && sizes.value(0) < tree->minimumWidth())
        ui->ViewPaneSplitter->setSizes({tree->minimumWidth(), total - tree->minimumWidth()});
}

// Null when the tree has no current item or the item has no entry, so callers must check. The
// pointer belongs to m_categories and dies when FormShow clears them.
TDocCategoryItem *TfrmMainView::SelectedCategory() const
{
    const QTreeWidgetItem *node = ui->tvDocTypes->currentItem();
    for (const auto &category : m_categories) {
        if (node && category->Node == node)
            return category.get();
    }
    return nullptr;
}

void TfrmMainView::RestoreTreeState()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        return;
    const QString collapsed = settings->GetStr(u"ColapsedNodes"_s);
    const QString selected = settings->GetStr(u"SelectedNode"_s);
    // Saved ids that match no category have no effect. The caller keeps the tree's signals
    // blocked, so setting the current item here does not open a list.
    for (const auto &category : m_categories) {
        if (IsColapsedNode(collapsed, category->doc_category_id))
            category->Node->setExpanded(false);
        if (QString::number(category->doc_category_id) == selected)
            ui->tvDocTypes->setCurrentItem(category->Node);
    }
}

void TfrmMainView::SaveTreeState()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        return;
    const TDocCategoryItem *selected = SelectedCategory();
    settings->SetStr(u"SelectedNode"_s,
                     selected ? QString::number(selected->doc_category_id) : QString());
    QList<int> collapsed;
    for (const auto &category : m_categories) {
        // A leaf is never expanded, so without the child check every leaf would be saved as
        // collapsed.
        if (category->Node->childCount() > 0 && !category->Node->isExpanded())
            collapsed.append(category->doc_category_id);
    }
    settings->SetStr(u"ColapsedNodes"_s, FormatColapsedNodes(collapsed));
}

// Returns values, not pointers to the entries, so whoever takes the result does not depend on the
// window or its tree staying alive.
std::vector<TUnreadCategory> TfrmMainView::CopyCategories() const
{
    std::vector<TUnreadCategory> copies;
    copies.reserve(m_categories.size());
    for (const auto &category : m_categories)
        copies.push_back({category->doc_category_id, category->SQL_str});
    return copies;
}

void TfrmMainView::UpdateUnreadCount(int categoryId, int count)
{
    for (const auto &category : m_categories) {
        if (category->doc_category_id == categoryId)
            category->UpdateCaption(count);
    }
}

void TfrmMainView::tvDocTypesChange(QTreeWidgetItem *, QTreeWidgetItem *previous)
{
    try {
        // No previous item means there is no old layout to save and no node to return to.
        // requireServer comes first: if it throws, the layout has not been saved and the list has
        // not been touched.
        if (previous) {
            requireServer();
            tvDocTypesChanging();
        }
        selectCategory();
    } catch (...) {
        // A category the list could not show does not stay the tree's current one: the tree
        // goes on showing what the list holds, and the next click on the category shows it.
        if (previous) {
            const QSignalBlocker blocker(ui->tvDocTypes);
            ui->tvDocTypes->setCurrentItem(previous);
        }
        throw;
    }
}

void TfrmMainView::tvDocTypesChanging()
{
    // Must run before selectCategory: the tree already points to the new category, but the grid
    // still holds the old list with the columns the user arranged.
    SaveGridLayout();
}

// The category selection: the list, its columns and layout, the header; then the counter, the
// tree's state and the follow-up of the new current row.
void TfrmMainView::selectCategory()
{
    {
        // The guard switches the controls back on when the inner block ends, also when opening the
        // list throws; otherwise the grid would stay frozen. It runs before the thread start and
        // the follow-up below.
        qrOrders->DisableControls();
        const auto release = qScopeGuard([this] {
            qrOrders->EnableControls();
            ui->FltPanel->ClearFilters();
        });
        // The quick filters typed under the last list's columns go before the next list opens:
        // its columns are sized by the rows it shows, and a filter left over would hide them.
        ui->FltPanel->ClearFilters();
        if (TDocCategoryItem *category = SelectedCategory()) {
            // The order matters: the list must be open with its columns before a saved layout can
            // be applied to them.
            SelectCategoryFilter(*category);
            LoadGridLayout();
            SetHeader(category->Node);
        }
    }
    if (m_host && m_host->HasActiveMdiChild())
        StartUpdateDocReadThread();
    SaveTreeState();
    // Called directly, as the moves made under disabled controls did not start the timer.
    RefreshDocSt();
}

void TfrmMainView::LocateDocument(int docId, int categoryId)
{
    for (const auto &category : m_categories) {
        if (category->doc_category_id != categoryId)
            continue;
        // Changing the current item runs tvDocTypesChange at once, so the category's list is in
        // place when Locate runs. If the category is already current, no signal comes and the list
        // is searched as it stands. An unknown category id does nothing.
        ui->tvDocTypes->setCurrentItem(category->Node);
        if (qrOrders->Active())
            qrOrders->Locate(u"doc_id"_s, docId);
        return;
    }
}

void TfrmMainView::SetHeader(QTreeWidgetItem *node)
{
    QStringList captions;
    // Climbs from the node to its root and puts each caption in front, so node B under root A
    // gives " A / B".
    for (const QTreeWidgetItem *item = node; item; item = item->parent()) {
        for (const auto &category : m_categories) {
            if (category->Node == item)
                captions.prepend(category->Caption);
        }
    }
    // The full path is kept apart from the label, so the parts dropped in a narrow window come
    // back when it is widened.
    m_headerText = u' ' + captions.join(u" / "_s).trimmed();
    // "В Excel" names its file after the list, as "Сохранить список документов" does.
    ui->grdOrders->ExportName = listFileName();
    pnHeaderResize();
}

// A path wider than the label loses its leading parts, " ..." standing for them, until it
// fits or one part is left.
void TfrmMainView::pnHeaderResize()
{
    const QFontMetrics metrics(ui->lbHeader->font());
    const int width = ui->lbHeader->contentsRect().width();
    // " A / B / C" first becomes " ... / B / C", then " ... / C". The split is on the bare slash,
    // so a caption that contains one can be cut inside. The last part stays even when it is too
    // wide, which ends the loop.
    QStringList parts = m_headerText.split(u'/');
    QString text = m_headerText;
    while (metrics.horizontalAdvance(text) > width && parts.size() > 1) {
        parts.removeFirst();
        text = u" ... /"_s + parts.join(u'/');
    }
    ui->lbHeader->setText(text);
}

// ---------------------------------------------------------------------------------------------
// The current row

void TfrmMainView::RefreshDocSt()
{
    // Several paths call this directly while a delayed run may be pending; stopping the timer
    // keeps the same work from being done twice.
    tmRefreshDocState->stop();
    if (!SelectedCategory())
        return;
    // A list that was closed but still has its statement is opened again here, so a failing
    // database shows up in this call too.
    if (!qrOrders->Active() && !qrOrders->SQL().isEmpty())
        qrOrders->Open();
    const int docId = currentDocId();
    // The current document is set before the actions and the preview are refreshed, since the
    // preview call takes no id. With no current row it is set to 0.
    SetCurrentDocID(docId);
    if (m_host)
        m_host->UpdateActionAvailability(docId, true);
    const TMainViewActions actions = m_host ? m_host->Actions() : TMainViewActions();
    if (actions.PreviewPane && actions.PreviewPane->isChecked() && DocManager())
        DocManager()->ShowCurrentDocPreview(*ui->sbPreview);
}

// 0 stands for no document: the list is closed, empty, or its statement yields no doc_id column.
int TfrmMainView::currentDocId() const
{
    if (!qrOrders->Active() || qrOrders->IsEmpty() || !qrOrders->FindField(u"doc_id"_s))
        return 0;
    return qrOrders->GetInt(u"doc_id"_s);
}

void TfrmMainView::grdOrdersDblClick()
{
    // The delayed follow-up may still be waiting, with CurrentDocID naming the row left before.
    // Running it now makes the opened document the one under the cursor.
    RefreshDocSt();
    if (!qrOrders->Active() || qrOrders->IsEmpty() || !m_host)
        return;
    const int docId = CurrentDocID();
    const TMainViewActions actions = m_host->Actions();
    QAction *action = actions.OpenDoc;
    // A report goes to the print preview unless OpenReportOnGrid is set and its form is one of the
    // grid forms: IS401 opens through OpenDoc with the setting on and through PrintPreview with it
    // off. Other documents use OpenDoc.
    if (docId != 0 && GetDocState(docId).DocType == TDocType::dtReport) {
        const bool onGrid = SettingsStore() && SettingsStore()->GetBool(u"OpenReportOnGrid"_s) &&
                            mvOpensOnGrid(GetReportOutForm(docId));
        if (!onGrid)
            action = actions.PrintPreview;
    }
    if (action)
        action->trigger();
}

bool TfrmMainView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->grdOrders && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, which is masked out so that it works
        // like the main one. Ctrl, Shift or Alt with Enter goes on to the grid; a plain Enter is
        // consumed here.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            grdOrdersDblClick();
            return true;
        }
    }
    if (watched == ui->pnHeader && event->type() == QEvent::Resize)
        pnHeaderResize();
    return QWidget::eventFilter(watched, event);
}

void TfrmMainView::DataSource1StateChange()
{
    // A list closed or opened outside a re-query (whose count update follows it).
    ui->btGotoExcel->setEnabled(qrOrders->Active());
    if (!m_host)
        return;
    // Opening needs a row, while the Excel button above needs just an open list.
    if (QAction *open = m_host->Actions().OpenDoc)
        open->setEnabled(qrOrders->Active() && !qrOrders->IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Timers, panes, closing

void TfrmMainView::RestartRefreshTimer(bool enable)
{
    tmRefreshList->stop();
    const int minutes = SettingsStore() ? SettingsStore()->GetInt(u"RefreshList"_s) : 0;
    tmRefreshList->setInterval(std::chrono::minutes(minutes));
    // 0 minutes, also used without a settings store, switches the periodic reload off. The check
    // is needed because a QTimer with interval 0 fires continuously; 5 gives 300000 ms.
    if (enable && minutes != 0)
        tmRefreshList->start();
}

void TfrmMainView::PauseTimers()
{
    tmRefreshList->stop();
    tmRefreshDocState->stop();
}

void TfrmMainView::ResumeTimers()
{
    RestartRefreshTimer(true);
    // A follow-up pending at the pause was dropped with its timer, so one is started anew; the
    // reload interval likewise begins again in full.
    tmRefreshDocState->start();
}

void TfrmMainView::tmRefreshListTimer()
{
    // The periodic reload is nobody's action and raises no box: the list stays as it stood,
    // and a lost connection is said at the clerk's next action.
    try {
        RefreshDocList();
    } catch (const Exception &e) {
        // The return below keeps the unread count from being started after a failed reload.
        // Exceptions of other types are not caught here.
        WriteLog(u"Список документов не обновлен по таймеру: "_s + e.Message());
        return;
    }
    if (m_host)
        StartUpdateDocReadThread();
}

void TfrmMainView::SetPreviewVisible(bool visible, bool resetProportion)
{
    // QSplitter treats these as weights when they do not add up to its real size, so the preview
    // gets about a third of any window. Without the reset, the proportion the user dragged
    // remains.
    if (resetProportion)
        ui->splPreview->setSizes({67, 33});
    ui->sbPreview->setVisible(visible);
}

QColor TfrmMainView::GetStatusColor(TDocStatus status) const
{
    // The setting is read on each call; with highlighting off, or without a host, rows get the
    // ordinary background.
    if (m_host && SettingsStore() && SettingsStore()->GetBool(u"HighlightStatuses"_s))
        return m_host->StatusColor(status);
    return palette().color(QPalette::Base);
}

// FormCloseQuery, then FormClose: the main window keeps at least one list.
void TfrmMainView::closeEvent(QCloseEvent *event)
{
    SaveTreeState();
    StopUpdateDocReadThread();
    const auto *subWindow = qobject_cast<QMdiSubWindow *>(parentWidget());
    const QMdiArea *area = subWindow ? subWindow->mdiArea() : nullptr;
    // The area's list still includes this window, so a count of 1 means it is the last one and the
    // close is refused. Outside an MDI area there is nothing to count and the window closes.
    if (area && area->subWindowList().size() <= 1) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tarn
