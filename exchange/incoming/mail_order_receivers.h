#pragma once

#include "order_receiver.h"

#include <memory>
#include <vector>

namespace tarn {

class TMAPIMessage;
class TMAPISession;
class TPop3Mail;

// Packages from the mail client's inbox (the Maildir of profile MAILER_ACCOUNT): the unread
// messages of a depository address that carry attachments. Handled messages are marked read
// once the run has committed. The session is opened on the first run and kept.
class TMailOrderReceiver final : public TOrderReceiver
{
public:
    TMailOrderReceiver();
    ~TMailOrderReceiver() override;

    void LoadParams() override;
    bool Initialize() override;
    void ListMessages() override;
    int GetMessageCount() override { return int(m_messages.size()); }
    void OpenMessage(int index) override;
    int GetAttachmentCount(int index) override;
    QString GetAttachmentName(int index, int attachment) override;
    void SaveAttachment(int index, int attachment, const QString &fileName) override;
    void MarkMessageRead(int index) override;
    void CommitMarks() override;
    void RollbackMarks() override;
    void CloseMessages() override;

    // The sender is the depository's address or, when set, the additional one; case ignored.
    bool IsDepositoryAddress(const QString &address) const;

private:
    std::unique_ptr<TMAPISession> m_session;
    std::vector<std::unique_ptr<TMAPIMessage>> m_messages;
    std::vector<bool> m_marked;
    QString m_account;
    QString m_mailType;
};

// Packages from a POP3 mailbox: the messages of the depository's address with attachments.
// Handled messages are deleted by the session's end after the run has committed; a run that
// failed ends its session without deleting. The password is kept scrambled in the settings and never
// logged.
class TPOP3OrderReceiver : public TOrderReceiver
{
public:
    TPOP3OrderReceiver();
    ~TPOP3OrderReceiver() override;

    void LoadParams() override;
    bool Initialize() override;
    void ListMessages() override;
    int GetMessageCount() override { return int(m_kept.size()); }
    void OpenMessage(int index) override;
    int GetAttachmentCount(int index) override;
    QString GetAttachmentName(int index, int attachment) override;
    void SaveAttachment(int index, int attachment, const QString &fileName) override;
    void MarkMessageRead(int index) override;
    // Sends the deletions and ends the session: the marks become final here.
    void CommitMarks() override;
    void RollbackMarks() override;
    // Ends a session still open without deleting anything.
    void CloseMessages() override;

    // Connects with the fields and disconnects; true, or the connection's error is thrown.
    bool TestConnection();
    // Writes host, user and the scrambled password to the settings file.
    void SaveParams();

    QString Host;
    QString UserName;
    QString Password;

private:
    TPop3Mail &Mail();

    std::unique_ptr<TPop3Mail> m_mail;
    std::vector<int> m_kept; // the server list's indexes
};

} // namespace tarn
