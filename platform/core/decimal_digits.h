#pragma once

#include <QByteArray>

namespace tarn {

// Rounding of unsigned decimal numbers written as ASCII digits plus a count of digits after the
// point ("12345" with scale 2 is 123.45). Shared by the exact decimal type and the dBASE
// writer, so that both round the same way.

// Adds one to a run of ASCII digits, growing it on a carry out of the first digit ("999" gives
// "1000").
void IncrementDecimalDigits(QByteArray &digits);
// Brings digits and scale to exactly decimals (>= 0) digits after the point: rounds half away
// from zero (the sign does not take part) or appends zeros.
void RoundDecimalDigits(QByteArray &digits, int &scale, int decimals);

} // namespace tarn
