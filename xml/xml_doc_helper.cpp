#include "xml_doc_helper.h"

#include "xml_library.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include <iconv.h>

#include <algorithm>
#include <array>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

struct TXMLDocHelper::Impl
{
    ~Impl()
    {
        if (doc != nullptr)
            xmlFreeDoc(doc);
    }
    void setDoc(xmlDocPtr value)
    {
        if (doc != nullptr)
            xmlFreeDoc(doc);
        doc = value;
    }

    xmlDocPtr doc = nullptr;
    TXMLParseError error;
    bool validateOnParse = true;
};

static xmlDocPtr xmlHelperEmptyDoc()
{
    return xmlNewDoc(BAD_CAST "1.0");
}

TXMLDocHelper::TXMLDocHelper()
    : m_impl(std::make_unique<Impl>())
{
    EnsureXmlLibrary();
    m_impl->doc = xmlHelperEmptyDoc();
}

TXMLDocHelper::~TXMLDocHelper() = default;

TXMLDocHandle *TXMLDocHelper::docHandle() const
{
    return reinterpret_cast<TXMLDocHandle *>(m_impl->doc);
}

TXMLNode TXMLDocHelper::GetDocumentElement() const
{
    return XmlNodeHandle(xmlDocGetRootElement(m_impl->doc));
}

const TXMLParseError &TXMLDocHelper::GetParseError() const
{
    return m_impl->error;
}

bool TXMLDocHelper::GetValidateOnParse() const
{
    return m_impl->validateOnParse;
}

void TXMLDocHelper::SetValidateOnParse(bool value)
{
    m_impl->validateOnParse = value;
}

// Checks the document against the declarations of its own DOCTYPE. Nothing is loaded: an
// external DTD stays unread, so what only it declares is reported as undeclared.
static bool xmlHelperValidatesAgainstOwnDtd(xmlDocPtr doc)
{
    xmlValidCtxtPtr validation = xmlNewValidCtxt();
    if (validation == nullptr)
        return false;
    // No channels of its own: errors go to the thread's capture.
    validation->error = nullptr;
    validation->warning = nullptr;
    const bool valid = xmlValidateDtd(validation, doc, doc->intSubset) == 1;
    xmlFreeValidCtxt(validation);
    return valid;
}

// The encoding named in the XML declaration at the start of a text, empty when none.
static QByteArray xmlHelperDeclaredEncoding(const QString &text)
{
    static const QRegularExpression declaration(
        uR"(^\s*<\?xml\s[^>]*?\bencoding\s*=\s*["']([A-Za-z][A-Za-z0-9._\-]*)["'])"_s);
    const QRegularExpressionMatch match = declaration.match(QStringView(text).left(400));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

void TXMLDocHelper::loadBytes(const QByteArray &bytes, const QString &url, bool fromText)
{
    TXmlErrorCapture capture;
    // Short texts are kept inside their nodes, one allocation less for each: a written order's
    // tree holds a text node for every value, and its allocations were most of the time of
    // loading it. libxml2's own functions that change or free a text node know this form.
    int options = SafeXmlParseOptions() | XML_PARSE_COMPACT;
    // A text is already decoded: its declaration must not make the parser decode it again.
    if (fromText)
        options |= XML_PARSE_IGNORE_ENC;
    const QByteArray urlBytes = QFile::encodeName(url);
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    xmlDocPtr doc =
        parser == nullptr
            ? nullptr
            : xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()),
                                url.isEmpty() ? nullptr : urlBytes.constData(), nullptr, options);
    bool loaded = doc != nullptr && parser->wellFormed != 0;
    if (parser != nullptr)
        xmlFreeParserCtxt(parser);
    if (loaded && m_impl->validateOnParse && doc->intSubset != nullptr)
        loaded = xmlHelperValidatesAgainstOwnDtd(doc);

    TXMLParseError error;
    if (!loaded) {
        error = capture.HasError()
                    ? capture.Error()
                    : TXMLParseError{XML_ERR_DOCUMENT_EMPTY, u"Document is empty"_s, {}, 1, 1};
        error.Url = url;
        if (doc != nullptr)
            xmlFreeDoc(doc);
        doc = xmlHelperEmptyDoc();
    } else if (fromText) {
        const QByteArray declared = xmlHelperDeclaredEncoding(QString::fromUtf8(bytes.left(400)));
        if (doc->encoding != nullptr)
            xmlFree(const_cast<xmlChar *>(doc->encoding));
        doc->encoding = declared.isEmpty() ? nullptr : xmlStrdup(BAD_CAST declared.constData());
    }
    m_impl->setDoc(doc);
    m_impl->error = error;
}

bool TXMLDocHelper::LoadFromFile(const QString &fileName, bool raiseOnError)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        loadBytes(file.readAll(), fileName, false);
    } else {
        m_impl->setDoc(xmlHelperEmptyDoc());
        m_impl->error = TXMLParseError{XML_IO_LOAD_ERROR, file.errorString(), fileName, 0, 0};
    }
    if (m_impl->error.ErrorCode != 0 && raiseOnError)
        throw Exception(u"failed to parse XML document [FileName: %1, Error: %2]"_s.arg(
            fileName, m_impl->error.Reason));
    return m_impl->error.ErrorCode == 0;
}

void TXMLDocHelper::LoadFromStream(QIODevice &stream)
{
    loadBytes(stream.readAll(), {}, false);
    if (m_impl->validateOnParse && m_impl->error.ErrorCode != 0)
        throw EXMLParse(m_impl->error);
}

void TXMLDocHelper::LoadFromString(const QString &text)
{
    loadBytes(text.toUtf8(), {}, true);
    if (m_impl->validateOnParse && m_impl->error.ErrorCode != 0)
        throw EXMLParse(m_impl->error);
}

bool TXMLDocHelper::IsLoaded() const
{
    return m_impl->error.ErrorCode == 0 && xmlDocGetRootElement(m_impl->doc) != nullptr;
}

void TXMLDocHelper::NewDocument(const QString &rootName, bool upperCaseRoot, bool withDoctype)
{
    SetValidateOnParse(false);
    const QString root = upperCaseRoot ? rootName.toUpper() : rootName;
    QString text = QString::fromUtf16(kXmlDeclaration) + u"\n\r"_s;
    if (withDoctype)
        text += u"<!DOCTYPE "_s + root + u">\n\r"_s;
    text += u'<' + root + u"/>"_s;
    LoadFromString(text);
}

namespace {

// Windows-1251 by the system's converter, as libxml2 writes it, read once into a table: a
// document of tens of thousands of values is converted in one pass instead of through iconv's
// two steps per chunk.
class TWin1251Table
{
public:
    TWin1251Table()
    {
        m_bytes.fill(0);
        iconv_t convert = iconv_open("UTF-32LE", "WINDOWS-1251");
        if (convert == iconv_t(-1))
            return;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            char in = char(byte);
            char32_t out = 0;
            char *inPtr = &in;
            size_t inLeft = 1;
            char *outPtr = reinterpret_cast<char *>(&out);
            size_t outLeft = sizeof(out);
            if (iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 0 &&
                out >= 0x80 && out < m_bytes.size())
                m_bytes[out] = char(byte);
        }
        iconv_close(convert);
        m_ready = true;
    }
    bool Ready() const { return m_ready; }
    // The byte of a code point of 0x80 and above; 0 when Windows-1251 has none.
    char Byte(char32_t code) const { return code < m_bytes.size() ? m_bytes[code] : 0; }

private:
    std::array<char, 0x2200> m_bytes{}; // the highest code point Windows-1251 holds is U+2122
    bool m_ready = false;
};

const TWin1251Table &win1251Table()
{
    static const TWin1251Table table;
    return table;
}

// UTF-8 as libxml2's output buffer converts it to Windows-1251: a character the code page lacks
// is written as a decimal character reference.
QByteArray xmlHelperUtf8To1251(const xmlChar *data, qsizetype size)
{
    const TWin1251Table &table = win1251Table();
    QByteArray out(size, Qt::Uninitialized);
    char *o = out.data();
    const xmlChar *p = data;
    const xmlChar *const end = data + size;
    qsizetype written = 0;
    while (p < end) {
        if (*p < 0x80) {
            o[written++] = char(*p++);
            continue;
        }
        char32_t code = 0;
        int length = 0;
        if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            length = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            length = 3;
        } else {
            code = *p & 0x07;
            length = 4;
        }
        for (int i = 1; i < length && p + i < end; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        p += length;
        if (const char byte = table.Byte(code)) {
            o[written++] = byte;
            continue;
        }
        const QByteArray reference = "&#" + QByteArray::number(quint32(code)) + ';';
        // A reference is longer than the character's bytes: the output grows past the input.
        if (written + reference.size() + (end - p) > out.size()) {
            out.resize(written + reference.size() + (end - p) + 64);
            o = out.data();
        }
        std::copy(reference.begin(), reference.end(), o + written);
        written += reference.size();
    }
    out.truncate(written);
    return out;
}

// The declaration as libxml2's saving writes it.
QByteArray xmlHelperDeclaration(xmlDocPtr doc)
{
    QByteArray text = "<?xml version=\"";
    text += doc->version != nullptr ? reinterpret_cast<const char *>(doc->version) : "1.0";
    text += "\" encoding=\"";
    text += reinterpret_cast<const char *>(doc->encoding);
    text += '"';
    if (doc->standalone == 0)
        text += " standalone=\"no\"";
    else if (doc->standalone == 1)
        text += " standalone=\"yes\"";
    text += "?>\n";
    return text;
}

} // namespace

// A document declared Windows-1251 is written in UTF-8 without its declaration and converted
// here; the bytes are those libxml2 writes converting as it goes.
static std::optional<QByteArray> xmlHelperSave1251(xmlDocPtr doc)
{
    if (doc->encoding == nullptr ||
        qstricmp(reinterpret_cast<const char *>(doc->encoding), "Windows-1251") != 0 ||
        !win1251Table().Ready())
        return std::nullopt;
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save =
        buffer != nullptr ? xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_XML | XML_SAVE_NO_DECL)
                          : nullptr;
    const xmlChar *encoding = doc->encoding;
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0;
    if (save != nullptr)
        xmlSaveClose(save);
    // The saving puts its own encoding into the document for the time it writes.
    doc->encoding = encoding;
    std::optional<QByteArray> bytes;
    if (saved)
        bytes = xmlHelperDeclaration(doc) +
                xmlHelperUtf8To1251(xmlBufferContent(buffer), xmlBufferLength(buffer));
    if (buffer != nullptr)
        xmlBufferFree(buffer);
    return bytes;
}

QByteArray TXMLDocHelper::SaveToString() const
{
    xmlDocPtr doc = m_impl->doc;
    if (std::optional<QByteArray> bytes = xmlHelperSave1251(doc))
        return *std::move(bytes);
    const char *encoding = reinterpret_cast<const char *>(doc->encoding);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save =
        buffer != nullptr ? xmlSaveToBuffer(buffer, encoding, XML_SAVE_AS_XML) : nullptr;
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0;
    if (save != nullptr)
        xmlSaveClose(save);
    QByteArray bytes;
    if (saved && buffer != nullptr)
        bytes = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                           xmlBufferLength(buffer));
    if (buffer != nullptr)
        xmlBufferFree(buffer);
    if (!saved)
        throw Exception(u"Не удалось записать XML документ в кодировке «%1»"_s.arg(
            QString::fromLatin1(encoding != nullptr ? encoding : "UTF-8")));
    return bytes;
}

void TXMLDocHelper::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = SaveToString();
    if (stream.write(bytes) != bytes.size())
        throw EFileError(u"Не удалось записать XML документ: %1"_s.arg(stream.errorString()));
}

void TXMLDocHelper::SaveToFile(const QString &fileName) const
{
    const QByteArray bytes = SaveToString();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(u"Не удалось создать файл «%1»\r%2"_s.arg(fileName, file.errorString()));
}

} // namespace tarn
