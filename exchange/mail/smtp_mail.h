#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarn {

class TCurlMailSession;

// An SMTP client for one transmission at a time (libcurl underneath). The sender fills the
// fields, connects, sends and disconnects. Owner: the SMTP sender (or a MAPI submission); one
// thread at a time. Failures throw Exception naming host and user, never the password.
class TSMTPMail final
{
public:
    TSMTPMail();
    ~TSMTPMail();
    Q_DISABLE_COPY_MOVE(TSMTPMail)

    // Closes an open connection first, keeps the arguments, then reads the server's EHLO list
    // (after STARTTLS when offered). With useAuth and LOGIN on that list it logs in with LOGIN
    // now, so a wrong password fails here; with useAuth and no LOGIN offered the connection is
    // used without authentication, as the sender always did, and the program log says so.
    void Connect(const QString &host, const QString &userName, const QString &password,
                 bool useAuth);
    void ConnectStored();
    bool Connected() const { return m_session != nullptr; }

    // One message: recipients split at ";" (empty parts skipped), From the sender's name and
    // address, mailer "TARN", the body as text, one attachment per file (full names; each
    // travels under its file name).
    void Send(const QString &recipients, const QString &body, const QStringList &files,
              const QString &subject);
    // Sends a composed message to the recipients with SenderAddress as envelope sender.
    void SendMime(const QStringList &recipients, const QByteArray &message);
    void Disconnect();

    QString SenderName;
    QString SenderAddress;
    QString Host;
    QString UserName;
    QString Password;
    bool UseAuth = false;

private:
    std::unique_ptr<TCurlMailSession> m_session;
};

// The addresses of a ";"-separated text: empty parts skipped, blanks around each removed; a
// text without ";" is one address, blanks inside included.
QStringList SplitMailRecipients(const QString &recipients);

} // namespace tarn
