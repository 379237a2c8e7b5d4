/*
 * Runs the main window: it owns the actions, hosts the document list as an MDI child and ties both
 * to the command rules, the unread counter and the status bar. The constructor wires the actions
 * and, with an open connection, calls FormCreate for what needs the database; the first showing
 * then builds the list and starts the background work. Commands report back through a hook to
 * RefreshAfterAction, which reloads the list and selects the document again. Hooks and free
 * functions find the window through a file-level pointer that is null when there is none.
 */
#include "main_window.h"

#include "ui_main_window.h"

#include "action_categories.h"
#include "exception_handler.h"
#include "main_window_layout.h"
#include "doc_list/main_view.h"
#include "doc_list/unread/thread_update_doc_read.h"
#include "doc_list/unread/update_doc_read.h"
#include "settings/database_dialog.h"
#include "system_messages/tarn_status_bar.h"

#include <crypto/crypto_services.h>
#include <documents/actions/availability_actions_manager.h>
#include <documents/lookups/db_facts.h>
#include <documents/lookups/system_params.h>
#include <documents/manager/doc_manager.h>
#include <documents/services/flasher_services.h>
#include <foundation/connection/dm.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/code_edit/select_code_form.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Not owned: set by the constructor and cleared by the destructor, so users of MainForm() must
// expect null.
static TfrmMain *mainForm = nullptr;

static const QString kMainCaption = u"ПО \"Тивер\""_s;

TfrmMain *MainForm()
{
    return mainForm;
}

// The GUI thread's data module has an open connection: the start-up login succeeded.
static bool guiConnectionOpen()
{
    const TDU *du = DU();
    // The false keeps database() from opening the connection itself; this only asks for its state.
    return du && QSqlDatabase::database(du->Connection(), false).isOpen();
}

// A null exchange is replaced by the workstation's own commands, while null background modes stay
// null and are tested at each use. The command object gets the action list as a callback, because
// the actions do not exist until setupUi runs in the body.
TfrmMain::TfrmMain(QWidget *parent, std::unique_ptr<IExchangeCommands> exchange,
                   std::unique_ptr<IDirectoryWindows> directories,
                   std::unique_ptr<IBackgroundModes> backgroundModes)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
    , m_exchange(exchange ? std::move(exchange) : MakeWorkstationExchangeCommands())
    , m_directories(std::move(directories))
    , m_backgroundModes(std::move(backgroundModes))
    // The list does not reload under a running command; the refresh after it restarts that.
    // Without an editor open, the command acts on the list's current row.
    , m_commands(
          *this, [this] { return ActionList(); },
          [this] {
              // GetMainView throws without an active child, so a command run without a list must
              // leave here.
              if (!HasActiveMdiChild())
                  return;
              TfrmMainView *view = GetMainView();
              view->RestartRefreshTimer(false);
              const IDocManager *manager = DocManager();
              if (!manager || !manager->IsEditorOpen())
                  view->FollowCurrentRow();
          })
{
    // Creates the actions and toolbars that the layout, the menus and ActionList() below depend
    // on, so it has to come first.
    ui->setupUi(this);
    m_layout = std::make_unique<TMainWindowLayout>(*this, *ui->tbSystem, *ui->tbDocument,
                                                   *ui->tb5cbrotch);
    setObjectName(u"frmMain"_s);
    setCentralWidget(ui->mdiArea);
    ui->itmWindow->menuAction()->setVisible(false);
    ui->NAttachDetach->setSeparator(true);
    const QList<QAction *> directoryItems = ui->itmDirectories->actions();
    const qsizetype update = directoryItems.indexOf(ui->acUpdateDictionaries);
    // The separator just above the update item gets the same tag as the item, so that no stray
    // line is left when tagged items are dropped. The test update > 0 covers both an item not
    // found (-1) and one at the top (0), which has nothing above it.
    if (update > 0 && directoryItems[update - 1]->isSeparator())
        directoryItems[update - 1]->setProperty(kMenuItemTagProperty, kHiddenInEditorMenuTag);
    ui->acUpdateDictionaries->setProperty(kMenuItemTagProperty, kHiddenInEditorMenuTag);
    mainForm = this;
    // The window is looked up at each call instead of being captured, so the hook holds no pointer
    // that could outlive it.
    RefreshAfterActionHook() = [](bool success, bool reload) {
        if (TfrmMain *form = MainForm())
            form->RefreshAfterAction(success, reload);
    };
    // With this window as the context object, Qt drops the connection when the window is
    // destroyed. Coming to the foreground ends the flashing, since the user is now looking.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && FlasherServices().StopAppFlasher)
            FlasherServices().StopAppFlasher();
    });
    buildNewDocumentMenus();
    tagDocumentActions();
    SetActionPlaces(ActionList());
    setToolbarGlyphs();
    // Shortcuts of actions in no menu or toolbar work through the window.
    addActions(ActionList());
    connectDocumentActions();
    connectWorkflowActions();
    connectCreateActions();
    connectExchangeActions();
    connectDirectoryActions();
    connectCryptoActions();
    connectAdministrationActions();
    connectViewActions();
    // Ctrl+V belongs to the preview's menu item, not to the action: the start-up's enabling of
    // the actions with shortcuts leaves it to the rules.
    TCommandActions::MarkMenuShortcut(*ui->acPreviewDoc);
    m_commands.DisableUnavailable();
    // The unread counter counts the categories of the active list.
    SetUnreadCategoriesProvider([]() -> std::vector<TUnreadCategory> {
        const TfrmMain *form = MainForm();
        // No list means no categories; without this test GetMainView would throw into the counter.
        if (!form || !form->HasActiveMdiChild())
            return {};
        return form->GetMainView()->CopyCategories();
    });
    m_layout->RestorePlace();
    // Without a connection FormCreate is left out and there is no status bar, which is why its
    // later uses test the pointer. FormShow makes the same check and ends the start-up.
    if (guiConnectionOpen())
        FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The counter's connection goes back to the data module, which outlives this window.
    StopUpdateDocReadThread();
    // A window never shown (automation) leaves the user's stored layout alone.
    if (m_shown) {
        m_layout->SaveToolbars();
        m_layout->SavePlace();
    }
    RefreshAfterActionHook() = nullptr;
    SetUnreadCategoriesProvider(nullptr);
    // Another window may have registered itself since; only the window's own entry is withdrawn.
    if (mainForm == this)
        mainForm = nullptr;
}

QToolBar *TfrmMain::DealerReportToolbar() const
{
    return ui->tb5cbrotch;
}

// The part of the set-up that needs the open connection. Which actions are visible is settled here
// from the crypto manager and the kind of database; the rules and the status bar follow.
void TfrmMain::FormCreate()
{
    // Failed statements of this thread are noted beside the program from now on.
    SetQueryLogEnabled(false);
    SetQueryLogName(ProgramFileWithExt(u".Query.log"_s));

    const ICryptoManager *crypto = CryptoServices().CryptoManager.get();
    // A missing crypto manager hides this action and, through canAttachSigns, the attach and
    // detach actions with their separator.
    ui->acDownloadOrderSign->setVisible(crypto && !crypto->ValidataMode());
    const bool canAttachSigns = crypto && crypto->CanAttachSigns();
    ui->acDetachSign->setVisible(canAttachSigns);
    ui->acAttachSign->setVisible(canAttachSigns);
    ui->NAttachDetach->setVisible(canAttachSigns);

    ui->acCreateRepoDeal->setVisible(false);
    ui->acDirRegistrators->setVisible(true);
    ui->acDirTrztContragents->setVisible(true);
    ui->acCreateNewReestrOrder->setVisible(true);
    ui->acCreateNewReestrOrderRCI->setVisible(false);
    ui->acDirOwnerList->setVisible(true);
    ui->acMigrateToSQL->setVisible(GetDBServerKind() == kDBKindFile);

    m_commands.InitRules();

    m_statusBar = new TTarnStatusBar(ui->StatusBar, this);
}

// The pop-up of the kinds of new document drops down from the toolbar's create button and is
// copied into the "Документы" menu.
void TfrmMain::buildNewDocumentMenus()
{
    ppm_New = new QMenu(this);
    ppm_New->setObjectName(u"ppm_New"_s);
    ppm_New->addActions({ui->acCreateNewOrder, ui->acCreateNewDirection, ui->acCreateNewAsAdvice,
                         ui->acCreateNewFile, ui->acCreateNewPattern});
    ppm_New->addSeparator();
    ppm_New->addActions({ui->acCreateNewAgreement, ui->acCreateRepoDeal});
    ppm_New->addSeparator();
    ppm_New->addActions({ui->acCreateNewReestrOrder, ui->acCreateNewReestrOrderRCI,
                         ui->acCreateNewTranzitFile, ui->acCreateNewRZQDoc});
    // Both menus hold the same QAction objects, so hiding or disabling a kind of document in one
    // place shows in the other as well.
    ui->itmCreateNewDoc->addActions(ppm_New->actions());

    // widgetForAction gives null for an action that is not on the toolbar; the cast passes that on
    // and the button set-up is skipped.
    if (auto *button = qobject_cast<QToolButton *>(ui->tbDocument->widgetForAction(ui->acCreateDoc))) {
        button->setObjectName(u"btnCreateNew"_s);
        button->setMenu(ppm_New);
        // In this mode a click opens the menu at once and does not trigger the button's own
        // action.
        button->setPopupMode(QToolButton::InstantPopup);
    }
    if (QWidget *button = ui->tbDocument->widgetForAction(ui->acSendAdviceRegister))
        button->setObjectName(u"btnSendAdviceRegister"_s);
}

// The toolbars show glyphs only; the captions are their tool tips.
void TfrmMain::setToolbarGlyphs()
{
    // The glyphs come from the widget style in use. Some stand for two actions, such as
    // SP_DialogApplyButton for acProcessingDone and acMarkAsPrinted, so there the tool tip makes
    // the difference.
    const std::pair<QAction *, QStyle::StandardPixmap> glyphs[] = {
        {ui->acSendDoc, QStyle::SP_ArrowUp},
        {ui->acReceiveDocs, QStyle::SP_ArrowDown},
        {ui->acViewFilters, QStyle::SP_FileDialogListView},
        {ui->acViewPreview, QStyle::SP_FileDialogContentsView},
        {ui->acCreateDoc, QStyle::SP_FileIcon},
        {ui->acOpenDoc, QStyle::SP_DialogOpenButton},
        {ui->acPrintDoc, QStyle::SP_DialogSaveButton},
        {ui->acPreviewDoc, QStyle::SP_FileDialogInfoView},
        {ui->acDeleteDoc, QStyle::SP_TrashIcon},
        {ui->acMoveToArchive, QStyle::SP_DirClosedIcon},
        {ui->acSyntaxCheck, QStyle::SP_MessageBoxQuestion},
        {ui->acProcessingDone, QStyle::SP_DialogApplyButton},
        {ui->acEditDone, QStyle::SP_DialogOkButton},
        {ui->acCheckDone, QStyle::SP_DialogYesButton},
        {ui->acSignDoc, QStyle::SP_VistaShield},
        {ui->acReportToOrder, QStyle::SP_FileLinkIcon},
        {ui->acMarkAsPrinted, QStyle::SP_DialogApplyButton},
        {ui->acMarkAsnotPrinted, QStyle::SP_DialogCancelButton},
        {ui->acMarkDocumentRead, QStyle::SP_DialogYesButton},
        {ui->acMarkDocumentUnRead, QStyle::SP_DialogNoButton},
        {ui->acSendAdviceRegister, QStyle::SP_ArrowForward},
        {ui->acHelpContent, QStyle::SP_DialogHelpButton},
        {ui->ToolbarButton972, QStyle::SP_FileIcon},
    };
    for (const auto &[action, glyph] : glyphs)
        action->setIcon(style()->standardIcon(glyph));
}

void TfrmMain::tagDocumentActions()
{
    const std::pair<QAction *, TTARNActions> tags[] = {
        {ui->acOpenDoc, TTARNActions::uaOpenDoc},
        {ui->acPrintDoc, TTARNActions::uaPrintDoc},
        {ui->acEditDone, TTARNActions::uaEditDone},
        {ui->acSyntaxCheck, TTARNActions::uaSyntaxCheck},
        {ui->acCheckDone, TTARNActions::uaCheckDone},
        {ui->acSignDoc, TTARNActions::uaSignDoc},
        {ui->acCopyToNewDoc, TTARNActions::uaCopyToNewDoc},
        {ui->acRollback, TTARNActions::uaRollback},
        {ui->acSaveToFile, TTARNActions::uaSaveToFile},
        {ui->acConfirmExec, TTARNActions::uaConfirmExec},
        {ui->acConfirmNotExec, TTARNActions::uaConfirmNotExec},
        {ui->acDeleteDoc, TTARNActions::uaDeleteDoc},
        {ui->acUndoDeletetion, TTARNActions::uaUndoDeletetion},
        {ui->acMoveToArchive, TTARNActions::uaMoveToArchive},
        {ui->acUndoArchive, TTARNActions::uaUndoArchive},
        {ui->acProcessingDone, TTARNActions::uaProcessingDone},
        {ui->acReportToOrder, TTARNActions::uaReportToOrder},
        {ui->acCancelOrder, TTARNActions::uaCancelOrder},
        {ui->acMarkAsPrinted, TTARNActions::uaMarkAsPrinted},
        {ui->acMarkAsnotPrinted, TTARNActions::uaMarkAsNotPrinted},
        {ui->acPreviewDoc, TTARNActions::uaPreviewDoc},
        {ui->acAgreeAgrement, TTARNActions::uaAgreeAgrement},
        {ui->acEditAgrement, TTARNActions::uaEditAgrement},
        {ui->acAgreementSettletd, TTARNActions::uaAgreementSettletd},
        {ui->acCreateAgrOrder, TTARNActions::uaCreateAgrOrder},
        {ui->acAcceptDepo, TTARNActions::uaAcceptDepo},
        {ui->acCancelDepo, TTARNActions::uaCancelDepo},
        {ui->acMarkDocumentRead, TTARNActions::uaMarkDocRead},
        {ui->acMarkDocumentUnRead, TTARNActions::uaMarkDocUnRead},
        {ui->acAgreeTrzt, TTARNActions::uaAgreedTrzt},
        {ui->acSendAdviceRegister, TTARNActions::uaSendAdviceRegister},
    };
    // A new enum value without a row here stops the build. Only the number of rows is compared, so
    // a value entered twice in place of another would still compile.
    static_assert(std::size(tags) == kTARNActionCount);
    for (const auto &[action, value] : tags)
        SetDocActionTag(*action, value);
}

QList<QAction *> TfrmMain::ActionList() const
{
    // The name decides: direct children whose object name starts with a lower-case "ac" are in the
    // list, so NAttachDetach and ToolbarButton972 are not. A new action needs that prefix to get
    // its shortcut registered on the window and to reach the command rules.
    return findChildren<QAction *>(QRegularExpression(u"^ac"_s), Qt::FindDirectChildrenOnly);
}

const QMenu &TfrmMain::DirectoriesMenu() const
{
    return *ui->itmDirectories;
}

// The window's action of each editor id, in the ids' order.
struct TEditorActionMember
{
    TEditorActionId Id;
    // A pointer to member rather than to an action: the table can be constexpr and is applied to
    // the ui of the window at hand.
    QAction *Ui::TfrmMain::*Action;
};
static constexpr TEditorActionMember kEditorActionMembers[] = {
    {TEditorActionId::SyntaxCheck, &Ui::TfrmMain::acSyntaxCheck},
    {TEditorActionId::ProcessingDone, &Ui::TfrmMain::acProcessingDone},
    {TEditorActionId::EditDone, &Ui::TfrmMain::acEditDone},
    {TEditorActionId::CheckDone, &Ui::TfrmMain::acCheckDone},
    {TEditorActionId::SignDoc, &Ui::TfrmMain::acSignDoc},
    {TEditorActionId::EditAgreement, &Ui::TfrmMain::acEditAgrement},
    {TEditorActionId::AgreeAgreement, &Ui::TfrmMain::acAgreeAgrement},
    {TEditorActionId::AgreementSettled, &Ui::TfrmMain::acAgreementSettletd},
    {TEditorActionId::AgreeTranzit, &Ui::TfrmMain::acAgreeTrzt},
    {TEditorActionId::PrintDoc, &Ui::TfrmMain::acPrintDoc},
    {TEditorActionId::CreateAgrOrder, &Ui::TfrmMain::acCreateAgrOrder},
};

// Checks at compile time that each row's id equals its index, for example SyntaxCheck at 0 and
// EditAgreement at 5, and that no id is left out at the end. Adding an editor id therefore means
// adding its row at the same position.
static constexpr bool editorActionsInOrder()
{
    for (std::size_t i = 0; i < std::size(kEditorActionMembers); ++i) {
        if (std::size_t(kEditorActionMembers[i].Id) != i)
            return false;
    }
    return std::size(kEditorActionMembers) == kEditorActionCount;
}
static_assert(editorActionsInOrder(), "one action for every editor id, in the ids' order");

// Lends the editor this window's actions and menu. The callback captures this, so the host must
// not be used after the window is gone.
TOrderEditorHost TfrmMain::EditorHost()
{
    TOrderEditorHost host{
        .Parent = this,
        .Actions = {},
        .DirectoriesMenu = ui->itmDirectories,
        .UpdateActionAvailability = [this](int docId) { UpdateActionAvailability(docId, false); }};
    for (const TEditorActionMember &member : kEditorActionMembers)
        host.Actions.Set(member.Id, (*ui).*member.Action);
    return host;
}

TOrderEditorHost MainWindowEditorHost()
{
    TfrmMain *form = MainForm();
    // Without a main window the host is default-constructed, so callers must cope with one that
    // has no actions.
    return form ? form->EditorHost() : TOrderEditorHost{};
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance when a minimized window is restored; the start-up must
    // run once, at the first showing the program itself asked for. Setting m_shown before FormShow
    // also keeps a show event nested in the start-up from beginning it again.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    m_inStartup = true;
    // Runs on every way out, but only after the catch below: CloseMainWindow still sees the
    // start-up running there and queues the close.
    const auto startupOver = qScopeGuard([this] { m_inStartup = false; });
    try {
        FormShow();
    } catch (const EAbort &) {
        // The start-up was ended on purpose; the user has been told.
        CloseMainWindow();
    }
}

// The start-up proper, run once from showEvent. The steps build on each other: the archive flag is
// stored before the caption reads it, and the list exists before the unread counter and the
// background mode start.
void TfrmMain::FormShow()
{
    if (!guiConnectionOpen()) {
        // With TryLogin set, the database dialog is offered first; the window closes in either
        // case.
        if (SettingsStore() && SettingsStore()->GetBool(u"TryLogin"_s))
            ShowDatabaseProperties();
        CloseMainWindow();
        return;
    }
    TTARNParamStore &settings = *SettingsStore();
    setWindowTitle(kMainCaption);
    const QString archive =
        GetControlVar(u"SYS"_s, u"IS_ARCHIVE"_s, u"Архивная база данных"_s, u"NO"_s);
    // Only "yes", in any case of letters, marks an archive. The result goes into the settings,
    // where updateCaption and the warning below read it.
    settings.SetBool(u"IS_ARCHIVE"_s, archive.compare(u"yes"_s, Qt::CaseInsensitive) == 0);
    NewMainView();
    updateCaption();
    EnableShortcutActions(true);
    ApplySimpleProcess(settings.GetBool(u"SIMPLE_PROCESS"_s));
    if (settings.GetBool(u"IS_ARCHIVE"_s)) {
        LogInfoMsg(u"Вы работаете в архивной базе данных.\rСоздание и изменение документов, по "
                   u"умолчанию, не допускается."_s);
    }
    m_layout->RestoreToolbars();
    CheckDatabaseSize();
    // Comes after NewMainView, because the categories to count are taken from the active list.
    StartUpdateDocReadThread();
    ui->acSendAdviceRegister->setVisible(settings.GetBool(u"QVT"_s));
    if (m_backgroundModes)
        m_backgroundModes->AutoStartOnline();
}

void TfrmMain::updateCaption()
{
    const TTARNParamStore &settings = *SettingsStore();
    // The three-argument arg() replaces in one pass, so a "%2" inside a code or user name is left
    // as it is.
    QString caption = u"%1  [Собственный код - %2; Код пользователя - %3]"_s.arg(
        kMainCaption, GetOwnCode(), settings.GetStr(u"UserName"_s));
    if (settings.GetBool(u"IS_ARCHIVE"_s))
        caption += u" Архивная база"_s;
    setWindowTitle(caption);
}

// Applies again what FormShow took from the same settings, so that a saved change shows without a
// restart.
void TfrmMain::ShowSavedSettings()
{
    updateCaption();
    ApplySimpleProcess(SettingsStore()->GetBool(u"SIMPLE_PROCESS"_s));
    if (m_statusBar)
        m_statusBar->UpdateModePanel();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The window always closes: what needs the database (a server that went away) is logged.
    try {
        StopBackgroundWork();
    } catch (const std::exception &e) {
        WriteLog(u"Фоновая работа при закрытии не остановлена: "_s + QString::fromUtf8(e.what()));
    }
    event->accept();
}

void TfrmMain::StopBackgroundWork()
{
    StopUpdateDocReadThread();
    if (m_backgroundModes)
        m_backgroundModes->StopOnline();
}

void TfrmMain::CloseMainWindow()
{
    if (m_inStartup || !isVisible()) {
        // Inside the start-up (or never shown): the event loop must not start, and a window
        // in the middle of being shown is closed once that is over.
        m_endRequested = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    close();
}

bool TfrmMain::event(QEvent *event)
{
    // A hint's long part goes to the hint panel instead of replacing the whole bar.
    if (event->type() == QEvent::StatusTip && m_statusBar) {
        m_statusBar->SetPanelText(0, static_cast<QStatusTipEvent *>(event)->tip());
        // Reporting the event as handled keeps QMainWindow from writing the tip over the bar.
        // Until the status bar exists, tips take the default way below.
        return true;
    }
    return QMainWindow::event(event);
}

// Never returns null: it throws when no child is active or the active one is not a document list.
// Callers that can do without a list ask HasActiveMdiChild() first.
TfrmMainView *TfrmMain::GetMainView() const
{
    QMdiSubWindow *child = ui->mdiArea->activeSubWindow();
    auto *view = child ? qobject_cast<TfrmMainView *>(child->widget()) : nullptr;
    if (!view)
        throw Exception(u"ActiveMDIChild Unassigned!\r"_s);
    return view;
}

bool TfrmMain::HasActiveMdiChild() const
{
    return ui->mdiArea->activeSubWindow() != nullptr;
}

QList<TfrmMainView *> TfrmMain::mainViews() const
{
    QList<TfrmMainView *> views;
    for (QMdiSubWindow *child : ui->mdiArea->subWindowList()) {
        if (auto *view = qobject_cast<TfrmMainView *>(child->widget()))
            views.append(view);
    }
    return views;
}

QMdiSubWindow *TfrmMain::NewMainView()
{
    auto *view = new TfrmMainView(this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *child = ui->mdiArea->addSubWindow(view);
    // A maximized child adds its title to the main window's caption; an empty title leaves the
    // caption as updateCaption set it.
    child->setWindowTitle(QString());
    child->showMaximized();
    ui->mdiArea->setActiveSubWindow(child);
    return child;
}

// The end of every command that reports through the hook. With reload the list is read again and,
// after a success, the current document selected; a failure shows the manager's last error
// instead. Without a list only the error part remains.
void TfrmMain::RefreshAfterAction(bool success, bool reload)
{
    // An automation run without a list has nothing to refresh, and its errors are not shown in a
    // box either.
    if (StartedForAutomation() && !HasActiveMdiChild())
        return;
    TfrmMainView *view = HasActiveMdiChild() ? GetMainView() : nullptr;
    // The hourglass of the action ends with the action's handler.
    const auto always = qScopeGuard([view, reload] {
        if (!view)
            return;
        view->FocusGrid();
        if (reload) {
            // Takes up the timer that was halted before the command. Because this sits in the
            // guard, it also happens when the refresh throws.
            view->RestartRefreshTimer(true);
            StartUpdateDocReadThread();
        }
    });
    try {
        // Reload first, select second: the row has to be looked up in the list as it is after the
        // command.
        if (view && reload)
            view->RefreshDocList();
        if (view && success && reload)
            view->SelectDocument(CurrentDocID());
    } catch (const Exception &) {
        // The list shows what it could; the action's own result counts.
    }
    // The guard runs at the end of the function, so while this message is open the refresh timer
    // stays halted; the focus returns to the grid after it is closed.
    if (!success) {
        if (IDocManager *manager = DocManager()) {
            const QString error = manager->GetLastError();
            if (!error.isEmpty())
                LogWarningMsg(error);
        }
    }
}

// What a command works on: the editor's document alone while an editor is open, otherwise the rows
// selected in the list. Without an editor an active list is needed, as GetMainView throws. The
// answer is also kept in m_selectedDocIds.
QList<int> TfrmMain::GetSelectedDocIDs()
{
    const IDocManager *manager = DocManager();
    if (manager && manager->IsEditorOpen())
        m_selectedDocIds = {ActionDocID()};
    else
        m_selectedDocIds = GetMainView()->GetSelectedDocIDs();
    return m_selectedDocIds;
}

// Picks the documents the rules are judged by: the open editor's document first, then the list's
// selection if asked for, then docId. With docId 7 and rows 3 and 5 selected, useSelection gives 3
// and 5; with nothing selected it gives 7. A docId of 0 stands for no document, and the rules then
// get an empty list.
void TfrmMain::UpdateActionAvailability(int docId, bool useSelection)
{
    QList<int> ids;
    // While an editor is open its buttons are these actions: they follow its own document,
    // whatever row the list shows after an action.
    if (const IDocManager *manager = DocManager(); manager && manager->IsEditorOpen())
        ids = {ActionDocID()};
    else if (useSelection && HasActiveMdiChild())
        ids = GetMainView()->GetSelectedDocIDs();
    if (ids.isEmpty() && docId != 0)
        ids = {docId};
    m_commands.ApplyRules(ids);
}

void TfrmMain::ApplySimpleProcess(bool simple)
{
    // The two sets exclude each other: the simple process shows one closing step in place of the
    // separate edit, check and sign steps.
    ui->acEditDone->setVisible(!simple);
    ui->acCheckDone->setVisible(!simple);
    ui->acSignDoc->setVisible(!simple);
    ui->acProcessingDone->setVisible(simple);
}

void TfrmMain::EnableShortcutActions(bool value)
{
    m_commands.EnableShortcuts(value);
}

void TfrmMain::LoadStatusColors()
{
    // The colours are stored per user, so the user id must be in the settings by now. The
    // palette's base colour goes into the parsing along with the text.
    const TStatusColorTable table =
        ParseStatusColorText(StoredStatusColorText(SettingsStore()->GetInt(u"UserID"_s)),
                             palette().color(QPalette::Base));
    m_statusColorList = table.lines;
    m_statusColors = table.colors;
    // Colours change only the painting: the lists keep their rows.
    for (TfrmMainView *view : mainViews())
        view->RepaintList();
}

QColor TfrmMain::StatusColor(TDocStatus status) const
{
    // The enum value is the index, so the order of the colour table must follow TDocStatus.
    return m_statusColors[size_t(status)];
}

void TfrmMain::ShowDocCount(const QString &text)
{
    if (m_statusBar)
        m_statusBar->SetPanelText(3, text);
}

TMainViewActions TfrmMain::Actions() const
{
    TMainViewActions actions;
    for (QAction *action : ui->itmDocuments->actions()) {
        // The submenu of new documents is left out because it is passed on by itself as
        // NewDocument. Separators of the menu are kept.
        if (action != ui->itmCreateNewDoc->menuAction())
            actions.Documents.append(action);
    }
    actions.NewDocument = ppm_New;
    actions.CreateDoc = ui->acCreateDoc;
    actions.OpenDoc = ui->acOpenDoc;
    actions.PrintPreview = ui->acPreviewDoc;
    actions.FilterWindow = ui->acViewFilters;
    actions.PreviewPane = ui->acViewPreview;
    return actions;
}

void TfrmMain::CheckDatabaseSize()
{
    const int kind = GetDBServerKind();
    const qint64 sizeMB = GetDatabaseSizeMB(QSqlDatabase::database(DU()->Connection(), false));
    // The old file database ended the start at 1 GB; SQLite and PostgreSQL have no such
    // limit, so however large the database is, the start goes on with the advice only.
    switch (JudgeDatabaseSize(kind, sizeMB)) {
    case TDBSizeVerdict::NearLimit:
        // The box has only an OK button, so this is advice followed by the compacting action, not
        // a choice to refuse it.
        if (LogMsgBox(u"Объем базы данных приближается к критическому. Необходимо произвести "
                      u"оптимизацию базы данных."_s,
                      nullptr, MB_OK | MB_ICONWARNING) == IDOK)
            ui->acCompactDatabase->trigger();
        break;
    case TDBSizeVerdict::Fine:
        break;
    }
}

void TfrmMain::acCompactDatabaseExecute()
{
    // The counter thread is stopped and the list's timers are paused before the dialog opens, so
    // that neither queries the database while it is being worked on.
    StopUpdateDocReadThread();
    TfrmMainView *view = HasActiveMdiChild() ? GetMainView() : nullptr;
    if (view)
        view->PauseTimers();
    // The database may have been replaced under the list: it is built again, also after a
    // failure, and its timers run again.
    const auto rebuild = qScopeGuard([view] {
        if (view) {
            // The list is rebuilt before its timers resume; the other way round, a timer could
            // refresh a list still tied to the old database.
            view->FormShow();
            view->ResumeTimers();
        }
    });
    ShowDatabaseProperties();
}

// Closing the filter pane lifts its filter, keeping the order: no filter works unseen.
void TfrmMain::acViewFiltersExecute()
{
    // The action has already switched its check mark when its handler runs, so isChecked() is the
    // state wanted now.
    GetMainView()->ShowFilterPane(ui->acViewFilters->isChecked());
    RefreshAfterAction(true, true);
}

void TfrmMain::acViewPreviewExecute()
{
    GetMainView()->SetPreviewVisible(ui->acViewPreview->isChecked(), false);
    // Treated like a command that succeeded, so the list is reloaded and the current document
    // selected again.
    RefreshAfterAction(true, true);
}

void ShowDocumentInMainView(int docId, int categoryId)
{
    // Set before the window is looked up: the document becomes current even without a main window,
    // and a later RefreshAfterAction selects it. With a window but no active list, GetMainView
    // throws.
    SetCurrentDocID(docId);
    if (TfrmMain *form = MainForm())
        form->GetMainView()->LocateDocument(docId, categoryId);
}

} // namespace tarn
