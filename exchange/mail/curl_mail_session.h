#pragma once

#include "mail_endpoint.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace tarn {

struct TCurlMailState;

// One command of a mail session: what libcurl is asked to do on the session's connection.
struct TMailCommand
{
    QByteArray Path = "/";              // URL path: "/" or "/<message number>"
    QByteArray Custom;                  // a command of our own ("DELE", "TOP 1 0", "EHLO tarn")
    bool NoBody = false;                // a command answered by one line
    QByteArray MailFrom;                // SMTP: the envelope sender, with the angle brackets
    QList<QByteArray> Rcpt;             // SMTP: the envelope recipients
    const QByteArray *Upload = nullptr; // SMTP: the message, not owned
};

// A session with one mail server over libcurl: one connection, opened by the first command
// and kept for the next; libcurl logs in as it opens it and says QUIT when it closes it
// (destruction). When the connection is lost, no second one is opened (a new POP3 session
// would forget the first one's state): the command fails instead.
//
// TLS: implicit TLS when the endpoint says so, otherwise STARTTLS whenever the server offers
// it; the certificate is always verified. With a password and without TLS the command is
// refused before the password is sent, unless the settings allow it; the refusal names the
// host. No libcurl trace is ever switched on, and messages name host and user, never the
// password. Failures throw Exception. Owner: its mail client; one thread at a time.
class TCurlMailSession final
{
public:
    // An empty user name logs in as nobody (SMTP without authentication). loginOptions are
    // libcurl's ("AUTH=LOGIN").
    TCurlMailSession(TMailEndpoint endpoint, QString userName, QString password,
                     TMailTlsSettings tls, QByteArray loginOptions = {});
    ~TCurlMailSession();
    Q_DISABLE_COPY_MOVE(TCurlMailSession)

    // Runs the command and answers what the server sent as body (multi-line answers, message
    // text). Throws Exception naming the server and the user.
    QByteArray Run(const TMailCommand &command);

    const TMailEndpoint &Endpoint() const { return m_endpoint; }
    const QString &UserName() const { return m_userName; }

private:
    [[noreturn]] void fail(int code) const;

    TMailEndpoint m_endpoint;
    QString m_userName;
    std::unique_ptr<TCurlMailState> d;
};

} // namespace tarn
