// Removal of elements that carry no data, which the peers' schemas do not accept as empty.

#include "xml_doc_helper.h"
#include "xml_file_utils.h"

#include <QFile>
#include <QSaveFile>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TXmlOpenElement
{
    qsizetype Start = 0;
    bool Empty = true;
};

// One pass over the text. Markup that is no element (comments, processing instructions, the
// declaration, the DOCTYPE) is passed over whole, so that it never stands on the stack in place
// of an element: a processing instruction inside an element would otherwise be "closed" by the
// element's end tag and the blanking would cut the document open.
class TXmlEmptyElementScanner
{
public:
    explicit TXmlEmptyElementScanner(QByteArray &text)
        : m_data(text.data())
        , m_length(text.size())
    {}

    void Run()
    {
        // The last two characters are never examined: the root's end tag is there, and the
        // root is kept anyway.
        qsizetype i = 0;
        while (i < m_length - 2) {
            switch (m_state) {
            case State::Content:
                i = content(i);
                break;
            case State::InTag:
                i = inTag(i);
                break;
            case State::InEndTag:
                if (m_data[i] == '>') {
                    close(i);
                    m_state = State::Content;
                }
                ++i;
                break;
            }
        }
    }

private:
    enum class State { Content, InTag, InEndTag };

    bool startsWith(qsizetype i, const char *prefix) const
    {
        const qsizetype n = qsizetype(qstrlen(prefix));
        return i + n <= m_length && std::equal(prefix, prefix + n, m_data + i);
    }
    // The position right after the next `terminator` from `from`, or the end.
    qsizetype after(qsizetype from, const char *terminator) const
    {
        const QByteArrayView rest(m_data + from, m_length - from);
        const qsizetype found = rest.indexOf(QByteArrayView(terminator));
        return found < 0 ? m_length : from + found + qsizetype(qstrlen(terminator));
    }
    static bool isBlank(char c)
    {
        return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
    }
    void markData()
    {
        if (!m_open.empty())
            m_open.back().Empty = false;
    }

    qsizetype content(qsizetype i)
    {
        const char c = m_data[i];
        if (c != '<') {
            if (!isBlank(c))
                markData();
            return i + 1;
        }
        if (startsWith(i, "<!--"))
            return after(i + 4, "-->");
        if (startsWith(i, "<![CDATA[")) {
            const qsizetype end = after(i + 9, "]]>");
            if (!std::all_of(m_data + i + 9, m_data + qMax(i + 9, end - 3), isBlank))
                markData();
            return end;
        }
        if (startsWith(i, "<?"))
            return after(i + 2, "?>");
        if (startsWith(i, "<!"))
            return afterDoctype(i + 2);
        if (startsWith(i, "</")) {
            m_state = State::InEndTag;
            return i + 2;
        }
        m_open.push_back({i, true});
        m_state = State::InTag;
        return i + 1;
    }

    qsizetype inTag(qsizetype i)
    {
        const char c = m_data[i];
        if (c == '"' || c == '\'') {
            // An attribute value may hold ">" and "/>" as they are.
            const char quote[2] = {c, '\0'};
            return after(i + 1, quote);
        }
        if (c == '/' && m_data[i + 1] == '>') {
            close(i + 1);
            m_state = State::Content;
            return i + 2;
        }
        if (c == '>')
            m_state = State::Content;
        return i + 1;
    }

    // A DOCTYPE with its internal subset in brackets.
    qsizetype afterDoctype(qsizetype i) const
    {
        while (i < m_length && m_data[i] != '>' && m_data[i] != '[')
            ++i;
        if (i < m_length && m_data[i] == '[') {
            i = after(i, "]");
            while (i < m_length && m_data[i] != '>')
                ++i;
        }
        return qMin(i + 1, m_length);
    }

    void close(qsizetype end)
    {
        if (m_open.empty())
            throw Exception(u"Число закрытий элементов более чем открытий"_s);
        const TXmlOpenElement element = m_open.back();
        m_open.pop_back();
        if (!element.Empty) {
            for (TXmlOpenElement &outer : m_open)
                outer.Empty = false;
        } else if (!m_open.empty()) {
            // The document element stays even without data: a document needs one.
            std::fill(m_data + element.Start, m_data + end + 1, ' ');
        }
    }

    char *m_data;
    qsizetype m_length;
    State m_state = State::Content;
    std::vector<TXmlOpenElement> m_open;
};

} // namespace

void RemoveEmptyElementsInText(QByteArray &text)
{
    TXmlEmptyElementScanner(text).Run();
}

void RemoveEmptyElementsInFile(const QString &inFile, const QString &outFile)
{
    QFile in(inFile);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»\r%2"_s.arg(inFile, in.errorString()));
    QByteArray bytes = in.readAll();
    in.close();
    RemoveEmptyElementsInText(bytes);
    QSaveFile out(outFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFileError(u"Не удалось создать файл «%1»\r%2"_s.arg(outFile, out.errorString()));
}

// The document as UTF-8 text, whatever encoding it declares.
static QByteArray emptyElementsUtf8(xmlDocPtr doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save =
        buffer != nullptr ? xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_XML) : nullptr;
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0;
    if (save != nullptr)
        xmlSaveClose(save);
    QByteArray bytes;
    if (saved)
        bytes = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)),
                           xmlBufferLength(buffer));
    if (buffer != nullptr)
        xmlBufferFree(buffer);
    if (!saved)
        throw Exception(u"Не удалось записать XML документ в кодировке «UTF-8»"_s);
    return bytes;
}

// Whether a text node is character data as its written form shows it: any character but a blank,
// tab or line feed (a carriage return is written as a character reference). Nothing: the node is
// blank, which reading the written text again may drop.
static bool emptyElementsTextHasData(const xmlChar *content)
{
    for (const xmlChar *c = content; c != nullptr && *c != 0; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return true;
    }
    return false;
}

// Whether the element holds character data in itself or below; sets unsure at the first node
// whose written form and reading back are not plainly known (CDATA, entity references, blank
// text) and at the first element without data.
static bool emptyElementsHasData(xmlNodePtr element, bool &unsure)
{
    bool data = false;
    for (xmlNodePtr child = element->children; child != nullptr && !unsure; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            if (emptyElementsHasData(child, unsure))
                data = true;
            else
                unsure = true;
            break;
        case XML_TEXT_NODE:
            if (emptyElementsTextHasData(child->content))
                data = true;
            else
                unsure = true;
            break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            break;
        default:
            unsure = true;
            break;
        }
    }
    return data;
}

// A document in which every element below the root holds data, with no blank text nodes and
// no DTD: its written text has nothing to blank, and reading that text again gives back the
// same document, so the pass can leave it as it is.
static bool emptyElementsNothingToRemove(xmlDocPtr doc)
{
    const xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root == nullptr || doc->intSubset != nullptr || doc->extSubset != nullptr)
        return false;
    bool unsure = false;
    emptyElementsHasData(root, unsure);
    return !unsure;
}

void TXMLDocHelper::RemoveEmptyElements()
{
    if (emptyElementsNothingToRemove(reinterpret_cast<xmlDocPtr>(docHandle())))
        return;
    // The pass runs over UTF-8: it blanks the same elements in any encoding that keeps ASCII as
    // it is, and a large document in its own encoding (Windows-1251) would be converted twice
    // more on the way. The encoding the document declares is kept for its saving.
    auto *doc = reinterpret_cast<xmlDocPtr>(docHandle());
    const QByteArray encoding = doc->encoding != nullptr
                                    ? QByteArray(reinterpret_cast<const char *>(doc->encoding))
                                    : QByteArray();
    QByteArray bytes = emptyElementsUtf8(doc);
    RemoveEmptyElementsInText(bytes);
    loadBytes(bytes, {}, false);
    if (GetValidateOnParse() && GetParseError().ErrorCode != 0)
        throw EXMLParse(GetParseError());
    doc = reinterpret_cast<xmlDocPtr>(docHandle());
    if (doc->encoding != nullptr)
        xmlFree(const_cast<xmlChar *>(doc->encoding));
    doc->encoding = encoding.isEmpty() ? nullptr : xmlStrdup(BAD_CAST encoding.constData());
}

} // namespace tarn
