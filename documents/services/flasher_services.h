#pragma once

#include <foundation/services/hook_table.h>

#include <functional>

namespace tarn {

// Hooks: the document manager, the workflow and the exchange's runs, below the shell, flash
// the shell's application window when something needs the user. The shell sets them at
// start-up; unset (tests, the migration wizard) nothing flashes. GUI thread.
struct TFlasherServices
{
    // Starts (making it once) the flashing of the application window, or stops it.
    std::function<void(bool beep)> StartAppFlasher;
    std::function<void()> StopAppFlasher;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"StartAppFlasher", &TFlasherServices::StartAppFlasher},
                          THookMember{"StopAppFlasher", &TFlasherServices::StopAppFlasher}};
    }
};
static_assert(ListsEveryHook<TFlasherServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TFlasherServices &FlasherServices();

} // namespace tarn
