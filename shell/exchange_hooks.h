#pragma once

#include <exchange/online/auto_import.h>
#include <foundation/services/hook_table.h>

#include <functional>

namespace tarn {

// The exchange's background mode and automatic window as the main window and the settings
// dialog start and stop them. Hooks although the shell links the exchange: the automatic window
// needs the workflow's parts, which the composition root hands to RegisterExchangeHooks, and
// tests put counters in so that no background thread or modal window starts. Unset, the
// actions stand disabled and the settings refuse. GUI thread.
struct TExchangeHooks
{
    // Shows the automatic export/import window modally.
    std::function<void()> ShowAutoExportImportForm;
    // At the main window's first showing, in exchange mode ONLINE with autostart set for this
    // user and computer: asks and starts the background mode.
    std::function<void()> AutoStartOnlineMode;
    // Whether the background mode's monitor runs a background thread, and stopping it.
    std::function<bool()> OnlineMonitorRunning;
    std::function<void()> StopOnlineMonitor;
    // Starts the background mode, asking first when this computer or user is not the one
    // configured for its automatic start; true when it started.
    std::function<bool()> StartOnlineMode;

    static constexpr auto Hooks()
    {
        using S = TExchangeHooks;
        return std::tuple{THookMember{"ShowAutoExportImportForm", &S::ShowAutoExportImportForm},
                          THookMember{"AutoStartOnlineMode", &S::AutoStartOnlineMode},
                          THookMember{"OnlineMonitorRunning", &S::OnlineMonitorRunning},
                          THookMember{"StopOnlineMonitor", &S::StopOnlineMonitor},
                          THookMember{"StartOnlineMode", &S::StartOnlineMode}};
    }
};
static_assert(ListsEveryHook<TExchangeHooks>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TExchangeHooks &ExchangeHooks();

// Installs the exchange's background mode and its automatic window over the workflow's parts.
// Called by the composition root.
void RegisterExchangeHooks(TAutoImportParts parts);

// Runs AutoStartOnlineMode when it is set; nothing otherwise.
void AutoStartOnlineMode();
// Stops the background mode when its monitor runs; nothing without the hooks.
void StopRunningOnlineMode();

} // namespace tarn
