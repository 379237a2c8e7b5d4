#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tarn {

// The month (1 to 12) in the genitive, as in "5 января 2024"; empty for any other number.
QString RusMonthGenitive(int month);

// "05 января 2024г." for suffix "г." and padDay set ("5 января 2024г." without it); the suffix
// follows the year directly. An invalid (null) date gives defaultText.
QString DateToRusText(const QDate &date, const QString &suffix, const QString &defaultText,
                      bool padDay);

// A date and time as a document writes them, a wall-clock time: the local date-time, or, for a
// time the local zone skips when its clock is put forward ("2011-03-27 02:30:00" in Moscow),
// the same date and time without a zone (Qt::UTC), so that it is still valid and is written
// back as it came. Invalid only for an invalid date or time.
QDateTime WallClockDateTime(const QDate &date, const QTime &time);
// text read in format as QDateTime::fromString reads it, as a wall-clock time
// (WallClockDateTime); invalid when the text does not fit the format.
QDateTime WallClockFromString(const QString &text, const QString &format);

// Reads "<date> hh:mm:ss": the last eight characters are the time, everything before the blank
// that precedes them is a date in dateFormat (day, month and year in the order the format names
// them, "dd.mm.yy" or "dd.MM.yyyy", two- or four-digit year). Throws EConvertError for a bad part.
QDateTime StrToDateTimeFmt(const QString &dateFormat, const QString &text);

} // namespace tarn
