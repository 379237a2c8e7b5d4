#pragma once

#include <foundation/services/message_service.h>

#include <functional>
#include <memory>

namespace tarn {

// The program's message boxes: QMessageBox and the yes/no-to-all dialog, titled with the
// application's title, over the active window, with the program's Russian captions. Off the GUI
// thread nothing is shown: the message is logged and answered as a closed box. Installed as
// the default message service by RegisterFoundationWidgets.
std::unique_ptr<TMessageService> MakeBoxMessageService();

// Watches control while a box runs; the function answered gives it the focus back, bringing its
// tab page to the front when that is what hides it (a page whose tab is hidden stays out of
// sight). Nothing happens when control is gone by then, or is not a widget. Installed as
// MessageWidgetHooks().WatchFocus. GUI thread.
std::function<void()> WatchMessageFocus(QObject *control);

} // namespace tarn
