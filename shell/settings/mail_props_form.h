#pragma once

#include "exchange_transports.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TGlobalMailPropForm;
}

namespace tarn {

// "Параметры почты": the fields of the two mail transports. Mode 0 edits the mail-profile
// sender (profile, mail type), mode 1 the SMTP sender and the POP3 receiver (servers,
// accounts, passwords, sender). OK puts the fields back into the transports; nothing reaches
// the settings until the settings dialog saves the transports. Passwords are shown as "*" and
// never logged. Made for one showing by its caller; GUI thread.
class TGlobalMailPropForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGlobalMailPropForm)

public:
    enum TMode { mmProfile = 0, mmServers = 1 };

    // The transports of the mode must be there (not owned; they outlive the window).
    TGlobalMailPropForm(TMode mode, const TExchangeTransports &transports,
                        QWidget *parent = nullptr);
    ~TGlobalMailPropForm() override;

    void accept() override;

private:
    void FillMailTypes();
    void LoadFields();
    void SaveFields();
    void cbSmtpAuthClick();
    void btnTestConnectionClick();

    std::unique_ptr<Ui::TGlobalMailPropForm> ui;
    TMode m_mode;
    TExchangeTransports m_transports;
};

// The mail settings window for mode 0 (mail profile) or 1 (SMTP/POP3); true when closed with
// OK, the fields then being in the transports.
bool ShowMailSettings(int mode, const TExchangeTransports &transports, QWidget *parent = nullptr);

} // namespace tarn
