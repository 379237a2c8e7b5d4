// XSL transformations of documents and files.

#include "xml_doc_helper.h"
#include "xml_file_utils.h"

#include "xml_library.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A compiled style sheet and what one run of it makes; frees everything.
class TXmlTransformRun
{
public:
    TXmlTransformRun() = default;
    ~TXmlTransformRun()
    {
        if (m_readPrefs != nullptr)
            xsltFreeSecurityPrefs(m_readPrefs);
        if (m_result != nullptr)
            xmlFreeDoc(m_result);
        if (m_context != nullptr)
            xsltFreeTransformContext(m_context);
        if (m_style != nullptr)
            xsltFreeStylesheet(m_style);
        else if (m_styleDoc != nullptr)
            xmlFreeDoc(m_styleDoc);
    }
    TXmlTransformRun(const TXmlTransformRun &) = delete;
    TXmlTransformRun &operator=(const TXmlTransformRun &) = delete;

    // A file when one of that name exists, else the text of a style sheet. Parsed without
    // entities and DTD like every document; imports and includes go through the guarded loader.
    void LoadStyle(const QString &styleSheet)
    {
        QByteArray bytes;
        QByteArray url;
        int options = SafeXmlParseOptions() & ~XML_PARSE_NOBLANKS;
        const QFileInfo info(styleSheet);
        if (styleSheet.size() < 4096 && info.isFile()) {
            QFile file(styleSheet);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(u"Не удалось открыть таблицу стилей «%1»\r%2"_s.arg(
                    styleSheet, file.errorString()));
            bytes = file.readAll();
            url = QFile::encodeName(info.absoluteFilePath());
        } else {
            bytes = styleSheet.toUtf8();
            options |= XML_PARSE_IGNORE_ENC;
        }
        m_styleDoc = xmlReadMemory(bytes.constData(), int(bytes.size()),
                                   url.isEmpty() ? nullptr : url.constData(), nullptr, options);
        if (m_styleDoc != nullptr)
            m_style = xsltParseStylesheetDoc(m_styleDoc);
        if (m_style == nullptr)
            fail(u"Не удалось загрузить таблицу стилей XSL"_s);
    }

    // document() of the run reads only files inside folder: the run gets preferences of its
    // own, the defaults with local reads checked by xmlTransformReadInside.
    void ConfineReads(const QString &folder)
    {
        m_readFolder = QFileInfo(folder).canonicalFilePath();
        m_readPrefs = xsltNewSecurityPrefs();
        if (m_readPrefs == nullptr)
            fail(u"Не удалось выполнить преобразование XSL"_s);
        xsltSetSecurityPrefs(m_readPrefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(m_readPrefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(m_readPrefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(m_readPrefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(m_readPrefs, XSLT_SECPREF_READ_FILE, readInside);
    }

    // The document transformed and written in `encoding`, which its declaration then names;
    // null: in the encoding and form xsl:output asks for, as xsltproc writes it.
    QByteArray Apply(xmlDocPtr doc, const char *encoding)
    {
        m_context = xsltNewTransformContext(m_style, doc);
        if (m_context == nullptr)
            fail(u"Не удалось выполнить преобразование XSL"_s);
        m_context->_private = &m_readFolder;
        xsltSetCtxtSecurityPrefs(m_readPrefs != nullptr ? m_readPrefs
                                                        : xsltGetDefaultSecurityPrefs(),
                                 m_context);
        m_result = xsltApplyStylesheetUser(m_style, doc, nullptr, nullptr, nullptr, m_context);
        if (m_result == nullptr || m_context->state != XSLT_STATE_OK)
            fail(u"Ошибка преобразования XSL"_s);
        // The text is written in the encoding the caller needs, whatever xsl:output asks for.
        xmlChar *oldEncoding = const_cast<xmlChar *>(m_style->encoding);
        if (encoding != nullptr)
            m_style->encoding = xmlStrdup(BAD_CAST encoding);
        xmlChar *text = nullptr;
        int length = 0;
        const int written = xsltSaveResultToString(&text, &length, m_result, m_style);
        if (encoding != nullptr) {
            xmlFree(const_cast<xmlChar *>(m_style->encoding));
            m_style->encoding = oldEncoding;
        }
        QByteArray bytes;
        if (text != nullptr) {
            bytes = QByteArray(reinterpret_cast<const char *>(text), length);
            xmlFree(text);
        }
        if (written < 0)
            fail(u"Не удалось записать результат преобразования XSL"_s);
        return bytes;
    }

private:
    // A local read of a confined run: a file that exists inside the run's folder, links
    // resolved, so that "../" and links lead nowhere else.
    static int readInside(xsltSecurityPrefsPtr, xsltTransformContextPtr context, const char *path)
    {
        if (context == nullptr || context->_private == nullptr || path == nullptr)
            return 0;
        const QString &folder = *static_cast<const QString *>(context->_private);
        const QString file = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
        return !folder.isEmpty() && file.startsWith(folder + u'/') ? 1 : 0;
    }

    [[noreturn]] void fail(const QString &what)
    {
        QString detail = m_capture.HasError() ? m_capture.Error().Reason : QString();
        const QString messages = TakeXsltMessages();
        if (!messages.isEmpty())
            detail += (detail.isEmpty() ? QString() : u"\r"_s) + messages;
        throw Exception(detail.isEmpty() ? what : what + u'\r' + detail);
    }

    TXmlErrorCapture m_capture;
    xmlDocPtr m_styleDoc = nullptr;
    xsltStylesheetPtr m_style = nullptr;
    xsltTransformContextPtr m_context = nullptr;
    xmlDocPtr m_result = nullptr;
    xsltSecurityPrefsPtr m_readPrefs = nullptr;
    QString m_readFolder;
};

} // namespace

static QByteArray xmlTransformDocument(const TXMLNode &root, const QString &styleSheet,
                                       const char *encoding, const QString &readFolder = {})
{
    if (!root)
        throw Exception(u"Преобразование XSL: документ пуст"_s);
    TakeXsltMessages();
    TXmlTransformRun run;
    run.LoadStyle(styleSheet);
    if (!readFolder.isEmpty())
        run.ConfineReads(readFolder);
    return run.Apply(XmlNodePtr<xmlNode>(root)->doc, encoding);
}

QString TXMLDocHelper::TransformNode(const QString &styleSheet) const
{
    // Handed over in memory as UTF-16 text, and declared so.
    const QByteArray bytes = xmlTransformDocument(GetDocumentElement(), styleSheet, "UTF-16");
    QStringDecoder decoder(QStringDecoder::Utf16);
    return decoder.decode(bytes);
}

// The XML file without validation; Exception "Ошибка открытия файла <file>." when it does not load.
static void xmlTransformLoadFile(TXMLDocHelper &doc, const QString &xmlFile)
{
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(xmlFile, false);
    if (doc.GetParseError().ErrorCode != 0)
        throw Exception(u"Ошибка открытия файла %1."_s.arg(xmlFile));
}

QByteArray TransformXMLFileToBytes(const QString &xmlFile, const QString &styleSheet,
                                   const QString &readFolder)
{
    TXMLDocHelper doc;
    xmlTransformLoadFile(doc, xmlFile);
    return xmlTransformDocument(doc.GetDocumentElement(), styleSheet, nullptr, readFolder);
}

void TransformXMLFile(const QString &xmlFile, const QString &xslFile, const QString &outFile)
{
    TXMLDocHelper doc;
    xmlTransformLoadFile(doc, xmlFile);
    const QByteArray bytes =
        xmlTransformDocument(doc.GetDocumentElement(), xslFile, "windows-1251");
    QSaveFile file(outFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(u"Не удалось создать файл «%1»\r%2"_s.arg(outFile, file.errorString()));
}

} // namespace tarn
