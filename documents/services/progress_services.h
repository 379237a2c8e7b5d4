#pragma once

#include <QString>

#include <foundation/services/hook_table.h>

#include <functional>

namespace tarn {

// The program's progress window, which the controls install at start-up. Unset hooks show
// nothing (tests, the migration wizard).
// Hooks: the document store, owner lists, crypto and workflow, below ui/, show its window.
struct TProgressServices
{
    // Shows the window with value (0 to 100) and text, made on first use.
    std::function<void(int value, const QString &text)> ShowProgress;
    // Frees the window when there is one.
    std::function<void()> HideProgress;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"ShowProgress", &TProgressServices::ShowProgress},
                          THookMember{"HideProgress", &TProgressServices::HideProgress}};
    }
};
static_assert(ListsEveryHook<TProgressServices>());

// The process's hooks; written on the GUI thread at start-up, read afterwards.
TProgressServices &ProgressServices();

// Calls the hooks when they are set.
void ShowProgressWindow(int value, const QString &text);
void HideProgressWindow();

} // namespace tarn
