// The bytes libxml2's saving writes for a Windows-1251 document, made without its tree or its
// iconv conversion: a written batch order holds tens of thousands of values, and building,
// walking and converting the tree was most of the time of writing it.

#include "xml_saved_form.h"

#include "xml_library.h"

#include <platform/core/exceptions.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QSaveFile>

#include <iconv.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Windows-1251 by the system's converter (the one libxml2 uses), read once into a table.
class TWin1251Table
{
public:
    TWin1251Table()
    {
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
    // The byte of a code point from 0x80; 0 when Windows-1251 has none.
    char Byte(char32_t code) const { return code < m_bytes.size() ? m_bytes[code] : 0; }

private:
    std::array<char, 0x2200> m_bytes{}; // the highest code point of the code page is U+2122
    bool m_ready = false;
};

const TWin1251Table &win1251Table()
{
    static const TWin1251Table table;
    return table;
}

} // namespace

bool XmlIsWin1251(const char *encoding)
{
    return encoding != nullptr && qstricmp(encoding, "Windows-1251") == 0 && win1251Table().Ready();
}

char XmlWin1251Byte(char32_t code)
{
    return win1251Table().Byte(code);
}

QByteArray XmlUtf8ToWin1251(const char *data, qsizetype size)
{
    const TWin1251Table &table = win1251Table();
    QByteArray out(size, Qt::Uninitialized);
    char *o = out.data();
    qsizetype written = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *const end = p + size;
    while (p < end) {
        if (*p < 0x80) {
            o[written++] = char(*p++);
            continue;
        }
        char32_t code = 0;
        int length = 4;
        if ((*p & 0xE0) == 0xC0) {
            code = *p & 0x1F;
            length = 2;
        } else if ((*p & 0xF0) == 0xE0) {
            code = *p & 0x0F;
            length = 3;
        } else {
            code = *p & 0x07;
        }
        for (int i = 1; i < length && p + i < end; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        p += length;
        if (const char byte = table.Byte(code)) {
            o[written++] = byte;
            continue;
        }
        const QByteArray reference = "&#" + QByteArray::number(quint32(code)) + ';';
        // A reference is longer than the character's bytes: the output outgrows the input.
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

QByteArray XmlSavedDeclaration(const char *version, const char *encoding, int standalone)
{
    QByteArray text = "<?xml version=\"";
    text += version != nullptr ? version : "1.0";
    text += "\" encoding=\"";
    text += encoding;
    text += '"';
    if (standalone == 0)
        text += " standalone=\"no\"";
    else if (standalone == 1)
        text += " standalone=\"yes\"";
    text += "?>\n";
    return text;
}

namespace {

// One SAX pass writing what the tree path would save. The parser decides which blank text is
// dropped by looking at the node it builds under (its children, the first and the last); here
// no tree is built, so each open element stands for itself with a stand-in node whose first and
// last children are stand-ins of the right kind, and the parser decides exactly as it does for
// the tree.
class TSavedFormWriter
{
public:
    explicit TSavedFormWriter(xmlParserCtxtPtr parser)
        : m_parser(parser)
    {
        m_open.reserve(64);
        m_textChild.type = XML_TEXT_NODE;
        m_otherChild.type = XML_COMMENT_NODE;
    }

    std::optional<std::string> Run(qsizetype size)
    {
        m_out.reserve(size_t(size + size / 8));
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &startElement;
        handler.endElementNs = &endElement;
        handler.characters = &characters;
        handler.ignorableWhitespace = &ignorable;
        handler.comment = &comment;
        handler.processingInstruction = &instruction;
        handler.cdataBlock = &unsupported2;
        handler.reference = &unsupported1;
        handler.internalSubset = &unsupportedSubset;
        handler.externalSubset = &unsupportedSubset;
        handler.getEntity = &noEntity;
        // The options first: they install the tree's handlers, replaced here by this pass's.
        xmlCtxtUseOptions(m_parser, SafeXmlParseOptions() | XML_PARSE_IGNORE_ENC);
        xmlSAXHandlerPtr own = m_parser->sax;
        m_parser->sax = &handler;
        m_parser->userData = this;
        m_parser->replaceEntities = 0;
        xmlParseDocument(m_parser);
        m_parser->sax = own;
        m_parser->userData = m_parser;
        m_parser->node = nullptr;
        if (m_bail || !m_parser->wellFormed || m_seenRoot == false)
            return std::nullopt;
        return std::move(m_out);
    }

    const xmlChar *Version() const { return m_parser->version; }
    int Standalone() const { return m_parser->standalone; }

private:
    struct TOpen
    {
        xmlNode Node{}; // the stand-in the parser looks at
        const xmlChar *Name = nullptr;
        bool TagOpen = true; // ">" not written yet: no content so far
        bool HasData = false;
        // The text being written, one text node of the tree however many pieces it comes in.
        bool TextOpen = false;
        bool TextHasData = false;
    };

    static TSavedFormWriter &self(void *context)
    {
        return *static_cast<TSavedFormWriter *>(context);
    }

    void bail()
    {
        m_bail = true;
        xmlStopParser(m_parser);
    }

    // A text node of the tree with nothing but blanks is judged by the tree path's pruning.
    void endText(TOpen &open)
    {
        if (open.TextOpen && !open.TextHasData)
            bail();
        open.TextOpen = false;
        open.TextHasData = false;
    }

    // A child of the open element: closes its start tag and records the child's kind.
    void child(bool text)
    {
        if (m_open.empty())
            return;
        TOpen &parent = m_open.back();
        if (!text)
            endText(parent);
        if (parent.TagOpen) {
            m_out += '>';
            parent.TagOpen = false;
        }
        xmlNode *kind = text ? &m_textChild : &m_otherChild;
        if (parent.Node.children == nullptr)
            parent.Node.children = kind;
        parent.Node.last = kind;
    }

    // The characters libxml2's saving escapes in text and in attributes, and how.
    static const char *textEscape(xmlChar c)
    {
        switch (c) {
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '&':
            return "&amp;";
        case '\r':
            return "&#13;";
        default:
            return nullptr;
        }
    }
    static const char *attributeEscape(xmlChar c)
    {
        switch (c) {
        case '"':
            return "&quot;";
        case '\n':
            return "&#10;";
        case '\t':
            return "&#9;";
        default:
            return textEscape(c);
        }
    }

    // Runs without a character to escape are copied whole.
    template <const char *(*Escape)(xmlChar)> void escaped(const xmlChar *text, qsizetype length)
    {
        qsizetype from = 0;
        for (qsizetype i = 0; i < length; ++i) {
            if (const char *replacement = Escape(text[i])) {
                m_out.append(reinterpret_cast<const char *>(text) + from, size_t(i - from));
                m_out.append(replacement);
                from = i + 1;
            }
        }
        m_out.append(reinterpret_cast<const char *>(text) + from, size_t(length - from));
    }
    void escapeText(const xmlChar *text, qsizetype length) { escaped<&textEscape>(text, length); }
    void escapeAttribute(const xmlChar *text, qsizetype length)
    {
        escaped<&attributeEscape>(text, length);
    }

    // An attribute value as the parser hands it: a copy made for references holds them as
    // "&#38;" and the like (the tree decodes them); any other reference is left to the tree.
    bool writeAttributeValue(const xmlChar *value, const xmlChar *end)
    {
        if (*end != 0) {
            escapeAttribute(value, end - value);
            return true;
        }
        std::string decoded;
        for (const xmlChar *p = value; p < end; ++p) {
            if (*p != '&') {
                decoded += char(*p);
                continue;
            }
            if (p + 2 >= end || p[1] != '#')
                return false;
            const xmlChar *q = p + 2;
            const bool hex = *q == 'x';
            if (hex)
                ++q;
            uint code = 0;
            const xmlChar *digits = q;
            while (q < end && *q != ';') {
                const int digit = *q >= '0' && *q <= '9'          ? *q - '0'
                                  : hex && *q >= 'a' && *q <= 'f' ? *q - 'a' + 10
                                  : hex && *q >= 'A' && *q <= 'F' ? *q - 'A' + 10
                                                                  : -1;
                if (digit < 0 || code > 0x10FFFF)
                    return false;
                code = code * (hex ? 16 : 10) + uint(digit);
                ++q;
            }
            if (q >= end || q == digits || code == 0 || code > 0x10FFFF)
                return false;
            const char32_t character = char32_t(code);
            decoded += QString::fromUcs4(&character, 1).toStdString();
            p = q;
        }
        escapeAttribute(reinterpret_cast<const xmlChar *>(decoded.data()),
                        qsizetype(decoded.size()));
        return true;
    }

    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                             const xmlChar *, int namespaceCount, const xmlChar **,
                             int attributeCount, int defaultedCount, const xmlChar **attributes)
    {
        TSavedFormWriter &w = self(context);
        if (w.m_bail)
            return;
        if (prefix != nullptr || namespaceCount > 0 || defaultedCount > 0 ||
            (w.m_open.empty() && w.m_seenRoot)) {
            w.bail();
            return;
        }
        w.child(false);
        w.m_seenRoot = true;
        w.m_out += '<';
        w.m_out += reinterpret_cast<const char *>(localName);
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar **attribute = attributes + 5 * i;
            if (attribute[1] != nullptr) {
                w.bail();
                return;
            }
            w.m_out += ' ';
            w.m_out += reinterpret_cast<const char *>(attribute[0]);
            w.m_out += "=\"";
            if (!w.writeAttributeValue(attribute[3], attribute[4])) {
                w.bail();
                return;
            }
            w.m_out += '"';
        }
        // The parser holds only the innermost stand-in, set again at every push and pop.
        TOpen &open = w.m_open.emplace_back();
        open.Node.type = XML_ELEMENT_NODE;
        open.Node.name = localName;
        open.Name = localName;
        w.m_parser->node = &open.Node;
    }

    static void endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        TSavedFormWriter &w = self(context);
        if (w.m_bail || w.m_open.empty())
            return;
        TOpen open = w.m_open.back();
        w.m_open.pop_back();
        w.endText(open);
        if (w.m_bail)
            return;
        // The tree path prunes elements below the root that hold no data.
        if (!w.m_open.empty() && !open.HasData) {
            w.bail();
            return;
        }
        if (open.TagOpen) {
            w.m_out += "/>";
        } else {
            w.m_out += "</";
            w.m_out += reinterpret_cast<const char *>(open.Name);
            w.m_out += '>';
        }
        if (w.m_open.empty()) {
            w.m_out += '\n';
            w.m_parser->node = nullptr;
        } else {
            w.m_open.back().HasData = true;
            w.m_parser->node = &w.m_open.back().Node;
        }
    }

    static void characters(void *context, const xmlChar *text, int length)
    {
        TSavedFormWriter &w = self(context);
        if (w.m_bail || w.m_open.empty())
            return;
        bool data = false;
        for (int i = 0; i < length && !data; ++i)
            data = text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r';
        w.child(true);
        TOpen &open = w.m_open.back();
        open.TextOpen = true;
        if (data) {
            open.TextHasData = true;
            open.HasData = true;
        }
        w.escapeText(text, length);
    }

    static void ignorable(void *, const xmlChar *, int) {}

    static void comment(void *context, const xmlChar *text)
    {
        TSavedFormWriter &w = self(context);
        if (w.m_bail)
            return;
        w.child(false);
        w.m_out += "<!--";
        w.m_out += reinterpret_cast<const char *>(text);
        w.m_out += "-->";
        if (w.m_open.empty())
            w.m_out += '\n';
    }

    static void instruction(void *context, const xmlChar *target, const xmlChar *data)
    {
        TSavedFormWriter &w = self(context);
        if (w.m_bail)
            return;
        w.child(false);
        w.m_out += "<?";
        w.m_out += reinterpret_cast<const char *>(target);
        if (data != nullptr) {
            w.m_out += ' ';
            w.m_out += reinterpret_cast<const char *>(data);
        }
        w.m_out += "?>";
        if (w.m_open.empty())
            w.m_out += '\n';
    }

    static void unsupported1(void *context, const xmlChar *) { self(context).bail(); }
    static void unsupported2(void *context, const xmlChar *, int) { self(context).bail(); }
    static void unsupportedSubset(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        self(context).bail();
    }
    static xmlEntityPtr noEntity(void *context, const xmlChar *name)
    {
        // The predefined entities; any other is the tree path's.
        if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name))
            return predefined;
        self(context).bail();
        return nullptr;
    }

    xmlParserCtxtPtr m_parser;
    std::string m_out;
    std::vector<TOpen> m_open;
    xmlNode m_textChild{};
    xmlNode m_otherChild{};
    bool m_bail = false;
    bool m_seenRoot = false;
};

} // namespace

std::optional<QByteArray> XmlStreamSavedForm(const QByteArray &utf8)
{
    const QByteArray encoding = XmlDeclaredEncoding(QString::fromUtf8(utf8.left(400)));
    // Character references and CDATA read differently as text and as a tree: the pruning's
    // judgement of them is the tree path's.
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    if (!XmlIsWin1251(encoding.constData()) || text.find("&#") != std::string_view::npos ||
        text.find("<![CDATA[") != std::string_view::npos)
        return std::nullopt;
    TXmlErrorCapture capture;
    xmlParserCtxtPtr parser = xmlCreateMemoryParserCtxt(utf8.constData(), int(utf8.size()));
    if (parser == nullptr)
        return std::nullopt;
    TSavedFormWriter writer(parser);
    const std::optional<std::string> body = writer.Run(utf8.size());
    std::optional<QByteArray> bytes;
    if (body && !capture.HasError())
        bytes = XmlSavedDeclaration(reinterpret_cast<const char *>(writer.Version()),
                                    encoding.constData(), writer.Standalone()) +
                XmlUtf8ToWin1251(body->data(), qsizetype(body->size()));
    xmlFreeParserCtxt(parser);
    return bytes;
}

static EFileError xmlFileError(const QSaveFile &file)
{
    return EFileError(u"Не удалось создать файл «%1»\r%2"_s.arg(file.fileName(), file.errorString()));
}

void XmlWriteFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw xmlFileError(file);
    XmlCommitFile(file, bytes);
}

void XmlCommitFile(QSaveFile &file, const QByteArray &rest)
{
    if (file.write(rest) != rest.size() || !file.commit())
        throw xmlFileError(file);
}

} // namespace tarn
