#pragma once

// The number parse on a table reader's per-record path, inline so that a loop over a column
// keeps its constants in registers and makes no call per record. The common form only; every
// other text is left to DbfParseNumber (dbf_number.h).

#include <QtGlobal>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tarn {

// Up to 15 digits a mantissa and its power of ten are both exact doubles, so one division
// gives the correctly rounded value.
inline constexpr int kDbfExactDigits = 15;
inline constexpr double kDbfPow10[kDbfExactDigits + 1] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Bytes a caller of DbfCommonNumber keeps readable before every record.
inline constexpr int kDbfNumberMargin = 15;

// Where a field lies in a record, with what the sixteen-byte number parse needs of it worked
// out once, when the table's header is read.
struct alignas(16) TDbfFieldSpan
{
    // The weights that make the number of the digits of the field's last sixteen bytes, by
    // the steps of DbfSixteenDigits: each byte's digit counts by its power of ten in the
    // number, which is one less left of the point of the field's decimals; bytes before the
    // field count nothing (the point's reads as no digit, 0).
    // Pairs of bytes a, b as one lane a + 256 b: times x * 256 + y, its high byte holds
    // x a + y b; x is 10 (1 when b is the point), y 1, either 0 for a byte before the field.
    quint16 PairWeights[8] = {};
    // Pairs into fours, and fours into eights: the weights of the first (10 or 100, 1000 or
    // 10000) and of the second (1).
    qint16 FourWeights[8] = {};
    qint16 EightWeights[8] = {};
    // The first eight's power of ten (1e8, or 1e7 when the point is among the last eight)
    // and the second's.
    double HalfWeights[2] = {};
    // The bytes that are a sign, a minus or the point where the field's decimals put it (none
    // without decimals, or with more than the sixteen bytes hold, when the common form has no
    // point), are those that or'ed with PointOr equal Signs: '.' or ',' (which differ in one
    // bit) at the point, '-' elsewhere.
    char PointOr[16] = {};
    char Signs[16] = {};
    // The divisors of the number for its digits after the point: the power of ten, and the
    // same negated, by which a number with a minus takes its sign (a zero's too) with no step
    // of its own.
    double Divisors[2] = {};
    int Offset = 0;
    int Width = 0;
    // The offset of the field's last sixteen bytes: before the field when it is narrower.
    int Last16 = 0;
    // Bit i set when byte i of those sixteen belongs to the field.
    unsigned InFieldBits = 0;
    // The bit of the point's byte; 0 without a point.
    unsigned PointBit = 0;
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

// The number of sixteen digit values (0-9), one a byte, weighted as the span says, as a
// double: pairs, then fours, then eights, as the known SIMD conversion does, and the two
// eights converted together. The first eight times its power is exact (a multiple of 2^7
// whose other factor is below 2^53), so the sum with the second rounds once, as the
// conversion of the whole number would.
Q_ALWAYS_INLINE double DbfSixteenDigits(__m128i digits, const TDbfFieldSpan &span)
{
    const auto weights = [](const auto &lanes) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(lanes));
    };
    const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, weights(span.PairWeights)), 8);
    const __m128i fours = _mm_madd_epi16(pairs, weights(span.FourWeights));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), weights(span.EightWeights));
    const __m128d halves = _mm_mul_pd(_mm_cvtepi32_pd(eights), _mm_load_pd(span.HalfWeights));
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
// it are read too and ignored. The point's place is known, so the weights of the digits' sum
// pass over it, and nothing waits on where the text puts it.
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
    const __m128i pointOr = _mm_load_si128(reinterpret_cast<const __m128i *>(span.PointOr));
    const __m128i signs = _mm_load_si128(reinterpret_cast<const __m128i *>(span.Signs));
    const unsigned isSign =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, pointOr), signs)));
    // A minus first, unless it is the whole text, and the point in its place.
    const unsigned minus = first & isSign & 0x7FFFu;
    const unsigned point = isSign & span.PointBit;
    // Blanks only before the text, in which every byte after the minus is a digit but the
    // point, there when the field has decimals.
    if (text + first != 0x10000u || (text & ~(digits | point)) != minus || point != span.PointBit)
        return notCommon;
    // No branch on the sign: the signs of a column come in no order. A minus is one bit
    // below bit 15, so adding 0x7FFF carries into bit 15 only with it.
    value = DbfSixteenDigits(_mm_and_si128(values, isDigit), span) /
            span.Divisors[(minus + 0x7FFFu) >> 15];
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
