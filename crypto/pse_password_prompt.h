#pragma once

#include "secret_bytes.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarn {

// Asks for the personal store's password; nothing when the user cancelled.
using TPsePasswordPrompt = std::function<std::optional<TSecretBytes>(const QString &store)>;

// Installs the prompt and hands back the previous one: the password dialog of the crypto
// widgets (RegisterCryptoWidgets), or a test's scripted one. Any thread.
TPsePasswordPrompt SetPsePasswordPrompt(TPsePasswordPrompt prompt);
// Asks the installed prompt. Without one nobody can be asked: throws Exception "Окно ввода
// пароля не подключено" rather than opening a session without its password.
std::optional<TSecretBytes> AskPsePassword(const QString &store);

} // namespace tarn
