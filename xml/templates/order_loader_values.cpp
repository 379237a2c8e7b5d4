// Values and tags as the loader reads them: element texts to bound values, template tags,
// filter pairs.

#include "order_loader.h"

#include <foundation/text/bcd.h>
#include <foundation/text/decimal_text.h>
#include <foundation/text/rus_dates.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EValidateErorr::ClassName() const
{
    return u"EValidateErorr"_s;
}

// Each CR and each LF becomes a blank of its own, so a CRLF pair gives two. A text with none of
// the three characters is returned without any replacing.
static QString loaderPlainText(QString text)
{
    if (!text.contains(u'&') && !text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    text.replace(u"&amp;"_s, u"&"_s).replace(u"&gt;"_s, u">"_s).replace(u"&lt;"_s, u"<"_s);
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// pattern is what the value is parsed by; shown is only its spelling in the error message. Both
// date types come out with a time part.
static QString loaderDateText(const QString &value, const QString &pattern, const QString &shown)
{
    const QDateTime parsed = WallClockFromString(value, pattern);
    if (!parsed.isValid())
        throw EConvertError(u"'%1' is not a valid date (%2)"_s.arg(value, shown));
    return parsed.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Converts by the tag's type, matched exactly, and every result is text or a null text, numbers
// included. The column's own type matters only for NUMBER_BCD.
QVariant ValueToSQL(const QString &value, const QString &type, TFieldType column)
{
    // Tested before the type, so an empty value is NULL under every type name, even one that would
    // throw below.
    if (value.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    if (type.isEmpty())
        return loaderPlainText(value);
    if (type == u"DATETIME"_s)
        return loaderDateText(value, u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-mm-dd hh:nn:ss"_s);
    if (type == u"DATE"_s)
        return loaderDateText(value, u"yyyy-MM-dd"_s, u"yyyy-mm-dd"_s);
    if (type == u"NUMBER"_s) {
        // The database would take any text here; a number is all a NUMBER column may get.
        static const QRegularExpression number(u"^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"_s);
        QString text = value.trimmed();
        // Accepts "12", "-3,5" and ".5"; refuses "1e5" and "1 000". Outer blanks are dropped, so "
        // 12,5 " is stored as "12.5".
        if (!number.match(text).hasMatch())
            throw ELoadOrder(u"Неправильный формат числа [%1]. %2"_s.arg(value, u"Это не число"_s));
        return text.replace(u',', u'.');
    }
    if (type == u"NUMBER_BCD"_s) {
        // Both separators are accepted: "12.5" is checked as "12,5", and the error still quotes
        // the value as it was written.
        QString local = value;
        local.replace(u'.', u',');
        const QString why = CheckBCDText(local, 18, 14);
        if (!why.isEmpty())
            throw ELoadOrder(u"Неправильный формат числа [%1]. %2"_s.arg(value, why));
        // A text column keeps the number as written; a numeric one takes it with "." only (the
        // server refuses "12,5" there, and the file database would keep it as text).
        if (IsNumericType(column))
            if (const std::optional<TBcd> number = TBcd::FromText(local, u','))
                return number->ToText(u'.');
        return value;
    }
    static const QRegularExpression stringN(u"^STRING(\\d+)$"_s);
    const QRegularExpressionMatch cut = stringN.match(type);
    // The cut counts characters before entities are replaced: STRING7 keeps "A&amp;B" of
    // "A&amp;BCD" and gives "A&B".
    if (cut.hasMatch())
        return loaderPlainText(value.left(cut.captured(1).toInt()));
    throw ELoadOrder(
        u"Тип тега <%1> не опознан, невозможно преобразовать значение <%2>"_s.arg(type, value));
}

// Positions count from 1, and anything below that is taken as 1. When no complete tag follows, 0
// is returned and tagName and attrs stay untouched.
qsizetype NextTag(qsizetype from, const QString &text, QString &tagName, TTagAttributes &attrs)
{
    const std::optional<TTemplateTag> tag = FindTemplateTag(text, qMax<qsizetype>(from, 1) - 1);
    if (!tag)
        return 0;
    tagName = tag->Name;
    attrs = SplitTagAttributes(tag->RawAttributes, TTagQuotes::Keep);
    // End is the zero-based index after the ">", so one more makes it the next call's from.
    return tag->End + 1;
}

// "A==1" and "B==2" join as "A==1;B==2" with keepPrev and give just "B==2" without it. Double
// quotes are removed from the added part because the loader's attributes keep theirs.
QString AppendFilter(const QString &prev, const QString &next, bool keepPrev)
{
    QString result = keepPrev ? prev : QString();
    if (next.isEmpty())
        return result;
    QString added = next;
    added.remove(u'"');
    if (!result.isEmpty())
        result += u';';
    return result + added;
}

// Splits each part at its first "==": "A ==1;B==x==y" gives (A, 1) and (B, x==y). Names are
// trimmed and values are not; a part without "==" or with nothing before it is dropped.
QList<std::pair<QString, QString>> FilterPairs(const QString &filter)
{
    QList<std::pair<QString, QString>> pairs;
    for (const QString &part : filter.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype at = part.indexOf(u"=="_s);
        if (at > 0)
            pairs.append({part.left(at).trimmed(), part.mid(at + 2)});
    }
    return pairs;
}

} // namespace tarn
