// The saved form of a rendered document made as it is rendered: the templater's markup and
// values go straight into Windows-1251 bytes, where the rendered text used to be parsed again
// only to prune, check and convert it. The rules are those of XmlStreamSavedForm's pass (which
// follow libxml2's parser), restated for a stream of markup and data: what the parser would
// judge otherwise, or what is in doubt, is declined and left to that pass.

#include "xml_saved_form_builder.h"

#include "xml_saved_form.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Deeper nesting, longer names and values are left to the parser's own limits and errors.
static constexpr std::size_t kSavedFormMaxDepth = 200;
static constexpr qsizetype kSavedFormMaxName = 1000;
static constexpr qsizetype kSavedFormMaxValue = 1000000;
// The bytes a builder with a sink gathers before handing them on: a few writes for a long
// document, and the buffer stays warm in the cache instead of growing through fresh memory.
static constexpr qsizetype kSavedFormSinkPiece = 256 * 1024;

static bool savedFormIsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Plain ASCII names without a prefix; any other name is the parsing path's.
static bool savedFormIsNameStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

static bool savedFormIsNameChar(char16_t c)
{
    return savedFormIsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// The open element's name, plain ASCII, against an end tag's.
static bool sameName(QStringView name, const char *open, qsizetype size)
{
    if (name.size() != size)
        return false;
    const char16_t *in = name.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i] != char16_t(uchar(open[i])))
            return false;
    }
    return true;
}

TXmlSavedFormBuilder::TXmlSavedFormBuilder(QIODevice *sink)
    : m_sink(sink)
{
    grow(1 << 16);
    m_open.reserve(64);
    m_attributes.reserve(8);
}

void TXmlSavedFormBuilder::grow(qsizetype bytes)
{
    // A failed write is the sink's to report (a save file does not commit after one).
    if (m_sink && m_size >= kSavedFormSinkPiece) {
        m_sink->write(m_data, m_size);
        m_size = 0;
        if (m_out.size() >= bytes)
            return;
    }
    m_out.resize(std::max(m_out.size() * 2, m_size + bytes));
    m_data = m_out.data();
}

void TXmlSavedFormBuilder::Declaration(QStringView version, QStringView encoding, int standalone)
{
    if (m_declined)
        return;
    // An encoding name is letters, digits and ".", "_", "-": anything after them (a NUL) would
    // pass the name's comparison and fail the parser.
    const bool encodingName =
        !encoding.isEmpty() && std::all_of(encoding.begin(), encoding.end(), [](QChar c) {
            return savedFormIsNameChar(c.unicode()) && c != u':';
        });
    m_encoding = encoding.toLatin1();
    if (m_started || version != u"1.0"_s || !encodingName ||
        !XmlIsWin1251(m_encoding.constData())) {
        Decline();
        return;
    }
    m_started = true;
    m_version = version.toLatin1();
    m_standalone = standalone;
    const QByteArray declaration =
        XmlSavedDeclaration(m_version.constData(), m_encoding.constData(), m_standalone);
    std::memcpy(room(declaration.size()), declaration.constData(), size_t(declaration.size()));
    m_size += declaration.size();
}

bool TXmlSavedFormBuilder::nameAccepted(QStringView name) const
{
    if (name.isEmpty() || name.size() > kSavedFormMaxName ||
        !savedFormIsNameStart(name.front().unicode()))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return savedFormIsNameChar(c.unicode()); });
}

// Names are plain ASCII here (nameAccepted).
void TXmlSavedFormBuilder::writeName(QStringView name)
{
    char *out = room(name.size());
    const char16_t *in = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(in[i]);
    m_size += name.size();
}

// nameAccepted and writeName in one pass: false, with nothing written, for a name refused.
bool TXmlSavedFormBuilder::writeAcceptedName(QStringView name)
{
    const qsizetype size = name.size();
    if (size == 0 || size > kSavedFormMaxName)
        return false;
    char *out = room(size);
    const char16_t *in = name.utf16();
    if (!savedFormIsNameStart(in[0]))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (!savedFormIsNameChar(in[i]))
            return false;
        out[i] = char(in[i]);
    }
    m_size += size;
    return true;
}

// Blank text ends at markup. The parser drops it between elements, except where the element
// already holds text, and where the blanks are all the element holds (a text node of blanks,
// which the tree path prunes).
void TXmlSavedFormBuilder::flushBlanks(bool beforeEndTag)
{
    m_afterCr = false;
    if (m_inText) {
        m_inText = false;
        return;
    }
    if (m_blanks.isEmpty())
        return;
    if (!m_open.empty()) {
        const TOpen &element = m_open.back();
        if (element.HadText || (element.TagOpen && beforeEndTag))
            Decline();
    }
    m_blanks.clear();
}

// A child of the open element: its start tag is closed.
void TXmlSavedFormBuilder::openContent()
{
    m_inStartTag = false;
    if (!m_open.empty() && m_open.back().TagOpen) {
        put('>');
        m_open.back().TagOpen = false;
    }
}

void TXmlSavedFormBuilder::StartElement(QStringView name)
{
    if (m_declined)
        return;
    flushBlanks(false);
    if (m_declined)
        return;
    m_started = true;
    if ((m_open.empty() && m_seenRoot) || m_open.size() >= kSavedFormMaxDepth) {
        Decline();
        return;
    }
    openContent();
    m_seenRoot = true;
    put('<');
    if (!writeAcceptedName(name)) {
        Decline();
        return;
    }
    const qsizetype nameAt = qsizetype(m_names.size());
    m_names.append(m_data + m_size - name.size(), size_t(name.size()));
    m_open.push_back({nameAt, name.size()});
    m_attributes.clear();
    m_inStartTag = true;
}

void TXmlSavedFormBuilder::Attribute(QStringView name, QStringView value)
{
    if (m_declined)
        return;
    // "xmlns" declares a namespace: the parsing path's.
    if (!m_inStartTag || !nameAccepted(name) || name == u"xmlns"_s ||
        value.size() > kSavedFormMaxValue ||
        std::find(m_attributes.begin(), m_attributes.end(), name) != m_attributes.end()) {
        Decline();
        return;
    }
    m_attributes.push_back(name);
    put(' ');
    writeName(name);
    put("=\"");
    m_afterCr = false;
    if (!writeData<true>(value)) {
        Decline();
        return;
    }
    m_afterCr = false;
    put('"');
}

void TXmlSavedFormBuilder::EndElement(QStringView name)
{
    if (m_declined)
        return;
    flushBlanks(true);
    if (m_declined)
        return;
    m_inStartTag = false;
    if (m_open.empty()) {
        Decline();
        return;
    }
    const TOpen open = m_open.back();
    if (!sameName(name, m_names.data() + open.NameAt, open.NameSize)) {
        Decline();
        return;
    }
    m_open.pop_back();
    m_names.resize(size_t(open.NameAt));
    // The tree path prunes elements below the root that hold no data.
    if (!m_open.empty() && !open.HasData) {
        Decline();
        return;
    }
    if (open.TagOpen) {
        put("/>");
    } else {
        put("</");
        writeName(name);
        put('>');
    }
    if (m_open.empty())
        put('\n');
    else
        m_open.back().HasData = true;
}

void TXmlSavedFormBuilder::Text(QStringView text)
{
    if (m_declined || text.isEmpty())
        return;
    m_started = true;
    m_inStartTag = false;
    if (m_inText) {
        if (!writeData<false>(text))
            Decline();
        return;
    }
    qsizetype lead = 0;
    while (lead < text.size() && savedFormIsBlank(text[lead].unicode()))
        ++lead;
    if (lead == text.size()) {
        m_blanks += text;
        return;
    }
    // Data outside the root is no XML. Blanks before a CR at the start of a text node are
    // judged by the parser apart from the data after them.
    m_blanks += text.first(lead);
    if (m_open.empty() || m_blanks.indexOf(u'\r', 1) > 0) {
        Decline();
        return;
    }
    openContent();
    TOpen &element = m_open.back();
    element.HadText = true;
    element.HasData = true;
    m_inText = true;
    if (!writeData<false>(m_blanks) || !writeData<false>(text.sliced(lead)))
        Decline();
    m_blanks.clear();
}

// As the parser reads the text and libxml2's saving writes it: a CR LF or a lone CR is a LF
// (a blank in an attribute, as are tab and LF there), markup characters are escaped, and a
// character the code page lacks is a character reference. Written straight into the room
// ahead, kMaxCharBytes a character at most ("&#1114111;").
template <bool Attribute> bool TXmlSavedFormBuilder::writeData(QStringView text)
{
    static constexpr qsizetype kMaxCharBytes = 10;
    static constexpr qsizetype kRoomChars = 256;
    const char16_t *p = text.utf16();
    const qsizetype size = text.size();
    char *out = room(std::min(size, kRoomChars) * kMaxCharBytes);
    char *limit = m_data + m_out.size();
    const auto append = [&out](const char *bytes, qsizetype count) {
        std::memcpy(out, bytes, size_t(count));
        out += count;
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (limit - out < kMaxCharBytes) {
            m_size = out - m_data;
            out = room(std::min(size - i, kRoomChars) * kMaxCharBytes);
            limit = m_data + m_out.size();
        }
        const char16_t c = p[i];
        if (c >= 0x20 && c < 0x80) {
            m_afterCr = false;
            switch (c) {
            case u'<':
                append("&lt;", 4);
                break;
            case u'>':
                append("&gt;", 4);
                break;
            case u'&':
                append("&amp;", 5);
                break;
            case u'"':
                if (Attribute)
                    append("&quot;", 6);
                else
                    *out++ = '"';
                break;
            default:
                *out++ = char(c);
                break;
            }
            continue;
        }
        if (c < 0x20) {
            if (c == u'\n' && m_afterCr) {
                m_afterCr = false;
                continue;
            }
            if (c != u'\n' && c != u'\r' && c != u'\t') {
                m_size = out - m_data;
                return false;
            }
            m_afterCr = c == u'\r';
            *out++ = Attribute ? ' ' : c == u'\t' ? '\t' : '\n';
            continue;
        }
        m_afterCr = false;
        char32_t code = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(p[i + 1])) {
                m_size = out - m_data;
                return false;
            }
            code = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            m_size = out - m_data;
            return false;
        }
        if (const char byte = XmlWin1251Byte(code)) {
            *out++ = byte;
            continue;
        }
        append("&#", 2);
        out = std::to_chars(out, limit, quint32(code)).ptr;
        *out++ = ';';
    }
    m_size = out - m_data;
    return true;
}

std::optional<QByteArray> TXmlSavedFormBuilder::Finish()
{
    if (!m_declined)
        flushBlanks(false);
    if (m_declined || !m_open.empty() || !m_seenRoot || m_encoding.isEmpty())
        return std::nullopt;
    m_out.truncate(m_size);
    m_data = nullptr;
    m_size = 0;
    return std::move(m_out);
}

// Reads one piece of template text into tokens.
class TXmlMarkupReader
{
public:
    explicit TXmlMarkupReader(QStringView text)
        : m_text(text)
    {}

    std::optional<TXmlMarkup> Read()
    {
        while (m_at < m_text.size()) {
            if (!(m_text[m_at] == u'<' ? readMarkup() : readText()))
                return std::nullopt;
        }
        return std::move(m_markup);
    }

private:
    using TKind = TXmlMarkup::TKind;

    bool at(QStringView what) const { return m_text.sliced(m_at).startsWith(what); }
    bool consume(QStringView what)
    {
        if (!at(what))
            return false;
        m_at += what.size();
        return true;
    }
    bool skipBlanks()
    {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && savedFormIsBlank(m_text[m_at].unicode()))
            ++m_at;
        return m_at > from;
    }
    void add(TKind kind, QString name, QString value = {}, int standalone = -1)
    {
        m_markup.m_tokens.append({kind, std::move(name), std::move(value), standalone});
    }

    // A name as far as it goes; the builder judges it.
    QString readName()
    {
        const qsizetype from = m_at;
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at].unicode();
            if (!savedFormIsNameChar(c) && c != u':' && c < 0x80)
                break;
            ++m_at;
        }
        return m_text.sliced(from, m_at - from).toString();
    }

    // One of the five predefined references, at "&".
    bool readReference(QString &into)
    {
        static constexpr std::pair<char16_t, const char16_t *> kReferences[] = {{u'<', u"&lt;"},
                                                                                {u'>', u"&gt;"},
                                                                                {u'&', u"&amp;"},
                                                                                {u'"', u"&quot;"},
                                                                                {u'\'', u"&apos;"}};
        for (const auto &[character, reference] : kReferences) {
            if (consume(QStringView(reference))) {
                into += QChar(character);
                return true;
            }
        }
        return false;
    }

    bool readText()
    {
        QString text;
        while (m_at < m_text.size() && m_text[m_at] != u'<') {
            if (m_text[m_at] == u'&') {
                if (!readReference(text))
                    return false;
                continue;
            }
            if (at(u"]]>"))
                return false;
            text += m_text[m_at++];
        }
        add(TKind::Text, {}, std::move(text));
        return true;
    }

    std::optional<QString> readQuoted(bool references)
    {
        if (m_at >= m_text.size() || (m_text[m_at] != u'"' && m_text[m_at] != u'\''))
            return std::nullopt;
        const QChar quote = m_text[m_at++];
        QString value;
        while (m_at < m_text.size() && m_text[m_at] != quote) {
            const QChar c = m_text[m_at];
            if (c == u'<' || (c == u'&' && !references))
                return std::nullopt;
            if (c == u'&') {
                if (!readReference(value))
                    return std::nullopt;
                continue;
            }
            value += c;
            ++m_at;
        }
        if (m_at >= m_text.size())
            return std::nullopt;
        ++m_at;
        return value;
    }

    // name = "value", blanks allowed around "=".
    std::optional<std::pair<QString, QString>> readPair(bool references)
    {
        QString name = readName();
        skipBlanks();
        if (name.isEmpty() || !consume(u"="))
            return std::nullopt;
        skipBlanks();
        std::optional<QString> value = readQuoted(references);
        if (!value)
            return std::nullopt;
        return std::pair{std::move(name), std::move(*value)};
    }

    // version, then encoding and standalone when given, in that order.
    bool readDeclaration()
    {
        QString version;
        QString encoding;
        int standalone = -1;
        int next = 0;
        for (;;) {
            const bool blank = skipBlanks();
            if (consume(u"?>"))
                break;
            std::optional<std::pair<QString, QString>> pair;
            if (!blank || !(pair = readPair(false)))
                return false;
            const auto &[name, value] = *pair;
            if (name == u"version" && next == 0) {
                version = value;
                next = 1;
            } else if (name == u"encoding" && next == 1) {
                encoding = value;
                next = 2;
            } else if (name == u"standalone" && next >= 1 && next < 3 &&
                       (value == u"yes" || value == u"no")) {
                standalone = value == u"yes" ? 1 : 0;
                next = 3;
            } else {
                return false;
            }
        }
        if (next == 0)
            return false;
        add(TKind::Declaration, std::move(version), std::move(encoding), standalone);
        return true;
    }

    bool readMarkup()
    {
        if (at(u"<?xml") && m_at + 5 < m_text.size() &&
            savedFormIsBlank(m_text[m_at + 5].unicode())) {
            m_at += 5;
            return readDeclaration();
        }
        if (at(u"<?") || at(u"<!"))
            return false;
        if (consume(u"</")) {
            QString name = readName();
            skipBlanks();
            if (name.isEmpty() || !consume(u">"))
                return false;
            add(TKind::End, std::move(name));
            return true;
        }
        ++m_at;
        const QString name = readName();
        if (name.isEmpty())
            return false;
        add(TKind::Start, name);
        for (;;) {
            const bool blank = skipBlanks();
            if (consume(u">"))
                return true;
            if (consume(u"/>")) {
                add(TKind::End, name);
                return true;
            }
            std::optional<std::pair<QString, QString>> pair;
            if (!blank || !(pair = readPair(true)))
                return false;
            add(TKind::Attribute, std::move(pair->first), std::move(pair->second));
        }
    }

    QStringView m_text;
    qsizetype m_at = 0;
    TXmlMarkup m_markup;
};

std::optional<TXmlMarkup> TXmlMarkup::Read(QStringView text)
{
    return TXmlMarkupReader(text).Read();
}

void TXmlMarkup::WriteTo(TXmlSavedFormBuilder &builder) const
{
    for (const TToken &token : m_tokens) {
        switch (token.Kind) {
        case TKind::Declaration:
            builder.Declaration(token.Name, token.Value, token.Standalone);
            break;
        case TKind::Start:
            builder.StartElement(token.Name);
            break;
        case TKind::Attribute:
            builder.Attribute(token.Name, token.Value);
            break;
        case TKind::End:
            builder.EndElement(token.Name);
            break;
        case TKind::Text:
            builder.Text(token.Value);
            break;
        }
    }
}

} // namespace tarn
