#include "date_time_text.h"

#include <foundation/core/program_locale.h>

#include <QList>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::function<QDate()> &dttTodayFunction()
{
    static std::function<QDate()> today;
    return today;
}

QDate EditsToday()
{
    const std::function<QDate()> &today = dttTodayFunction();
    return today ? today() : QDate::currentDate();
}

void SetEditsToday(std::function<QDate()> today)
{
    dttTodayFunction() = std::move(today);
}

QDate TimeOnlyDate()
{
    return QDate(1899, 12, 30);
}

QStringView DateWordSeparators()
{
    return u" ,-./\\";
}

QChar ProgramTimeSeparator()
{
    for (const QChar c : ProgramFormat().TimeFormat) {
        if (!c.isLetter())
            return c;
    }
    return u':';
}

QString TimeWordSeparators()
{
    // Thousands are grouped with a no-break space in the program's texts; a clerk who types a
    // time on the numeric pad may use the decimal comma between hours and minutes.
    const QChar separators[] = {u' ', ProgramTimeSeparator(), ProgramFormat().DecimalSeparator,
                                QChar(0x00A0)};
    return QString(separators, std::size(separators));
}

// The words of text between runs of separators; empty words do not count.
static QList<QStringView> dttWords(QStringView text, QStringView separators)
{
    QList<QStringView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !separators.contains(text[i]))
            continue;
        if (i > start)
            words.append(text.mid(start, i - start));
        start = i + 1;
    }
    return words;
}

static std::optional<int> dttNumber(const QString &word)
{
    bool ok = false;
    const int value = word.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Position (0 to 2) of day, month and year in a typed date: the format's second and third
// words name theirs by their first letter; the part they leave is first.
struct TDatePartOrder
{
    int day = 0;
    int month = 1;
    int year = 2;
};

static TDatePartOrder dttPartOrder()
{
    const QString format = ProgramFormat().ShortDateFormat;
    const QList<QStringView> words = dttWords(format, DateWordSeparators());
    TDatePartOrder order{-1, -1, -1};
    for (int position = 1; position < 3 && position < words.size(); ++position) {
        switch (words[position].front().toLower().unicode()) {
        case u'd':
            order.day = position;
            break;
        case u'm':
            order.month = position;
            break;
        case u'y':
            order.year = position;
            break;
        default:
            break;
        }
    }
    int *parts[] = {&order.day, &order.month, &order.year};
    for (int *part : parts) {
        if (*part < 0) {
            *part = 0;
            break;
        }
    }
    if (order.day < 0 || order.month < 0 || order.year < 0)
        return {};
    return order;
}

// A date typed as digits alone, "05032024" or "050324": day and month two digits each and the
// year the rest, in the order of the program's format, as the masked edit would place them.
// Such a text as one word would be a day past any month: nothing else reads it.
static QStringList dttDigitsAsWords(const QString &digits, const TDatePartOrder &order)
{
    QStringList words(3);
    qsizetype at = 0;
    for (int position = 0; position < 3; ++position) {
        const qsizetype width = position == order.year ? digits.size() - 4 : 2;
        words[position] = digits.mid(at, width);
        at += width;
    }
    return words;
}

static bool dttOnlyDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<QDate> ParseDateText(QStringView text, int twoDigitYearBasis)
{
    const TDatePartOrder order = dttPartOrder();
    QStringList words;
    for (const QStringView word : dttWords(text, DateWordSeparators()))
        words.append(word.toString().remove(u'_').trimmed());
    if (words.size() == 1 && (words[0].size() == 6 || words[0].size() == 8) &&
        dttOnlyDigits(words[0]))
        words = dttDigitsAsWords(words[0], order);
    const auto wordAt = [&words](int position) {
        return position < words.size() ? words[position] : QString();
    };
    const QString dayText = wordAt(order.day);
    if (dayText.isEmpty())
        return std::nullopt;
    const QDate today = EditsToday();
    const int day = dttNumber(dayText).value_or(0);

    const std::optional<int> typedMonth = dttNumber(wordAt(order.month));
    int month = typedMonth.value_or(today.month() - (today.day() < day ? 1 : 0));

    const QString yearText = wordAt(order.year);
    int year = 0;
    if (const std::optional<int> typedYear = dttNumber(yearText)) {
        year = *typedYear;
        if (year < 100 && yearText.size() <= 2)
            year += year > twoDigitYearBasis ? 1900 : 2000;
    } else {
        year = today.year() - (today.month() < month ? 1 : 0);
        if (month < 1) {
            --year;
            month = 12;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> ParseTimeText(QStringView text, int defaultSeconds)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString separators = TimeWordSeparators();
    QStringList words;
    for (const QStringView word : dttWords(trimmed, separators))
        words.append(word.toString());
    const std::optional<int> hours = dttNumber(words.value(0));
    if (!hours)
        return std::nullopt;
    const int minutes = dttNumber(words.value(1)).value_or(0);
    const int seconds = dttNumber(words.value(2)).value_or(defaultSeconds);
    const QTime time(*hours, minutes, seconds);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace tarn
