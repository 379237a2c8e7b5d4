/*
 * Implements exact decimal arithmetic on strings of ASCII digits, with a separate sign and a count
 * of decimals. Values are built through the private constructor, which brings digits and sign into
 * one canonical form that the other methods rely on. It does not check the length: operations that
 * can grow a number build the result first, then test its precision and throw or return nothing.
 * Sums and comparisons first bring both operands to the larger scale, so that digits in the same
 * place line up.
 */
#include "bcd.h"

#include <platform/core/decimal_digits.h>
#include <platform/core/exceptions.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// QChar::isDigit would also accept digits of other scripts, which do not survive the narrowing to
// char in FromText.
static bool bcdIsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The larger of the two counts, because zeros right after the point are not stored: 0.05 is "5"
// with scale 2 and takes 2 digits, 12.50 is "1250" and takes 4.
static int bcdPrecisionOf(const QByteArray &digits, int scale)
{
    return std::max(int(digits.size()), scale);
}

static void bcdThrowOverflow()
{
    throw EConvertError(u"BCD overflow"_s);
}

// Strips leading zeros and turns an empty run into "0", so a value built here is never null. Zero
// loses its sign but keeps its scale: "-0.00" becomes "0" with scale 2.
TBcd::TBcd(bool negative, QByteArray digits, int scale)
    : m_negative(negative)
    , m_digits(std::move(digits))
    , m_scale(scale)
{
    qsizetype leading = 0;
    while (leading < m_digits.size() && m_digits[leading] == '0')
        ++leading;
    m_digits.remove(0, leading);
    if (m_digits.isEmpty()) {
        m_digits = "0";
        m_negative = false;
    }
}

std::optional<TBcd> TBcd::FromText(QStringView text, QChar separator)
{
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        ++pos;
    }
    QByteArray digits;
    digits.reserve(text.size());
    // -1 means that no separator has been met yet. It becomes 0 at the separator and then counts
    // digits, so a second separator falls through to the refusal.
    int scale = -1;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (bcdIsAsciiDigit(c)) {
            digits.append(char(c.unicode()));
            if (scale >= 0)
                ++scale;
        } else if (c == separator && scale < 0) {
            scale = 0;
        } else {
            return std::nullopt;
        }
    }
    // Catches an empty text, a lone sign and a lone separator.
    if (digits.isEmpty())
        return std::nullopt;
    scale = std::max(scale, 0);
    // Zeros after the point carry no value; drop them only when the number would not fit.
    while (scale > 0 && digits.endsWith('0') && bcdPrecisionOf(digits, scale) > MaxPrecision) {
        // For "1." followed by 70 zeros, 71 digits shrink to 64 and the scale from 70 to 63.
        digits.chop(1);
        --scale;
    }
    TBcd value(negative, std::move(digits), scale);
    // Tested after construction, when leading zeros are gone: 70 zeros followed by a 5 are read as
    // 5.
    if (value.Precision() > MaxPrecision)
        return std::nullopt;
    return value;
}

std::optional<TBcd> TBcd::FromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // "-d.dddddddddddddde+XX": 15 significant digits, correctly rounded, locale-free.
    char buffer[32];
    // The longest output, such as "-1.23456789012345e-308", has 22 characters, so the buffer
    // cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 14);
    const QByteArray text(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf('e');
    const bool negative = text.startsWith('-');
    QByteArray digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(1, 1); // the point after the first digit
    const int exponent = text.mid(e + 1).toInt();
    if (exponent + 1 > MaxPrecision)
        return std::nullopt;
    // The 15 digits are taken as a whole number, so the scale makes up for the exponent: 0.1 has
    // exponent -1 and scale 15, which Normalized cuts to "1" with scale 1. For 1e20 the scale is
    // -6, and six zeros are appended instead.
    int scale = 14 - exponent;
    if (scale < 0) {
        digits.append(QByteArray(-scale, '0'));
        scale = 0;
    }
    if (scale > MaxPrecision)
        RoundDecimalDigits(digits, scale, MaxPrecision);
    return TBcd(negative, std::move(digits), scale).Normalized();
}

QString TBcd::ToText(QChar separator) const
{
    if (IsNull())
        return u"0"_s;
    QByteArray digits = m_digits;
    if (m_scale > 0) {
        // Ensures at least one digit before the point: "5" with scale 2 is padded to "005" and
        // becomes "0.05".
        if (digits.size() <= m_scale)
            digits.prepend(QByteArray(m_scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - m_scale, '.');
    }
    QString text = QString::fromLatin1(digits);
    // The separator goes in after the conversion to QString because it may be a character that
    // does not fit in a byte.
    if (m_scale > 0)
        text[text.size() - m_scale - 1] = separator;
    return m_negative ? u'-' + text : text;
}

double TBcd::ToDouble() const
{
    return ToText(u'.').toDouble();
}

bool TBcd::IsZero() const
{
    return IsNull() || m_digits == "0";
}

int TBcd::Precision() const
{
    return IsNull() ? 0 : bcdPrecisionOf(m_digits, m_scale);
}

// The null decimal is rounded as "0", so the result is a real zero with the asked scale. The
// length is tested after rounding: 12345 with 60 decimals would need 65 digits and throws.
TBcd TBcd::RoundedTo(int decimals) const
{
    Q_ASSERT(decimals >= 0);
    QByteArray digits = IsNull() ? QByteArray("0") : m_digits;
    int scale = m_scale;
    RoundDecimalDigits(digits, scale, std::max(decimals, 0));
    const TBcd rounded(m_negative, std::move(digits), scale);
    if (rounded.Precision() > MaxPrecision)
        bcdThrowOverflow();
    return rounded;
}

TBcd TBcd::Normalized() const
{
    if (IsNull())
        return *this;
    if (IsZero())
        return TBcd(false, "0", 0);
    QByteArray digits = m_digits;
    int scale = m_scale;
    // Stops at scale 0, since zeros before the point carry value: 100 stays 100.
    while (scale > 0 && digits.size() > 1 && digits.endsWith('0')) {
        digits.chop(1);
        --scale;
    }
    return TBcd(m_negative, std::move(digits), scale);
}

TBcd TBcd::ScaledByPowerOf10(int exponent) const
{
    if (IsNull())
        return *this;
    QByteArray digits = m_digits;
    // Multiplying only moves the point while decimals last. 1.25 times 10^4 gives scale -2, so
    // "125" gets two zeros and scale 0; 5 times 10^-3 keeps "5" and gets scale 3.
    int scale = m_scale - exponent;
    if (scale < 0) {
        if (digits != "0")
            digits.append(QByteArray(-scale, '0'));
        scale = 0;
    }
    const TBcd scaled(m_negative, std::move(digits), scale);
    if (scaled.Precision() > MaxPrecision)
        bcdThrowOverflow();
    return scaled;
}

// The digits of a magnitude at a larger scale, padded on the left to width.
static QByteArray bcdAligned(const QByteArray &digits, int scale, int toScale, qsizetype width)
{
    QByteArray aligned = digits;
    aligned.append(QByteArray(toScale - scale, '0'));
    return aligned.rightJustified(width, '0');
}

// a + b or a - b (a >= b) of equally long digit runs, written into a.
static void bcdAddDigits(QByteArray &a, const QByteArray &b, bool subtract)
{
    int carry = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        int digit =
            subtract ? (a[i] - '0') - (b[i] - '0') - carry : (a[i] - '0') + (b[i] - '0') + carry;
        // The carry must be taken before digit is reduced to one place. In 100 - 001 the last
        // place gives -1, which becomes 9 with a borrow of 1; the next does the same, and the
        // result is 099.
        carry = subtract ? (digit < 0 ? 1 : 0) : digit / 10;
        digit = subtract ? (digit + 10) % 10 : digit % 10;
        a[i] = char('0' + digit);
    }
    // Only an addition can end with a carry, as a >= b rules out a last borrow. It is at most 1,
    // because 9 + 9 + 1 is 19.
    if (carry > 0)
        a.prepend('1');
}

TBcd operator+(const TBcd &a, const TBcd &b)
{
    const QByteArray zero("0");
    const QByteArray &digitsA = a.IsNull() ? zero : a.m_digits;
    const QByteArray &digitsB = b.IsNull() ? zero : b.m_digits;
    const int scale = std::max(a.m_scale, b.m_scale);
    // Both runs get the length of the longer one after scaling, as bcdAddDigits walks them by one
    // index. For 1.5 + 2.25 they are "150" and "225".
    const qsizetype width =
        std::max(digitsA.size() + (scale - a.m_scale), digitsB.size() + (scale - b.m_scale));
    QByteArray x = bcdAligned(digitsA, a.m_scale, scale, width);
    QByteArray y = bcdAligned(digitsB, b.m_scale, scale, width);
    bool negative = a.m_negative;
    if (a.m_negative == b.m_negative) {
        bcdAddDigits(x, y, false);
    } else if (x >= y) { // equal widths: the byte order is the numeric order
        bcdAddDigits(x, y, true);
    } else {
        // The smaller magnitude is subtracted from the larger, whose sign the result takes: -1.5 +
        // 2.25 computes 225 - 150 and gives 0.75.
        bcdAddDigits(y, x, true);
        x = std::move(y);
        negative = b.m_negative;
    }
    const TBcd sum(negative, std::move(x), scale);
    if (sum.Precision() > TBcd::MaxPrecision)
        bcdThrowOverflow();
    return sum;
}

TBcd TBcd::operator-() const
{
    if (IsNull())
        return *this;
    return TBcd(!m_negative, m_digits, m_scale);
}

TBcd operator-(const TBcd &a, const TBcd &b)
{
    return a + -b;
}

// Magnitudes compared at a common scale.
static std::weak_ordering bcdCompareMagnitudes(QByteArray a, int scaleA, QByteArray b, int scaleB)
{
    const int scale = std::max(scaleA, scaleB);
    a.append(QByteArray(scale - scaleA, '0'));
    b.append(QByteArray(scale - scaleB, '0'));
    const auto firstNonZero = [](const QByteArray &d) {
        qsizetype i = 0;
        while (i < d.size() && d[i] == '0')
            ++i;
        return i;
    };
    const qsizetype skipA = firstNonZero(a);
    const qsizetype skipB = firstNonZero(b);
    // Without leading zeros the longer run is the larger number: 2.5 and 10 become "25" and "100",
    // lengths 2 and 3. Zero has length 0 at any scale, so 0 and 0.00 are equal.
    const qsizetype lengthA = a.size() - skipA;
    const qsizetype lengthB = b.size() - skipB;
    if (lengthA != lengthB)
        return lengthA <=> lengthB;
    const int order = std::memcmp(a.constData() + skipA, b.constData() + skipB, size_t(lengthA));
    return order <=> 0;
}

std::weak_ordering operator<=>(const TBcd &a, const TBcd &b)
{
    const bool negativeA = a.m_negative && !a.IsZero();
    const bool negativeB = b.m_negative && !b.IsZero();
    if (negativeA != negativeB)
        return negativeA ? std::weak_ordering::less : std::weak_ordering::greater;
    const QByteArray zero("0");
    const std::weak_ordering magnitude =
        bcdCompareMagnitudes(a.IsNull() ? zero : a.m_digits, a.m_scale,
                             b.IsNull() ? zero : b.m_digits, b.m_scale);
    // Swapping the sides reverses the order for two negatives: 2 is greater than 1, so -2 is less
    // than -1.
    return negativeA ? 0 <=> magnitude : magnitude;
}

// Equality is by value: 1.5 equals 1.50 though their texts differ, and null equals zero. IsNull
// tells those two apart.
bool operator==(const TBcd &a, const TBcd &b)
{
    return (a <=> b) == 0;
}

} // namespace tarn
