#pragma once

#include "order_sender.h"

#include <memory>

namespace tarn {

class TSMTPMail;

// The SMTP transport: one message through the SMTP server carries every package, connected
// only for that transmission. Held by the sender registry; a run uses it on its thread. The
// password is kept plain in memory only: the settings hold it scrambled, and it never reaches
// a log.
class TSMTPOrderSender final : public TOrderSender
{
public:
    TSMTPOrderSender();
    ~TSMTPOrderSender() override;

    void WriteParams() override;
    // Failures raise the SMTP client's Exception; the connection is closed in every case.
    void TransmitFiles(const QStringList &files) override;
    void Initialize() override;
    void LoadTransportParams() override;
    void SaveParams() override;

    // Connects with the current fields and disconnects; true, or the SMTP client's Exception.
    bool TestConnection();
    // Copies the connection fields into the SMTP client.
    void ApplyParams();
    // The SMTP client, made on first use and kept until the sender is freed.
    TSMTPMail &GetMail();

    // Setting MAILER_SMTPASPOP3SERVER: the server takes the POP3 account's user and password.
    bool UsePop3Account = false;
    QString Host;
    QString UserName;
    QString Password;
    QString SenderName;
    QString SenderAddress;
    // Setting MAILER_SMTPCHECKAUTHENTICITY.
    bool Authenticate = false;

private:
    std::unique_ptr<TSMTPMail> m_mail;
};

} // namespace tarn
