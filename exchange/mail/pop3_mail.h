#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace tarn {

class TCurlMailSession;
class TMimeAttachment;
class TMimeMessage;

// One attachment part of a received message; the part belongs to the message.
class TPop3Attach final
{
public:
    explicit TPop3Attach(const TMimeAttachment &part);

    // The attachment's name, decoded and reduced to a plain file name (no folder, no "..");
    // empty when nothing safe is left.
    QString FileName() const;
    // Saves the decoded content; throws Exception "Не удалось сохранить вложение в файл" when
    // the part holds no data of its own (an embedded or referenced message) or the file cannot
    // be written (the reason goes to the program log).
    void SaveToFile(const QString &fileName) const;

private:
    const TMimeAttachment *m_part; // not owned
};

// A message of the server's list: its headers after LoadHeaders, the whole message with its
// attachments after RetrieveMessage.
class TPop3Message final
{
public:
    TPop3Message();
    ~TPop3Message();
    Q_DISABLE_COPY_MOVE(TPop3Message)

    QString FromAddress() const;
    QDateTime Date() const;
    QString Subject() const;
    // 0-based position in the server's list; -1 until the whole message was retrieved.
    int MessageNumber() const { return m_number; }

    int AttachmentCount() const { return int(m_attachments.size()); }
    const TPop3Attach &Attachment(int index) const { return *m_attachments.at(size_t(index)); }

private:
    friend class TPop3Mail;
    void setContent(std::unique_ptr<TMimeMessage> message, int number);

    std::unique_ptr<TMimeMessage> m_message;
    std::vector<std::unique_ptr<TPop3Attach>> m_attachments;
    int m_number = -1;
};

// A POP3 mailbox read over one connection per session (libcurl underneath).
//
// Deletion marks stay with us: DeleteMessage records a mark and Disconnect sends the DELE
// commands just before it ends the session. libcurl says QUIT whenever it closes a connection,
// even after a failure of ours, and QUIT makes DELE final; so marks sent early would delete
// messages of a run that failed. A run that fails, resets or dies therefore deletes nothing,
// and destroying the object without Disconnect closes the session without deleting.
// Owner: the POP3 receiver; one thread at a time. Failures throw Exception naming host and
// user.
class TPop3Mail final
{
public:
    TPop3Mail();
    ~TPop3Mail();
    Q_DISABLE_COPY_MOVE(TPop3Mail)

    // Keeps host, user name and password, then logs in (time-out 30 s). The host may carry a
    // port and a scheme (see ParseMailEndpoint); TLS follows the settings (TMailTlsSettings).
    void Connect(const QString &host, const QString &userName, const QString &password);
    void ConnectStored();
    bool Connected() const { return m_session != nullptr; }

    bool HasMessages();
    // The loaded messages once headers are loaded, else the server's count.
    int GetMessageCount();
    // Replaces the loaded messages by the headers (TOP k 0) of every message on the server.
    void LoadHeaders();
    TPop3Message &GetMessage(int index) const;
    // RETR index+1 into the loaded message; rebuilds its attachments, sets its number.
    void RetrieveMessage(int index);
    // Marks message number+1 for deletion at Disconnect.
    void DeleteMessage(int number);
    // Forgets the marks and sends RSET; a refusal throws Exception "Не удалось удалить
    // помеченные сообщения".
    void Reset();
    // Sends the marked deletions and ends the session (QUIT makes them final); frees the
    // loaded messages. A deletion the server refuses: RSET, and the error is thrown.
    void Disconnect();

    QString Host;
    QString UserName;
    QString Password;

private:
    TCurlMailSession &session() const;
    int serverCount();
    void freeMessages();

    std::unique_ptr<TCurlMailSession> m_session;
    std::vector<std::unique_ptr<TPop3Message>> m_messages;
    bool m_headersLoaded = false;
    QList<int> m_marked; // server numbers (1-based), in marking order
};

} // namespace tarn
