#pragma once

#include <QString>

namespace tarn {

class TfrmGauge;

// The one progress window of the program, shown and hidden by two free functions. Callers pair
// ShowProgress with HideProgress in a protected block (or run their work through
// RunWithProgress, which does).

// Makes the window on first use, sets its progress (see TfrmGauge::SetProgress), shows it and
// brings it to the front. On the GUI thread outside a run it repaints at once, since the caller
// keeps the thread busy; from another thread the call is forwarded to the GUI thread (queued).
void ShowProgress(int value, const QString &text = {});
// Frees the window when there is one; from another thread forwarded to the GUI thread.
void HideProgress();
// The window while it exists, else null. GUI thread.
TfrmGauge *ProgressWindow();

// Installs ShowProgress and HideProgress as the progress hooks of the lower subsystems
// (documents/services/progress_services.h). At start-up.
void RegisterProgressServices();

} // namespace tarn
