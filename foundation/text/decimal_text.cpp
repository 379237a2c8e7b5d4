/*
 * Checks, tidies and formats decimal texts. The checks combine the exact parser, which decides
 * whether the text is a number, with counts taken from the typed characters, so limits apply to
 * what was typed and not just to the value. Input is split at the program's decimal separator,
 * while the grouped output has fixed marks of its own.
 */
#include "decimal_text.h"

#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QChar decSeparator()
{
    return ProgramFormat().DecimalSeparator;
}

// Counts characters without checking that they are digits: "-12,5" gives 2, "007" gives 3 and
// "-,5" gives 0.
int IntDigitCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype separator = text.indexOf(decSeparator());
    const qsizetype digits = separator < 0 ? text.size() : separator;
    const bool signed_ = text.front() == u'+' || text.front() == u'-';
    return int(digits) - (signed_ ? 1 : 0);
}

// text reads as a decimal: only digits around the separator, after an optional sign.
static bool decIntegerPartZero(const QString &text)
{
    QStringView integerPart(text);
    if (const qsizetype separator = text.indexOf(decSeparator()); separator >= 0)
        integerPart = integerPart.left(separator);
    if (integerPart.startsWith(u'+') || integerPart.startsWith(u'-'))
        integerPart = integerPart.mid(1);
    // An empty integer part also passes, so ",5" counts as a number below one.
    return std::all_of(integerPart.begin(), integerPart.end(), [](QChar c) { return c == u'0'; });
}

QString CheckBCDText(const QString &text, int maxIntDigits, int maxDecimals)
{
    if (text.isEmpty() || text == u"-")
        return {};
    const std::optional<TBcd> value = TBcd::FromText(text, decSeparator());
    if (!value)
        return u"Неверное или слишком большое число"_s;
    // Must come before the limits, so that "0,0000" passes with any maxDecimals.
    if (value->IsZero())
        return {};
    // The scale is as typed: "1,500" is refused at two decimals although its value needs one.
    if (value->Scale() > maxDecimals)
        return u"Введено слишком много знаков после запятой (максимальное количество знаков - %1)"_s
            .arg(maxDecimals);
    // Leading zeros count as typed, but a number below one is never too long before the comma.
    if (IntDigitCount(text) > maxIntDigits && !decIntegerPartZero(text))
        return u"Введено слишком много знаков до запятой (максимальное количество знаков - %1)"_s
            .arg(maxIntDigits);
    return {};
}

QString NormalizeNumberText(const QString &text)
{
    if (text == u"0")
        return text;
    const QChar separator = decSeparator();
    const bool negative = text.startsWith(u'-');
    QString rest = negative ? text.mid(1) : text;
    const bool beganWithSeparator = rest.startsWith(separator);
    bool lostZeros = false;
    if (!beganWithSeparator) {
        const qsizetype zeros =
            std::find_if(rest.cbegin(), rest.cend(), [](QChar c) { return c != u'0'; }) -
            rest.cbegin();
        // Remembers that zeros were removed, so "00" can become "0" below while an empty text
        // stays empty.
        lostZeros = zeros > 0;
        rest.remove(0, zeros);
        if (rest.startsWith(separator))
            rest.prepend(u'0');
    }
    // Without a separator the trailing zeros carry value: "100" must not become "1".
    if (rest.contains(separator)) {
        while (rest.endsWith(u'0'))
            rest.chop(1);
    }
    if (rest.isEmpty() && (negative || beganWithSeparator || lostZeros))
        rest = u"0"_s;
    if (beganWithSeparator)
        rest.prepend(u'0');
    // Comes after the trimming, which can leave a bare separator: "5,00" shrinks to "5," and ends
    // as "5,0".
    if (rest.endsWith(separator))
        rest.append(u'0');
    return negative ? u'-' + rest : rest;
}

QString GroupedBcdText(const TBcd &value, int maxDecimals)
{
    // Never more decimals than the value has, so rounding adds no zeros; a negative maxDecimals
    // counts as 0.
    const int decimals = std::clamp(value.Scale(), 0, std::max(maxDecimals, 0));
    const TBcd rounded = value.RoundedTo(decimals);
    // The sign is taken off before grouping, as it would count as a digit and turn -123 into
    // "-,123".
    QString digits = (rounded.IsNegative() ? -rounded : rounded).ToText(u'.');
    const qsizetype point = digits.indexOf(u'.');
    // Going from right to left keeps the remaining positions valid: 1234567.5 gets commas at 4 and
    // then at 1. Stopping at 0 avoids a leading comma.
    for (qsizetype i = (point < 0 ? digits.size() : point) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return rounded.IsNegative() && !rounded.IsZero() ? u'-' + digits : digits;
}

} // namespace tarn
