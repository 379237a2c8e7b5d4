#pragma once

#include "background_modes.h"
#include "command_actions.h"
#include "directory_windows.h"
#include "doc_list/main_view_host.h"
#include "editor_host.h"
#include "exchange_commands.h"
#include "status_colors.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QMdiSubWindow;
class QToolBar;
class QMenu;

namespace Ui {
class TfrmMain;
}

namespace tarn {

class TMainWindowLayout;
class TTarnStatusBar;
class TfrmMainView;

// The workstation's MDI frame window: toolbars, menus, the action list AL whose actions are the
// user's commands (connected and enabled by TCommandActions; their handlers in the
// main_window_*_actions files by area), the status bar, and the document lists as MDI
// children. It completes the start-up when first shown (caption, archive mode, toolbars,
// database size), keeps the status colours of the lists, and its layout through
// TMainWindowLayout. One instance, made by the program entry; GUI thread only.
class TfrmMain final : public QMainWindow, public IMainViewHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMain)

public:
    // exchange: what the exchange commands start; null: the program's
    // (MakeWorkstationExchangeCommands). directories: what the directory actions open; null:
    // those actions stand disabled. backgroundModes: the online mode and the automatic
    // export/import window; null: the automatic window's action stands disabled and the
    // online mode neither starts with the window nor stops when it closes.
    explicit TfrmMain(QWidget *parent = nullptr,
                      std::unique_ptr<IExchangeCommands> exchange = nullptr,
                      std::unique_ptr<IDirectoryWindows> directories = nullptr,
                      std::unique_ptr<IBackgroundModes> backgroundModes = nullptr);
    ~TfrmMain() override;

    // The active document list; throws Exception "ActiveMDIChild Unassigned!\r" without one.
    TfrmMainView *GetMainView() const;
    // A new document list as an MDI child with an empty caption.
    QMdiSubWindow *NewMainView();
    // The dealer-report toolbar, kept hidden; the view of a dealer's XML report borrows it.
    QToolBar *DealerReportToolbar() const;

    // Refreshes the active list after an action (see the implementation for the steps).
    void RefreshAfterAction(bool success, bool reload);
    // The open editor's document, or the active list's selected rows; also kept in the window.
    QList<int> GetSelectedDocIDs();
    // Enables the document actions the rules allow for the selection (or docId).
    void UpdateActionAvailability(int docId, bool useSelection) override;
    void ApplySimpleProcess(bool simple);
    void EnableShortcutActions(bool value);

    // After the settings dialog's OK: the caption (own code, user, archive mark), the
    // simple-process actions and the status bar's mode panel show the settings as saved.
    void ShowSavedSettings();

    // Reads the user's status colours and repaints the lists.
    void LoadStatusColors() override;
    const TStatusColors &StatusColors() const { return m_statusColors; }
    const QStringList &StatusColorList() const { return m_statusColorList; }

    // The size check of the start-up: above the warning size it warns and runs the
    // compaction; it never ends the start.
    void CheckDatabaseSize();

    // Closes the window, which ends the program; during the start-up the close is posted, and
    // EndRequested() tells the program entry not to run the event loop.
    void CloseMainWindow();
    bool EndRequested() const { return m_endRequested; }

    // The action list AL: every action of the window.
    QList<QAction *> ActionList() const;
    // The directories' menu, which the order editor offers as its own "Справочники" button.
    const QMenu &DirectoriesMenu() const;
    // What an order editor opened over this window takes from it: the window as its parent,
    // the actions of every id, the directory menu and the rules' enabling.
    TOrderEditorHost EditorHost();
    TTarnStatusBar *StatusBarManager() const { return m_statusBar; }
    // What the window was made with, for the settings dialog's start buttons; null: none.
    IBackgroundModes *BackgroundModes() const { return m_backgroundModes.get(); }

    // What the document lists use of their window.
    QColor StatusColor(TDocStatus status) const override;
    void ShowDocCount(const QString &text) override;
    bool HasActiveMdiChild() const override;
    TMainViewActions Actions() const override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    // "ПО "Тивер"  [Собственный код - ...; Код пользователя - ...]", marked for an archive.
    void updateCaption();
    void StopBackgroundWork();
    void buildNewDocumentMenus();
    void tagDocumentActions();
    void setToolbarGlyphs();
    void connectDocumentActions();
    void connectWorkflowActions();
    void connectCreateActions();
    void connectExchangeActions();
    void connectDirectoryActions();
    // A directory's action stands enabled when the window has directory windows and the type
    // has an editor or plug-in.
    bool directoryAvailable(int directoryType) const;
    void connectCryptoActions();
    void connectAdministrationActions();
    void connectViewActions();
    void acEditOrCheckDone(const std::function<bool(int docId)> &transition);
    // The directory-update window, refreshing the document list whenever it has applied.
    void showApplyUpdateForm();
    void acReportToOrderExecute();
    void acLoadFromFileExecute();
    void acPrintDocExecute();
    void acSaveToFileExecute();
    void acReceiveDocsExecute();
    void acCryptoKeyDictExecute();
    void acMigrateToSQLExecute();
    void acCompactDatabaseExecute();
    void acViewFiltersExecute();
    void acViewPreviewExecute();
    QList<TfrmMainView *> mainViews() const;
    // Connects the handler through TCommandActions, the active list not reloading meanwhile.
    void connectAction(QAction *action, std::function<void()> handler,
                       TActionCursor cursor = TActionCursor::Hourglass,
                       std::function<bool()> available = {})
    {
        m_commands.Connect(action, std::move(handler), cursor, std::move(available));
    }
    // Refresh(success): RefreshAfterAction(success, true).
    void Refresh(bool success = true) { RefreshAfterAction(success, true); }

    std::unique_ptr<Ui::TfrmMain> ui;
    std::unique_ptr<IExchangeCommands> m_exchange;
    std::unique_ptr<IDirectoryWindows> m_directories;
    std::unique_ptr<IBackgroundModes> m_backgroundModes;
    QMenu *ppm_New = nullptr; // owned by the window
    TCommandActions m_commands;
    std::unique_ptr<TMainWindowLayout> m_layout;
    TTarnStatusBar *m_statusBar = nullptr; // owned by the window
    QList<int> m_selectedDocIds;
    QStringList m_statusColorList;
    TStatusColors m_statusColors;
    bool m_shown = false;
    bool m_inStartup = false; // inside FormShow
    bool m_endRequested = false;
};

// The main window while it exists, else null (under automation it exists but is never shown).
TfrmMain *MainForm();

// Makes docId the current document and shows it in the active list under its category.
void ShowDocumentInMainView(int docId, int categoryId);

} // namespace tarn
