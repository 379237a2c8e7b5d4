#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tarn {

// How an attachment carries its content: by value (a MIME part with the data), as an embedded
// message (message/rfc822), or by reference (message/external-body: the data lies elsewhere).
enum class TMimeAttachKind { ByValue, Embedded, External };

class TMimeMessage;
struct TMimeAttachmentData;
struct TMimeMessageData;

// One attachment part of a parsed message. Belongs to its TMimeMessage and lives as long as it.
class TMimeAttachment final
{
public:
    ~TMimeAttachment();
    Q_DISABLE_COPY_MOVE(TMimeAttachment)

    // The name as the sender gave it, decoded (RFC 2231 parameters, RFC 2047 words, or raw
    // UTF-8 / Windows-1251 bytes). Not yet safe as a path: callers reduce it to a plain file
    // name first (PlainFileName).
    QString FileName() const;
    TMimeAttachKind Kind() const;
    // The decoded content (transfer encoding undone).
    QByteArray Content() const;
    // Writes the decoded content to path, through a temporary name renamed into place. Throws
    // EFileError naming the file.
    void SaveToFile(const QString &path) const;

private:
    friend class TMimeMessage;
    explicit TMimeAttachment(std::unique_ptr<TMimeAttachmentData> data);
    std::unique_ptr<TMimeAttachmentData> d;
};

// A parsed mail message (GMime underneath). Owner: whoever parsed it. One thread at a time.
class TMimeMessage final
{
public:
    // GMime is lenient: any bytes give a message, at worst one without headers or parts.
    static std::unique_ptr<TMimeMessage> Parse(const QByteArray &bytes);
    // Throws EFileError when the file cannot be read.
    static std::unique_ptr<TMimeMessage> ParseFile(const QString &path);
    ~TMimeMessage();
    Q_DISABLE_COPY_MOVE(TMimeMessage)

    // The first From mailbox: its addr-spec and its display name.
    QString FromAddress() const;
    QString FromName() const;
    // The addr-specs of the To recipients.
    QStringList ToAddresses() const;
    QString Subject() const;
    // The Date header as local time; invalid without one.
    QDateTime Date() const;
    // A header's decoded value; empty when absent.
    QString Header(const QString &name) const;
    // The first text/plain part that is no attachment; empty when there is none.
    QString BodyText() const;

    int AttachmentCount() const { return int(m_attachments.size()); }
    const TMimeAttachment &Attachment(int index) const { return *m_attachments.at(size_t(index)); }

private:
    explicit TMimeMessage(std::unique_ptr<TMimeMessageData> data);
    void collectAttachments(void *object);

    std::unique_ptr<TMimeMessageData> d;
    std::vector<std::unique_ptr<TMimeAttachment>> m_attachments;
};

// A file attached to an outgoing message: its content (a file or bytes) and the name it
// travels under.
struct TMimeDraftFile
{
    QString Path;    // read when the message is composed
    QString Name;    // the file name of Path when empty
    QByteArray Data; // the content itself when Path is empty
};

// An outgoing message.
struct TMimeDraft
{
    QString FromName;
    QString FromAddress;
    QStringList To;
    QString Subject;
    QString Body;
    QString Mailer; // X-Mailer; none when empty
    bool Unsent = false; // "X-Unsent: 1": a mail client opens the message as a draft to send
    QDateTime Date; // now when invalid
    QList<TMimeDraftFile> Files;
};

// The message as RFC 5322 text with CR LF line ends: headers encoded where not ASCII, the body
// as UTF-8 text, each file a base64 part named with RFC 2231. Throws EFileError naming a file
// that cannot be read.
QByteArray ComposeMimeMessage(const TMimeDraft &draft);

} // namespace tarn
