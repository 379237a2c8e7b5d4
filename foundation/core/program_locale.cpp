/*
 * Converts dates and times to and from text by the one fixed format set of ProgramFormat. Reading
 * a date takes its digit runs and matches them to day, month and year by the order of these
 * letters in the format. Text that does not fit gives an empty optional or an invalid date-time,
 * never an exception.
 */
#include "program_locale.h"

#include <QVarLengthArray>

#include <algorithm>

namespace tarn {

const TProgramFormat &ProgramFormat()
{
    static const TProgramFormat format;
    return format;
}

QString DateToProgramText(const QDate &date)
{
    // QDate::toString with a format string writes numbers the C way, not by QLocale's default.
    return date.isValid() ? date.toString(ProgramFormat().ShortDateFormat) : QString();
}

QString TimeToProgramText(const QTime &time)
{
    return time.isValid() ? time.toString(ProgramFormat().TimeFormat) : QString();
}

QString DateTimeToProgramText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QString();
    const QString date = DateToProgramText(dateTime.date());
    // Nothing is lost by leaving midnight out: ProgramTextToDateTime reads a date alone as
    // midnight.
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + u' ' + TimeToProgramText(dateTime.time());
}

// Years written with one or two digits fall in a window of a hundred years around today, so
// that "24" is 2024 and "75" is 1975 during the 2020s.
static int plWindowedYear(int shortYear)
{
    // In 2025 the base is 1975: "75" stays 1975, while "74" first gives 1974, below the base, and
    // becomes 2074.
    const int centuryBase = QDate::currentDate().year() - 50;
    int year = shortYear + centuryBase / 100 * 100;
    if (year < centuryBase)
        year += 100;
    return year;
}

// The three runs of digits of a date text, one separator character between them; letters,
// empty parts and a fourth part refuse the text.
static std::optional<QVarLengthArray<QStringView, 3>> plDateNumbers(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    QVarLengthArray<QStringView, 3> numbers;
    qsizetype start = 0;
    // Goes one step past the end, so that the last number is closed by the same code as one before
    // a separator.
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i < trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9')
            continue;
        if (i < trimmed.size() && trimmed[i].isLetter())
            return std::nullopt;
        // An empty part shows as i == start: the second dot of "1..2024", or the end of "1.2.".
        if (i == start || numbers.size() == 3)
            return std::nullopt;
        numbers.append(trimmed.mid(start, i - start));
        start = i + 1;
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // The parts are views into the caller's text and are valid only as long as it is.
    return numbers;
}

std::optional<QDate> TextToDate(QStringView text, QStringView format)
{
    struct Part { qsizetype position; char16_t kind; };
    // Only the first place of each letter counts: "yyyy-MM-dd" gives y 0, m 5, d 8, so the year is
    // read first.
    Part order[3] = {{format.indexOf(u'd', 0, Qt::CaseInsensitive), u'd'},
                     {format.indexOf(u'm', 0, Qt::CaseInsensitive), u'm'},
                     {format.indexOf(u'y', 0, Qt::CaseInsensitive), u'y'}};
    if (std::any_of(std::begin(order), std::end(order), [](const Part &p) { return p.position < 0; }))
        return std::nullopt;
    std::sort(std::begin(order), std::end(order),
              [](const Part &a, const Part &b) { return a.position < b.position; });
    const auto numbers = plDateNumbers(text);
    if (!numbers)
        return std::nullopt;

    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QStringView number = (*numbers)[i];
        const int value = number.toInt();
        if (order[i].kind == u'y') {
            if (number.size() > 4)
                return std::nullopt;
            year = number.size() <= 2 ? plWindowedYear(value) : value;
            continue;
        }
        if (number.size() > 2)
            return std::nullopt;
        (order[i].kind == u'd' ? day : month) = value;
    }
    // QDate checks the numbers against the calendar, so 31.02.2024 is refused here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> ProgramTextToDate(QStringView text)
{
    return TextToDate(text, ProgramFormat().ShortDateFormat);
}

QDateTime ProgramTextToDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const std::optional<QDate> date = ProgramTextToDate(trimmed.section(u' ', 0, 0));
    if (!date)
        return {};
    const QString timeText = trimmed.section(u' ', 1).trimmed();
    if (timeText.isEmpty())
        return QDateTime(*date, QTime(0, 0));
    // A time that cannot be read spoils the whole result instead of passing for midnight.
    const QTime time = QTime::fromString(timeText, ProgramFormat().TimeFormat);
    return time.isValid() ? QDateTime(*date, time) : QDateTime();
}

} // namespace tarn
