/*
 * Holds the process's one hook table, built at first use.
 */
#include "settings_hooks.h"

namespace tarn {

TSettingsHooks &SettingsHooks()
{
    static TSettingsHooks hooks;
    return hooks;
}

} // namespace tarn
