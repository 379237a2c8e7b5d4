#pragma once

#include <foundation/services/hook_table.h>

#include <QString>

#include <functional>

namespace tarn {

// Hooks: the settings dialog, below the reference directories, opens their editor. The
// directories set it at start-up (RegisterDirectories); unset, the general page's "Анкета" tells
// the user the editor is not available. GUI thread.
struct TSettingsHooks
{
    // The depositor's row of personCode (q_deponents) in the editor registered for the
    // depositors' directory, under the directory lock, its code field disabled; OK posts and
    // saves the row, any other close cancels. Tells the user when there is no such row, no
    // editor or no lock; true when the row was saved.
    std::function<bool(const QString &personCode)> EditOwnDepositor;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"EditOwnDepositor", &TSettingsHooks::EditOwnDepositor}};
    }
};
static_assert(ListsEveryHook<TSettingsHooks>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TSettingsHooks &SettingsHooks();

} // namespace tarn
