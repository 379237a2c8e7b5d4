/*
 * Implements mail messages and their attachments on top of Maildir files. A listed message is
 * parsed once, in its constructor, and its subject, body and recipients are then copies that can
 * be changed. SaveChanges composes new MIME text from these fields and the attachments and writes
 * it to the folder. Submit builds on that: it saves, sends the bytes of the saved file and moves
 * the file to the sent items.
 */
#include "mapi_message.h"

#include "mapi_errors.h"
#include "mapi_folder.h"
#include "mapi_session.h"
#include "smtp_mail.h"

#include <foundation/system/file_utils.h>
#include <platform/mail/maildir.h>
#include <platform/mail/mime_message.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TMAPIAttach::TMAPIAttach(TMAPIMessage &message, const QString &fileName)
    : m_message(message)
    , m_fileName(fileName)
    , m_name(QFileInfo(fileName).fileName())
{}

// The part belongs to the message's m_mime, which must live at least as long as this attachment.
// TMAPIMessage declares m_mime before m_attaches, so the attachments are destroyed first.
TMAPIAttach::TMAPIAttach(TMAPIMessage &message, const TMimeAttachment &part)
    : m_message(message)
    , m_part(&part)
    , m_name(part.FileName())
{}

TMAPIAttach::~TMAPIAttach() = default;

QString TMAPIAttach::GetName() const
{
    return PlainFileName(m_name);
}

QByteArray TMAPIAttach::Content() const
{
    return m_part ? m_part->Content() : m_data;
}

void TMAPIAttach::LoadFromFile(const QString &fileName)
{
    const QString source = fileName.isEmpty() ? m_fileName : fileName;
    if (source.isEmpty())
        return;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        RaiseMapiError(kMapiCallFailed, u"LoadFromFile"_s,
                       u"%1: %2"_s.arg(source, file.errorString()));
    m_data = file.readAll();
    // Content prefers the part over m_data, so without this line the message would go on carrying
    // the old content.
    m_part = nullptr;
    m_fileName = QFileInfo(source).absoluteFilePath();
    m_name = QFileInfo(source).fileName();
    m_message.SaveChanges();
}

void TMAPIAttach::SaveToFile(const QString &fileName)
{
    const QString target = fileName.isEmpty() ? m_fileName : fileName;
    if (target.isEmpty())
        return;
    // Both kinds are refused before the target is opened, so an existing file there stays
    // untouched.
    if (m_part && m_part->Kind() == TMimeAttachKind::Embedded)
        throw EInvalidAttachMethod(u"Invalid attach method (ATTACH_EMBEDDED_MSG)"_s, QString());
    if (m_part && m_part->Kind() == TMimeAttachKind::External)
        throw EInvalidAttachMethod(u"Invalid attach method (ATTACH_BY_REFERENCE)"_s, GetName());
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short
    // write leaves an old target as it was.
    QSaveFile file(target);
    const QByteArray content = Content();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        RaiseMapiError(kMapiCallFailed, u"TMAPIAttach.SaveToFile(%1)"_s.arg(target),
                       file.errorString());
    m_fileName = target;
}

TMAPIMessage::TMAPIMessage(TMapiFolder &folder)
    : m_folder(&folder)
{}

TMAPIMessage::TMAPIMessage(TMapiFolder &folder, const TMaildirEntry &entry)
    : m_folder(&folder)
    , m_entry(entry)
{
    try {
        m_mime = TMimeMessage::ParseFile(entry.Path);
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"OpenEntry"_s, e.Message());
    }
    m_subject = m_mime->Subject();
    m_body = m_mime->BodyText();
    for (const QString &to : m_mime->ToAddresses())
        m_recipients << TMAPIRecipient{to, u"SMTP"_s};
    // Must follow the parsing, since the attachments point into m_mime.
    GetAttaches();
}

TMAPIMessage::~TMAPIMessage() = default;

void TMAPIMessage::SetReciver(const QString &addresses)
{
    // Clearing happens here only. SetReciverProtocol appends, so calling it once with "EX" and
    // once with "SMTP" keeps both groups.
    m_recipients.clear();
    SetReciverProtocol(QString(), addresses);
}

void TMAPIMessage::SetReciverProtocol(const QString &addressType, const QString &addresses)
{
    for (const QString &address : SplitMailRecipients(addresses))
        m_recipients << TMAPIRecipient{address, addressType};
}

QString TMAPIMessage::GetSenderAddress() const
{
    // The choice hangs on m_mime, which is set only for a message read from a folder. One created
    // here keeps answering with the profile's address even after it is saved.
    return m_mime ? m_mime->FromAddress() : m_folder->Store().Session().Profile().Address;
}

QString TMAPIMessage::GetSenderSMTPAddress() const
{
    return GetSenderAddress();
}

QDateTime TMAPIMessage::GetDeliveryTime() const
{
    return m_entry ? TMaildir::DeliveryTime(*m_entry) : QDateTime();
}

bool TMAPIMessage::IsUnread() const
{
    return m_entry && m_entry->Unread();
}

void TMAPIMessage::SetUnread(bool unread)
{
    if (!m_entry)
        return;
    QString flags = m_entry->Flags;
    // The other flags are kept, and "S" is taken out first so that it never appears twice: "RS"
    // becomes "R" when set to unread, and "RS" again when set to read.
    flags.remove(u'S');
    if (!unread)
        flags += u'S';
    try {
        // Maildir keeps the flags in the file name, so the returned entry must replace the old
        // one, whose path may no longer exist.
        m_entry = m_folder->Store().Maildir().SetFlags(*m_entry, flags);
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"SetUnread"_s, e.Message());
    }
}

QByteArray TMAPIMessage::compose() const
{
    TMimeDraft draft;
    draft.FromAddress = m_folder->Store().Session().Profile().Address;
    // Only the address goes into the draft; the recipient's AddressType stays with this object.
    for (const TMAPIRecipient &recipient : m_recipients)
        draft.To << recipient.Address;
    draft.Subject = m_subject;
    draft.Body = m_body;
    for (const auto &attach : m_attaches)
        draft.Files << TMimeDraftFile{QString(), attach->GetName(), attach->Content()};
    return ComposeMimeMessage(draft);
}

bool TMAPIMessage::SaveChanges()
{
    try {
        const TMaildir &maildir = m_folder->Store().Maildir();
        // Composed before the store is touched, so an exception here leaves the stored file as it
        // was.
        const QByteArray bytes = compose();
        // The first save adds a file with the seen flag, which keeps our own messages out of
        // GetUnreadMessages. Later saves replace that file, and m_entry follows it.
        m_entry = m_entry ? maildir.Replace(*m_entry, bytes)
                          : maildir.Add(m_folder->Name(), bytes, u"S"_s);
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"SaveChanges"_s, e.Message());
    }
    return true;
}

void TMAPIMessage::Submit()
{
    // Checked first, so that without sent items nothing is saved or sent.
    TMapiFolder *sent = m_folder->Store().SentItems();
    if (!sent)
        RaiseMapiFixedError(kMapiNotFound, u"SentItems folder not found."_s);
    // Sets m_entry, which the code below dereferences unchecked. It stands outside the try blocks
    // because its EMAPIError is already logged and needs no second wrapping.
    SaveChanges();
    const TMailProfile &profile = m_folder->Store().Session().Profile();
    try {
        QFile file(m_entry->Path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(u"%1: %2"_s.arg(m_entry->Path, file.errorString()));
        TSMTPMail smtp;
        smtp.SenderAddress = profile.Address;
        smtp.Connect(profile.SmtpHost, QString(), QString(), false);
        QStringList recipients;
        for (const TMAPIRecipient &recipient : m_recipients)
            recipients << recipient.Address;
        smtp.SendMime(recipients, file.readAll());
        smtp.Disconnect();
    } catch (const Exception &e) {
        // The entry and the folder are unchanged at this point, so the message can be submitted
        // again.
        RaiseMapiError(kMapiNetworkError, u"Submit"_s, e.Message());
    }
    try {
        // The message has already been handed over here. An error from this block has the code
        // kMapiCallFailed and means it was not filed, while kMapiNetworkError above means sending
        // failed.
        m_entry = m_folder->Store().Maildir().Move(*m_entry, sent->Name(), u"S"_s);
        m_folder = sent;
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"Submit"_s, e.Message());
    }
}

void TMAPIMessage::GetAttaches()
{
    // Destroys the attachment objects, so references from Attach or AddAttachment end here. The
    // new list has just the parts of the message as it was read; without m_mime it stays empty.
    m_attaches.clear();
    if (!m_mime)
        return;
    for (int i = 0; i < m_mime->AttachmentCount(); ++i)
        m_attaches.push_back(std::make_unique<TMAPIAttach>(*this, m_mime->Attachment(i)));
}

TMAPIAttach &TMAPIMessage::AddAttachment(const QString &fileName)
{
    m_attaches.push_back(std::make_unique<TMAPIAttach>(*this, fileName));
    // The vector holds pointers, so this reference stays valid when more attachments are added.
    TMAPIAttach &attach = *m_attaches.back();
    // LoadFromFile saves the message itself; for a missing file the attachment is saved with its
    // name and no content.
    if (QFileInfo::exists(fileName))
        attach.LoadFromFile(fileName);
    else
        SaveChanges();
    return attach;
}

bool TMAPIMessage::IsSameMessage(const TMAPIMessage &other) const
{
    // Stores are compared by address, so two sessions on the same root never match. A message
    // without an entry equals none, not even itself.
    return &m_folder->Store() == &other.m_folder->Store() && m_entry && other.m_entry &&
           m_entry->Key == other.m_entry->Key;
}

} // namespace tarn
