#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <functional>
#include <optional>

namespace tarn {

// Dates and times as clerks type them into the date and time edits: Russian-style, with any
// separator, incomplete dates completed from today. Formats come from ProgramFormat(), never
// from the machine's locale. Any thread, except SetEditsToday (set it before edits are used).

// Today as the edits see it: the day an incomplete date is completed from, the calendar's
// start.
QDate EditsToday();
// Replaces the clock of EditsToday (a test pins the day); an empty function puts the system
// clock back.
void SetEditsToday(std::function<QDate()> today);

// The date of a time of day that has no date of its own (30.12.1899, the day the program's
// date-time values count from): what an edit writes for a date it cleared or never had.
QDate TimeOnlyDate();

// The characters that separate day, month and year in a typed date: blank , - . / and \.
QStringView DateWordSeparators();
// The characters that separate hours, minutes and seconds in a typed time: blank, the time
// separator, the decimal separator and the thousand separator.
QString TimeWordSeparators();
// The separator of the program's time format (":").
QChar ProgramTimeSeparator();

// Reads a typed date in the order of day, month and year of the program's short date format.
// A missing month or year is completed with the latest such date not after today ("5" on the
// 3rd is the 5th of the previous month); a year of one or two digits above twoDigitYearBasis is
// in the 1900s, otherwise in the 2000s. Digits alone, six or eight of them ("050324",
// "05032024"), are the whole date in the format's order. Mask blanks ("_") are ignored. Nothing
// when the text holds no day or the date does not exist.
std::optional<QDate> ParseDateText(QStringView text, int twoDigitYearBasis = 30);

// Reads "hours minutes seconds" separated by any of TimeWordSeparators(); missing minutes are
// 0, missing seconds defaultSeconds. Nothing for an empty text, hours that are no number, or a
// time that does not exist (24:00, 23:59:60).
std::optional<QTime> ParseTimeText(QStringView text, int defaultSeconds = 0);

} // namespace tarn
