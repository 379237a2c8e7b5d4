#pragma once

#include <QString>

namespace tarn {

class TBcd;

// Exact decimal texts as the decimal edits take them: digits, an optional leading "-" and the
// program's decimal separator (","). Any thread.

// Characters before the decimal separator (the whole text when there is none), not counting a
// leading sign; 0 for an empty text.
int IntDigitCount(const QString &text);

// Why text is not a decimal of at most maxIntDigits digits before the separator and maxDecimals
// after it; empty when it is one. An empty text, a lone "-" and zero (written with any number
// of digits) pass.
QString CheckBCDText(const QString &text, int maxIntDigits, int maxDecimals);

// The text in its plain form: without leading zeros before the separator and trailing zeros
// after it, with a "0" on the side of a bare separator ("00" gives "0", "-,5" gives "-0,5",
// "5," gives "5,0"). Not to be confused with the two-argument NormalizeNumberText, which
// unifies separators of free-typed numbers.
QString NormalizeNumberText(const QString &text);

// value with "," between thousands and "." before at most maxDecimals decimals (its own
// decimals when fewer), rounded half away from zero: 1234567.5 gives "1,234,567.5".
QString GroupedBcdText(const TBcd &value, int maxDecimals);

} // namespace tarn
