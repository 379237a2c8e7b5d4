#pragma once

#include <platform/mail/maildir.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarn {

class TMAPIMessage;
class TMapiFolder;
class TMimeAttachment;
class TMimeMessage;

// A recipient as the sender addressed it: the address and its type ("SMTP", "EX",
// "OPENMAIL"; empty for plain recipients).
struct TMAPIRecipient
{
    QString Address;
    QString AddressType;
};

// A file attachment of a message: by value from a file we attached, or a part of a stored
// message. Owned by its message.
class TMAPIAttach final
{
public:
    // A new attachment named after the file.
    TMAPIAttach(TMAPIMessage &message, const QString &fileName);
    TMAPIAttach(TMAPIMessage &message, const TMimeAttachment &part);
    ~TMAPIAttach();
    Q_DISABLE_COPY_MOVE(TMAPIAttach)

    // The attachment's name, decoded and reduced to a plain file name.
    QString GetName() const;
    // The file it was created from or saved to.
    const QString &FileName() const { return m_fileName; }
    // The content the message carries for it.
    QByteArray Content() const;

    // Copies the file (the stored file name when empty; nothing when both are) into the
    // attachment and saves the message.
    void LoadFromFile(const QString &fileName);
    // Writes the content to the file (the stored file name when empty; nothing when both
    // are). An embedded message raises EInvalidAttachMethod "Invalid attach method
    // (ATTACH_EMBEDDED_MSG)" with no name, one by reference "Invalid attach method
    // (ATTACH_BY_REFERENCE)" naming the attachment; a write failure EMAPIError.
    void SaveToFile(const QString &fileName);

private:
    TMAPIMessage &m_message;                 // not owned: the message owns its attachments
    const TMimeAttachment *m_part = nullptr; // not owned: a part of the stored message
    QString m_fileName;
    QString m_name;
    QByteArray m_data;
};

// A message of a folder: a new one until it is saved, or one listed from a Maildir folder.
// Owned by whoever created or listed it; one thread at a time. Failures are written to the
// mail log and thrown as EMAPIError.
class TMAPIMessage final
{
public:
    // A new message of the folder.
    explicit TMAPIMessage(TMapiFolder &folder);
    // A stored message; throws EMAPIError when it cannot be read.
    TMAPIMessage(TMapiFolder &folder, const TMaildirEntry &entry);
    ~TMAPIMessage();
    Q_DISABLE_COPY_MOVE(TMAPIMessage)

    TMapiFolder &Folder() const { return *m_folder; }
    // Where the message lies; none before it is saved.
    const std::optional<TMaildirEntry> &Entry() const { return m_entry; }

    QString GetSubject() const { return m_subject; }
    void SetSubject(const QString &subject) { m_subject = subject; }
    QString GetBody() const { return m_body; }
    void SetBody(const QString &body) { m_body = body; }
    // Replaces the recipients by the ";"-separated addresses (empty parts skipped; a text
    // without ";" is one address, blanks included).
    void SetReciver(const QString &addresses);
    // Adds the addresses as recipients of the address type.
    void SetReciverProtocol(const QString &addressType, const QString &addresses);
    const QList<TMAPIRecipient> &Recipients() const { return m_recipients; }

    // The From address of a stored message; the profile's address for a new one.
    QString GetSenderAddress() const;
    // The sender's SMTP address: the From addr-spec.
    QString GetSenderSMTPAddress() const;
    // When the message reached its folder, local time; invalid for a new message.
    QDateTime GetDeliveryTime() const;
    bool GetHasAttach() const { return !m_attaches.empty(); }
    bool IsUnread() const;
    // Clears (unread) or sets the seen flag, moving the file to cur/.
    void SetUnread(bool unread);
    // Writes the message into its folder (a new file, or the old one replaced). True, or
    // EMAPIError.
    bool SaveChanges();
    // Saves it, hands it to the local mail system by SMTP submission to the profile's host
    // (no authentication), then moves it to the sent items. A refusal raises EMAPIError and
    // leaves it where it was; a store without sent items raises Exception "Error code:
    // $8004010F - SentItems folder not found.".
    void Submit();

    // Rebuilds the attachment list from the stored message.
    void GetAttaches();
    int AttachCount() const { return int(m_attaches.size()); }
    TMAPIAttach &Attach(int index) const { return *m_attaches.at(size_t(index)); }
    // A new attachment from the file (loaded when the file exists); saves the message.
    TMAPIAttach &AddAttachment(const QString &fileName);

    // Both in the same store, with the same key.
    bool IsSameMessage(const TMAPIMessage &other) const;

private:
    QByteArray compose() const;

    TMapiFolder *m_folder; // not owned: the store owns its folders
    std::optional<TMaildirEntry> m_entry;
    std::unique_ptr<TMimeMessage> m_mime; // the stored message as read
    QString m_subject;
    QString m_body;
    QList<TMAPIRecipient> m_recipients;
    std::vector<std::unique_ptr<TMAPIAttach>> m_attaches;
};

} // namespace tarn
