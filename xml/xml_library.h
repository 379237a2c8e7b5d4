#pragma once

#include <xml/xml_errors.h>
#include <xml/xml_node.h>

#include <QDate>
#include <QString>

namespace tarn {

class TBcd;

// What the library's own files share about libxml2 and libxslt. Not for callers outside the
// library.

// A node handle as libxml2's node (XmlNodePtr<xmlNode>(node)) and back.
template <class T> T *XmlNodePtr(const TXMLNode &node)
{
    return reinterpret_cast<T *>(node.Handle());
}
template <class T> TXMLNode XmlNodeHandle(T *node)
{
    return TXMLNode(reinterpret_cast<TXMLNodeHandle *>(node));
}

// Makes both libraries ready and locks them down, once per process (any thread may call it):
// no document, DTD, entity, schema part or style sheet is ever fetched over the network, no
// external DTD or external entity is ever loaded while another document is parsed, and style
// sheets may neither write files, create folders nor use the network.
void EnsureXmlLibrary();

// The options of every DOM parse of the library: no network, no DTD loading, no entity
// substitution, whitespace-only text between elements dropped (as the DOM documents the peers'
// programs were written against drop it), line numbers past 65535.
int SafeXmlParseOptions();

// Collects, on the calling thread, the first error libxml2 reports (validity and schema errors
// included) while the object lives, and keeps libxml2 from writing anything to stderr.
// Restores the previous handler when destroyed. Nested captures are allowed.
class TXmlErrorCapture final
{
public:
    TXmlErrorCapture();
    ~TXmlErrorCapture();
    TXmlErrorCapture(const TXmlErrorCapture &) = delete;
    TXmlErrorCapture &operator=(const TXmlErrorCapture &) = delete;

    bool HasError() const { return m_error.ErrorCode != 0; }
    const TXMLParseError &Error() const { return m_error; }
    // Called from the handler; public only for it.
    void Record(int code, int level, const QString &message, const QString &file, int line,
                int column);

private:
    TXMLParseError m_error;
    // libxml2's handlers of this thread before, as plain function pointers.
    void (*m_oldHandler)() = nullptr;
    void *m_oldContext = nullptr;
    void (*m_oldGenericHandler)() = nullptr;
    void *m_oldGenericContext = nullptr;
};

// The messages libxslt reported on the calling thread since the last call, one per line, and
// forgets them.
QString TakeXsltMessages();

// A node text as an exact decimal: every "." becomes the program's decimal separator first. An
// empty text gives the null decimal. A text that is no number throws EConvertError
// "Не удалось преобразовать значение тэга «path» "text" к числу".
TBcd XmlTextToBCD(const QString &text, const QString &pathText);
// A node text as QDate::fromString(text, "yyyy-MM-dd") reads it (an invalid date for one that
// does not read); the usual form, four, two and two digits, is read by hand.
QDate XmlTextToDate(const QString &text);

} // namespace tarn
