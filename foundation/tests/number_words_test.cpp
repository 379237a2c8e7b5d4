/*
 * Pins down the Russian wording of numbers and amounts letter by letter, including blanks, gender
 * and plural endings. NumberToWords takes number text and a mode, and its tables run through
 * expectWords; AmountToText starts from a double and BCDToText from a TBcd, and both add a prefix
 * and a suffix. The meaning of a mode depends on the function, so a mode cannot be carried from
 * one table to another. Input that cannot be worded ends in EConvertError, whose message is
 * compared where it matters.
 */
#include <foundation/text/number_words.h>

#include <platform/core/exceptions.h>
#include <foundation/text/bcd.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

struct WordsCase
{
    QString number;
    // 1 counts in the masculine, 3 in the feminine, 4 adds roubles with the kopecks in digits, 0
    // puts both roubles and kopecks in words.
    int mode;
    QString words;
};

// Takes a half-open pointer range so that tables of different lengths share one loop.
static void expectWords(const WordsCase *begin, const WordsCase *end)
{
    for (const WordsCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(QString(c->number + u" mode "_s + QString::number(c->mode)).toStdString());
        EXPECT_EQ(NumberToWords(c->number, c->mode), c->words);
    }
}

TEST(NumberWords, EveryFormOfDigitsAndGroups)
{
    // Number words end with a blank, but "ноль" does not. Thousands are feminine even in mode 1,
    // so 21000 gives "двадцать одна тысяча", while a million stays masculine. Leading zeros are
    // ignored, and empty text counts as zero.
    const WordsCase cases[] = {
        {u"1"_s, 1, u"один "_s},
        {u"2"_s, 1, u"два "_s},
        {u"5"_s, 1, u"пять "_s},
        {u"10"_s, 1, u"десять "_s},
        {u"11"_s, 1, u"одиннадцать "_s},
        {u"12"_s, 1, u"двенадцать "_s},
        {u"14"_s, 1, u"четырнадцать "_s},
        {u"19"_s, 1, u"девятнадцать "_s},
        {u"21"_s, 1, u"двадцать один "_s},
        {u"22"_s, 1, u"двадцать два "_s},
        {u"34"_s, 1, u"тридцать четыре "_s},
        {u"40"_s, 1, u"сорок "_s},
        {u"58"_s, 1, u"пятьдесят восемь "_s},
        {u"67"_s, 1, u"шестьдесят семь "_s},
        {u"73"_s, 1, u"семьдесят три "_s},
        {u"86"_s, 1, u"восемьдесят шесть "_s},
        {u"99"_s, 1, u"девяносто девять "_s},
        {u"101"_s, 1, u"сто один "_s},
        {u"200"_s, 1, u"двести "_s},
        {u"315"_s, 1, u"триста пятнадцать "_s},
        {u"400"_s, 1, u"четыреста "_s},
        {u"509"_s, 1, u"пятьсот девять "_s},
        {u"900"_s, 1, u"девятьсот "_s},
        {u"1000"_s, 1, u"одна тысяча "_s},
        {u"2000"_s, 1, u"две тысячи "_s},
        {u"4000"_s, 1, u"четыре тысячи "_s},
        {u"5000"_s, 1, u"пять тысяч "_s},
        {u"11000"_s, 1, u"одиннадцать тысяч "_s},
        {u"15000"_s, 1, u"пятнадцать тысяч "_s},
        {u"21000"_s, 1, u"двадцать одна тысяча "_s},
        {u"100000"_s, 1, u"сто тысяч "_s},
        {u"1001000"_s, 1, u"один миллион одна тысяча "_s},
        {u"2000000"_s, 1, u"два миллиона "_s},
        {u"5000000"_s, 1, u"пять миллионов "_s},
        {u"12000000"_s, 1, u"двенадцать миллионов "_s},
        {u"300000000"_s, 1, u"триста миллионов "_s},
        {u"1000000000"_s, 1, u"один миллиард "_s},
        {u"40000000000"_s, 1, u"сорок миллиардов "_s},
        {u"3000000000000"_s, 1, u"три триллиона "_s},
        {u"1000000000000000"_s, 1, u"один квадриллион "_s},
        {u"1234567"_s, 1, u"один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь "_s},
        {u"999999999999999999"_s, 1,
         u"девятьсот девяносто девять квадриллионов девятьсот девяносто девять триллионов "
         "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
         "девятьсот девяносто девять тысяч девятьсот девяносто девять "_s},
        {u"0"_s, 1, u"ноль"_s},
        {QString(), 1, u"ноль"_s},
        {u"000"_s, 1, u"ноль"_s},
        {u"007"_s, 1, u"семь "_s},
        {u"-7"_s, 1, u"- семь "_s},
    };
    expectWords(std::begin(cases), std::end(cases));
}

TEST(NumberWords, FeminineUnitsAndFractions)
{
    // Mode 3 changes the units and leaves the millions alone: 1000001 gives "один миллион одна". A
    // fraction is its digits over a power of ten once trailing zeros are cut, so "12,50" gives
    // 5/10 and "3,000" gives no fraction at all.
    const WordsCase cases[] = {
        {u"1"_s, 3, u"одна "_s},
        {u"2"_s, 3, u"две "_s},
        {u"21"_s, 3, u"двадцать одна "_s},
        {u"22"_s, 3, u"двадцать две "_s},
        {u"12"_s, 3, u"двенадцать "_s},
        {u"2002"_s, 3, u"две тысячи две "_s},
        {u"1000001"_s, 3, u"один миллион одна "_s},
        {u"1,5"_s, 3, u"одна и 5/10"_s},
        {u"12,5"_s, 1, u"двенадцать и 5/10"_s},
        {u"12,50"_s, 1, u"двенадцать и 5/10"_s},
        {u"0,05"_s, 1, u"ноль и 5/100"_s},
        {u"3,000"_s, 1, u"три "_s},
        {u"1,00000000000000000000001"_s, 1, u"один и 1/100000000000000000000000"_s},
        {u"-0,5"_s, 1, u"- ноль и 5/10"_s},
    };
    expectWords(std::begin(cases), std::end(cases));
}

TEST(NumberWords, RoublesWithKopeckDigits)
{
    // Digits after the second decimal are cut, not rounded: 21,129 gives 12 kopecks. Two blanks
    // stand before the rouble word because the number words end with one of their own; "ноль" has
    // none, hence the single blank there.
    const WordsCase cases[] = {
        {u"12,5"_s, 4, u"двенадцать  рублей 50 копеек"_s},
        {u"1"_s, 4, u"один  рубль 00 копеек"_s},
        {u"2,01"_s, 4, u"два  рубля 01 копейка"_s},
        {u"0,22"_s, 4, u"ноль рублей 22 копейки"_s},
        {u"111,11"_s, 4, u"сто одиннадцать  рублей 11 копеек"_s},
        {u"1000,15"_s, 4, u"одна тысяча  рублей 15 копеек"_s},
        {u"21,129"_s, 4, u"двадцать один  рубль 12 копеек"_s},
        {u"-3,05"_s, 4, u"- три  рубля 05 копеек"_s},
    };
    expectWords(std::begin(cases), std::end(cases));
}

TEST(NumberWords, RoublesAndKopecksInWords)
{
    // A third decimal becomes a fraction of a kopeck: 3,125 leaves 12.5 kopecks, hence "двенадцать
    // и 5/10", and 2,005 leaves half a kopeck, written "5/10" without a leading "ноль и".
    const WordsCase cases[] = {
        {u"12,05"_s, 0, u"двенадцать  руб. пять коп."_s},
        {u"1,5"_s, 0, u"один  руб. пятьдесят коп."_s},
        {u"1,21"_s, 0, u"один  руб. двадцать одна коп."_s},
        {u"2,02"_s, 0, u"два  руб. две коп."_s},
        {u"0"_s, 0, u"ноль руб. ноль коп."_s},
        {u"2,005"_s, 0, u"два  руб. 5/10 коп."_s},
        {u"3,125"_s, 0, u"три  руб. двенадцать и 5/10 коп."_s},
    };
    expectWords(std::begin(cases), std::end(cases));
}

TEST(NumberWords, RefusesTooLongAndMalformedNumbers)
{
    try {
        // The message carries the number without its sign and without the trailing zero of its
        // fraction.
        NumberToWords(u"-1234567890123456789,10"_s, 1);
        ADD_FAILURE() << "19 integer digits accepted";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), u"Слишком большое число (1234567890123456789,1) для формирования "
                               "суммы/количества прописью"_s);
    }
    // Leading zeros do not count towards the limit: 19 digits follow them in the first text and 18
    // in the second.
    EXPECT_THROW(NumberToWords(u"0001234567890123456789"_s, 4), EConvertError);
    EXPECT_NO_THROW(NumberToWords(u"000123456789012345678"_s, 4));
    // "." is not the program's separator; neither letters nor blanks are digits.
    for (const QString &bad : {u"1.5"_s, u"12a"_s, u"1 000"_s, u"--1"_s, u"1,2,3"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(NumberToWords(bad, 1), EConvertError);
    }
}

TEST(NumberWords, AmountToText)
{
    struct Case { int mode; QString prefix, suffix; double value; QString text; };
    // Unlike in NumberToWords, mode 2 writes digits and mode 4 gives an empty string. Money is
    // rounded to kopecks, not cut: 2.675 gives 68, and 99.999 carries over to "100=". In mode 1
    // the binary noise of 0.1 + 0.2 disappears. The suffix stands between the number and the
    // rouble word, and runs of blanks shrink to one.
    const Case cases[] = {
        {0, {}, {}, 1234.56, u"Одна тысяча двести тридцать четыре рубля 56 копеек."_s},
        {0, {}, {}, 11.10, u"Одиннадцать рублей 10 копеек."_s},
        {0, {}, {}, 0.01, u"Ноль рублей 01 копейка."_s},
        {0, {}, {}, 21.02, u"Двадцать один рубль 02 копейки."_s},
        {0, {}, {}, 1000000, u"Один миллион рублей 00 копеек."_s},
        {0, {}, {}, 0.125, u"Ноль рублей 13 копеек."_s},
        {0, {}, {}, 2.675, u"Два рубля 68 копеек."_s},
        {0, {}, {}, -5.5, u"- Пять рублей 50 копеек."_s},
        {0, u"Сумма: "_s, u"(ровно)"_s, 3, u"Сумма: Три (ровно) рубля 00 копеек."_s},
        {2, {}, {}, 1234.56, u"1234-56"_s},
        {2, {}, {}, 100, u"100="_s},
        {2, {}, {}, 0.5, u"0-50"_s},
        {2, {}, {}, 99.999, u"100="_s},
        {1, u"("_s, u")"_s, 12.5, u"(двенадцать и 5/10)"_s},
        {1, {}, {}, 0.1 + 0.2, u"ноль и 3/10"_s},
        {1, {}, {}, 1.00000000000004, u"один и 4/100000000000000"_s},
        {3, {}, {}, 21, u"двадцать одна "_s},
        {3, u"  "_s, u"  штук"_s, 2, u" две штук"_s},
        {4, {}, {}, 12.5, QString()},
        {-1, {}, {}, 12.5, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AmountToText(c.mode, c.prefix, c.suffix, c.value), c.text);
    }
    // Both values have more than 18 integer digits, so the length limit of NumberToWords holds for
    // doubles too.
    EXPECT_THROW(AmountToText(0, {}, {}, 1e19), EConvertError);
    EXPECT_THROW(AmountToText(1, {}, {}, 1e300), EConvertError);
}

TEST(NumberWords, BcdToText)
{
    // BCDToText words its modes as NumberToWords does, so mode 0 gives "руб." and "коп." where
    // AmountToText writes the rouble word in full.
    const TBcd amount = *TBcd::FromText(u"12.5");
    EXPECT_EQ(BCDToText(amount, 4, u"<"_s, u">"_s), u"<двенадцать  рублей 50 копеек>"_s);
    EXPECT_EQ(BCDToText(amount, 1, {}, {}), u"двенадцать и 5/10"_s);
    EXPECT_EQ(BCDToText(*TBcd::FromText(u"12.05"), 0, {}, {}), u"двенадцать  руб. пять коп."_s);
    EXPECT_EQ(BCDToText(TBcd(), 3, {}, {}), u"ноль"_s);
    // Mode 2 is valid for AmountToText but not here, and an unknown mode throws instead of giving
    // an empty string.
    for (const int mode : {2, 5, -1}) {
        SCOPED_TRACE(mode);
        try {
            BCDToText(amount, mode, {}, {});
            ADD_FAILURE() << "mode accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(),
                      u"Для TBCD параметр [с] (формат) может принимать значение только 0, 1, 3 или 4."_s);
        }
    }
}

TEST(NumberWords, RusPluralSuffix)
{
    struct Case { qint64 count; QString ending; };
    // The last two digits decide first: 1011 ends in 11 and takes "ов" although its last digit is
    // 1. The sign is ignored, so -1 goes as 1. The smallest qint64 has no positive counterpart, so
    // simply negating it would overflow; it ends in 08 and takes "ов".
    const Case cases[] = {{1, {}},        {2, u"а"_s},   {5, u"ов"_s},   {11, u"ов"_s},
                          {12, u"ов"_s},  {21, {}},      {111, u"ов"_s}, {0, u"ов"_s},
                          {22, u"а"_s},   {104, u"а"_s}, {1011, u"ов"_s}, {-1, {}},
                          {-12, u"ов"_s}, {std::numeric_limits<qint64>::min(), u"ов"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(RusPluralSuffix(c.count), c.ending);
    }
}

} // namespace tarn
