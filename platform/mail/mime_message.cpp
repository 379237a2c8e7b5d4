/*
 * Reads and composes MIME mail with GMime, turning its C objects into Qt strings and byte arrays.
 * On reading, the bytes are parsed into a GMime tree, the TMimeMessage constructor walks it once
 * to collect the attachments, and the getters query the tree when called. Attachments hold plain
 * pointers into that tree, so they may be used only while their message lives. On composing, a
 * tree is built from the draft and written to memory with CRLF line ends. Both directions
 * initialise the library first, and references owned here are released on exceptions too.
 */
#include "mime_message.h"

#include "mime_library.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gmime/gmime.h>

#include <fcntl.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A GObject reference released when the scope ends.
template <class T> struct TMimeRef
{
    T *ptr = nullptr;
    // Takes over a reference the caller owns and adds none. Pointers that GMime getters merely
    // lend must not be put in here, or they would be released once too often.
    explicit TMimeRef(T *p)
        : ptr(p)
    {}
    ~TMimeRef()
    {
        if (ptr)
            g_object_unref(ptr);
    }
    Q_DISABLE_COPY_MOVE(TMimeRef)
};

// Copies the text, so the caller still frees strings that GMime allocated. A null pointer, GMime's
// answer for something absent, becomes a null string.
static QString mimeText(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// Names in the wild come as RFC 2231 parameters, RFC 2047 words inside quotes or raw 8-bit
// bytes; raw bytes are tried as UTF-8 first, then as the peers' Windows-1251.
static GMimeParserOptions *mimeParserOptions()
{
    // Built on first use and kept until the process ends; initialisation of a local static is
    // thread-safe. The null entry ends the charset list.
    static GMimeParserOptions *options = [] {
        GMimeParserOptions *o = g_mime_parser_options_new();
        static const char *charsets[] = {"UTF-8", "windows-1251", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, charsets);
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        return o;
    }();
    return options;
}

// Writing the wrapper to a stream undoes the transfer encoding, so a base64 part comes back as its
// original bytes. A part without content gives an empty array.
static QByteArray mimeDecodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    TMimeRef<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.ptr);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.ptr));
    // The byte array belongs to the stream, which is released on return, so the bytes are copied
    // out here.
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

// The part a TMimeAttachment stands for.
struct TMimeAttachmentData
{
    GMimeObject *part = nullptr; // owned by the message
    TMimeAttachKind kind = TMimeAttachKind::ByValue;
};

TMimeAttachment::TMimeAttachment(std::unique_ptr<TMimeAttachmentData> data)
    : d(std::move(data))
{}

TMimeAttachment::~TMimeAttachment() = default;

QString TMimeAttachment::FileName() const
{
    if (GMIME_IS_PART(d->part))
        return mimeText(g_mime_part_get_filename(GMIME_PART(d->part)));
    // An embedded message has no file name of its own; a disposition may still give one.
    return mimeText(g_mime_object_get_content_disposition_parameter(d->part, "filename"));
}

TMimeAttachKind TMimeAttachment::Kind() const
{
    return d->kind;
}

// An embedded message gives empty bytes, just as an empty part does; Kind() tells the two apart.
QByteArray TMimeAttachment::Content() const
{
    if (GMIME_IS_PART(d->part))
        return mimeDecodedContent(GMIME_PART(d->part));
    return {};
}

void TMimeAttachment::SaveToFile(const QString &path) const
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure leaves an
    // existing file at the path unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось создать файл «%1»: %2"_s.arg(path, file.errorString()));
    const QByteArray content = Content();
    if (file.write(content) != content.size() || !file.commit())
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(path, file.errorString()));
}

// The GMime message a TMimeMessage owns.
struct TMimeMessageData
{
    GMimeMessage *message = nullptr;
    ~TMimeMessageData()
    {
        if (message)
            g_object_unref(message);
    }
};

// The data must hold a message, as the getters use it without a check; mimeParseStream() sees to
// that.
TMimeMessage::TMimeMessage(std::unique_ptr<TMimeMessageData> data)
    : d(std::move(data))
{
    // A message without any MIME part has no root, and the attachment list stays empty.
    if (GMimeObject *root = g_mime_message_get_mime_part(d->message))
        collectAttachments(root);
}

TMimeMessage::~TMimeMessage() = default;

static std::unique_ptr<TMimeMessageData> mimeParseStream(GMimeStream *stream)
{
    TMimeRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    auto impl = std::make_unique<TMimeMessageData>();
    impl->message = g_mime_parser_construct_message(parser.ptr, mimeParserOptions());
    // When the parser finds no message, an empty one takes its place: the getters then report
    // nothing instead of meeting a null pointer.
    if (!impl->message)
        impl->message = g_mime_message_new(FALSE);
    return impl;
}

std::unique_ptr<TMimeMessage> TMimeMessage::Parse(const QByteArray &bytes)
{
    EnsureMimeLibrary();
    // The memory stream copies the bytes, so the message does not depend on the caller's array
    // after this.
    TMimeRef<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    return std::unique_ptr<TMimeMessage>(new TMimeMessage(mimeParseStream(stream.ptr)));
}

std::unique_ptr<TMimeMessage> TMimeMessage::ParseFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»: %2"_s.arg(path, file.errorString()));
    // The content is read in full before parsing, so the file is closed on return and can be moved
    // or deleted while the message is in use.
    return Parse(file.readAll());
}

// Parts with a file name or an attachment disposition are attachments, as are embedded
// messages and references (which the callers refuse by kind); the message text is not.
void TMimeMessage::collectAttachments(void *object)
{
    // Walks the tree depth first, so attachments are listed in the order they stand in the
    // message. The pointers are lent by the message and no reference is taken.
    auto *mime = static_cast<GMimeObject *>(object);
    const auto add = [this, mime](TMimeAttachKind kind) {
        auto impl = std::make_unique<TMimeAttachmentData>();
        impl->part = mime;
        impl->kind = kind;
        m_attachments.push_back(
            std::unique_ptr<TMimeAttachment>(new TMimeAttachment(std::move(impl))));
    };
    if (GMIME_IS_MULTIPART(mime)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(mime);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            collectAttachments(g_mime_multipart_get_part(multipart, i));
    } else if (GMIME_IS_MESSAGE_PART(mime)) {
        // The walk stops here: files inside a forwarded message are not listed separately, only
        // the message as one attachment.
        add(TMimeAttachKind::Embedded);
    } else if (GMIME_IS_PART(mime)) {
        GMimeContentType *type = g_mime_object_get_content_type(mime);
        // Tested before the file name, because a reference may carry a name too and would then
        // pass for a file with its content present.
        if (type && g_mime_content_type_is_type(type, "message", "external-body"))
            add(TMimeAttachKind::External);
        else if (g_mime_part_is_attachment(GMIME_PART(mime)) ||
                 g_mime_part_get_filename(GMIME_PART(mime)))
            add(TMimeAttachKind::ByValue);
    }
}

// Groups are passed over, and a null list gives a null result. The mailbox is lent by the list, so
// the caller must not release it.
static InternetAddressMailbox *mimeFirstMailbox(InternetAddressList *list)
{
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            return INTERNET_ADDRESS_MAILBOX(address);
    }
    return nullptr;
}

QString TMimeMessage::FromAddress() const
{
    InternetAddressMailbox *mailbox = mimeFirstMailbox(g_mime_message_get_from(d->message));
    return mailbox ? mimeText(internet_address_mailbox_get_addr(mailbox)) : QString();
}

QString TMimeMessage::FromName() const
{
    InternetAddressMailbox *mailbox = mimeFirstMailbox(g_mime_message_get_from(d->message));
    return mailbox ? mimeText(internet_address_get_name(INTERNET_ADDRESS(mailbox))) : QString();
}

// A group address is skipped whole; its members are not added.
QStringList TMimeMessage::ToAddresses() const
{
    QStringList result;
    InternetAddressList *list = g_mime_message_get_to(d->message);
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address))
            result << mimeText(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    return result;
}

QString TMimeMessage::Subject() const
{
    return mimeText(g_mime_message_get_subject(d->message));
}

// A message without a date gives an invalid QDateTime. The conversion goes through Unix seconds,
// so the moment is kept but the sender's own offset is not.
QDateTime TMimeMessage::Date() const
{
    GDateTime *date = g_mime_message_get_date(d->message);
    if (!date)
        return {};
    return QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)).toLocalTime();
}

QString TMimeMessage::Header(const QString &name) const
{
    const char *raw =
        g_mime_object_get_header(GMIME_OBJECT(d->message), name.toLatin1().constData());
    if (!raw)
        return {};
    // The decoder allocates a new string, which is freed once mimeText() has copied it. It uses
    // the same options as parsing, so raw 8-bit headers go through the same fallback charsets.
    char *decoded = g_mime_utils_header_decode_text(mimeParserOptions(), raw);
    const QString text = mimeText(decoded).trimmed();
    g_free(decoded);
    return text;
}

QString TMimeMessage::BodyText() const
{
    GMimeObject *body = g_mime_message_get_body(d->message);
    // Any text type passes this test, so if the body is an HTML part its markup is returned as it
    // stands.
    if (!body || !GMIME_IS_TEXT_PART(body))
        return {};
    // GMime converts the part from its declared charset to UTF-8 and allocates the result, which
    // has to be freed here.
    char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
    const QString result = mimeText(text);
    g_free(text);
    return result;
}

// Returns a stream the caller must release. A non-empty Path wins over Data. A file is only opened
// here; its bytes are read when the finished message is written out.
static GMimeStream *mimeFileStream(const TMimeDraftFile &file)
{
    if (file.Path.isEmpty())
        return g_mime_stream_mem_new_with_buffer(file.Data.constData(), size_t(file.Data.size()));
    GError *error = nullptr;
    GMimeStream *stream =
        g_mime_stream_fs_open(QFile::encodeName(file.Path).constData(), O_RDONLY, 0, &error);
    if (!stream) {
        const QString reason = error ? mimeText(error->message) : QString();
        // Frees the error and does nothing when there is none; the reason was copied just before.
        g_clear_error(&error);
        throw EFileError(u"Не удалось открыть файл «%1»: %2"_s.arg(file.Path, reason));
    }
    return stream;
}

static GMimeObject *mimeFilePart(const TMimeDraftFile &file)
{
    GMimeStream *stream = mimeFileStream(file);
    // The wrapper takes its own reference to the stream, so this one can go when the function
    // returns.
    TMimeRef<GMimeStream> owned(stream);
    // The default encoding declares the stream to be raw bytes; the base64 set on the part below
    // is applied when the message is written.
    TMimeRef<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    GMimePart *part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_content(part, wrapper.ptr);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    // An explicit name wins; otherwise the last part of the path is used, so "/tmp/a.pdf" is
    // attached as "a.pdf".
    const QString name = file.Name.isEmpty() ? QFileInfo(file.Path).fileName() : file.Name;
    g_mime_part_set_filename(part, name.toUtf8().constData());
    return GMIME_OBJECT(part);
}

// A file that cannot be opened throws EFileError from within the loop over the files, and no
// partial message is returned.
QByteArray ComposeMimeMessage(const TMimeDraft &draft)
{
    EnsureMimeLibrary();
    TMimeRef<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_add_mailbox(message.ptr, GMIME_ADDRESS_TYPE_FROM,
                               draft.FromName.toUtf8().constData(),
                               draft.FromAddress.toUtf8().constData());
    for (const QString &to : draft.To)
        g_mime_message_add_mailbox(message.ptr, GMIME_ADDRESS_TYPE_TO, "", to.toUtf8().constData());
    g_mime_message_set_subject(message.ptr, draft.Subject.toUtf8().constData(), "utf-8");
    if (!draft.Mailer.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(message.ptr), "X-Mailer",
                                 draft.Mailer.toUtf8().constData(), nullptr);
    // Mail programs that know this header open the message as a draft to edit rather than as
    // received mail.
    if (draft.Unsent)
        g_mime_object_set_header(GMIME_OBJECT(message.ptr), "X-Unsent", "1", nullptr);
    // A draft without a valid date is stamped with the current time. The local GDateTime made from
    // it puts this machine's offset into the Date header.
    const QDateTime when = draft.Date.isValid() ? draft.Date : QDateTime::currentDateTime();
    GDateTime *date = g_date_time_new_from_unix_local(when.toSecsSinceEpoch());
    g_mime_message_set_date(message.ptr, date);
    g_date_time_unref(date);

    GMimeTextPart *text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, draft.Body.toUtf8().constData());
    // Without files the text part is the whole body; with files it becomes the first child of a
    // multipart/mixed, so readers show it before the attachments.
    if (draft.Files.isEmpty()) {
        g_mime_message_set_mime_part(message.ptr, GMIME_OBJECT(text));
        g_object_unref(text);
    } else {
        TMimeRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.ptr, GMIME_OBJECT(text));
        // The multipart now holds its own reference. Ours is dropped before the loop because
        // mimeFilePart() can throw, and nothing else would release it then.
        g_object_unref(text);
        for (const TMimeDraftFile &file : draft.Files) {
            GMimeObject *part = mimeFilePart(file);
            g_mime_multipart_add(mixed.ptr, part);
            g_object_unref(part);
        }
        g_mime_message_set_mime_part(message.ptr, GMIME_OBJECT(mixed.ptr));
    }

    TMimeRef<GMimeStream> out(g_mime_stream_mem_new());
    GMimeFormatOptions *format = g_mime_format_options_new();
    // Mail in transit uses CRLF line ends; GMime would otherwise write bare LF.
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_object_write_to_stream(GMIME_OBJECT(message.ptr), format, out.ptr);
    g_mime_format_options_free(format);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.ptr));
    // Copied before the stream that owns the array is released.
    return QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
}

} // namespace tarn
