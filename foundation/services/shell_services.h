#pragma once

#include "hook_table.h"

#include <functional>

namespace tarn {

// Hooks: the data module's end (foundation/connection) stops the shell's unread-document counter
// thread, which reads through it. The shell sets it at start-up; unset (tests, the migration
// wizard) there is no such thread.
struct TShellServices
{
    // Stops and frees the unread-document counter thread when there is one.
    std::function<void()> StopUpdateDocReadThread;

    static constexpr auto Hooks()
    {
        return std::tuple{
            THookMember{"StopUpdateDocReadThread", &TShellServices::StopUpdateDocReadThread}};
    }
};
static_assert(ListsEveryHook<TShellServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TShellServices &ShellServices();

// Whether the program was started by the automation bus; set by the program entry before any
// window or data module exists, read by the login.
bool StartedForAutomation();
void SetStartedForAutomation(bool value);

} // namespace tarn
