/*
 * Checks dates written in Russian words and dates with times read back from text by a given
 * format. Most cases stand in tables, with SCOPED_TRACE naming the row that failed. The last test
 * runs in a fixed time zone, because it depends on an hour which that zone's clocks skipped.
 */
#include <foundation/text/rus_dates.h>

#include <platform/core/exceptions.h>
#include <tests/support/scoped_local_zone.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(RusDates, DateInWords)
{
    struct Case { QDate date; QString suffix; bool padDay; QString text; };
    // The suffix is joined as it is, so "г." gives "2024г." and " года" brings its own blank. The
    // year is filled up to four digits (987 gives 0987), and a null date gives the substitute text
    // without the suffix.
    const Case cases[] = {
        {QDate(2024, 1, 5), u"г."_s, true, u"05 января 2024г."_s},
        {QDate(2024, 1, 5), u"г."_s, false, u"5 января 2024г."_s},
        {QDate(2023, 5, 9), QString(), true, u"09 мая 2023"_s},
        {QDate(2024, 12, 31), u" года"_s, true, u"31 декабря 2024 года"_s},
        {QDate(987, 3, 10), QString(), false, u"10 марта 0987"_s},
        {QDate(), u"г."_s, true, u"без даты"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DateToRusText(c.date, c.suffix, u"без даты"_s, c.padDay), c.text);
    }
    EXPECT_EQ(RusMonthGenitive(8), u"августа"_s);
    // A month outside 1 to 12 gives an empty string, not an error.
    EXPECT_EQ(RusMonthGenitive(0), QString());
    EXPECT_EQ(RusMonthGenitive(13), QString());
}

TEST(RusDates, DateAndTimeInAGivenFormat)
{
    struct Case { QString format, text; QDateTime expected; };
    // The format describes only the date; the time follows after a blank. The year 24 is read as
    // 2024, MM means the same as mm, and day and month may have one digit.
    const Case cases[] = {
        {u"dd.mm.yyyy"_s, u"05.01.2024 13:45:10"_s, QDateTime(QDate(2024, 1, 5), QTime(13, 45, 10))},
        {u"dd.mm.yy"_s, u"05.01.24 00:00:01"_s, QDateTime(QDate(2024, 1, 5), QTime(0, 0, 1))},
        {u"yyyy-mm-dd"_s, u"2024-01-31 23:59:59"_s, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))},
        {u"dd.MM.yyyy"_s, u"5.1.2024 08:07:06"_s, QDateTime(QDate(2024, 1, 5), QTime(8, 7, 6))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StrToDateTimeFmt(c.format, c.text), c.expected);
    }
    // In turn: hour, minute and day out of range, a letter in the hour, parts in the wrong order,
    // no date, a blank in its place, and no text at all.
    const QString bad[] = {u"05.01.2024 25:00:00"_s, u"05.01.2024 10:60:00"_s,
                           u"05.01.2024 1a:00:00"_s, u"32.01.2024 10:00:00"_s,
                           u"2024.01.05 10:00:00"_s, u"10:00:00"_s, u" 10:00:00"_s, QString()};
    for (const QString &text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(StrToDateTimeFmt(u"dd.mm.yyyy"_s, text), EConvertError);
    }
}

// A written date and time is read as the clock on the wall showed it, also in the hour the
// local clock skipped (Moscow put its clocks forward at 02:00 on 27.03.2011); other times stay
// local times.
TEST(RusDates, WallClockTimesReadAlsoInTheSkippedHour)
{
    // Without a fixed zone the result would depend on the machine the test runs on.
    const test::TScopedLocalZone moscow("Europe/Moscow");
    const QDate day(2011, 3, 27);
    // The first moment, the middle and the last second of the skipped hour, 02:00 to 03:00.
    for (const QTime time : {QTime(2, 0), QTime(2, 30), QTime(2, 59, 59)}) {
        SCOPED_TRACE(time.toString().toStdString());
        const QDateTime skipped = WallClockDateTime(day, time);
        ASSERT_TRUE(skipped.isValid());
        EXPECT_EQ(skipped.date(), day);
        EXPECT_EQ(skipped.time(), time);
    }
    const QDateTime read = WallClockFromString(u"2011-03-27 02:30:00"_s, u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_EQ(read.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"2011-03-27 02:30:00"_s);
    EXPECT_EQ(StrToDateTimeFmt(u"dd.mm.yyyy"_s, u"27.03.2011 02:30:00"_s).time(), QTime(2, 30));
    // 04:00 exists on that day, so the result is the plain local time.
    EXPECT_EQ(WallClockDateTime(day, QTime(4, 0)), QDateTime(day, QTime(4, 0)));
    EXPECT_EQ(WallClockDateTime(day, QTime(4, 0)).timeSpec(), Qt::LocalTime);
    // Only the skipped hour is let through: hour 24, 30 February and a null date stay invalid.
    EXPECT_FALSE(WallClockFromString(u"2011-03-27 24:30:00"_s, u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    EXPECT_FALSE(WallClockFromString(u"2011-02-30"_s, u"yyyy-MM-dd"_s).isValid());
    EXPECT_FALSE(WallClockDateTime(QDate(), QTime(2, 30)).isValid());
}

} // namespace tarn
