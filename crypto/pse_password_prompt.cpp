/*
 * Holds one process-wide password callback, replaced and read under a mutex.
 */
#include "pse_password_prompt.h"

#include <platform/core/exceptions.h>

#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct PsePromptHolder
{
    QMutex mutex;
    TPsePasswordPrompt prompt;
};

} // namespace

static PsePromptHolder &PsePrompt()
{
    static PsePromptHolder holder;
    return holder;
}

TPsePasswordPrompt SetPsePasswordPrompt(TPsePasswordPrompt prompt)
{
    PsePromptHolder &holder = PsePrompt();
    const QMutexLocker lock(&holder.mutex);
    // The old callback leaves through the parameter, so it is returned instead of being destroyed
    // under the lock.
    std::swap(holder.prompt, prompt);
    return prompt;
}

std::optional<TSecretBytes> AskPsePassword(const QString &store)
{
    // Called from a copy after the lock is released: a dialog may wait long, and a prompt that
    // installs another would deadlock on this non-recursive mutex.
    TPsePasswordPrompt prompt;
    {
        PsePromptHolder &holder = PsePrompt();
        const QMutexLocker lock(&holder.mutex);
        prompt = holder.prompt;
    }
    if (!prompt)
        throw Exception(u"Окно ввода пароля не подключено"_s);
    return prompt(store);
}

} // namespace tarn
