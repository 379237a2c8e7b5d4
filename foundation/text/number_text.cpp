/*
 * Converts between typed number texts, doubles and exact decimals. Reading a double goes through
 * one strict parser that is told its separator, and the public readers differ in how they prepare
 * the text and which separators they try. Writing a double goes through one formatter in the same
 * way. Exact decimals come from a more lenient path: the text is first cleaned of group marks and
 * blanks, and what still cannot be read counts as zero.
 */
#include "number_text.h"

#include "bcd.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>

#include <charconv>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QChar ntLocalSeparator()
{
    return ProgramFormat().DecimalSeparator;
}

static bool ntIsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The platform conversion: blanks at the ends, sign, digits with one separator, exponent.
// Deliberately no locale: the separator is the one given.
static std::optional<double> ntReadFloat(QStringView text, QChar separator)
{
    const QStringView s = text.trimmed();
    QByteArray plain;
    plain.reserve(s.size());
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        plain.append(char(s[i++].unicode()));
    bool seenDigit = false;
    bool seenSeparator = false;
    for (; i < s.size(); ++i) {
        if (ntIsDigit(s[i])) {
            seenDigit = true;
            plain.append(char(s[i].unicode()));
        } else if (s[i] == separator && !seenSeparator) {
            seenSeparator = true;
            plain.append('.');
        } else {
            // From here just an exponent may follow; a second separator or a stray character is
            // still unread at the end and refuses the text.
            break;
        }
    }
    // Refuses texts such as "-", "." or "e5", while ".5" and "5." are read.
    if (!seenDigit)
        return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        plain.append('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            plain.append(char(s[i++].unicode()));
        const qsizetype expStart = i;
        while (i < s.size() && ntIsDigit(s[i]))
            plain.append(char(s[i++].unicode()));
        // "1e" and "1e+" are refused, as an exponent needs at least one digit.
        if (i == expStart)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Numbers beyond the range of double, such as "1e999", are refused and not returned as
    // infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

static double ntStrToFloat(const QString &text, QChar separator)
{
    if (const std::optional<double> value = ntReadFloat(text, separator))
        return *value;
    throw EConvertError(u"'%1' is not a valid floating point value"_s.arg(text));
}

// Group marks change too: with "," as the separator "1,234.5" becomes "1,234,5", which
// StrToFloatAnySep then refuses.
QString UnifyDecimalSeparator(const QString &text)
{
    QString result = text;
    const QChar separator = ntLocalSeparator();
    for (QChar &c : result) {
        if (c == u',' || c == u'.')
            c = separator;
    }
    return result;
}

QString DotToDecimalSeparator(const QString &text)
{
    QString result = text;
    return result.replace(u'.', ntLocalSeparator());
}

double StrToFloatAnySep(const QString &text)
{
    // A failure message quotes this unified text, not the one the caller passed.
    QString unified = UnifyDecimalSeparator(text);
    unified.remove(u' ');
    return ntStrToFloat(unified, ntLocalSeparator());
}

// Tries the dot first, then the comma, whatever the program's format is. A text with both marks
// fails both readings and throws.
double StrToFloatDotOrComma(const QString &text)
{
    if (const std::optional<double> value = ntReadFloat(text, u'.'))
        return *value;
    return ntStrToFloat(text, u',');
}

static QString ntGeneralFloatText(double value, QChar separator)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_s : u"INF"_s;
    // Also catches negative zero, which would otherwise be written with a minus.
    if (value == 0)
        return u"0"_s;
    char buffer[32];
    // Rounding to 15 digits comes before the choice of layout, so the exponent is that of the
    // rounded number: 999999999999999.9 becomes 1.00000000000000e+15 and is written "1E15".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 14);
    const QByteArray text(buffer, result.ptr - buffer);
    const bool negative = text.startsWith('-');
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    digits.remove(1, 1);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int exponent = text.mid(e + 1).toInt();

    QString out = negative ? u"-"_s : QString();
    if (exponent < -5 || exponent >= 15) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1)
            out += separator + QString::fromLatin1(digits.mid(1));
        return out + u'E' + QString::number(exponent);
    }
    // For 0.00012 the exponent is -4: three zeros go between the separator and the digits "12".
    if (exponent < 0)
        return out + u'0' + separator + QString(-exponent - 1, u'0') + QString::fromLatin1(digits);
    // The digits end at or before the units place, so zeros fill the gap: 1200 has digits "12" and
    // exponent 3, which adds two.
    if (digits.size() <= exponent + 1)
        return out + QString::fromLatin1(digits) + QString(exponent + 1 - digits.size(), u'0');
    return out + QString::fromLatin1(digits.left(exponent + 1)) + separator
        + QString::fromLatin1(digits.mid(exponent + 1));
}

QString FloatToProgramText(double value)
{
    return ntGeneralFloatText(value, ntLocalSeparator());
}

QString FloatToDotStr(double value)
{
    return ntGeneralFloatText(value, u'.');
}

// Takes the rightmost mark as the decimal one, unless the same mark occurs earlier: "1,234.5"
// keeps its dot, while "1.234.567" becomes "1234567". A single mark is always decimal, so "1,234"
// is read as a fraction.
QString NormalizeNumberText(const QString &text, QChar separator)
{
    QString result = text.trimmed();
    qsizetype rightmost = -1;
    bool rightmostIsGroupMark = false;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        const QChar c = result[i];
        if (c != u',' && c != u'.')
            continue;
        if (rightmost < 0) {
            rightmost = i;
            continue;
        }
        if (c == result[rightmost])
            rightmostIsGroupMark = true;
        // A blank instead of a removal keeps the indices valid during the loop; the final remove
        // clears it together with typed blanks.
        result[i] = u' ';
    }
    if (rightmost >= 0)
        result[rightmost] = rightmostIsGroupMark ? QChar(u' ') : separator;
    return result.remove(u' ');
}

QString StripNumberText(const QString &text, QChar separator)
{
    QString result = NormalizeNumberText(text, separator);
    // Zeros are dropped just after a separator, so "12,00" gives "12" and "100" stays. With "0" as
    // the separator the two could not be told apart.
    if (separator != u'0' && result.contains(separator)) {
        while (result.endsWith(u'0'))
            result.chop(1);
        if (result.endsWith(separator))
            result.chop(1);
    }
    return result;
}

// Cuts without rounding: "1,239" at 2 gives "1.23", with a dot whatever the program's separator
// is. A text in which no decimal mark is found comes back as it was passed.
QString TruncateDecimals(const QString &text, int digits)
{
    const QString normalized = NormalizeNumberText(text, u'.');
    const qsizetype dot = normalized.indexOf(u'.');
    if (dot < 0)
        return text;
    QString integerPart = normalized.left(dot);
    if (digits == 0)
        return integerPart;
    if (digits > 0)
        return normalized.left(dot + 1 + digits);
    // A negative count zeroes integer digits from the right and passes over the sign: "1234.5" at
    // -2 gives "1200".
    int toClear = -digits;
    for (qsizetype i = integerPart.size() - 1; i >= 0 && toClear > 0; --i) {
        if (ntIsDigit(integerPart[i])) {
            integerPart[i] = u'0';
            --toClear;
        }
    }
    return integerPart;
}

TBcd TextToBCD(const QString &text)
{
    const QChar separator = ntLocalSeparator();
    // Both steps must use the same separator, or FromText would refuse the cleaned text.
    // Unreadable text gives the null decimal, so IsZeroNumberText is true for it and
    // IsNegativeNumberText false.
    return TBcd::FromText(StripNumberText(text, separator), separator).value_or(TBcd());
}

bool IsNegativeNumberText(const QString &text)
{
    return TextToBCD(text) < TBcd();
}

bool IsZeroNumberText(const QString &text)
{
    return TextToBCD(text).IsZero();
}

bool IsZeroBCD(const TBcd &value)
{
    return value.IsZero();
}

} // namespace tarn
