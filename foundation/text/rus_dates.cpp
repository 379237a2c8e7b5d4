#include "rus_dates.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>

#include <QTime>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString RusMonthGenitive(int month)
{
    static const char16_t *const names[] = {
        u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
        u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString DateToRusText(const QDate &date, const QString &suffix, const QString &defaultText,
                      bool padDay)
{
    if (!date.isValid())
        return defaultText;
    const QString day = padDay ? u"%1"_s.arg(date.day(), 2, 10, QChar(u'0'))
                               : QString::number(date.day());
    return day + u' ' + RusMonthGenitive(date.month()) + u' '
        + u"%1"_s.arg(date.year(), 4, 10, QChar(u'0')) + suffix;
}

// Two ASCII digits of text at position; -1 when they are not both digits.
static int rdTwoDigits(QStringView text, qsizetype position)
{
    const QChar high = text[position];
    const QChar low = text[position + 1];
    if (high < u'0' || high > u'9' || low < u'0' || low > u'9')
        return -1;
    return (high.unicode() - u'0') * 10 + (low.unicode() - u'0');
}

QDateTime WallClockDateTime(const QDate &date, const QTime &time)
{
    const QDateTime local(date, time);
    if (local.isValid() || !date.isValid() || !time.isValid())
        return local;
    return QDateTime(date, time, Qt::UTC);
}

QDateTime WallClockFromString(const QString &text, const QString &format)
{
    // Read without a zone first: the local zone would refuse the hour its clock skips.
    const QDateTime written = QDateTime::fromString(text + u" Z"_s, format + u" t"_s);
    return written.isValid() ? WallClockDateTime(written.date(), written.time()) : QDateTime();
}

QDateTime StrToDateTimeFmt(const QString &dateFormat, const QString &text)
{
    // A text too short to hold a date, a blank and the time is refused rather than read from
    // outside its bounds.
    if (text.size() < 10)
        throw EConvertError(u"'%1' is not a valid date and time"_s.arg(text));
    const QStringView tail = QStringView(text).right(8);
    const QTime time(rdTwoDigits(tail, 0), rdTwoDigits(tail, 3), rdTwoDigits(tail, 6));
    if (!time.isValid())
        throw EConvertError(u"'%1' is not a valid time"_s.arg(tail.toString()));
    const QString datePart = text.left(text.size() - 9);
    const std::optional<QDate> date = TextToDate(datePart, dateFormat);
    if (!date)
        throw EConvertError(u"'%1' is not a valid date"_s.arg(datePart));
    return WallClockDateTime(*date, time);
}

} // namespace tarn
