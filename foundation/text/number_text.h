#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace tarn {

class TBcd;

// Number texts as users type them (either "," or "." before the decimals, blanks or either
// mark between groups) and as the program writes them. "The local decimal separator" below is
// the program's own, ProgramFormat().DecimalSeparator (","), never the machine's locale.

// Every "," and "." becomes the local decimal separator.
QString UnifyDecimalSeparator(const QString &text);
// Every "." becomes the local decimal separator.
QString DotToDecimalSeparator(const QString &text);

// UnifyDecimalSeparator, every blank removed, then read as a floating-point number (blanks at the
// ends, a sign and an exponent allowed). Throws EConvertError on any other text.
double StrToFloatAnySep(const QString &text);
// Read with "." as the separator or, failing that, with ","; inner blanks are not removed.
// Throws the EConvertError of the "," attempt when both fail.
double StrToFloatDotOrComma(const QString &text);

// The general text form of the value with the local decimal separator: at most 15 significant
// digits, plain up to 15 integer digits and down to 0.00001, otherwise as "1,5E20" / "1E-6".
QString FloatToProgramText(double value);
// FloatToProgramText with "." as the separator.
QString FloatToDotStr(double value);

// Trims the blanks, makes the rightmost "," or "." the separator and drops the others with every
// blank; when another mark to its left is the same character, the rightmost one was a group mark
// too and goes. "1 234,56", "1.234,56" and "1234.56" give 1234<separator>56; "1,234,567" gives
// 1234567.
QString NormalizeNumberText(const QString &text, QChar separator);
// NormalizeNumberText, then without trailing zeros after the separator and without a trailing
// separator ("12,50" gives "12,5", "3,00" gives "3").
QString StripNumberText(const QString &text, QChar separator);
// Normalised with "."; a text holding no "." comes back unchanged. digits = 0 keeps the integer
// part, digits > 0 keeps at most that many decimals (cut, not rounded), digits < 0 keeps the
// integer part with its last -digits digits turned into "0".
QString TruncateDecimals(const QString &text, int digits);

// StripNumberText with the local decimal separator, then read exactly; a text that does not read
// gives the null decimal (never throws).
TBcd TextToBCD(const QString &text);
bool IsNegativeNumberText(const QString &text);
// True also for any text that does not read as a number.
bool IsZeroNumberText(const QString &text);
bool IsZeroBCD(const TBcd &value);

} // namespace tarn
