#include "xml_doc_helper.h"

#include "xml_library.h"
#include "xml_saved_form.h"

#include <QFile>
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
        const QByteArray declared = XmlDeclaredEncoding(QString::fromUtf8(bytes.left(400)));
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
