#include "dbf_number.h"

#include <platform/core/decimal_digits.h>

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace tarn {

static void dbfTrim(const char *&begin, const char *&end)
{
    while (begin < end && (*begin == ' ' || *begin == '\0'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\0'))
        --end;
}

static bool dbfAllStars(const char *begin, const char *end)
{
    for (const char *p = begin; p < end; ++p) {
        if (*p != '*')
            return false;
    }
    return true;
}

// Long mantissas, exponents and everything odd: from_chars on a normalised copy. Only the
// characters of a decimal number are let through, so "inf" and "nan" are no numbers here.
static TDbfNumberParse dbfParseSlow(const char *begin, const char *end, double &value)
{
    if (dbfAllStars(begin, end))
        return TDbfNumberParse::Blank;
    std::string text(begin, end);
    // One sign at most; from_chars itself takes "-" but not "+".
    if (text.size() > 1 && (text[0] == '+' || text[0] == '-') && (text[1] == '+' || text[1] == '-'))
        return TDbfNumberParse::Bad;
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    for (char &c : text) {
        if (c == ',')
            c = '.';
        else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' ||
                   c == 'E'))
            return TDbfNumberParse::Bad;
    }
    const char *first = text.data();
    const char *last = first + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    return ec == std::errc() && ptr == last ? TDbfNumberParse::Ok : TDbfNumberParse::Bad;
}

static TDbfNumberParse dbfParseCareful(const char *data, int width, double &value)
{
    const char *begin = data;
    const char *end = data + width;
    dbfTrim(begin, end);
    if (begin == end)
        return TDbfNumberParse::Blank;
    return dbfParseSlow(begin, end, value);
}

// The common form a character at a time: blanks, a sign, digits, a point, digits, blanks;
// anything else (NULs, stars, exponents, long mantissas, garbage) goes to the careful parser.
static TDbfNumberParse dbfParsePlain(const char *data, int width, double &value)
{
    const char *p = data;
    const char *const end = data + width;
    while (p < end && *p == ' ')
        ++p;
    if (p == end)
        return TDbfNumberParse::Blank;
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    const char *const digits = p;
    quint64 mantissa = 0;
    while (p < end && unsigned(*p - '0') < 10)
        mantissa = mantissa * 10 + unsigned(*p++ - '0');
    qsizetype count = p - digits;
    int scale = 0;
    if (p < end && (*p == '.' || *p == ',')) {
        const char *const fraction = ++p;
        while (p < end && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        scale = int(p - fraction);
        count += scale;
    }
    while (p < end && *p == ' ')
        ++p;
    // Leading zeros count here too: such texts are rare and the careful parser is exact.
    if (p != end || count == 0 || count > kDbfExactDigits)
        return dbfParseCareful(data, width, value);
    value = double(mantissa) / kDbfPow10[scale];
    if (negative)
        value = -value;
    return TDbfNumberParse::Ok;
}

// Eight characters as one word, the first in the lowest byte.
Q_ALWAYS_INLINE static quint64 dbfWord(const char *p)
{
    return qFromLittleEndian<quint64>(p);
}

static constexpr quint64 dbfEachByte(unsigned char c)
{
    return 0x0101010101010101ULL * c;
}

// The eight characters from p, or those up to end (at least one) followed by zero bytes, read
// as the field's last eight shifted down: the field must be eight wide at least.
Q_ALWAYS_INLINE static quint64 dbfWordAt(const char *p, const char *end)
{
    const qsizetype left = end - p;
    return left >= 8 ? dbfWord(p) : dbfWord(end - 8) >> (8 * (8 - left));
}

// How many of the eight characters of word, from the first, are digits. A byte is a digit
// when its high half is 3 and adding 6 keeps it so; a carry out of a byte that is no digit
// only reaches the bytes after it, which are not counted.
Q_ALWAYS_INLINE static int dbfLeadingDigits(quint64 word)
{
    const quint64 high = dbfEachByte(0xF0);
    const quint64 notDigit = ((word & high) ^ dbfEachByte('0')) |
                             (((word + dbfEachByte(6)) & high) ^ dbfEachByte('0'));
    return notDigit == 0 ? 8 : int(qCountTrailingZeroBits(notDigit) / 8);
}

// The value of the first count (1 to 8) digits of word: shifted so that they end the word,
// zeros before them, then combined pairwise (the known eight-digit conversion).
Q_ALWAYS_INLINE static quint64 dbfDigitsValue(quint64 word, int count)
{
    quint64 value = (word - dbfEachByte('0')) << (8 * (8 - count));
    value = value * 10 + (value >> 8);
    return (((value & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((value >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

static constexpr quint64 kDbfPow10Int[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Imports sum columns of millions of records, so the form nearly every writer leaves takes a
// few dozen instructions: blanks (skipped eight at a time), a sign, up to seven digits, and a
// point with up to seven digits, ending the field, each run of digits read as one word. Any
// other text goes to the plain parser, which reads the same numbers a character at a time.
TDbfNumberParse DbfParseNumber(const char *data, int width, double &value)
{
    const char *const end = data + width;
    const char *p = data;
    while (end - p >= 8) {
        const quint64 other = dbfWord(p) ^ dbfEachByte(' ');
        if (other != 0) {
            p += qCountTrailingZeroBits(other) / 8;
            break;
        }
        p += 8;
    }
    while (p < end && *p == ' ')
        ++p;
    if (p == end)
        return TDbfNumberParse::Blank;
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    if (width < 8 || p == end)
        return dbfParsePlain(data, width, value);
    const quint64 whole = dbfWordAt(p, end);
    const int wholeDigits = dbfLeadingDigits(whole);
    if (wholeDigits == 0 || wholeDigits == 8)
        return dbfParsePlain(data, width, value);
    quint64 mantissa = dbfDigitsValue(whole, wholeDigits);
    p += wholeDigits;
    int scale = 0;
    if (p < end && (*p == '.' || *p == ',') && ++p < end) {
        const quint64 fraction = dbfWordAt(p, end);
        scale = dbfLeadingDigits(fraction);
        if (scale == 8)
            return dbfParsePlain(data, width, value);
        if (scale > 0) {
            mantissa = mantissa * kDbfPow10Int[scale] + dbfDigitsValue(fraction, scale);
            p += scale;
        }
    }
    if (p != end)
        return dbfParsePlain(data, width, value);
    value = double(mantissa) / kDbfPow10[scale];
    if (negative)
        value = -value;
    return TDbfNumberParse::Ok;
}

TDbfFieldSpan DbfFieldSpan(int offset, int width, int decimals)
{
    TDbfFieldSpan span;
    span.Offset = offset;
    span.Width = width;
    span.Last16 = offset + width - 16;
    const int inField = qMin(width, 16);
    const int firstByte = 16 - inField;
    span.InFieldBits = (0xFFFFu << firstByte) & 0xFFFFu;
    // A point with a digit at least after it, inside the sixteen bytes.
    const int point = decimals > 0 && decimals < inField ? 15 - decimals : 16;
    const int scale = point < 16 ? decimals : 0;
    span.PointBit = point < 16 ? 1u << point : 0;
    for (int i = 0; i < 16; ++i) {
        span.PointOr[i] = i == point ? 2 : 0;
        span.Signs[i] = i == point ? '.' : '-';
    }
    span.Divisors[0] = kDbfPow10[scale];
    span.Divisors[1] = -kDbfPow10[scale];
    // A byte's digit has its power of ten in the number, one less left of the point. The
    // point's byte weighs anything: it reads as no digit, 0.
    const auto power = [&](int i) { return 15 - i - (i < point ? 1 : 0); };
    const auto tens = [](int n) {
        int result = 1;
        while (n-- > 0)
            result *= 10;
        return result;
    };
    // Each step's sum has the power of its last byte; the weight of the part before it is
    // the difference of the two powers.
    int pairPower[8];
    for (int pair = 0; pair < 8; ++pair) {
        const int a = 2 * pair;
        const int b = a + 1;
        const int x = a < firstByte ? 0 : tens(power(a) - power(b));
        const int y = b < firstByte ? 0 : 1;
        span.PairWeights[pair] = quint16(x * 256 + y);
        pairPower[pair] = power(b);
    }
    int fourPower[4];
    for (int four = 0; four < 4; ++four) {
        span.FourWeights[2 * four] = qint16(tens(pairPower[2 * four] - pairPower[2 * four + 1]));
        span.FourWeights[2 * four + 1] = 1;
        fourPower[four] = pairPower[2 * four + 1];
    }
    // Lanes 4-7 weigh the packed copy of the fours, which nothing reads.
    for (int eight = 0; eight < 4; ++eight) {
        span.EightWeights[2 * eight] =
            qint16(tens(fourPower[2 * (eight % 2)] - fourPower[2 * (eight % 2) + 1]));
        span.EightWeights[2 * eight + 1] = 1;
    }
    span.HalfWeights[0] = tens(fourPower[1] - fourPower[3]);
    span.HalfWeights[1] = 1;
    return span;
}

bool DbfCommonNumberOutOfLine(const char *record, const TDbfFieldSpan &span,
                              double &value) noexcept
{
    return DbfCommonNumberInline(record, span, value);
}

bool DbfBlanksUpTo(const char *begin, const char *end) noexcept
{
#if defined(__x86_64__)
    for (const char *p = begin; p < end; p += 16) {
        // Overlaps the last bytes checked when fewer than sixteen are left.
        const __m128i chunk =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - p >= 16 ? p : end - 16));
        if (DbfBytesEqual(chunk, ' ') != 0xFFFF)
            return false;
    }
    return true;
#else
    return std::all_of(begin, end, [](char c) { return c == ' '; });
#endif
}

TDbfNumberParse DbfNumberText(const char *data, int width, QByteArray &text)
{
    text.clear();
    double ignored = 0;
    const TDbfNumberParse parse = DbfParseNumber(data, width, ignored);
    if (parse != TDbfNumberParse::Ok)
        return parse;
    const char *begin = data;
    const char *end = data + width;
    dbfTrim(begin, end);
    if (*begin == '+')
        ++begin;
    text = QByteArray(begin, end - begin);
    text.replace(',', '.');
    return parse;
}

bool DbfRoundDecimalText(const QByteArray &source, int decimals, QByteArray &result)
{
    QByteArray text = source.trimmed();
    bool negative = false;
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.startsWith('-');
        text.remove(0, 1);
    }
    text.replace(',', '.');
    const qsizetype point = text.indexOf('.');
    QByteArray whole = point < 0 ? text : text.left(point);
    QByteArray fraction = point < 0 ? QByteArray() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    for (const QByteArray *part : {&whole, &fraction}) {
        for (const char c : *part) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    QByteArray digits = whole;
    digits.append(fraction);
    int scale = int(fraction.size());
    RoundDecimalDigits(digits, scale, decimals);
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    const bool zero = whole == "0" && fraction.count('0') == fraction.size();
    result = negative && !zero ? QByteArray("-") : QByteArray();
    result.append(whole);
    if (decimals > 0)
        result.append('.').append(fraction);
    return true;
}

} // namespace tarn
