// Removal of elements that carry no data, which the peers' schemas do not accept as empty.

#include "xml_doc_helper.h"
#include "xml_file_utils.h"

#include <QFile>
#include <QSaveFile>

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

void TXMLDocHelper::RemoveEmptyElements()
{
    QByteArray bytes = SaveToString();
    RemoveEmptyElementsInText(bytes);
    loadBytes(bytes, {}, false);
    if (GetValidateOnParse() && GetParseError().ErrorCode != 0)
        throw EXMLParse(GetParseError());
}

} // namespace tarn
