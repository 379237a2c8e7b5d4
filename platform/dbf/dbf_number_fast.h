#pragma once

// The number parse on a table reader's per-record path, inline so that a loop over a column
// keeps its constants in registers and makes no call per record. The common form only; every
// other text is left to DbfParseNumber (dbf_number.h).

#include <QtGlobal>

#include <array>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tarn {

// Up to 15 digits a mantissa and its power of ten are both exact doubles, so one division
// gives the correctly rounded value.
inline constexpr int kDbfExactDigits = 15;
inline constexpr double kDbfPow10[kDbfExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The divisors of the sixteen-byte parse: those powers, then the same negated, so that a
// number with a minus divides by its negative power and takes its sign (a zero's too) with
// no step of its own.
inline constexpr auto kDbfSignedPow10 = [] {
    std::array<double, 2 * (kDbfExactDigits + 1)> divisors{};
    for (int i = 0; i <= kDbfExactDigits; ++i) {
        divisors[size_t(i)] = kDbfPow10[i];
        divisors[size_t(i + kDbfExactDigits + 1)] = -kDbfPow10[i];
    }
    return divisors;
}();

// Bytes a caller of DbfCommonNumber keeps readable before every record.
inline constexpr int kDbfNumberMargin = 15;

// Where a field lies in a record, with what the sixteen-byte number parse needs of it worked
// out once, when the table's header is read.
struct alignas(16) TDbfFieldSpan
{
    // Of the field's last sixteen bytes, 0xFF for each digit that stays in its byte: those
    // after the point of the field's decimals, or all of the field's when it has none.
    unsigned char KeptBytes[16] = {};
    // 0xFF for each byte that takes the digit before it, so that the point drops out: the
    // field's bytes up to its point but the first.
    unsigned char MovedBytes[16] = {};
    int Offset = 0;
    int Width = 0;
    // The offset of the field's last sixteen bytes: before the field when it is narrower.
    int Last16 = 0;
    // Bit i set when byte i of those sixteen belongs to the field.
    unsigned InFieldBits = 0;
    // The bit of the point's byte where the field's decimals put it; 0 without decimals (or
    // with more than the sixteen bytes hold), when the common form has no point.
    unsigned PointBit = 0;
    // The digits after that point.
    int Scale = 0;
};
TDbfFieldSpan DbfFieldSpan(int offset, int width, int decimals);

// Whether the bytes from begin up to end, sixteen or more, are all blanks: the part of a wide
// field before its last sixteen bytes.
bool DbfBlanksUpTo(const char *begin, const char *end) noexcept;

#if defined(__x86_64__)

Q_ALWAYS_INLINE unsigned DbfBytesEqual(__m128i bytes, char c)
{
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// The number of sixteen digit values (0-9), one a byte, the first the most significant, as
// a double: pairs, then fours, then eights, as the known SIMD conversion does, and the two
// eights converted together. A pair's two bytes as one 16-bit lane a + 256 b, times 2561, hold
// 10 a + b in their high byte. The first eight times 1e8 is exact (a multiple of 2^8 whose
// other factor is below 2^53), so the sum with the last eight rounds once, as the conversion
// of the whole number would.
Q_ALWAYS_INLINE double DbfSixteenDigits(__m128i digits)
{
    __m128i tens = _mm_set1_epi16(2561);
    // Kept a multiply: GCC would make it four shifts and adds.
    asm("" : "+x"(tens));
    const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, tens), 8);
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | (1 << 16)));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 | (1 << 16)));
    const __m128d halves = _mm_mul_pd(_mm_cvtepi32_pd(eights), _mm_set_pd(1, 1e8));
    return _mm_cvtsd_f64(_mm_add_sd(halves, _mm_unpackhi_pd(halves, halves)));
}

// Reads into value the form writers leave (blanks, a minus, digits with a point or comma where
// the field's decimals put it, ending the field) of the field span in the record at record,
// which has kDbfNumberMargin readable bytes of any content before it, as inside a table's
// records; false for every other text (blanks, a point elsewhere or none in a field with
// decimals), which DbfParseNumber then reads.
//
// Sixteen bytes at once: the field's last sixteen bytes hold blanks, then an optional minus,
// then digits with the point in its place among them, and end in a digit; a wider field is
// blank before them. Fifteen digits and a point are exact doubles divided once; sixteen digits
// have no point, and their conversion rounds correctly. Of a narrower field the bytes before
// it are read too and ignored. The point's place is known, so the digits close over it by
// masks made with the span, and nothing waits on where the text puts it.
Q_ALWAYS_INLINE bool DbfCommonNumberInline(const char *record, const TDbfFieldSpan &span,
                                           double &value)
{
    constexpr bool notCommon = false;
    const char *const last16 = record + span.Last16;
    if (span.Width > 16 && !DbfBlanksUpTo(record + span.Offset, last16)) [[unlikely]]
        return notCommon;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(last16));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned digits = unsigned(_mm_movemask_epi8(isDigit));
    // Bit i stands for byte i of the sixteen: the text is the field's bytes after its blanks.
    const unsigned text = span.InFieldBits & ~DbfBytesEqual(bytes, ' ');
    const unsigned first = text & (0u - text);
    // A minus first, unless it is the whole text.
    const unsigned minus = first & DbfBytesEqual(bytes, '-') & 0x7FFFu;
    // '.' or ',' (which differ in one bit) in the point's place.
    const unsigned point =
        span.PointBit & DbfBytesEqual(_mm_or_si128(bytes, _mm_set1_epi8(2)), '.');
    // Blanks only before the text, in which every byte after the minus is a digit but the
    // point, there when the field has decimals.
    if (text + first != 0x10000u || (text & ~(digits | point)) != minus || point != span.PointBit)
        return notCommon;
    const __m128i number = _mm_and_si128(values, isDigit);
    const __m128i placed = _mm_or_si128(
        _mm_and_si128(number, _mm_load_si128(reinterpret_cast<const __m128i *>(span.KeptBytes))),
        _mm_and_si128(_mm_slli_si128(number, 1),
                      _mm_load_si128(reinterpret_cast<const __m128i *>(span.MovedBytes))));
    // No branch on the sign: the signs of a column come in no order.
    value = DbfSixteenDigits(placed) /
            kDbfSignedPow10[size_t(span.Scale + (minus != 0 ? kDbfExactDigits + 1 : 0))];
    return true;
}

#else

// Elsewhere the careful parsers read every number.
Q_ALWAYS_INLINE bool DbfCommonNumberInline(const char *, const TDbfFieldSpan &, double &)
{
    return false;
}

#endif

// DbfCommonNumberInline made by dbf_number.cpp, which every build optimises.
bool DbfCommonNumberOutOfLine(const char *record, const TDbfFieldSpan &span,
                              double &value) noexcept;

// Optimised callers inline the parse; unoptimised ones (debug builds) call the optimised copy
// rather than run the intrinsics unoptimised, which takes several times as long.
Q_ALWAYS_INLINE bool DbfCommonNumber(const char *record, const TDbfFieldSpan &span,
                                     double &value)
{
#if defined(__OPTIMIZE__)
    return DbfCommonNumberInline(record, span, value);
#else
    return DbfCommonNumberOutOfLine(record, span, value);
#endif
}

} // namespace tarn
