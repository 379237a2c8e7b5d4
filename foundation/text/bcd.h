#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace tarn {

// An exact decimal number of up to 64 digits: a sign, the digits and the count of digits after
// the point (scale), kept as written ("12.50" keeps its scale 2). No arithmetic goes through
// double. The default value is the null decimal, which holds no digits, writes "0" and compares
// equal to zero. A plain value: copy it freely, across threads too.
class TBcd
{
public:
    static constexpr int MaxPrecision = 64;

    TBcd() = default;

    // Reads an optional "+" or "-", digits, and optionally the separator with more digits
    // (".5" and "5." are read too). No blanks, group separators or exponent. Nothing when the text
    // is not such a number or needs more than 64 digits (trailing zeros after the point are
    // dropped first when that makes it fit).
    static std::optional<TBcd> FromText(QStringView text, QChar separator = u'.');
    // The value rounded to the 15 significant digits a double holds reliably (0.1 gives 0.1),
    // then to 64 digits after the point at most. Nothing for infinities, NaN and values of more
    // than 64 integer digits.
    static std::optional<TBcd> FromDouble(double value);

    // "-1234.50": every digit of the scale is written; the null decimal writes "0".
    QString ToText(QChar separator = u'.') const;
    double ToDouble() const;

    bool IsNull() const { return m_digits.isEmpty(); }
    bool IsZero() const;
    bool IsNegative() const { return m_negative; }
    // Digits written, not counting a lone "0" before the point; 0 for the null decimal.
    int Precision() const;
    int Scale() const { return m_scale; }

    // Exactly `decimals` (>= 0) digits after the point: rounds half away from zero or appends
    // zeros. Throws EConvertError when the result needs more than 64 digits.
    TBcd RoundedTo(int decimals) const;
    // Without trailing zeros after the point: "12.50" gives 12.5, "3.00" gives 3.
    TBcd Normalized() const;
    // The value times ten to the power `exponent` (negative divides); exact. Throws EConvertError
    // when the result needs more than 64 digits.
    TBcd ScaledByPowerOf10(int exponent) const;

    // Exact sums; the result keeps the larger scale of the two ("1.5" + "2.25" gives "3.75").
    // The null decimal counts as zero. Throw EConvertError when the result needs more than 64
    // digits.
    friend TBcd operator+(const TBcd &a, const TBcd &b);
    friend TBcd operator-(const TBcd &a, const TBcd &b);
    TBcd &operator+=(const TBcd &other) { return *this = *this + other; }
    TBcd operator-() const;

    friend bool operator==(const TBcd &a, const TBcd &b);
    friend std::weak_ordering operator<=>(const TBcd &a, const TBcd &b);

private:
    TBcd(bool negative, QByteArray digits, int scale);

    bool m_negative = false;
    // The magnitude times 10^scale as ASCII digits without leading zeros ("0" for zero).
    QByteArray m_digits;
    int m_scale = 0;
};

} // namespace tarn
