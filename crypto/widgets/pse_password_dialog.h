#pragma once

#include <crypto/secret_bytes.h>

#include <QDialog>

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

// The prompt RegisterCryptoWidgets installs (SetPsePasswordPrompt): the dialog above over the
// active window, on the GUI thread only; elsewhere nobody can answer and the answer is nothing.
std::optional<TSecretBytes> AskPsePasswordInDialog(const QString &store);

} // namespace tarn
