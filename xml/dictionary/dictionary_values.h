#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tarn {

// How a column's values are written in a dictionary update file.
enum class TDictFieldType { Text, Date, Time, DateTime, Float, Blob };

// "ft_date", "ft_time", "ft_date_time", "ft_float", "ft_blob" in any letter case; anything
// else (absent included) is text.
TDictFieldType DictFieldTypeFromText(const QString &text);

// The value of one field_value text: dates as ddmmyyyy, times as hhnnss, date-times as
// ddmmyyyyhhnnss, numbers with "." as the separator, blobs as hexadecimal (two digits a byte),
// text with the entities that survived the parser (written twice over) replaced once more.
// An empty text of a non-text column is null. Throws EConvertError for a malformed value.
QVariant DecodeDictValue(TDictFieldType type, const QString &text);

// The update's release date: "dd.mm.yyyy hh:nn:ss" or the date alone, the year of two or four
// digits, blanks around ignored (the program's "dd.mm.yy" reading of a date and a time). Throws
// EConvertError.
QDateTime ParseDictReleaseDate(const QString &text);

} // namespace tarn
