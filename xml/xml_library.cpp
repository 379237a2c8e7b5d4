#include "xml_library.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_text.h>

#include <QByteArray>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// libxml2 2.12 made the error argument const; both forms are in use on the machines we build on.
#if LIBXML_VERSION >= 21200
using TXmlErrorArg = const xmlError *;
#else
using TXmlErrorArg = xmlErrorPtr;
#endif

using TXmlAnyFunction = void (*)();

static xsltDocLoaderFunc &xmlLibraryOriginalXsltLoader()
{
    static xsltDocLoaderFunc loader = nullptr;
    return loader;
}

// Every document, DTD and entity libxml2 wants to open passes here. Only a document asked for
// on its own is opened (the parse of a file, a style sheet's import, a schema's include),
// never over the network. What one document drags in while it is parsed (an external DTD, an
// external entity, which is a parser context in the middle of its input or one created to
// substitute entities) is refused: that is how a received file would read local files into
// itself.
static xmlParserInputPtr xmlLibraryEntityLoader(const char *url, const char *id,
                                                xmlParserCtxtPtr ctxt)
{
    if (ctxt != nullptr &&
        (ctxt->inputNr > 0 ||
         (ctxt->options & (XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID)) != 0))
        return nullptr;
    if (url != nullptr) {
        const QByteArray location(url);
        const qsizetype scheme = location.indexOf("://");
        if (scheme >= 0 && location.left(scheme).toLower() != "file")
            return nullptr;
    }
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

// libxslt parses style sheets and documents with entity substitution and DTD loading on; its
// loads go through the library's own options instead.
static xmlDocPtr xmlLibraryXsltLoader(const xmlChar *uri, xmlDictPtr dict, int options, void *ctxt,
                                      xsltLoadType type)
{
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID);
    options |= XML_PARSE_NONET;
    return xmlLibraryOriginalXsltLoader()(uri, dict, options, ctxt, type);
}

static QByteArray &xmlLibraryXsltMessages()
{
    thread_local QByteArray messages;
    return messages;
}

static void xmlLibraryXsltError(void *, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    xmlLibraryXsltMessages().append(text);
}

static void xmlLibraryQuietGenericError(void *, const char *, ...) {}

void EnsureXmlLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(xmlLibraryEntityLoader);

        xmlLibraryOriginalXsltLoader() = xsltDocDefaultLoader;
        xsltSetLoaderFunc(xmlLibraryXsltLoader);
        xsltSetGenericErrorFunc(nullptr, xmlLibraryXsltError);

        // Kept for the whole run: the default preferences of every transformation.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs);
    });
}

int SafeXmlParseOptions()
{
    return XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES;
}

static void xmlLibraryCaptureError(void *context, TXmlErrorArg error)
{
    if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR)
        return;
    QString message = QString::fromUtf8(error->message).trimmed();
    static_cast<TXmlErrorCapture *>(context)->Record(
        error->code, int(error->level), message,
        error->file != nullptr ? QString::fromUtf8(error->file) : QString(), error->line,
        error->int2);
}

TXmlErrorCapture::TXmlErrorCapture()
{
    EnsureXmlLibrary();
    m_oldHandler = reinterpret_cast<TXmlAnyFunction>(xmlStructuredError);
    m_oldContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(this, xmlLibraryCaptureError);
    // Messages that bypass the structured handler must not reach stderr either.
    m_oldGenericHandler = reinterpret_cast<TXmlAnyFunction>(xmlGenericError);
    m_oldGenericContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, xmlLibraryQuietGenericError);
}

TXmlErrorCapture::~TXmlErrorCapture()
{
    xmlSetStructuredErrorFunc(m_oldContext, reinterpret_cast<xmlStructuredErrorFunc>(m_oldHandler));
    xmlSetGenericErrorFunc(m_oldGenericContext,
                           reinterpret_cast<xmlGenericErrorFunc>(m_oldGenericHandler));
}

void TXmlErrorCapture::Record(int code, int, const QString &message, const QString &file, int line,
                              int column)
{
    if (HasError())
        return;
    m_error.ErrorCode = code != 0 ? code : XML_ERR_INTERNAL_ERROR;
    m_error.Reason = message;
    m_error.Url = file;
    m_error.Line = line;
    m_error.LinePos = column;
}

QString TakeXsltMessages()
{
    QByteArray &messages = xmlLibraryXsltMessages();
    const QString text = QString::fromUtf8(messages).trimmed();
    messages.clear();
    return text;
}

TBcd XmlTextToBCD(const QString &text, const QString &pathText)
{
    if (text.isEmpty())
        return {};
    const QChar separator = ProgramFormat().DecimalSeparator;
    if (const std::optional<TBcd> value = TBcd::FromText(DotToDecimalSeparator(text), separator))
        return *value;
    throw EConvertError(
        u"Не удалось преобразовать значение тэга «%1» \"%2\" к числу"_s.arg(pathText, text));
}

QDate XmlTextToDate(const QString &text)
{
    // Qt's parser reads the format anew for every text, which costs more than the rest of a
    // value's reading.
    const auto digits = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year > 0 && month >= 0 && day >= 0) {
            const QDate date(year, month, day);
            if (date.isValid())
                return date;
        }
    }
    return QDate::fromString(text, u"yyyy-MM-dd"_s);
}

} // namespace tarn
