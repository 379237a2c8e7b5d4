// The main window's directory, view, window and help actions, the system messages and the exit.

#include "main_window.h"

#include "ui_main_window.h"

#include "about/about_form.h"
#include "doc_list/main_view.h"
#include "system_messages/system_messages_form.h"

#include <documents/lookups/stored_templates.h>
#include <documents/manager/doc_manager.h>
#include <documents/store/user_permissions.h>
#include <foundation/services/message_service.h>

#include <QDesktopServices>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QUrl>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The depository's web site of the help menu.
static const QString kDepositorySite = u"https://www.qvt.ru/"_s;

// Horizontal: every window as wide as the area, one above the other; vertical: side by side.
static void tileSubWindows(QMdiArea &area, Qt::Orientation orientation)
{
    // Qt lists the windows in creation order by default, so the oldest one takes the top or the
    // left strip.
    const QList<QMdiSubWindow *> windows = area.subWindowList();
    if (windows.isEmpty())
        return;
    const QRect whole = area.viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QRect place;
        // Both edges of a strip are computed from the whole size instead of adding up a rounded
        // step, so neighbours meet without a gap and the last strip ends exactly at the border.
        // With a height of 100 and three windows the tops are 0, 33 and 66 and the heights 33, 33
        // and 34.
        if (orientation == Qt::Horizontal) {
            const int top = whole.height() * i / count;
            place = QRect(0, top, whole.width(), whole.height() * (i + 1) / count - top);
        } else {
            const int left = whole.width() * i / count;
            place = QRect(left, 0, whole.width() * (i + 1) / count - left, whole.height());
        }
        // A maximised or minimised window goes back to its normal state first, as the strip is
        // meant to be its normal geometry.
        windows[i]->showNormal();
        windows[i]->setGeometry(place);
    }
}

bool TfrmMain::directoryAvailable(int directoryType) const
{
    // Without a directories object no directory counts as available; the actions use this as their
    // condition, and their handler calls m_directories without a check of its own.
    return m_directories && m_directories->Available(directoryType);
}

// Every directory action opens the window of the directory type its tag names.
void TfrmMain::connectDirectoryActions()
{
    for (QAction *action : ActionList()) {
        // An action without the property yields an invalid variant, which converts to 0, so the
        // test below passes over untagged actions as well.
        const int directoryType = action->property("tag").toInt();
        if (action->property("category").toString() != u"catDirectory"_s || directoryType == 0)
            continue;
        connectAction(
            action,
            [this, directoryType] {
                // Directory 15 asks for a right of its own. It is read at the click, not when the
                // actions are connected, so a right granted or withdrawn meanwhile counts.
                if (directoryType == 15 && !UserHasPermission(u"AGREMTEXT"_s)) {
                    ShowWarning(u"У вас нет полномочий по редактированию текстов генеральных "
                                u"соглашений."_s);
                    return;
                }
                m_directories->Show(directoryType);
                // The second argument is false only while a document manager exists and has its
                // editor open; with no manager it is true.
                const IDocManager *manager = DocManager();
                RefreshAfterAction(true, !(manager && manager->IsEditorOpen()));
            },
            TActionCursor::Arrow,
            [this, directoryType] { return directoryAvailable(directoryType); });
    }
    connectAction(ui->acUpdateDictionaries, [this] { showApplyUpdateForm(); }, TActionCursor::Arrow);
}

void TfrmMain::connectViewActions()
{
    connectAction(ui->acExit, [this] { CloseMainWindow(); });
    connectAction(ui->acNewMainView, [this] {
        NewMainView();
        Refresh();
    });
    connectAction(ui->acViewFilters, [this] { acViewFiltersExecute(); });
    connectAction(ui->acViewPreview, [this] { acViewPreviewExecute(); });
    connectAction(
        ui->acCustomizeGrid, [this] { GetMainView()->CustomizeColumns(); }, TActionCursor::Arrow);
    connectAction(ui->acWindowTileHorizontal, [this] {
        tileSubWindows(*ui->mdiArea, Qt::Horizontal);
        Refresh();
    });
    connectAction(ui->acWindowTileVertical, [this] {
        tileSubWindows(*ui->mdiArea, Qt::Vertical);
        Refresh();
    });
    connectAction(ui->acWindowMinimizeAll, [this] {
        // The list is a copy, so minimising the windows while walking through it does not disturb
        // the loop.
        for (QMdiSubWindow *child : ui->mdiArea->subWindowList())
            child->showMinimized();
        Refresh();
    });
    connectAction(
        ui->acSystemMessages, [this] { ShowSystemMessages(this); }, TActionCursor::Arrow);
    connectAction(
        ui->acHelpContent, [] { ShowHelpFile(u"MAIN_VIEW"_s); }, TActionCursor::Arrow);
    connectAction(
        ui->acHelpAbout,
        [this] {
            ShowAbout();
            Refresh();
        },
        TActionCursor::Arrow);
    connect(ui->itmQVTonWEB, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(kDepositorySite)); });
    // "Авто экспорт/импорт" shows once the menu has been opened.
    connect(ui->itmFile, &QMenu::aboutToShow, this,
            [this] { ui->acAutoExportImport->setVisible(true); });
}

} // namespace tarn
