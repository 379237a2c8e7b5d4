/*
 * Sends mail over one SMTP session that is opened by ConnectStored and kept until Disconnect.
 * Connecting first asks the server what it offers and then either logs in on a second connection
 * or keeps the first one without credentials. Send builds a MIME message from its arguments and
 * the sender fields and passes it to SendMime, which also serves messages composed elsewhere.
 * SenderAddress must be filled before either is called, as connecting does not set it.
 */
#include "smtp_mail.h"

#include "curl_mail_session.h"

#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>
#include <platform/mail/mime_message.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TSMTPMail::TSMTPMail() = default;
TSMTPMail::~TSMTPMail() = default;

QStringList SplitMailRecipients(const QString &recipients)
{
    QStringList result;
    // "a; ;b;" gives a and b: the blank middle part survives the split but is empty once trimmed.
    for (const QString &part : recipients.split(u';', Qt::SkipEmptyParts)) {
        if (const QString address = part.trimmed(); !address.isEmpty())
            result << address;
    }
    return result;
}

// The EHLO answer's AUTH line lists the mechanisms ("250-AUTH PLAIN LOGIN").
static bool smtpOffersLogin(const QByteArray &ehlo)
{
    for (const QByteArray &line : ehlo.split('\n')) {
        // Cuts the reply code and its separator, so "250-AUTH PLAIN LOGIN" and a final "250 AUTH
        // ..." line both become "AUTH ..."; mid(5) then leaves "PLAIN LOGIN" to split. A line too
        // short for this becomes empty and matches nothing.
        const QByteArray text = line.trimmed().mid(4).toUpper();
        if (text.startsWith("AUTH ") || text.startsWith("AUTH=")) {
            for (const QByteArray &mechanism : text.mid(5).split(' ')) {
                if (mechanism.trimmed() == "LOGIN")
                    return true;
            }
        }
    }
    return false;
}

void TSMTPMail::Connect(const QString &host, const QString &userName, const QString &password,
                        bool useAuth)
{
    Disconnect();
    Host = host;
    UserName = userName;
    Password = password;
    UseAuth = useAuth;
    ConnectStored();
}

void TSMTPMail::ConnectStored()
{
    Disconnect();
    const TMailEndpoint endpoint = ParseMailEndpoint(Host, TMailProtocol::Smtp);
    const TMailTlsSettings tls = MailTlsSettingsFromStore();
    // libcurl would refuse a LOGIN the server does not offer; the EHLO list decides first, on
    // a connection without credentials.
    auto probe = std::make_unique<TCurlMailSession>(endpoint, QString(), QString(), tls);
    const QByteArray ehlo = probe->Run({.Custom = "EHLO tarn"});
    if (UseAuth && smtpOffersLogin(ehlo)) {
        // The probe is closed before the login connection opens, so the two are not open together.
        probe.reset();
        auto session =
            std::make_unique<TCurlMailSession>(endpoint, UserName, Password, tls, "AUTH=LOGIN");
        session->Run({.Custom = "NOOP"});
        // Reached only when the login has worked; a refusal throws above and leaves the object
        // disconnected.
        m_session = std::move(session);
        return;
    }
    if (UseAuth)
        WriteLog(u"Почтовый сервер %1 не предлагает проверку подлинности LOGIN: письма "
                 "отправляются без нее (пользователь %2)"_s.arg(endpoint.Display(), UserName));
    m_session = std::move(probe);
}

void TSMTPMail::Send(const QString &recipients, const QString &body, const QStringList &files,
                     const QString &subject)
{
    TMimeDraft draft;
    draft.FromName = SenderName;
    draft.FromAddress = SenderAddress;
    draft.To = SplitMailRecipients(recipients);
    draft.Subject = subject;
    draft.Body = body;
    draft.Mailer = u"TARN"_s;
    for (const QString &file : files)
        draft.Files << TMimeDraftFile{file, QFileInfo(file).fileName(), {}};
    // The same list fills the To header and the envelope recipients.
    SendMime(draft.To, ComposeMimeMessage(draft));
}

void TSMTPMail::SendMime(const QStringList &recipients, const QByteArray &message)
{
    if (!m_session)
        throw Exception(u"Нет соединения с почтовым сервером %1"_s.arg(Host));
    TMailCommand command;
    command.MailFrom = '<' + SenderAddress.toUtf8() + '>';
    for (const QString &to : recipients)
        command.Rcpt << '<' + to.toUtf8() + '>';
    // The command only points at the caller's bytes, which must stay unchanged until Run returns.
    command.Upload = &message;
    m_session->Run(command);
}

void TSMTPMail::Disconnect()
{
    m_session.reset();
}

} // namespace tarn
