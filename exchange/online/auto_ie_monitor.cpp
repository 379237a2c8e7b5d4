/*
 * Builds the two exchangers of the automatic mode through factories and hands them their folders
 * before they are enabled. The engine is captured by reference, so it must outlive the monitor.
 */
#include "auto_ie_monitor.h"

#include "auto_export.h"

namespace tarn {

TAutoIEMonitor::TAutoIEMonitor(TAutoImportParts parts, TAutoIEEngine &engine, QObject *parent)
    : TOnlineMonitor(TOperMode::AUTOIE, parent)
{
    MakeReceiver = [&engine](TExchangerEventsWaiter *window) {
        return std::make_unique<TAutoExport>(window, engine);
    };
    MakeSender = [parts = std::move(parts), &engine](TExchangerEventsWaiter *window) {
        return std::make_unique<TAutoImport>(window, parts, engine);
    };
}

TAutoIEMonitor::~TAutoIEMonitor() = default;

void TAutoIEMonitor::ConfigureExchanger(TCustomExchanger &exchanger, bool isReceiver)
{
    if (auto *import = dynamic_cast<TAutoImport *>(&exchanger))
        import->SetOutboxFolder(OutboxFolder);
    if (auto *exportRun = dynamic_cast<TAutoExport *>(&exchanger)) {
        exportRun->SetInboxFolder(InboxFolder);
        exportRun->SetPluginName(PluginName);
    }
    // Must stay last: SetOutboxFolder deactivates the import when the folder changes, which would
    // undo an earlier enabling.
    TOnlineMonitor::ConfigureExchanger(exchanger, isReceiver);
}

} // namespace tarn
