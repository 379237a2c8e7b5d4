#pragma once

#include <documents/manager/doc_manager_parts.h>
#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

// Hands the local file to the desktop's application for its type (QDesktopServices); false
// when nothing took it. With print, a word-processor document (by content) is printed by the
// headless office suite (TOfficeSuite::Print); the desktop offers programs no print command
// for anything else: print refuses with an EInfoException telling the user to print from the
// application. GUI thread.
bool OpenFileOnDesktop(const QString &fileName, bool print);

// The shell's viewers as the shell's windows, the directories and the transit pages reach them.
// Their implementations are the shell's own; they stay hooks so that a test puts a recorder in
// and no desktop application or modal preview opens. Unset, the callers refuse with their
// message.
struct TViewerHooks
{
    // Hands the file to the desktop's application for its type, or with print to its printer;
    // false when nothing took it. Returns at once: the application works on its own.
    std::function<bool(const QString &fileName, bool print)> OpenWithDesktop;
    // The report in the modal preview window; its export shows warning first.
    std::function<void(const QString &reportFile, const QString &title, const QString &warning)>
        PreviewReport;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"OpenWithDesktop", &TViewerHooks::OpenWithDesktop},
                          THookMember{"PreviewReport", &TViewerHooks::PreviewReport}};
    }
};
static_assert(ListsEveryHook<TViewerHooks>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TViewerHooks &ViewerHooks();

// Installs OpenWithDesktop (OpenFileOnDesktop) and the main window's dealer-report toolbar
// (HTMLPreviewServices().DealerReportToolbar). Called by the program entry.
void RegisterViewerHooks();

// The shell's windows the document manager is made with: the main view, the HTML and report
// previews, the report printing, the picture, registry and report views, the desktop's
// applications and the import dialog. The XML print view and the order quick view are not the
// shell's and stay unset.
TDocPresenter ShellDocPresenter();

} // namespace tarn
