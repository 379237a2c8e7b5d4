#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

class QPushButton;

namespace Ui {
class TfrmCryptoSessions;
}

namespace tarn {

class ICryptoSessions;

// The open crypto sessions, one line each with the own certificate's owner, key identifier and
// algorithm. "Инициализировать" opens sessions again (asking the user); "Остановить" closes
// the selected session, or with none selected every session (asking first when there are
// several). Errors of opening and closing are not caught here. Owned by its caller; GUI thread.
class TfrmCryptoSessions final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCryptoSessions)

public:
    // sessions is not owned and outlives the window.
    explicit TfrmCryptoSessions(ICryptoSessions &sessions, QWidget *parent = nullptr);
    ~TfrmCryptoSessions() override;

protected:
    void InitData() override;

private:
    void btnStopClick();
    void btnInitClick();
    QPushButton *addButton(const QString &name, const QString &text);

    std::unique_ptr<Ui::TfrmCryptoSessions> ui;
    ICryptoSessions &m_sessions;
};

// The crypto sessions window over the installed crypto manager, modal. Without an installed
// manager (tools, tests) only the log says so.
void ShowCryptoSessions(QWidget *parent = nullptr);

} // namespace tarn
