#pragma once

#include <foundation/text/text_quoting.h> // VarToText

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tarn {

// Small value helpers shared by the SQL-building and form code: conditional values, recoding
// tables, parts of texts, quoted lists, period starts and ends, a date in words. Stateless;
// any thread.

QString IIF(bool condition, const QString &whenTrue, const QString &whenFalse);
// IIF of the two values' texts (VarToText).
QString IIFVar(bool condition, const QVariant &whenTrue, const QVariant &whenFalse);
// Condition, value pairs: the value of the first condition that is true. An odd count throws
// Exception "Число параметров CASEIIF должно быть четно!"; no true condition throws Exception
// "OTHERWise для CaseIIF надо писать в последней паре с True в первом параметре" (both are
// program errors: a caller ends its pairs with (true, otherwise)).
QVariant CaseIIF(const QVariantList &conditionsAndValues);
// VarInArray: a null equals only a null.
bool IsVarInList(const QVariant &value, const QVariantList &values);

// The first count characters; none for a negative count.
QString StrLeft(const QString &text, qsizetype count);
// The last count characters (the whole text when count exceeds it); none for a negative count.
QString StrRight(const QString &text, qsizetype count);

// The element of to at the position of the first element of from that equals value (a null
// equals only a null); value itself when none does. Lists of different lengths throw Exception
// "Ошибка в программе! Не совпадают длины перекодирующих массивов!".
QVariant RecodeValue(const QVariant &value, const QVariantList &from, const QVariantList &to);

// Appends each item enclosed in quote to text, the items after the first of this call preceded
// by ", ". A quote inside an item is doubled, so the list reads back item by item. For lists of
// codes from the program; values from outside reach SQL only as bound parameters.
void AppendQuotedList(const QString &quote, const QStringList &items, QString &text);
// EscapeQuotes with the same arguments.
QString EscapeSQLText(const QString &text, bool doubleQuotes, bool collapseBlanks);

// Starts and ends of periods; an invalid date gives an invalid date.
QDate FirstDayOfMonth(const QDate &date);
// 1 January, 1 April, 1 July or 1 October.
QDate FirstDayOfQuarter(const QDate &date);
QDate FirstDayOfYear(const QDate &date);
QDate LastDayOfMonth(const QDate &date);

// "05 марта 2024": day of two digits, the month in the genitive, year of four digits. With a
// format, the text takes the place of its one "%s" ("%%" is a percent sign); a format with
// another specifier or a second "%s" throws EConvertError. An invalid date gives an empty text.
QString DateToGenitiveText(const QDate &date, const QString &format = {});

} // namespace tarn
