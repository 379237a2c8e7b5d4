#pragma once

#include "secret_bytes.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmPsePassword;
}

namespace tarn {

// Asks for the password of the personal certificate store that a crypto session opens. The
// typed text is taken out of the edit and wiped as soon as the dialog closes; the dialog keeps
// no copy. Owned by its caller; GUI thread only.
class TfrmPsePassword final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPsePassword)

public:
    // store: the profile or store the password opens, shown to the user.
    explicit TfrmPsePassword(const QString &store, QWidget *parent = nullptr);
    ~TfrmPsePassword() override;

    // Shows the dialog modally; the password, or nothing when cancelled.
    std::optional<TSecretBytes> Execute();

protected:
    void done(int result) override;

private:
    std::unique_ptr<Ui::TfrmPsePassword> ui;
    std::optional<TSecretBytes> m_password;
};

// Asks for the personal store's password; nothing when the user cancelled.
using TPsePasswordPrompt = std::function<std::optional<TSecretBytes>(const QString &store)>;

// Installs the prompt (tests install a scripted one) and hands back the previous one. Unset,
// the dialog above asks, on the GUI thread only; elsewhere nobody can answer and the answer is
// nothing.
TPsePasswordPrompt SetPsePasswordPrompt(TPsePasswordPrompt prompt);
std::optional<TSecretBytes> AskPsePassword(const QString &store);

} // namespace tarn
