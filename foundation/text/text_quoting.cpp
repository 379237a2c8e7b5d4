/*
 * Turns values into program-formatted text and prepares text for embedding in other text.
 * VarToQuotedText builds on VarToText for the format and on EscapeQuotes for the quotes, while
 * CleanXMLText filters characters before handing them to TextToXMLEntities. The functions work on
 * copies and keep no state between calls.
 */
#include "text_quoting.h"

#include "number_text.h"

#include <foundation/core/program_locale.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EscapeQuotes(const QString &text, bool doubleQuotes, bool collapseBlanks)
{
    QString result = text;
    if (doubleQuotes)
        result.replace(u'"', u"\"\""_s);
    else
        result.replace(u'\'', u"''"_s);
    // Each character is replaced on its own, so a "\r\n" pair leaves two blanks unless
    // collapseBlanks joins them below.
    result.replace(u'\n', u' ');
    result.replace(u'\r', u' ');
    if (!collapseBlanks)
        return result;
    QString collapsed;
    collapsed.reserve(result.size());
    for (const QChar c : result) {
        if (c != u' ' || !collapsed.endsWith(u' '))
            collapsed += c;
    }
    return collapsed;
}

// A value's text as the program writes it, whatever the machine's locale.
QString VarToText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToProgramText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::QDate:
        return DateToProgramText(value.toDate());
    case QMetaType::QTime:
        return TimeToProgramText(value.toTime());
    case QMetaType::QDateTime:
        return DateTimeToProgramText(value.toDateTime());
    default:
        return value.toString();
    }
}

QString VarToQuotedText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return u"NULL"_s;
    const QString text = VarToText(value);
    // Catches values that are not null but write as nothing, such as an empty string.
    if (text.isEmpty())
        return u"NULL"_s;
    return u'"' + EscapeQuotes(text, false, false) + u'"';
}

QString XMLEntitiesToText(const QString &text)
{
    QString result = text;
    result.replace(u"&amp;"_s, u"&"_s);
    result.replace(u"&gt;"_s, u">"_s);
    result.replace(u"&lt;"_s, u"<"_s);
    return result;
}

QString TextToXMLEntities(const QString &text)
{
    QString result = text;
    // The ampersand has to go first: encoded last, it would also change the entities just written,
    // turning "<" into "&amp;lt;".
    result.replace(u"&"_s, u"&amp;"_s);
    result.replace(u">"_s, u"&gt;"_s);
    result.replace(u"<"_s, u"&lt;"_s);
    return result;
}

QString CleanXMLText(const QString &text, bool dropControlChars)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        // Tabs and line breaks fall below 32 as well, so "a", tab, "b" becomes "ab" or "a b".
        if (c.unicode() >= 32)
            cleaned += c;
        else if (!dropControlChars)
            cleaned += u' ';
    }
    return TextToXMLEntities(cleaned);
}

} // namespace tarn
