#include "html_meta.h"

#include <foundation/text/number_text.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>
#include <xml/templates/template_tags.h>

#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The META tags stand in the document's head; a received file of any size is asked for them,
// so it costs no more than this.
static constexpr qint64 kHtmlMetaHeadBytes = qint64(1) << 20;

static QString htmlMetaReadUpper(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»\r%2"_s.arg(fileName, file.errorString()));
    QString text = FromWin1251(file.read(kHtmlMetaHeadBytes));
    // Cyrillic letters keep their case: the names and codes compared are Latin.
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

static bool htmlMetaIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A field as written: quote characters removed, and anything after the last closing quote
// dropped (so the ">" behind a quoted last value goes with it), then form-decoded.
static QString htmlMetaFieldValue(const QString &written)
{
    QString field = written;
    const qsizetype lastQuote = field.lastIndexOf(u'"');
    if (lastQuote >= 0 && field.count(u'"') % 2 == 0)
        field.truncate(lastQuote);
    field.remove(u'"');
    return DecodeFormValue(field);
}

// The fields of a tag's attribute text: separated by blanks and line breaks, a quoted part
// holding blanks stays in its field.
static QStringList htmlMetaFields(const QString &attributes)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (const QChar c : attributes) {
        if (c == u'"')
            inQuotes = !inQuotes;
        if (htmlMetaIsBlank(c) && !inQuotes) {
            if (!field.isEmpty())
                fields.append(htmlMetaFieldValue(field));
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty())
        fields.append(htmlMetaFieldValue(field));
    return fields;
}

void ReadHTMLMetaValues(const QString &fileName, QStringList &values)
{
    static const QString kMetaStart = u"<META "_s;
    const QString text = htmlMetaReadUpper(fileName);
    qsizetype start = text.indexOf(kMetaStart);
    while (start >= 0) {
        const qsizetype from = start + kMetaStart.size();
        const qsizetype close = text.indexOf(u'>', from);
        // A tag left open at the end of the file takes the rest of the text.
        const QString attributes = close < 0 ? text.mid(from) : text.mid(from, close - from + 1);
        QString name;
        QString content;
        for (const QString &field : htmlMetaFields(attributes)) {
            if (field.startsWith(u"NAME="_s))
                name = field.mid(5);
            else if (field.startsWith(u"CONTENT="_s))
                content = field.mid(8);
        }
        values.append(name + u'=' + content);
        if (close < 0)
            break;
        start = text.indexOf(kMetaStart, close + 1);
    }
}

static QString htmlMetaValueOf(const QStringList &values, const QString &metaName)
{
    for (const QString &line : values) {
        const qsizetype equals = line.indexOf(u'=');
        if (line.left(equals).compare(metaName, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

QString GetHTMLMetaValue(const QString &fileName, const QString &metaName)
{
    QStringList values;
    ReadHTMLMetaValues(fileName, values);
    return htmlMetaValueOf(values, metaName);
}

QString GetHTMLDocType(const QString &fileName)
{
    return GetHTMLMetaValue(fileName, u"QVT_DOCTYPE"_s);
}

QString GetHTMLOrientation(const QString &fileName)
{
    return GetHTMLMetaValue(fileName, u"ORIENTATION"_s);
}

THTMLMargins GetHTMLMargins(const QString &fileName)
{
    QStringList values;
    ReadHTMLMetaValues(fileName, values);
    auto margin = [&values](const QString &name) {
        const QString content = htmlMetaValueOf(values, name);
        return content.isEmpty() ? -1.0 : StrToFloatDotOrComma(content);
    };
    THTMLMargins margins;
    margins.Top = margin(u"MARGINTOP"_s);
    margins.Bottom = margin(u"MARGINBOTTOM"_s);
    margins.Left = margin(u"MARGINLEFT"_s);
    margins.Right = margin(u"MARGINRIGHT"_s);
    return margins;
}

} // namespace tarn
