/*
 * Builds the order editor window, fills it for one document, passes tab changes on to the pages
 * and runs the closing sequence. OpenDocument loads the document's parameters first, because the
 * toolbars, the caption and the geometry section depend on them and the pages are handed the same
 * store by pointer. m_activeTab remembers whose page is to be deactivated next, and m_quietTabs
 * mutes Activate and Deactivate while the code itself moves the tabs. Closing goes through done,
 * which hands over the focused control's text, saves, and then moves a corporate action's list; a
 * refusal in the first two steps keeps the window open.
 */
#include "edit_order.h"

#include "ui_edit_order.h"

#include "base_order_view.h"
#include "edit_order_caption.h"
#include "editor_doc_operations.h"
#include "order_editor_factory.h"
#include "order_view_list.h"

#include <documents/codes/tranzit_groups.h>
#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_transition_run.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/exit_check.h>
#include <ui/forms/flow_layout.h>
#include <ui/forms/tab_order.h>
#include <ui/forms/wait_cursor.h>
#include <ui/forms/window_geometry.h>

#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The corporate action's list as the buttons left it, through its row of the transition
// table; a status the buttons never set moves nothing. A list the table keeps (one disclosed
// cannot become not required) is logged.
static void editOrderMoveCorpAction(int docId, TDocStatus status)
{
    TDocTransition move;
    switch (status) {
    case TDocStatus::dsOLNew:
        move = TDocTransition::CorpActionListNew;
        break;
    case TDocStatus::dsOLProgress:
        move = TDocTransition::CorpActionListInProgress;
        break;
    case TDocStatus::dsOLNotRequired:
        move = TDocTransition::CorpActionListNotRequired;
        break;
    default:
        // btnNoListClick chooses among the three statuses above and done skips an unchanged one,
        // so a debug build asserts on another value; a release build leaves the list as it is.
        Q_ASSERT(false);
        return;
    }
    RunDocTransition(docId, move).LogRefusal();
}

// The base class is initialised before the members, so host.Parent is read before host is moved
// into m_host. The factory is kept as a reference and must outlive the window.
TfrmEditOrder::TfrmEditOrder(const TOrderEditorFactory &factory, TOrderEditorHost host)
    : QDialog(host.Parent)
    , m_factory(factory)
    , m_host(std::move(host))
    , ui(std::make_unique<Ui::TfrmEditOrder>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    connect(ui->btOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // A quiet switch still records the tab, so the next ordinary switch deactivates the page
        // that was really in front.
        if (m_quietTabs) {
            m_activeTab = index;
            return;
        }
        // Leaving a page: its control hands over its text, then the page hears of it.
        leaveActiveControl();
        // The signal arrives after the tab widget has switched, so the page being left is found
        // through m_activeTab, which holds the old index until PageControl1Change overwrites it.
        if (TfrmBaseOrderView *left = pageOfTab(m_activeTab))
            left->Deactivate();
        PageControl1Change(index);
    });

    auto *pmDirectories = new QMenu(ui->btnDirectories);
    pmDirectories->setObjectName(u"pmDirectories"_s);
    ui->btnDirectories->setMenu(pmDirectories);
    connect(ui->btnDirectories, &QToolButton::clicked, this, &TfrmEditOrder::btnDirectoriesClick);

    auto *pmCreateOrder62 = new QMenu(ui->btnCreateOrder62);
    pmCreateOrder62->setObjectName(u"pmCreateOrder62"_s);
    connect(pmCreateOrder62->addAction(u"Новый"_s), &QAction::triggered, this,
            &TfrmEditOrder::btnNewOrder62Click);
    connect(pmCreateOrder62->addAction(u"По зарегистрированному"_s), &QAction::triggered, this,
            &TfrmEditOrder::btnOrder62FromRegisteredClick);
    ui->btnCreateOrder62->setMenu(pmCreateOrder62);
    connect(ui->btnCreateOrder62FromErrors, &QToolButton::clicked, this,
            &TfrmEditOrder::btnCreateOrder62FromErrorsClick);
    connect(ui->btnCreateOrder63, &QToolButton::clicked, this,
            &TfrmEditOrder::btnCreateOrder63Click);
    connect(ui->btnAsAdvice, &QToolButton::clicked, this, &TfrmEditOrder::btnAsAdviceClick);
    connect(ui->btnNoList, &QToolButton::clicked, this, &TfrmEditOrder::btnNoListClick);
    connect(ui->btnCreateAgrRelatedOrder, &QToolButton::clicked, this,
            &TfrmEditOrder::btnCreateAgrRelatedOrderClick);
    setupActionButtons();
    wrapToolbars();
    FormCreate();
}

// The pages were given a pointer to m_params and sit inside the tabs, so they are closed here,
// while both still exist; the members are destroyed after this body.
TfrmEditOrder::~TfrmEditOrder()
{
    closeAndFreePages();
    SyntaxChecker().EndCheck();
}

void TfrmEditOrder::FormCreate()
{
    m_saved = false;
    // layoutSection, readDocumentParams and done dereference the store without a test, so it has
    // to exist before the window is opened or closed.
    m_params = std::make_unique<TParamStore>();
    m_setDefaultValue = true;
    const QAction *createAgrOrder = m_host.Actions[TEditorActionId::CreateAgrOrder];
    // The action's state is copied once and not followed afterwards; a host without the action
    // leaves the button enabled.
    ui->btnCreateAgrRelatedOrder->setEnabled(!createAgrOrder || createAgrOrder->isEnabled());
}

void TfrmEditOrder::addActionButton(QWidget *toolbar, TEditorActionId id, int position)
{
    QAction *action = m_host.Actions[id];
    if (!action)
        return;
    auto *button = new QToolButton(toolbar);
    button->setObjectName(u"btn_"_s + action->objectName());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The default action gives the button its text, icon and enabled state and is triggered by a
    // click, so the button follows the main window's command with no further connection.
    button->setDefaultAction(action);
    // The cast is unchecked: a toolbar passed here must have a box layout in the form.
    auto *layout = static_cast<QBoxLayout *>(toolbar->layout());
    layout->insertWidget(position, button);
}

void TfrmEditOrder::setupActionButtons()
{
    using enum TEditorActionId;
    for (TEditorActionId id : {SyntaxCheck, ProcessingDone, EditDone, CheckDone, SignDoc})
        addActionButton(ui->tbActions, id);
    // When the host has both actions they take places 0 and 1, ahead of the widgets the form put
    // on this toolbar; AgreementSettled, with the default position -1, goes to the end.
    addActionButton(ui->tbAgreement, EditAgreement, 0);
    addActionButton(ui->tbAgreement, AgreeAgreement, 1);
    addActionButton(ui->tbAgreement, AgreementSettled);
    addActionButton(ui->tbTrzt, AgreeTranzit);
    addActionButton(ui->tbPrint, PrintDoc);
    ui->tbActions->setVisible(ui->tbActions->layout()->count() > 0);
}

// With the main window's commands as text-beside-icon buttons, the toolbars side by side are
// wider than a clerk's screen: they wrap onto a further row instead of widening the editor.
void TfrmEditOrder::wrapToolbars()
{
    QLayout *row = ui->dockTop->layout();
    const QMargins margins = row->contentsMargins();
    const int spacing = row->spacing();
    QList<QWidget *> toolbars;
    // takeAt hands over the layout item, which has to be deleted here; the toolbar itself stays a
    // child of dockTop and survives.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *toolbar = item->widget())
            toolbars.append(toolbar);
        delete item;
    }
    // A widget accepts no second layout while it has one, so the old row must be gone before the
    // flow layout is made. Its margins and spacing were read beforehand for the same reason.
    delete row;
    auto *flow = new TFlowLayout(ui->dockTop);
    flow->setObjectName(u"layDock"_s);
    flow->setContentsMargins(margins);
    flow->setSpacing(spacing);
    for (QWidget *toolbar : toolbars)
        flow->addWidget(toolbar);
}

void TfrmEditOrder::closeAndFreePages()
{
    if (!m_views)
        return;
    for (TfrmBaseOrderView *page : *m_views) {
        page->Close();
        // A deleted page removes itself from its scroll area, so the area does not delete it a
        // second time.
        delete page;
    }
    // With the list reset, IsModified and miFakeItemClick take their branch for an editor without
    // pages, and a second call of this method does nothing.
    m_views.reset();
}

// Geometry is kept per order type, not per document: type id 62 would give the section
// order_view_62. The id comes from readDocumentParams, so opening must have got that far; before
// that the name ends at the underscore.
QString TfrmEditOrder::layoutSection() const
{
    return u"order_view_"_s + m_params->GetStr(u"OrderTypeId"_s);
}

// ---------------------------------------------------------------------------------------------
// Opening

void TfrmEditOrder::OpenDocument(int docId)
{
    m_forceModified = false;
    m_showErrorsOnActivate = false;
    const TWaitCursor wait;
    m_docId = docId;
    // A save writes only while this lock stands.
    m_lockId = HeldDocLockId(docId);
    readDocumentParams(docId);
    m_docKind = GetDocType(docId);
    setupToolbars(m_docKind);
    // The upgrade, when one is installed, comes before the pages are created and opened, so they
    // load the document in its upgraded form.
    if (const auto &upgrade = EditorDocOperations().UpgradeDocFormat)
        upgrade(docId);
    // Pages already present are kept; they are neither created nor opened again.
    if (!m_views) {
        m_views = m_factory.CreateOrderViews(docId, this);
        if (!m_views)
            return;
        placePages();
    }
    if (const std::optional<QString> caption = EditOrderCaption(m_docKind, *m_params))
        setWindowTitle(*caption);
    if (m_host.UpdateActionAvailability)
        m_host.UpdateActionAvailability(docId);
    fillDirectoriesMenu();
    RestoreWindowGeometry(*this, layoutSection());
    // placePages leaves the last tab in front. The switch back is quiet and the activation
    // explicit, because a window with a single tab is already at index 0 and would get no change
    // signal; either way the first page is activated once here.
    setCurrentTabQuietly(0);
    PageControl1Change(0);
}

void TfrmEditOrder::readDocumentParams(int docId)
{
    TParamStore &params = *m_params;
    params.SetInt(u"DocID"_s, docId);
    const QString status = GetDocStatusName(docId);
    params.SetStr(u"DocStatus"_s, status);
    params.SetBool(u"SetDefaultValue"_s, m_setDefaultValue);
    const bool archive = SettingsStore() && SettingsStore()->GetBool(u"IS_ARCHIVE"_s);
    // Editing needs both conditions: status EDIT and a database not marked as an archive. An EDIT
    // document in an archive is read-only, and done then closes without saving.
    params.SetBool(u"ReadOnly"_s, status != u"EDIT"_s || archive);
    params.SetStr(u"DocType"_s, GetDocTypeName(docId));
    params.SetStr(u"DocKeepStatus"_s, GetDocKeepStatusName(docId));
    // The data table is a code constant of the document's type.
    const QString orderDescId =
        GetSQLValueFmt(u"select distinct order_desc_id from "_s + GetDocDataTable(docId) +
                           u" where doc_id = :doc_id"_s,
                       {{u"doc_id"_s, docId}})
            .toString();
    params.SetStr(u"OrderDescID"_s, orderDescId);
    // An empty or non-numeric descriptor id is looked up as 0, which is what toInt returns for it.
    params.SetStr(u"OrderTypeId"_s,
                  GetSQLValueFmt(u"select order_type_id from order_descriptors where "
                                 "order_desc_id = :desc_id"_s,
                                 {{u"desc_id"_s, orderDescId.toInt()}})
                      .toString());
}

void TfrmEditOrder::setupToolbars(TDocType kind)
{
    // The group follows from the order type, so readDocumentParams must have run for this
    // document.
    const TTranzitGroup group = GetTranzitGroup(m_params->GetStr(u"OrderTypeId"_s));
    ui->tbAgreement->setVisible(group == TTranzitGroup::tgAgreements);
    ui->tbTrzt->setVisible(group == TTranzitGroup::tgUntyped);
    if (kind != TDocType::dtCorpAct) {
        ui->tbCorpAction->hide();
        return;
    }
    ui->tbCorpAction->show();
    ui->tbActions->hide();
    ui->btCancel->hide();
    m_corpActionStatus = GetDocStatus(m_docId);
    // Both statuses start equal; done moves the list when a button has made them differ.
    m_corpActionNewStatus = m_corpActionStatus;
    const int adviceDocId = GetLastAdviceDocID(m_docId);
    const QSignalBlocker blocker(ui->btnNoList);
    // The button starts pressed when both hold: the advice has provision olpC and the list already
    // stands at not required.
    ui->btnNoList->setChecked(GetOLAdviceProvision(adviceDocId) == TOLProvision::olpC &&
                              m_corpActionStatus == TDocStatus::dsOLNotRequired);
}

void TfrmEditOrder::placePages()
{
    // Adding and selecting tabs emits change signals, which would activate and deactivate pages
    // still being placed. The earlier flag is put back afterwards, so a quiet caller stays quiet.
    const bool quiet = std::exchange(m_quietTabs, true);
    for (TfrmBaseOrderView *page : *m_views) {
        // The parameters go in before Open, so that a page can read them while it loads.
        page->SetParams(m_params.get());
        page->Open(m_docId);
        auto *box = new QScrollArea(ui->PageControl1);
        box->setFrameShape(QFrame::NoFrame);
        box->setWidgetResizable(true);
        const int tab = ui->PageControl1->addTab(box, page->Caption());
        // The scroll area takes ownership of the page, and pageOfTab relies on this nesting to
        // find it again.
        box->setWidget(page);
        ui->PageControl1->setCurrentIndex(tab);
        page->SetPageIndex(tab);
        TfrmBaseOrderView::ShowOrderView(*page);
    }
    m_quietTabs = quiet;
}

void TfrmEditOrder::fillDirectoriesMenu()
{
    QMenu *menu = ui->btnDirectories->menu();
    // Clearing deletes the copies made by an earlier opening, and the connections that use them as
    // context go with them.
    menu->clear();
    if (!m_host.DirectoriesMenu)
        return;
    for (QAction *item : m_host.DirectoriesMenu->actions()) {
        QAction *copy = item->isSeparator() ? menu->addSeparator()
                                            : menu->addAction(item->icon(), item->text());
        if (item->property(kMenuItemTagProperty).toInt() == kHiddenInEditorMenuTag) {
            copy->setVisible(false);
            // A hidden item is not connected to its original, so a later change there cannot make
            // it visible again.
            continue;
        }
        // An item follows its original: one whose window cannot open now is disabled here too,
        // rather than running a disabled action that does nothing and says nothing.
        const auto follow = [copy, item] {
            copy->setVisible(item->isVisible());
            copy->setEnabled(item->isEnabled());
        };
        // The changed signal reports later changes, so the present state is copied by hand once.
        follow();
        connect(item, &QAction::changed, copy, follow);
        if (!item->isSeparator())
            connect(copy, &QAction::triggered, this,
                    [this, item = QPointer<QAction>(item)] { miFakeItemClick(item); });
    }
}

// ---------------------------------------------------------------------------------------------
// Tabs and window events

TfrmBaseOrderView *TfrmEditOrder::pageOfTab(int index) const
{
    // An index outside the tabs, such as the initial -1 of m_activeTab, yields no widget, and the
    // casts turn that into null.
    const auto *box = qobject_cast<QScrollArea *>(ui->PageControl1->widget(index));
    return box ? qobject_cast<TfrmBaseOrderView *>(box->widget()) : nullptr;
}

void TfrmEditOrder::setCurrentTabQuietly(int index)
{
    const bool quiet = std::exchange(m_quietTabs, true);
    ui->PageControl1->setCurrentIndex(index);
    m_quietTabs = quiet;
}

void TfrmEditOrder::PageControl1Change(int index)
{
    m_activeTab = index;
    if (TfrmBaseOrderView *page = pageOfTab(index))
        page->Activate();
}

void TfrmEditOrder::ShowPage(int pageIndex)
{
    setCurrentTabQuietly(pageIndex);
    // The quiet switch sends no Activate, and an already current tab sends no signal, so the page
    // is activated here in both cases. The page left behind gets no Deactivate on this path.
    if (TfrmBaseOrderView *page = pageOfTab(pageIndex))
        page->Activate();
}

void TfrmEditOrder::btnDirectoriesClick()
{
    ui->PageControl1->setFocus(Qt::OtherFocusReason);
}

void TfrmEditOrder::miFakeItemClick(QAction *action)
{
    // The menu copy holds a guarded pointer, which is null once the original action has been
    // deleted.
    if (!action)
        return;
    action->trigger();
    if (!m_views)
        return;
    // The pages look their codes up again in the changed directory.
    for (TfrmBaseOrderView *page : *m_views)
        page->DirectoryChanged(action);
}

bool TfrmEditOrder::leaveActiveControl()
{
    if (!RunExitCheck(focusWidget()))
        return false;
    // The focus moves to the tabs after the check has passed, so a control that refuses keeps it.
    if (isVisible() && ui->PageControl1->focusPolicy() != Qt::NoFocus)
        ui->PageControl1->setFocus(Qt::OtherFocusReason);
    return true;
}

void TfrmEditOrder::FormActivate()
{
    if (!m_showErrorsOnActivate)
        return;
    // Cleared before the errors are scheduled, so a further activation does not show them again.
    m_showErrorsOnActivate = false;
    // Once the activation is over: showing the errors frees the error window shown before,
    // which may be the window the activation is still busy with.
    QTimer::singleShot(0, this, [] { SyntaxChecker().ShowErrors(); });
}

bool TfrmEditOrder::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfrmEditOrder::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimised
    // window; the buttons and the tab order were dealt with when the program showed the window.
    if (event->spontaneous())
        return;
    // Enter in a page's box confirms the box. The editor has no buttons of its own, and a page's
    // buttons are no dialog buttons: an auto-default one would become the default that Enter
    // presses (a shown dialog takes the first one after the focus in the tab order).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // findChildren also reaches buttons in separate windows owned by the editor; those keep
        // their own default button.
        if (button->window() == this)
            button->setAutoDefault(false);
    }
    AdjustTabOrder(this);
}

bool TfrmEditOrder::IsModified() const
{
    if (m_forceModified)
        return true;
    if (!m_views)
        return false;
    for (const TfrmBaseOrderView *page : *m_views) {
        if (page->IsModified())
            return true;
    }
    return false;
}

void TfrmEditOrder::done(int result)
{
    // OK, Cancel and the window's close button all arrive here, the last through reject. A control
    // that refuses its text stops the closing before anything is saved.
    if (!leaveActiveControl())
        return;
    // Accepting calls Save(true); another result calls Save(false). For example, Cancel with one
    // edited page comes to Save(false), while Cancel with nothing modified skips Save altogether.
    if (!m_params->GetBool(u"ReadOnly"_s) && IsModified() && !Save(result == Accepted)) {
        // A failed or refused save keeps the window open.
        if (QWidget *focused = focusWidget())
            focused->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The list moves after the save, so a refused save leaves its status alone, and a cancelled
    // window drops the choice made with btnNoList.
    if (m_docKind == TDocType::dtCorpAct && result == Accepted &&
        m_corpActionNewStatus != m_corpActionStatus)
        editOrderMoveCorpAction(m_docId, m_corpActionNewStatus);
    SaveWindowGeometry(*this, layoutSection());
    // Set before the base call, which emits finished, so that a receiver of that signal already
    // sees HasModalResult as true.
    m_hasModalResult = true;
    QDialog::done(result);
}

} // namespace tarn
