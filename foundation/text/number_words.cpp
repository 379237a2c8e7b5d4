/*
 * Spells numbers in Russian by walking a string of decimal digits, so no digit is lost to
 * floating-point arithmetic on the way. Doubles become a TBcd, are rounded and written as text
 * with the program's separator; TBcd values are written without rounding. Except for the
 * digits-only form, that text goes through NumberToWords, which strips the sign, splits off the
 * fraction and checks the digits before the helpers use them as table indexes. Words carry a
 * trailing blank so that pieces can be joined directly; AmountToText squeezes the resulting double
 * blanks, BCDToText keeps them.
 */
#include "number_words.h"

#include "bcd.h"
#include "number_text.h"

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static EConvertError nwTooLarge(const QString &number)
{
    return EConvertError(
        u"Слишком большое число (%1) для формирования суммы/количества прописью"_s.arg(number));
}

static EConvertError nwNotANumber(const QString &text)
{
    return EConvertError(u"'%1' is not a valid floating point value"_s.arg(text));
}

// Digit roots the words are built from; 0 and 1 are never combined with an ending.
static QString nwRoot(int digit)
{
    static const char16_t *const roots[] = {u"ноль",  u"оди", u"два", u"три",   u"четыр",
                                            u"пят",   u"шест", u"сем", u"восем", u"девят"};
    return QString::fromUtf16(roots[digit]);
}

static QString nwUnits(int digit, bool feminine)
{
    switch (digit) {
    case 0: return QString();
    case 1: return feminine ? u"одна "_s : u"один "_s;
    case 2: return feminine ? u"две "_s : u"два "_s;
    case 3: return u"три "_s;
    case 4: return u"четыре "_s;
    default: return nwRoot(digit) + u"ь "_s;
    }
}

static QString nwTeen(int digit)
{
    switch (digit) {
    case 0: return u"десять "_s;
    case 1: return u"одиннадцать "_s;
    case 2: return u"двенадцать "_s;
    default: return nwRoot(digit) + u"надцать "_s;
    }
}

static QString nwTens(int digit)
{
    switch (digit) {
    // A tens digit of 1 gives nothing yet: its word depends on the units digit too, so
    // nwIntegerWords remembers it and calls nwTeen one step later.
    case 0: case 1: return QString();
    case 2: case 3: return nwRoot(digit) + u"дцать "_s;
    case 4: return u"сорок "_s;
    case 9: return u"девяносто "_s;
    default: return nwRoot(digit) + u"ьдесят "_s;
    }
}

static QString nwHundreds(int digit)
{
    switch (digit) {
    case 0: return QString();
    case 1: return u"сто "_s;
    case 2: return u"двести "_s;
    case 3: return u"триста "_s;
    case 4: return u"четыреста "_s;
    default: return nwRoot(digit) + u"ьсот "_s;
    }
}

// The name of a group of three digits (1 thousands, 2 millions, ... 5 quadrillions) agreeing
// with its last digit; 0 and 5 to 9 take the genitive plural.
static QString nwGroupName(int group, int lastDigit)
{
    if (group == 1) {
        switch (lastDigit) {
        case 1: return u"тысяча "_s;
        case 2: case 3: case 4: return u"тысячи "_s;
        default: return u"тысяч "_s;
        }
    }
    // The table starts at millions, hence group - 2, and ends at group 5, which holds the 16th to
    // 18th digits. The 18-digit limit in NumberToWords keeps the index inside it.
    static const char16_t *const names[] = {u"миллион", u"миллиард", u"триллион", u"квадриллион"};
    const QString name = QString::fromUtf16(names[group - 2]);
    switch (lastDigit) {
    case 1: return name + u' ';
    case 2: case 3: case 4: return name + u"а "_s;
    default: return name + u"ов "_s;
    }
}

// The units digit of a group with its group name. Thousands are feminine ("одна тысяча"); an
// all-zero group names nothing.
static QString nwUnitsOfGroup(int digit, int group, bool feminineUnits, bool groupHasTensOrHundreds)
{
    if (group == 0)
        return nwUnits(digit, feminineUnits);
    // A zero units digit still needs the group name when the group has other digits: 20000 gives
    // "двадцать тысяч". In 1000000 the thousands are all zero and stay silent.
    if (digit == 0)
        return groupHasTensOrHundreds ? nwGroupName(group, 0) : QString();
    return nwUnits(digit, group == 1) + nwGroupName(group, digit);
}

// Words of a digit run without leading zeros (at most 18 digits), each word followed by a
// blank; empty for an empty run.
static QString nwIntegerWords(QStringView digits, bool feminineUnits)
{
    QString out;
    bool teen = false;
    bool groupHasTensOrHundreds = false;
    // Digits are read from the left, but the position counted from the right decides their
    // meaning. In "12345" the 1 has position 5, the tens of group 1, and sets teen; the 2 then
    // gives "двенадцать тысяч", and 345 follows as "триста сорок пять".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int digit = digits[i].unicode() - u'0';
        const int position = int(digits.size() - i); // 1 for the units
        const int group = (position - 1) / 3;
        switch ((position - 1) % 3) {
        case 2:
            out += nwHundreds(digit);
            groupHasTensOrHundreds = digit != 0;
            break;
        case 1:
            teen = digit == 1;
            out += nwTens(digit);
            groupHasTensOrHundreds = groupHasTensOrHundreds || digit != 0;
            break;
        default:
            if (teen)
                out += nwTeen(digit) + (group > 0 ? nwGroupName(group, 0) : QString());
            else
                out += nwUnitsOfGroup(digit, group, feminineUnits, groupHasTensOrHundreds);
            teen = false;
            groupHasTensOrHundreds = false;
            break;
        }
    }
    return out;
}

static QString nwWordsOrZero(const QString &integerDigits, bool feminineUnits)
{
    // Zero arrives as an empty run, because NumberToWords strips leading zeros. "ноль" has no
    // trailing blank, so nwRoubleWord starts with one; after other words this makes two blanks.
    return integerDigits.isEmpty() ? u"ноль"_s : nwIntegerWords(integerDigits, feminineUnits);
}

// The noun agreeing with a count given as digits: teens take the many-form.
static QString nwAgreeing(QStringView digits, const QString &one, const QString &few,
                          const QString &many)
{
    // The tens digit is tested first: 11 to 14 and 111 take the many-form although they end like 1
    // to 4, while 21 takes the singular. An empty run counts as zero.
    if (digits.size() >= 2 && digits[digits.size() - 2] == u'1')
        return many;
    switch (digits.isEmpty() ? 0 : digits.back().unicode() - u'0') {
    case 1: return one;
    case 2: case 3: case 4: return few;
    default: return many;
    }
}

static QString nwRoubleWord(QStringView integerDigits)
{
    return nwAgreeing(integerDigits, u" рубль"_s, u" рубля"_s, u" рублей"_s);
}

static QString nwKopeckWord(QStringView kopeckDigits)
{
    return nwAgreeing(kopeckDigits, u" копейка"_s, u" копейки"_s, u" копеек"_s);
}

static QString nwQuantityWords(const QString &integerDigits, const QString &fraction, int mode)
{
    const QString words = nwWordsOrZero(integerDigits, mode == 3);
    if (fraction.isEmpty())
        return words;
    // The numerator is written from the digits, so any number of decimals stays exact.
    qsizetype leadingZeros = 0;
    // The loop needs a non-zero digit to stop at; NumberToWords has cut the trailing zeros, so a
    // non-empty fraction ends in one. "3,05" skips one zero and gives "три и 5/100", with one
    // denominator zero per decimal.
    while (fraction[leadingZeros] == u'0')
        ++leadingZeros;
    return u"%1 и %2/1%3"_s.arg(words.trimmed(), fraction.mid(leadingZeros),
                                QString(fraction.size(), u'0'));
}

static QString nwRoublesWithKopeckDigits(const QString &integerDigits, const QString &fraction)
{
    // The first two decimals are cut out, not rounded, and padded on the right because trailing
    // zeros are already gone: "5" becomes "50", "129" becomes "12" and an empty fraction "00".
    QString kopecks = fraction.left(2);
    kopecks += QString(2 - kopecks.size(), u'0');
    return nwWordsOrZero(integerDigits, false) + nwRoubleWord(integerDigits) + u' ' + kopecks
        + nwKopeckWord(kopecks);
}

static QString nwRoublesAndKopecksInWords(const QString &integerDigits, const QString &fraction,
                                          QChar separator)
{
    const QString partText = u"0"_s + separator + fraction;
    const std::optional<TBcd> part = TBcd::FromText(partText, separator);
    if (!part)
        throw nwNotANumber(partText);
    // The kopecks are spelled by a second call in mode 3, for the feminine "одна" and "две"; that
    // mode never comes back here, so the recursion ends. A fraction of "5" is 0,5, scaled to 50,
    // "пятьдесят"; "125" gives "двенадцать и 5/10".
    QString kopecks = NumberToWords(part->ScaledByPowerOf10(2).ToText(separator), 3);
    // Less than one kopeck would read "ноль и 5/10"; dropping these seven characters makes a
    // fraction of "005" end as "5/10 коп.".
    if (kopecks.startsWith(u"ноль и "_s))
        kopecks.remove(0, 7);
    return nwWordsOrZero(integerDigits, false) + u" руб. "_s + kopecks.trimmed() + u" коп."_s;
}

static bool nwAllDigits(QStringView text)
{
    // Only ASCII digits pass, as the word builders subtract u'0' from them. An empty run passes
    // too, so ",5" reads as "ноль и 5/10".
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString NumberToWords(const QString &number, int mode)
{
    const QChar separator = ProgramFormat().DecimalSeparator;
    QString s = number;
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    QString integerDigits = s;
    QString fraction;
    if (s.contains(separator)) {
        // Zeros are cut only when there is a separator, so "100" stays whole, and the loop stops
        // at the separator at the latest: "3,00" becomes "3," with an empty fraction.
        while (s.endsWith(u'0'))
            s.chop(1);
        const qsizetype at = s.indexOf(separator);
        integerDigits = s.left(at);
        fraction = s.mid(at + 1);
    }
    if (!nwAllDigits(integerDigits) || !nwAllDigits(fraction))
        throw nwNotANumber(number);
    // Leading zeros carry no words ("007" is seven, "00" is zero).
    qsizetype leadingZeros = 0;
    while (leadingZeros < integerDigits.size() && integerDigits[leadingZeros] == u'0')
        ++leadingZeros;
    integerDigits.remove(0, leadingZeros);
    if (integerDigits.size() > 18)
        throw nwTooLarge(s);

    QString result;
    if (mode == 4)
        result = nwRoublesWithKopeckDigits(integerDigits, fraction);
    else if (mode == 0)
        result = nwRoublesAndKopecksInWords(integerDigits, fraction, separator);
    else
        result = nwQuantityWords(integerDigits, fraction, mode);
    return negative ? u"- "_s + result : result;
}

// The double as an exact decimal; the words cannot take what does not fit anyway.
static TBcd nwDecimalOf(double value)
{
    if (std::isnan(value))
        throw nwNotANumber(FloatToProgramText(value));
    if (const std::optional<TBcd> decimal = TBcd::FromDouble(value))
        return *decimal;
    throw nwTooLarge(FloatToProgramText(std::fabs(value)));
}

static QString nwUpperFirstLetter(QString text)
{
    // The first letter need not be the first character: a negative amount starts with "- ", so "-
    // пять" becomes "- Пять".
    for (QChar &c : text) {
        if (c.isLetter()) {
            c = c.toUpper();
            break;
        }
    }
    return text;
}

static QString nwAmountInWords(const QString &prefix, const QString &suffix, double value)
{
    const QChar separator = ProgramFormat().DecimalSeparator;
    // The cuts below rely on the text ending in the separator and exactly two decimals: "1234,56"
    // splits into "1234" and "56". The minus stays on the rouble part for NumberToWords.
    const QString text = nwDecimalOf(value).RoundedTo(2).ToText(separator);
    const QString integerPart = text.left(text.size() - 3);
    const QString kopecks = text.right(2);
    const QString integerDigits = integerPart.startsWith(u'-') ? integerPart.mid(1) : integerPart;
    return prefix + nwUpperFirstLetter(NumberToWords(integerPart, 1)) + suffix
        + nwRoubleWord(integerDigits) + u' ' + kopecks + nwKopeckWord(kopecks) + u'.';
}

static QString nwAmountDigits(double value)
{
    const QChar separator = ProgramFormat().DecimalSeparator;
    QString text = nwDecimalOf(value).RoundedTo(2).ToText(separator);
    if (!text.endsWith(u"00"_s))
        return text.replace(separator, u'-');
    text.chop(3);
    return text + u'=';
}

static QString nwCollapseBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' || !out.endsWith(u' '))
            out += c;
    }
    return out;
}

QString AmountToText(int mode, const QString &prefix, const QString &suffix, double value)
{
    QString result;
    switch (mode) {
    case 0:
        result = nwAmountInWords(prefix, suffix, value);
        break;
    case 1:
    case 3: {
        const QString text = nwDecimalOf(value).RoundedTo(14).Normalized().ToText(
            ProgramFormat().DecimalSeparator);
        result = prefix + NumberToWords(text, mode) + suffix;
        break;
    }
    case 2:
        result = nwAmountDigits(value);
        break;
    default:
        // Returns before the value is converted, so an unknown mode gives an empty text even for a
        // NaN instead of throwing.
        return QString();
    }
    return nwCollapseBlanks(result);
}

QString BCDToText(const TBcd &value, int mode, const QString &prefix, const QString &suffix)
{
    // NumberToWords would treat mode 2 or an unknown mode like 1, so they have to be refused
    // before it is called.
    if (mode != 0 && mode != 1 && mode != 3 && mode != 4)
        throw EConvertError(
            u"Для TBCD параметр [с] (формат) может принимать значение только 0, 1, 3 или 4."_s);
    return prefix + NumberToWords(value.ToText(ProgramFormat().DecimalSeparator), mode) + suffix;
}

QString RusPluralSuffix(qint64 count)
{
    // The magnitude is formed in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart in its own type. -22 becomes 22 and takes "а".
    const quint64 magnitude = count < 0 ? 0 - quint64(count) : quint64(count);
    return nwAgreeing(QString::number(magnitude), QString(), u"а"_s, u"ов"_s);
}

} // namespace tarn
