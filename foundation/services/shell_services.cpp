/*
 * Holds the shell's hook table and the automation flag, each built on first use; the flag is
 * atomic, so threads need no lock for it.
 */
#include "shell_services.h"

#include <atomic>

namespace tarn {

TShellServices &ShellServices()
{
    static TShellServices services;
    return services;
}

static std::atomic_bool &startedForAutomationFlag()
{
    static std::atomic_bool flag = false;
    return flag;
}

bool StartedForAutomation() { return startedForAutomationFlag(); }
void SetStartedForAutomation(bool value) { startedForAutomationFlag() = value; }

} // namespace tarn
