#include "sax_reader.h"

#include "xml_library.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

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

// Reduces the reader's events to three for TSAXCommonReader: a leaf element ended (with its
// value), an element got its first child element, an element with children ended. Lives for
// one Parse: the name pointers it keys on belong to that parse's reader, which interns every
// name once.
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
    void Characters(const xmlChar *chars)
    {
        if (chars == nullptr)
            return;
        const char *text = reinterpret_cast<const char *>(chars);
        // Whitespace before a value would be dropped with the value's cleaning anyway.
        if (m_chars.empty()) {
            while (*text != '\0' && static_cast<unsigned char>(*text) <= 32)
                ++text;
        }
        m_chars.append(text);
    }

private:
    struct TFrame
    {
        const xmlChar *Name = nullptr;
        const QString *Text = nullptr; // owned by m_names
        bool NoChildYet = true;
    };
    struct TName
    {
        std::string Bytes;
        QString Text;
    };

    const QString &nameText(const xmlChar *name)
    {
        const auto found = m_names.find(name);
        if (found != m_names.end() && found->second.Bytes == reinterpret_cast<const char *>(name))
            return found->second.Text;
        const char *bytes = reinterpret_cast<const char *>(name);
        TName &entry = m_names[name];
        entry.Bytes = bytes;
        entry.Text = QString::fromUtf8(bytes);
        return entry.Text;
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
    std::unordered_map<const xmlChar *, TName> m_names;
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

// Runs the reader over the file into the handler; false when the parser failed. Text nodes are
// taken from the node itself: the reader's own node type of a text node looks for whitespace
// and walks every ancestor for xml:space, which costs more than the rest of the loop.
static bool saxReadAll(xmlTextReaderPtr reader, TSAXCommonHandler &handler)
{
    int result = 0;
    while ((result = xmlTextReaderRead(reader)) == 1) {
        const xmlNodePtr node = xmlTextReaderCurrentNode(reader);
        if (node == nullptr)
            continue;
        switch (node->type) {
        case XML_ELEMENT_NODE: {
            const xmlChar *name = xmlTextReaderConstLocalName(reader);
            if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_END_ELEMENT) {
                handler.EndElement(name);
                break;
            }
            handler.StartElement(name);
            if (xmlTextReaderIsEmptyElement(reader) == 1)
                handler.EndElement(name);
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            handler.Characters(node->content);
            break;
        default:
            break;
        }
    }
    return result == 0;
}

void TSAXCommonReader::Parse(const QString &fileName)
{
    m_xmlText.clear();
    m_lastError.clear();
    TXmlErrorCapture capture;
    // The options of xmllint's own streaming mode, without network, DTD or entities.
    const int options = XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_BIG_LINES;
    const std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(QFile::encodeName(fileName).constData(), nullptr, options),
        xmlFreeTextReader);
    if (!reader) {
        TXMLParseError error =
            capture.HasError()
                ? capture.Error()
                : TXMLParseError{XML_IO_LOAD_ERROR, u"Не удалось открыть файл"_s, {}, 0, 0};
        error.Url = fileName;
        throw EXMLParse(error, u"\r"_s);
    }
    TSAXCommonHandler handler(*this);
    bool read = false;
    try {
        read = saxReadAll(reader.get(), handler);
    } catch (...) {
        if (m_lastError.isEmpty())
            throw;
        const TXMLParseError stop{XML_ERR_USER_STOP,
                                  u"Чтение остановлено: ошибка обработки элемента"_s, fileName,
                                  xmlTextReaderGetParserLineNumber(reader.get()),
                                  xmlTextReaderGetParserColumnNumber(reader.get())};
        throw EXMLParse(stop, m_lastError + u'\r');
    }
    if (!read) {
        TXMLParseError error =
            capture.HasError()
                ? capture.Error()
                : TXMLParseError{XML_ERR_INTERNAL_ERROR, u"Ошибка чтения файла"_s, {}, 0, 0};
        error.Url = fileName;
        throw EXMLParse(error, u"\r"_s);
    }
}

} // namespace tarn
