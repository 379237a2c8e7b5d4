#pragma once

#include <foundation/connection/login_answer.h>

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TDBLoginForm;
}

namespace tarn {

// The dialog that asks for a user name and password when a database connection needs them.
// OK stays disabled until a user name is typed; Enter in the name field moves on to the
// password, Enter in the password field confirms. The password is only handed back, never
// logged or shown. Owned by its caller, lives for one question; GUI thread only.
class TDBLoginForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBLoginForm)

public:
    // The caption names databaseName (the application's title when it is blank); the fields and
    // the check box start from initial.
    TDBLoginForm(const QString &databaseName, const TLoginAnswer &initial,
                 QWidget *parent = nullptr);
    ~TDBLoginForm() override;

    const QString &DatabaseName() const { return m_databaseName; }

    // Shows the dialog modally: the entries when confirmed with OK, nullopt when cancelled.
    std::optional<TLoginAnswer> Execute();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void UserNameEditChange();
    void OkBtnClick();

    std::unique_ptr<Ui::TDBLoginForm> ui;
    QString m_databaseName;
};

// Asks for the login to databaseName, starting from initial. nullopt when the user cancelled
// (the caller keeps what it had). GUI thread only.
std::optional<TLoginAnswer> ShowDBLoginDialog(const QString &databaseName,
                                              const TLoginAnswer &initial);

// Installs this dialog as the start-up's login prompt (SetLoginPrompt), asked with what the
// connection opens.
void RegisterLoginDialog();

} // namespace tarn
