/*
 * Plugs the widget versions into the core's hooks: the message service and log window as newly
 * made objects, the focus watch and extended box as plain functions.
 */
#include "foundation_widgets.h"

#include "dialogs/ext_dialog.h"
#include "dialogs/log_viewer_window.h"
#include "services/message_boxes.h"

#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>

namespace tarn {

void RegisterFoundationWidgets()
{
    SetDefaultMessageService(MakeBoxMessageService());
    TMessageWidgetHooks &hooks = MessageWidgetHooks();
    hooks.WatchFocus = &WatchMessageFocus;
    hooks.ShowExtDialog = &ExecExtDialog;
    SetLogViewerWindow(MakeLogViewerWindow());
}

} // namespace tarn
