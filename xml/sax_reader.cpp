#include "sax_reader.h"

#include "xml_library.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// UTF-8 as libxml2 hands it over (always valid) into UTF-16 at out. ASCII and two-byte
// sequences (Cyrillic) are decoded here, faster than a general decoder for short values; a
// longer sequence hands the rest to `rest`.
static QChar *saxDecodeUtf8(QChar *out, QByteArrayView bytes, QStringDecoder &rest)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = QChar(char16_t(c));
            ++p;
        } else if ((c & 0xE0) == 0xC0 && end - p >= 2) {
            *out++ = QChar(char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            return rest.appendToBuffer(out,
                                       QByteArrayView(reinterpret_cast<const char *>(p), end - p));
        }
    }
    return out;
}

// "<name>" or "</name>" with one resize of the text.
static void saxAppendTag(QString &text, const QString &name, bool closing)
{
    const qsizetype start = text.size();
    text.resize(start + name.size() + (closing ? 3 : 2));
    QChar *out = text.data() + start;
    *out++ = u'<';
    if (closing)
        *out++ = u'/';
    out = std::copy_n(name.constData(), name.size(), out);
    *out = u'>';
}

// Reduces the parser's events to three for TSAXCommonReader: a leaf element ended (with its
// value), an element got its first child element, an element with children ended. Lives for
// one Parse: the name pointers it keys on belong to that parse's dictionary, which interns
// every name once.
class TSAXCommonHandler final
{
public:
    explicit TSAXCommonHandler(TSAXCommonReader &reader)
        : m_reader(reader)
    {}

    void StartElement(const xmlChar *localName)
    {
        if (!m_stack.empty() && m_stack.back().NoChildYet) {
            m_stack.back().NoChildYet = false;
            m_reader.openElement(*m_stack.back().Text);
        }
        m_stack.push_back({localName, &nameText(localName), true});
    }

    void EndElement(const xmlChar *localName)
    {
        if (m_stack.empty())
            return;
        const TFrame frame = m_stack.back();
        if (frame.Name != localName && std::strcmp(reinterpret_cast<const char *>(frame.Name),
                                                   reinterpret_cast<const char *>(localName)) != 0)
            return;
        m_stack.pop_back();
        if (frame.NoChildYet)
            leaf(*frame.Text);
        else
            m_reader.closeElement(*frame.Text);
    }

    // Text is collected raw and cleaned once per value: how the parser splits a value (around
    // entities, CDATA sections, comments, buffer ends) never shows in the result.
    void Characters(const xmlChar *chars, int length)
    {
        const char *text = reinterpret_cast<const char *>(chars);
        const char *const end = text + length;
        // Whitespace before a value would be dropped with the value's cleaning anyway.
        if (m_chars.empty()) {
            while (text < end && static_cast<unsigned char>(*text) <= 32)
                ++text;
        }
        m_chars.append(text, end);
    }

private:
    struct TFrame
    {
        const xmlChar *Name = nullptr;
        const QString *Text = nullptr; // owned by m_names
        bool NoChildYet = true;
    };

    // The parser's dictionary keeps every name for the whole parse at one address.
    const QString &nameText(const xmlChar *name)
    {
        const auto found = m_names.find(name);
        if (found != m_names.end())
            return found->second;
        return m_names.emplace(name, QString::fromUtf8(reinterpret_cast<const char *>(name)))
            .first->second;
    }

    // Control characters dropped, blanks trimmed, markup characters escaped: the value as it
    // can stand in the rebuilt text. Most values need none of it and are decoded as they are.
    void leaf(const QString &name)
    {
        const char *data = m_chars.data();
        qsizetype first = 0;
        qsizetype end = qsizetype(m_chars.size());
        // Below code 33: dropped controls or trimmed blanks, as long as they stand at an end.
        while (first < end && static_cast<unsigned char>(data[first]) <= 32)
            ++first;
        while (end > first && static_cast<unsigned char>(data[end - 1]) <= 32)
            --end;
        bool plain = true;
        for (qsizetype i = first; i < end && plain; ++i) {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            plain = c >= 32 && c != '&' && c != '<' && c != '>';
        }
        if (!plain) {
            m_clean.clear();
            for (qsizetype i = first; i < end; ++i)
                appendCleaned(data[i]);
            data = m_clean.data();
            first = 0;
            end = qsizetype(m_clean.size());
        }
        appendLeaf(name, QByteArrayView(data + first, end - first));
        m_chars.clear();
    }

    void appendCleaned(char c)
    {
        switch (c) {
        case '&':
            m_clean += "&amp;";
            break;
        case '>':
            m_clean += "&gt;";
            break;
        case '<':
            m_clean += "&lt;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 32)
                m_clean.push_back(c);
        }
    }

    // "<name>value</name>" written straight into the reader's text: one resize, the value
    // decoded in place (UTF-16 never needs more units than UTF-8 has bytes).
    void appendLeaf(const QString &name, QByteArrayView value)
    {
        QString &text = m_reader.m_xmlText;
        const qsizetype nameSize = name.size();
        const qsizetype start = text.size();
        text.resize(start + 2 * nameSize + 5 + value.size());
        QChar *out = text.data() + start;
        *out++ = u'<';
        out = std::copy_n(name.constData(), nameSize, out);
        *out++ = u'>';
        out = saxDecodeUtf8(out, value, m_decoder);
        *out++ = u'<';
        *out++ = u'/';
        out = std::copy_n(name.constData(), nameSize, out);
        *out++ = u'>';
        text.resize(out - text.constData());
    }

    TSAXCommonReader &m_reader;
    std::vector<TFrame> m_stack;
    std::unordered_map<const xmlChar *, QString> m_names;
    std::string m_chars;
    std::string m_clean;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};

TSAXCommonReader::TSAXCommonReader() = default;
TSAXCommonReader::~TSAXCommonReader() = default;

void TSAXCommonReader::DoElement(const QString &, bool) {}

void TSAXCommonReader::callDoElement(const QString &name, bool isEnd)
{
    try {
        DoElement(name, isEnd);
    } catch (const Exception &error) {
        m_lastError = error.Message();
        throw;
    } catch (const std::exception &error) {
        m_lastError = QString::fromLocal8Bit(error.what());
        throw;
    }
}

void TSAXCommonReader::openElement(const QString &name)
{
    callDoElement(name, false);
    saxAppendTag(m_xmlText, name, false);
}

void TSAXCommonReader::closeElement(const QString &name)
{
    saxAppendTag(m_xmlText, name, true);
    callDoElement(name, true);
}

// The parser's events for the handler. Element and text events reach it from the document's
// own parser only: the parser also runs the content of a declared entity through these
// callbacks once, on another context, and that content is never part of the text (declared
// entities are not expanded). Nothing may throw through the parser's C frames: an exception of
// the reader stops the parser and is thrown again once it has returned.
struct TSAXParseRun
{
    xmlParserCtxtPtr Context = nullptr;
    TSAXCommonHandler *Handler = nullptr;
    std::exception_ptr Failure;

    static TSAXParseRun *Of(void *context)
    {
        const auto parser = static_cast<xmlParserCtxtPtr>(context);
        auto *run = static_cast<TSAXParseRun *>(parser->_private);
        return run != nullptr && run->Context == parser && !run->Failure ? run : nullptr;
    }

    template <typename Event>
    static void Deliver(void *context, Event event)
    {
        TSAXParseRun *run = Of(context);
        if (run == nullptr)
            return;
        try {
            event(*run->Handler);
        } catch (...) {
            run->Failure = std::current_exception();
            xmlStopParser(run->Context);
        }
    }
};

static void saxStartElement(void *context, const xmlChar *localName, const xmlChar *,
                            const xmlChar *, int, const xmlChar **, int, int, const xmlChar **)
{
    TSAXParseRun::Deliver(context, [localName](TSAXCommonHandler &handler) {
        handler.StartElement(localName);
    });
}

static void saxEndElement(void *context, const xmlChar *localName, const xmlChar *,
                          const xmlChar *)
{
    TSAXParseRun::Deliver(context, [localName](TSAXCommonHandler &handler) {
        handler.EndElement(localName);
    });
}

static void saxCharacters(void *context, const xmlChar *chars, int length)
{
    TSAXParseRun::Deliver(context, [chars, length](TSAXCommonHandler &handler) {
        handler.Characters(chars, length);
    });
}

// libxml2's own handler for the document and its declarations (so declared entities are known
// and stay unexpanded), with the element and text events of the reader: no tree is built for
// the elements, which is where a tree-building reader spends a third of its time.
static xmlSAXHandler saxHandler()
{
    xmlSAXHandler handler;
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = saxStartElement;
    handler.endElementNs = saxEndElement;
    handler.characters = saxCharacters;
    handler.ignorableWhitespace = saxCharacters;
    handler.cdataBlock = saxCharacters;
    handler.reference = nullptr;
    handler.comment = nullptr;
    handler.processingInstruction = nullptr;
    return handler;
}

void TSAXCommonReader::Parse(const QString &fileName)
{
    m_xmlText.clear();
    m_lastError.clear();
    TXmlErrorCapture capture;
    // The file is opened as libxml2's own readers open it; the encoding comes from the file.
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateFilename(
        QFile::encodeName(fileName).constData(), XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        TXMLParseError error =
            capture.HasError()
                ? capture.Error()
                : TXMLParseError{XML_IO_LOAD_ERROR, u"Не удалось открыть файл"_s, {}, 0, 0};
        error.Url = fileName;
        throw EXMLParse(error, u"\r"_s);
    }
    const std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlNewParserCtxt(), [](xmlParserCtxtPtr parser) {
            if (parser->myDoc != nullptr)
                xmlFreeDoc(parser->myDoc);
            xmlFreeParserCtxt(parser);
        });
    xmlParserInputPtr stream =
        context ? xmlNewIOInputStream(context.get(), input, XML_CHAR_ENCODING_NONE) : nullptr;
    if (stream == nullptr) {
        xmlFreeParserInputBuffer(input);
        throw EXMLParse(TXMLParseError{XML_ERR_NO_MEMORY, u"Ошибка чтения файла"_s, fileName, 0, 0},
                        u"\r"_s);
    }
    xmlParserCtxtPtr parser = context.get();
    inputPush(parser, stream);
    // The options of xmllint's own streaming mode, without network, DTD or entities.
    xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES);
    *parser->sax = saxHandler();

    TSAXCommonHandler handler(*this);
    TSAXParseRun run{parser, &handler, {}};
    parser->_private = &run;
    const int result = xmlParseDocument(parser);
    if (run.Failure) {
        try {
            std::rethrow_exception(run.Failure);
        } catch (...) {
            if (m_lastError.isEmpty())
                throw;
        }
        const TXMLParseError stop{XML_ERR_USER_STOP,
                                  u"Чтение остановлено: ошибка обработки элемента"_s, fileName,
                                  xmlSAX2GetLineNumber(parser), xmlSAX2GetColumnNumber(parser)};
        throw EXMLParse(stop, m_lastError + u'\r');
    }
    if (result != 0 || parser->wellFormed == 0) {
        TXMLParseError error =
            capture.HasError()
                ? capture.Error()
                : TXMLParseError{XML_ERR_INTERNAL_ERROR, u"Ошибка чтения файла"_s, {}, 0, 0};
        error.Url = fileName;
        throw EXMLParse(error, u"\r"_s);
    }
}

} // namespace tarn
