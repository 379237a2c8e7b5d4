#pragma once

#include <functional>

namespace tarn {

// What the foundation needs of the workstation shell. The shell sets the hooks at start-up;
// an unset hook means "no shell" (tests, the migration wizard) and callers skip it.
struct TShellServices
{
    // Stops and frees the unread-document counter thread when there is one.
    std::function<void()> StopUpdateDocReadThread;
};

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TShellServices &ShellServices();

// Whether the program was started by the automation bus; set by the program entry before any
// window or data module exists, read by the login.
bool StartedForAutomation();
void SetStartedForAutomation(bool value);

} // namespace tarn
