#pragma once

namespace tarn {

// Installs what the foundation's core asks of widgets: the message boxes as the default message
// service, the focus return after a box and the extended box (MessageWidgetHooks), and the
// action log window (SetLogViewerWindow). Called by the composition root and by the test main;
// calling it again replaces them. GUI thread.
void RegisterFoundationWidgets();

} // namespace tarn
