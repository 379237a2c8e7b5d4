#pragma once

#include <QString>

namespace tarn {

class TBcd;

// Amounts and quantities written out in Russian words for printed documents and XML. Number
// texts use the program's decimal separator (ProgramFormat().DecimalSeparator).

// The words of a number text: an optional "-", digits, optionally the separator and more digits.
// Modes:
//   0  roubles and kopecks in words: "двенадцать  руб. пять коп.";
//   1  the number in words, masculine; decimals as "и 5/10";
//   3  as 1 with feminine final units ("одна", "две");
//   4  rouble words with kopeck digits: "двенадцать  рублей 50 копеек";
//   any other mode works as 1.
// Words keep the trailing blank that each word carries ("двадцать одна "); zero is "ноль". A
// negative number starts with "- ". Throws EConvertError for more than 18 integer digits or a
// text that is not such a number.
QString NumberToWords(const QString &number, int mode);

// Mode 0: "Одна тысяча двести тридцать четыре рубля 56 копеек." (prefix and suffix around the
// words of the roubles); mode 1 or 3: prefix + NumberToWords of the value (up to 14 decimals) +
// suffix; mode 2: the digits "1234-56", or "100=" for whole roubles (no prefix or suffix). Runs
// of blanks become one blank. Any other mode gives an empty text. Throws EConvertError as
// NumberToWords does.
QString AmountToText(int mode, const QString &prefix, const QString &suffix, double value);

// prefix + NumberToWords of the exact value + suffix, blanks left as they are. Modes 0, 1, 3 and
// 4 only; any other mode throws EConvertError.
QString BCDToText(const TBcd &value, int mode, const QString &prefix, const QString &suffix);

// The ending that makes a masculine noun such as "элемент" agree with the count: "" (1, 21),
// "а" (2 to 4, 22), "ов" (5 to 20, 111). A negative count takes the ending of its magnitude.
QString RusPluralSuffix(qint64 count);

} // namespace tarn
