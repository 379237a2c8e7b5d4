#include "dbf_number.h"

#include <platform/core/decimal_digits.h>

#include <QtEndian>

#include <charconv>
#include <limits>
#include <string>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tarn {

// Up to 15 digits a mantissa and its power of ten are both exact doubles, so one division
// gives the correctly rounded value.
static constexpr int kDbfExactDigits = 15;
static constexpr double kDbfPow10[kDbfExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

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

#if defined(__x86_64__)

// Sixteen zero bytes, then sixteen 0xFF: loaded from kDbfByteMask + n, the last n bytes set.
alignas(16) static constexpr unsigned char kDbfByteMask[32] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Q_ALWAYS_INLINE static __m128i dbfLastBytes(int count)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kDbfByteMask + count));
}

Q_ALWAYS_INLINE static unsigned dbfBytesEqual(__m128i bytes, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// The number of sixteen digit values (0-9), one a byte, the first the most significant:
// pairs, then fours, then eights, as the known SIMD conversion does.
Q_ALWAYS_INLINE static quint64 dbfSixteenDigits(__m128i digits)
{
    const __m128i tens = _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)),
                                         _mm_set1_epi16(10));
    const __m128i pairs = _mm_add_epi16(tens, _mm_srli_epi16(digits, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | (1 << 16)));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | (1 << 16)));
    const quint64 both = quint64(_mm_cvtsi128_si64(eights));
    return (both & 0xFFFFFFFFu) * 100000000 + (both >> 32);
}

// The form writers leave, sixteen bytes at once: the field's last sixteen bytes hold blanks,
// then an optional minus, then digits with at most one point or comma among them, and end in
// a digit; a wider field is blank before them. Fifteen digits and a point are exact doubles
// divided once; sixteen digits have no point, and their conversion rounds correctly. Of a
// narrower field the bytes before it are read too and ignored. NaN for any other text, which
// the word-at-a-time parser takes.
double DbfCommonNumberAfterMargin(const char *data, int width)
{
    constexpr double notCommon = std::numeric_limits<double>::quiet_NaN();
    const char *const end = data + width;
    const char *const last16 = end - 16;
    for (const char *p = data; p < last16; p += 16) {
        // Overlaps the sixteen bytes read below when fewer than sixteen are left.
        const __m128i chunk = _mm_loadu_si128(
            reinterpret_cast<const __m128i *>(last16 - p >= 16 ? p : last16 - 16));
        if (dbfBytesEqual(chunk, ' ') != 0xFFFF)
            return notCommon;
    }
    const int inField = qMin(width, 16);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(last16));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned digits = unsigned(_mm_movemask_epi8(isDigit));
    // Bit i stands for byte i of the sixteen: the text is the field's bytes after its blanks.
    const unsigned text = (0xFFFFu << (16 - inField)) & ~dbfBytesEqual(bytes, ' ') & 0xFFFFu;
    const unsigned first = text & (0u - text);
    const unsigned minus = first & dbfBytesEqual(bytes, '-');
    const unsigned point = text & ~digits & ~minus;
    // Blanks only before the text, which ends in a digit, and one byte at most that is no
    // digit after the minus.
    if (text + first != 0x10000u || !(digits & 0x8000u) || (point & (point - 1)) != 0)
        return notCommon;
    __m128i number = _mm_and_si128(values, _mm_and_si128(isDigit, dbfLastBytes(inField)));
    int scale = 0;
    if (point) {
        const int at = qCountTrailingZeroBits(point);
        if (last16[at] != '.' && last16[at] != ',')
            return notCommon;
        // The digits before the point move up into its byte.
        scale = 15 - at;
        const __m128i after = dbfLastBytes(scale);
        number = _mm_or_si128(_mm_and_si128(number, after),
                              _mm_andnot_si128(after, _mm_slli_si128(number, 1)));
    }
    const double value = double(dbfSixteenDigits(number)) / kDbfPow10[scale];
    return minus ? -value : value;
}

#else

double DbfCommonNumberAfterMargin(const char *, int)
{
    return std::numeric_limits<double>::quiet_NaN();
}

#endif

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
