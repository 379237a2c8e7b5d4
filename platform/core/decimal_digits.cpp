/*
 * Rounds and carries on the ASCII digits themselves, so no binary floating point takes part.
 */
#include "decimal_digits.h"

namespace tarn {

void IncrementDecimalDigits(QByteArray &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.prepend('1');
}

void RoundDecimalDigits(QByteArray &digits, int &scale, int decimals)
{
    if (scale <= decimals) {
        digits.append(QByteArray(decimals - scale, '0'));
        scale = decimals;
        return;
    }
    const int drop = scale - decimals;
    // Padding leaves one digit after the cut: "7" with scale 3 and decimals 1 becomes "007", loses
    // "07" and ends as "0".
    if (digits.size() <= drop)
        digits.prepend(QByteArray(drop - digits.size() + 1, '0'));
    const bool roundUp = digits[digits.size() - drop] >= '5';
    digits.chop(drop);
    if (roundUp)
        IncrementDecimalDigits(digits);
    scale = decimals;
}

} // namespace tarn
