#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace tarn {

class TMAPIMessage;
class TMAPIMsgStore;

// One folder of a message store ("" the inbox, "Outbox", "Sent", "Trash"). Owned by its
// store; one thread at a time. Failures are written to the mail log and thrown as EMAPIError.
class TMapiFolder final
{
public:
    TMapiFolder(TMAPIMsgStore &store, QString name);
    ~TMapiFolder();
    Q_DISABLE_COPY_MOVE(TMapiFolder)

    const QString &Name() const { return m_name; }
    TMAPIMsgStore &Store() const { return m_store; }

    // A new message of the folder with subject, body and recipients (SetReciver), not saved
    // until SaveChanges (or AddAttachment). Owned by the caller.
    std::unique_ptr<TMAPIMessage> CreateMessage(const QString &recipients, const QString &body,
                                                const QString &subject);
    // The same with the recipients' address type ("SMTP", "EX", "OPENMAIL"), kept on each
    // recipient (SetReciverProtocol); no address book resolves them.
    std::unique_ptr<TMAPIMessage> CreateMessage(const QString &addressType,
                                                const QString &recipients, const QString &body,
                                                const QString &subject);
    // Removes the message's file from the folder.
    void DeleteMessage(const TMAPIMessage &message);
    // The folder's messages without the seen flag, oldest first, owned by the caller. The
    // list is read without pumping events.
    std::vector<std::unique_ptr<TMAPIMessage>> GetUnreadMessages();

private:
    TMAPIMsgStore &m_store; // not owned
    QString m_name;
};

} // namespace tarn
