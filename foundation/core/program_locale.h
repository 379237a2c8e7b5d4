#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace tarn {

// The one set of number and date formats the program writes and reads, whatever the machine's
// locale: documents, logs and stored texts must read the same on every workstation. Nothing here
// consults QLocale or the C locale.
struct TProgramFormat
{
    QChar DecimalSeparator = u',';
    QChar DateSeparator = u'.';
    // Qt date/time format strings.
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("hh:mm:ss");
};

// The program's formats; the same object for the whole run, safe from any thread.
const TProgramFormat &ProgramFormat();

// "31.01.2024"; an invalid date gives an empty text.
QString DateToProgramText(const QDate &date);
// "09:05:00"; an invalid time gives an empty text.
QString TimeToProgramText(const QTime &time);
// "31.01.2024 09:05:00"; the time is left out when it is midnight exactly.
QString DateTimeToProgramText(const QDateTime &dateTime);

// Reads a date written with a day/month/year format such as "dd.MM.yyyy", "dd.mm.yy" or
// "yyyy-MM-dd": the text holds three numbers separated by any non-digits, taken in the order in
// which the format names day, month and year. A two-digit year falls within 50 years before or
// 49 after the current year. Nothing when the text is no valid date of that format.
std::optional<QDate> TextToDate(QStringView text, QStringView format);
// TextToDate with the program's short date format (day, month, year).
std::optional<QDate> ProgramTextToDate(QStringView text);
// "31.01.2024" with an optional " 09:05:00" (blanks around are ignored); an invalid date-time
// when the text is neither.
QDateTime ProgramTextToDateTime(const QString &text);

} // namespace tarn
