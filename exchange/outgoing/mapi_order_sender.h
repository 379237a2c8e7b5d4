#pragma once

#include "order_sender.h"

#include <memory>

namespace tarn {

class TMAPISession;

// The mail-store transport: one message in the outbox of the profile's store carries every
// package and is handed to the mail system. Its session, opened by the first run, stays open
// for the life of the program. Held by the sender registry; a run uses it on its thread.
class TMapiOrderSender final : public TOrderSender
{
public:
    TMapiOrderSender();
    ~TMapiOrderSender() override;

    void WriteParams() override;
    // No message is submitted without packages. Failures raise EMAPIError or Exception.
    void TransmitFiles(const QStringList &files) override;
    void Initialize() override;
    void LoadTransportParams() override;
    void SaveParams() override;

    // Logs on when there is no session yet; when that fails the run stops silently after its
    // warning.
    void OpenSession();
    // The caption of an address type for the send log.
    static QString GetMailTypeCaption(const QString &mailType);

    // Setting MAILER_ACCOUNT: the profile ("@" the default one, empty: ask).
    QString ProfileName;
    // Setting MAILER_MAILTYPE: the address type of every recipient ("SMTP", "OPENMAIL", "EX").
    QString MailType;

private:
    std::unique_ptr<TMAPISession> m_session;
};

} // namespace tarn
