#pragma once

#include <documents/manager/doc_manager_parts.h>

#include <QString>

namespace tarn {

// Hands the local file to the desktop's application for its type (HandFileToDesktop: a
// failure found once xdg-open ends is said in a box); false when the hand-over could not
// start. Returns at once: the application works on its own. With print, a
// word-processor document (by content) is printed by the headless office suite
// (TOfficeSuite::Print); the desktop offers programs no print command for anything else: print
// refuses with an EInfoException telling the user to print from the application. GUI thread.
bool OpenFileOnDesktop(const QString &fileName, bool print);

// Lends the main window's dealer-report toolbar to the HTML preview
// (HTMLPreviewServices().DealerReportToolbar). Called by the composition root (app/composition).
void RegisterDealerReportToolbar();

// The shell's windows the document manager is made with: the main view, the HTML and report
// previews, the report printing, the picture, registry and report views, the desktop's
// applications and the import dialog. The XML print view and the order quick view are not the
// shell's and stay unset.
TDocPresenter ShellDocPresenter();

} // namespace tarn
