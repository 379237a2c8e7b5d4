#include "xml_doc_helper.h"

#include "xml_library.h"
#include "xml_saved_form.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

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

QByteArray XmlDeclaredEncoding(const QString &text)
{
    static const QRegularExpression declaration(
        uR"(^\s*<\?xml\s[^>]*?\bencoding\s*=\s*["']([A-Za-z][A-Za-z0-9._\-]*)["'])"_s);
    const QStringView head = QStringView(text).left(400);
    // Most texts do not begin with a declaration: no need to run the expression over them.
    qsizetype start = 0;
    while (start < head.size() && head[start].isSpace())
        ++start;
    if (!head.sliced(start).startsWith(u"<?xml"))
        return {};
    const QRegularExpressionMatch match = declaration.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// A parsed document, or an empty one and the error when it was not well formed (or not valid
// against its own DTD when validate).
struct TXmlHelperParsed
{
    xmlDocPtr Doc = nullptr;
    TXMLParseError Error;
};

// Parses through read (a libxml2 reading function given a fresh context and the options).
// Short texts are kept inside their nodes, one allocation less for each: a written order's
// tree holds a text node for every value, and its allocations were most of the time of loading
// it. libxml2's own functions that change or free a text node know this form.
template <class Read>
static TXmlHelperParsed xmlHelperParse(const QString &url, bool validate, int extraOptions,
                                       Read read)
{
    TXmlErrorCapture capture;
    const int options = SafeXmlParseOptions() | XML_PARSE_COMPACT | extraOptions;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    TXmlHelperParsed parsed;
    parsed.Doc = parser == nullptr ? nullptr : read(parser, options);
    bool loaded = parsed.Doc != nullptr && parser->wellFormed != 0;
    if (parser != nullptr)
        xmlFreeParserCtxt(parser);
    if (loaded && validate && parsed.Doc->intSubset != nullptr)
        loaded = xmlHelperValidatesAgainstOwnDtd(parsed.Doc);
    if (!loaded) {
        parsed.Error =
            capture.HasError()
                ? capture.Error()
                : TXMLParseError{XML_ERR_DOCUMENT_EMPTY, u"Document is empty"_s, {}, 1, 1};
        parsed.Error.Url = url;
        if (parsed.Doc != nullptr)
            xmlFreeDoc(parsed.Doc);
        parsed.Doc = xmlHelperEmptyDoc();
    }
    return parsed;
}

void TXMLDocHelper::loadBytes(const QByteArray &bytes, const QString &url, bool fromText)
{
    const QByteArray urlBytes = QFile::encodeName(url);
    // A text is already decoded: its declaration must not make the parser decode it again.
    TXmlHelperParsed parsed = xmlHelperParse(
        url, m_impl->validateOnParse, fromText ? XML_PARSE_IGNORE_ENC : 0,
        [&](xmlParserCtxtPtr parser, int options) {
            return xmlCtxtReadMemory(parser, bytes.constData(), int(bytes.size()),
                                     url.isEmpty() ? nullptr : urlBytes.constData(), nullptr,
                                     options);
        });
    if (parsed.Error.ErrorCode == 0 && fromText) {
        const QByteArray declared = XmlDeclaredEncoding(QString::fromUtf8(bytes.left(400)));
        if (parsed.Doc->encoding != nullptr)
            xmlFree(const_cast<xmlChar *>(parsed.Doc->encoding));
        parsed.Doc->encoding =
            declared.isEmpty() ? nullptr : xmlStrdup(BAD_CAST declared.constData());
    }
    m_impl->setDoc(parsed.Doc);
    m_impl->error = parsed.Error;
}

void TXMLDocHelper::loadFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const TXmlHelperParsed parsed =
        xmlHelperParse(fileName, m_impl->validateOnParse, 0,
                       [&path](xmlParserCtxtPtr parser, int options) {
                           return xmlCtxtReadFile(parser, path.constData(), nullptr, options);
                       });
    m_impl->setDoc(parsed.Doc);
    m_impl->error = parsed.Error;
}

bool TXMLDocHelper::LoadFromFile(const QString &fileName, bool raiseOnError)
{
    // Opened first for the error a clerk can read; then libxml2 reads it in buffers, so the
    // file is never held a second time beside its tree.
    // A resource of the program (":/...") is no file libxml2 can open: it is small and read
    // through Qt.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        if (QFileInfo(fileName).isNativePath()) {
            file.close();
            loadFile(fileName);
        } else {
            loadBytes(file.readAll(), fileName, false);
        }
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

// A document declared Windows-1251 is written in UTF-8 without its declaration and converted
// here; the bytes are those libxml2 writes converting as it goes.
static std::optional<QByteArray> xmlHelperSave1251(xmlDocPtr doc)
{
    if (!XmlIsWin1251(reinterpret_cast<const char *>(doc->encoding)))
        return std::nullopt;
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = buffer != nullptr
                              ? xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_XML | XML_SAVE_NO_DECL)
                              : nullptr;
    const xmlChar *encoding = doc->encoding;
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0;
    if (save != nullptr)
        xmlSaveClose(save);
    // The saving puts its own encoding into the document for the time it writes.
    doc->encoding = encoding;
    std::optional<QByteArray> bytes;
    if (saved)
        bytes =
            XmlSavedDeclaration(reinterpret_cast<const char *>(doc->version),
                                reinterpret_cast<const char *>(doc->encoding), doc->standalone) +
            XmlUtf8ToWin1251(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                             xmlBufferLength(buffer));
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
    XmlWriteFile(fileName, SaveToString());
}

} // namespace tarn
