/*
 * Reads a POP3 mailbox over one curl session and hands out its messages and their attachments.
 * Connecting opens the session, LoadHeaders builds the message list, RetrieveMessage swaps one
 * entry's headers for the full message, and Disconnect carries out the deletions recorded until
 * then. The list must be loaded before a message is fetched from it. List positions count from 0
 * and server numbers from 1, so entry 0 is message 1.
 */
#include "pop3_mail.h"

#include "curl_mail_session.h"

#include <foundation/log/tarn_log.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <platform/mail/mime_message.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPop3Attach::TPop3Attach(const TMimeAttachment &part)
    : m_part(&part)
{}

QString TPop3Attach::FileName() const
{
    return PlainFileName(m_part->FileName());
}

void TPop3Attach::SaveToFile(const QString &fileName) const
{
    const QString failure = u"Не удалось сохранить вложение в файл"_s;
    // This check stands outside the try block, so its refusal is not logged; a failed write logs
    // its reason and gives the caller the same general text.
    if (m_part->Kind() != TMimeAttachKind::ByValue)
        throw Exception(failure);
    try {
        m_part->SaveToFile(fileName);
    } catch (const Exception &e) {
        WriteLog(e.Message());
        throw Exception(failure);
    }
}

TPop3Message::TPop3Message() = default;
TPop3Message::~TPop3Message() = default;

QString TPop3Message::FromAddress() const
{
    return m_message ? m_message->FromAddress() : QString();
}

QDateTime TPop3Message::Date() const
{
    return m_message ? m_message->Date() : QDateTime();
}

QString TPop3Message::Subject() const
{
    return m_message ? m_message->Subject() : QString();
}

void TPop3Message::setContent(std::unique_ptr<TMimeMessage> message, int number)
{
    // The attachments hold plain pointers into the old message, so they go before it is replaced.
    // A reference to an attachment taken earlier is dead after this call.
    m_attachments.clear();
    m_message = std::move(message);
    m_number = number;
    for (int i = 0; i < m_message->AttachmentCount(); ++i)
        m_attachments.push_back(std::make_unique<TPop3Attach>(m_message->Attachment(i)));
}

TPop3Mail::TPop3Mail() = default;

// Without Disconnect the session ends without the deletions: see the class comment.
TPop3Mail::~TPop3Mail() = default;

void TPop3Mail::Connect(const QString &host, const QString &userName, const QString &password)
{
    Host = host;
    UserName = userName;
    Password = password;
    ConnectStored();
}

void TPop3Mail::ConnectStored()
{
    // Message numbers hold for one session only, so the marks and the loaded list go with the old
    // connection.
    m_session.reset();
    m_marked.clear();
    freeMessages();
    auto session =
        std::make_unique<TCurlMailSession>(ParseMailEndpoint(Host, TMailProtocol::Pop3), UserName,
                                           Password, MailTlsSettingsFromStore());
    // libcurl logs in when it opens the connection for the first command.
    session->Run({.Custom = "NOOP", .NoBody = true});
    // Set only after the login command has succeeded: when it throws, Connected() stays false.
    m_session = std::move(session);
}

TCurlMailSession &TPop3Mail::session() const
{
    if (!m_session)
        throw Exception(u"Нет соединения с почтовым сервером %1"_s.arg(Host));
    return *m_session;
}

// LIST answers one line per message; the count is what STAT would say.
int TPop3Mail::serverCount()
{
    const QByteArray list = session().Run({});
    int count = 0;
    // "1 120\r\n2 300\r\n" splits into three parts; the last is empty and is skipped, which gives
    // 2.
    for (const QByteArray &line : list.split('\n')) {
        if (!line.trimmed().isEmpty())
            ++count;
    }
    return count;
}

bool TPop3Mail::HasMessages()
{
    return serverCount() > 0;
}

int TPop3Mail::GetMessageCount()
{
    return m_headersLoaded ? int(m_messages.size()) : serverCount();
}

void TPop3Mail::LoadHeaders()
{
    freeMessages();
    const int count = serverCount();
    for (int k = 1; k <= count; ++k) {
        const QByteArray headers = session().Run({.Custom = "TOP " + QByteArray::number(k) + " 0"});
        auto message = std::make_unique<TPop3Message>();
        message->setContent(TMimeMessage::Parse(headers), -1);
        m_messages.push_back(std::move(message));
    }
    // Set last: if a TOP fails midway, GetMessageCount still asks the server instead of counting a
    // partial list.
    m_headersLoaded = true;
}

TPop3Message &TPop3Mail::GetMessage(int index) const
{
    return *m_messages.at(size_t(index));
}

void TPop3Mail::RetrieveMessage(int index)
{
    // An index outside the loaded list throws here, before anything is sent; index 0 requests
    // "/1".
    TPop3Message &message = GetMessage(index);
    const QByteArray whole = session().Run({.Path = '/' + QByteArray::number(index + 1)});
    message.setContent(TMimeMessage::Parse(whole), index);
}

void TPop3Mail::DeleteMessage(int number)
{
    // A number is kept once, because a server refuses a second DELE for a message already marked.
    if (!m_marked.contains(number + 1))
        m_marked << number + 1;
}

void TPop3Mail::Reset()
{
    m_marked.clear();
    try {
        session().Run({.Custom = "RSET", .NoBody = true});
    } catch (const Exception &e) {
        WriteLog(e.Message());
        throw Exception(u"Не удалось удалить помеченные сообщения"_s);
    }
}

void TPop3Mail::Disconnect()
{
    // Marks, messages and session leave the object first, so it is disconnected however the
    // deletions end, and a later call cannot repeat them.
    const QList<int> marked = std::exchange(m_marked, {});
    freeMessages();
    std::unique_ptr<TCurlMailSession> session = std::move(m_session);
    if (!session)
        return;
    try {
        for (int number : marked)
            session->Run(
                {.Path = '/' + QByteArray::number(number), .Custom = "DELE", .NoBody = true});
    } catch (const Exception &) {
        // Undo what was marked so far before the QUIT that the close sends.
        try {
            session->Run({.Custom = "RSET", .NoBody = true});
        } catch (const Exception &reset) {
            WriteLog(reset.Message());
        }
        // Rethrows the DELE failure; a failed RSET is only logged and does not replace it.
        throw;
    }
}

void TPop3Mail::freeMessages()
{
    m_messages.clear();
    m_headersLoaded = false;
}

} // namespace tarn
