#pragma once

#include <QString>

namespace tarn {

// Hands the local file to the desktop's application for its type (QDesktopServices); false
// when nothing took it. With print, a word-processor document (by content) is printed by the
// headless office suite (TOfficeSuite::Print); the desktop offers programs no print command
// for anything else: print refuses with an EInfoException telling the user to print from the
// application. GUI thread.
bool OpenFileOnDesktop(const QString &fileName, bool print);

// Installs the shell's viewers in ShellServices(): ShowDocumentInMainView (the main window's
// list), OpenWithDesktop (OpenFileOnDesktop), and the main window's dealer-report toolbar
// with the closing of the view that borrowed it (DealerReportToolbar, CloseDealerReportView). The picture window and the registry report
// window are not part of this program yet: their hooks stay unset and refuse. Called by the
// program entry.
void RegisterViewerHooks();

} // namespace tarn
