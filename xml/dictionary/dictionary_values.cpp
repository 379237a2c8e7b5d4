/*
 * Turns the texts of a dictionary update file into typed values. A column's declared type is first
 * mapped to a TDictFieldType, which then decides how DecodeDictValue reads the field texts of that
 * column. Dates and times pass two checks, length and digits first, calendar or clock second. A
 * malformed field value ends in EConvertError through one shared raiser, while the release date
 * goes through the program's general date reader.
 */
#include "dictionary_values.h"

#include <foundation/text/rus_dates.h>
#include <foundation/text/text_quoting.h>
#include <platform/core/exceptions.h>

#include <QByteArray>
#include <QLocale>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDictFieldType DictFieldTypeFromText(const QString &text)
{
    const QString type = text.toLower();
    if (type == u"ft_date"_s)
        return TDictFieldType::Date;
    if (type == u"ft_time"_s)
        return TDictFieldType::Time;
    if (type == u"ft_date_time"_s)
        return TDictFieldType::DateTime;
    if (type == u"ft_float"_s)
        return TDictFieldType::Float;
    if (type == u"ft_blob"_s)
        return TDictFieldType::Blob;
    return TDictFieldType::Text;
}

// Admits only ASCII 0 to 9 at the exact length. The toInt calls that follow would by themselves
// accept a sign or a leading blank, such as "+1".
static bool dictAllDigits(const QString &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

[[noreturn]] static void dictBadValue(const QString &text, const QString &what)
{
    throw EConvertError(u"«%1» не является допустимым значением (%2)"_s.arg(text, what));
}

static QDate dictDate(const QString &ddmmyyyy)
{
    // The digit check lets impossible dates through: 31022024 arrives here as year 2024, month 2,
    // day 31 and is refused by isValid.
    const QDate date(ddmmyyyy.mid(4, 4).toInt(), ddmmyyyy.mid(2, 2).toInt(),
                     ddmmyyyy.left(2).toInt());
    if (!date.isValid())
        dictBadValue(ddmmyyyy, u"дата"_s);
    return date;
}

static QTime dictTime(const QString &hhnnss)
{
    const QTime time(hhnnss.left(2).toInt(), hhnnss.mid(2, 2).toInt(), hhnnss.mid(4, 2).toInt());
    if (!time.isValid())
        dictBadValue(hhnnss, u"время"_s);
    return time;
}

QVariant DecodeDictValue(TDictFieldType type, const QString &text)
{
    // Text is handled before the empty check, so an empty text column stays a string instead of
    // becoming null.
    if (type == TDictFieldType::Text)
        return XMLEntitiesToText(text);
    if (text.isEmpty())
        return {};
    switch (type) {
    case TDictFieldType::Date:
        if (!dictAllDigits(text, 8))
            dictBadValue(text, u"дата"_s);
        return dictDate(text);
    case TDictFieldType::Time:
        if (!dictAllDigits(text, 6))
            dictBadValue(text, u"время"_s);
        return dictTime(text);
    case TDictFieldType::DateTime:
        if (!dictAllDigits(text, 14))
            dictBadValue(text, u"дата и время"_s);
        // 31012024153000 splits into 31012024 and 153000, giving 31 January 2024 15:30:00. An
        // error names only the half that failed.
        return QDateTime(dictDate(text.left(8)), dictTime(text.mid(8)));
    case TDictFieldType::Float: {
        bool ok = false;
        // The C locale keeps "." as the decimal separator whatever the user's regional settings.
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok)
            dictBadValue(text, u"число"_s);
        return value;
    }
    case TDictFieldType::Blob: {
        // Outer blanks go first, because the round trip below would count them as a mismatch; a
        // blank between digits is still refused.
        const QByteArray hex = text.trimmed().toLatin1();
        const auto decoded = QByteArray::fromHex(hex);
        // fromHex skips what is not a hex digit: insist on an exact round trip.
        if (hex.size() % 2 != 0 || decoded.toHex().compare(hex, Qt::CaseInsensitive) != 0)
            dictBadValue(text.left(32), u"шестнадцатеричный текст"_s);
        return decoded;
    }
    case TDictFieldType::Text:
        break;
    }
    return XMLEntitiesToText(text);
}

QDateTime ParseDictReleaseDate(const QString &source)
{
    // Blanks and line breaks around the text are the file's layout, not the date's; a date
    // alone is midnight. Both the receiving importers and the updater read it here, so an
    // update taken in can always be applied.
    QString text = source.trimmed();
    // A date alone has at most 10 characters, as in "31.01.2024", so anything shorter than 11 gets
    // a midnight time appended.
    if (text.size() < 11)
        text += u" 00:00:00"_s;
    try {
        return StrToDateTimeFmt(u"dd.mm.yy"_s, text);
    } catch (const EConvertError &) {
        // Replaces the date reader's own message and quotes the text as it was passed in, before
        // trimming.
        throw EConvertError(u"«%1» не является датой выпуска обновления"_s.arg(source));
    }
}

} // namespace tarn
