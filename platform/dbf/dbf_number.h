#pragma once

#include <platform/dbf/dbf_number_fast.h>

#include <QByteArray>

namespace tarn {

// Numbers of N and F fields as dBASE stores them: right-aligned decimal text. Readers of other
// programs also meet "," for the point and a field of '*' where a value overflowed its width;
// both are read (the latter as blank).

enum class TDbfNumberParse {
    Ok,
    Blank,
    Bad,
};

// Parses width bytes at data in place, correctly rounded: texts of up to 15 digits by one
// division of exact values, longer ones and exponents through std::from_chars.
TDbfNumberParse DbfParseNumber(const char *data, int width, double &value);
// The same text as an exact decimal with "." and no "+" ("-12.50"); text is left empty for
// blanks.
TDbfNumberParse DbfNumberText(const char *data, int width, QByteArray &text);

// A decimal text ("12.345", "-7", "1,5") rounded half away from zero to decimals places and
// written with exactly that many ("12.35" for 2); false when text is not a plain decimal.
bool DbfRoundDecimalText(const QByteArray &text, int decimals, QByteArray &result);

} // namespace tarn
