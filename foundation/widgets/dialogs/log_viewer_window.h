#pragma once

#include <foundation/log/log_viewer.h>

#include <memory>

namespace tarn {

// The action log window behind ShowLogLine and its family: a TLogViewerForm made at the first
// line, owned by the program's main window (when there is one) or freed by FreeLogViewer.
// Installed by RegisterFoundationWidgets. GUI thread.
std::unique_ptr<TLogViewerWindow> MakeLogViewerWindow();

} // namespace tarn
