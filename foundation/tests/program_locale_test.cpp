/*
 * Checks the program's fixed text forms of dates, numbers and amounts, in writing and in reading.
 * The first test runs the same conversions under several default locales; the others go from text
 * to date, covering strictness towards the format and the choice of century for short years.
 */
#include <foundation/core/program_locale.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_text.h>
#include <foundation/text/number_words.h>
#include <foundation/text/text_quoting.h>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Whatever the machine's locale says, the program writes and reads "," decimals and
// "dd.MM.yyyy" dates: documents and stored texts must not change from one workstation to another.
TEST(ProgramLocale, TextsDoNotFollowTheMachineLocale)
{
    // A default-constructed QLocale is a copy of the current default. It is taken before the loop
    // because setDefault acts on the whole process, and later tests would otherwise run under the
    // last locale tried.
    const QLocale saved;
    for (const QLocale &machine : {QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::German, QLocale::Germany),
                                   QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        SCOPED_TRACE(machine.name().toStdString());
        QLocale::setDefault(machine);
        EXPECT_EQ(ProgramFormat().DecimalSeparator, u',');
        EXPECT_EQ(DateToProgramText(QDate(2024, 1, 5)), u"05.01.2024"_s);
        EXPECT_EQ(DateTimeToProgramText(QDateTime(QDate(2024, 1, 5), QTime(9, 5, 7))),
                  u"05.01.2024 09:05:07"_s);
        EXPECT_EQ(ProgramTextToDate(u"5.1.2024"), QDate(2024, 1, 5));
        EXPECT_EQ(FloatToProgramText(1234.5), u"1234,5"_s);
        EXPECT_EQ(FloatToDotStr(1234.5), u"1234.5"_s);
        EXPECT_EQ(StrToFloatAnySep(u"1 234.5"_s), 1234.5);
        // The dot groups thousands here and the comma starts the decimals; the trailing zero is
        // dropped, so "1.234,50" becomes "1234,5".
        EXPECT_EQ(TextToBCD(u"1.234,50"_s).ToText(u','), u"1234,5"_s);
        EXPECT_EQ(AmountToText(0, QString(), QString(), 1234.56),
                  u"Одна тысяча двести тридцать четыре рубля 56 копеек."_s);
        EXPECT_EQ(VarToQuotedText(1.5), u"\"1,5\""_s);
    }
    QLocale::setDefault(saved);
}

TEST(ProgramLocale, DateTextsInTheirFormat)
{
    struct Case { QString text, format; QDate expected; };
    // The month may be written mm as well as MM, and a day or month may have one digit but not
    // three. Empty, missing or surplus parts give no date, nor does a format without a year or a
    // day the calendar lacks, such as 29 February 2023.
    const Case cases[] = {
        {u"05.01.2024"_s, u"dd.MM.yyyy"_s, QDate(2024, 1, 5)},
        {u" 5.1.2024 "_s, u"dd.MM.yyyy"_s, QDate(2024, 1, 5)},
        {u"05.01.24"_s, u"dd.mm.yy"_s, QDate(2024, 1, 5)},
        {u"2024-01-31"_s, u"yyyy-MM-dd"_s, QDate(2024, 1, 31)},
        {u"01/31/2024"_s, u"mm/dd/yyyy"_s, QDate(2024, 1, 31)},
        {u"29.02.2023"_s, u"dd.MM.yyyy"_s, QDate()},
        {u"12.ab.2024"_s, u"dd.MM.yyyy"_s, QDate()},
        {u".05.01.2024"_s, u"dd.MM.yyyy"_s, QDate()},
        {u"05..01.2024"_s, u"dd.MM.yyyy"_s, QDate()},
        {u"05.01.2024.1"_s, u"dd.MM.yyyy"_s, QDate()},
        {u"005.01.2024"_s, u"dd.MM.yyyy"_s, QDate()},
        {u"05.01"_s, u"dd.MM.yyyy"_s, QDate()},
        {QString(), u"dd.MM.yyyy"_s, QDate()},
        {u"05.01.2024"_s, u"dd.MM"_s, QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.text + u" / "_s + c.format).toStdString());
        // No result and an invalid QDate compare alike here, so the refused cases expect QDate().
        EXPECT_EQ(TextToDate(c.text, c.format).value_or(QDate()), c.expected);
    }
}

TEST(ProgramLocale, TwoDigitYearsFallWithinAHundredYearsAroundToday)
{
    const int thisYear = QDate::currentDate().year();
    // Both ends of the window are tried: in 2024 they are 1974 and 2073, written 74 and 73, and
    // each must come back in its own century.
    for (const int year : {thisYear - 50, thisYear, thisYear + 49}) {
        SCOPED_TRACE(year);
        // Padding keeps two digits: 2005 gives "05", not "5".
        const QString text = u"15.06.%1"_s.arg(year % 100, 2, 10, QChar(u'0'));
        EXPECT_EQ(ProgramTextToDate(text), QDate(year, 6, 15));
    }
}

} // namespace tarn
