/*
 * Forwards progress calls to the installed hooks.
 */
#include "progress_services.h"

namespace tarn {

TProgressServices &ProgressServices()
{
    static TProgressServices services;
    return services;
}

// The hook is tested first because calling an empty std::function throws std::bad_function_call.
void ShowProgressWindow(int value, const QString &text)
{
    if (ProgressServices().ShowProgress)
        ProgressServices().ShowProgress(value, text);
}

void HideProgressWindow()
{
    if (ProgressServices().HideProgress)
        ProgressServices().HideProgress();
}

} // namespace tarn
