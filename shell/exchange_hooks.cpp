/*
 * Fills one process-wide table of callbacks to the exchange's background mode and automatic
 * window, and wraps two entries so that an unset hook does nothing.
 */
#include "exchange_hooks.h"

#include <exchange/online/online_monitor.h>
#include <exchange/widgets/online/auto_export_import_form.h>

namespace tarn {

TExchangeHooks &ExchangeHooks()
{
    static TExchangeHooks hooks;
    return hooks;
}

void RegisterExchangeHooks(TAutoImportParts parts)
{
    TExchangeHooks &hooks = ExchangeHooks();
    // The lambda owns the parts, because it runs long after this call has returned.
    hooks.ShowAutoExportImportForm = [parts = std::move(parts)] {
        ShowAutoExportImportForm(parts);
    };
    hooks.AutoStartOnlineMode = [] { RunOnlineAutoStart(); };
    hooks.OnlineMonitorRunning = [] { return GetOnlineMonitor().Running(); };
    hooks.StopOnlineMonitor = [] { StopOnlineMode(); };
    hooks.StartOnlineMode = [] { return StartOnlineMode(); };
}

void AutoStartOnlineMode()
{
    if (const auto &hook = ExchangeHooks().AutoStartOnlineMode)
        hook();
}

void StopRunningOnlineMode()
{
    const TExchangeHooks &hooks = ExchangeHooks();
    // Both hooks are tested first: calling an empty std::function throws.
    if (hooks.OnlineMonitorRunning && hooks.StopOnlineMonitor && hooks.OnlineMonitorRunning())
        hooks.StopOnlineMonitor();
}

} // namespace tarn
