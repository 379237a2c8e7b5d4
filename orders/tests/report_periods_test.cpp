// The reporting period of a periodic report request from its order type, periodicity, kind of
// request and execution date, and the registration dates a whole-month request moves.

#include <orders/pages/report_periods.h>

#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the table: the four inputs to ReportPeriod, then what it must return. When periodic
// is false the loop goes on to the next row before it reads start, end or monthEnd, so those rows
// leave them empty.
struct PeriodCase
{
    const char *title;
    const char16_t *orderType;
    TReportPeriodicity periodicity;
    char16_t kind;
    QDate execution;
    bool periodic;
    QDate start; // invalid: the rule leaves the start date alone
    QDate end;
    bool monthEnd;
};

} // namespace

TEST(ReportPeriods, FollowTheKindThePeriodicityAndTheExecutionDate)
{
    using P = TReportPeriodicity;
    const QDate mar15(2026, 3, 15);
    const QDate mar31(2026, 3, 31);
    // The starts are worked out by hand. Weekly: 15.03 less six days is 09.03, seven days counting
    // both ends. Monthly: one month back, then a day on, so 15.01.2026 gives 15.12.2025 and then
    // 16.12.2025. From 31.03 the month back is clipped to February's last day, the 28th in 2026
    // and the 29th in 2024, and both years arrive at 01.03.
    const PeriodCase cases[] = {
        {"weekly 41 ends on the execution, a week long", u"41", P::Weekly, u'1', mar15, true,
         QDate(2026, 3, 9), mar15, false},
        {"daily 44 is the execution day", u"44", P::Daily, u'1', mar15, true, mar15, mar15, false},
        {"monthly 41 of kind M is the whole month", u"41", P::Monthly, u'M', mar15, true,
         QDate(2026, 3, 1), mar31, true},
        {"monthly 41 of another kind on 31.03: February's end plus a day", u"41", P::Monthly,
         u'1', mar31, true, QDate(2026, 3, 1), mar31, false},
        {"monthly 41 on 31.03 of a leap year", u"41", P::Monthly, u'2', QDate(2024, 3, 31), true,
         QDate(2024, 3, 1), QDate(2024, 3, 31), false},
        {"monthly 44 on 15.01 reaches back into the last year", u"44", P::Monthly, u'1',
         QDate(2026, 1, 15), true, QDate(2025, 12, 16), QDate(2026, 1, 15), false},
        {"40 reports on the execution date only", u"40", P::Weekly, u'1', mar15, true, QDate(),
         mar15, false},
        {"monthly 40 of kind M reports on the month's end", u"40", P::Monthly, u'M', mar15, true,
         QDate(), mar31, true},
        {"monthly 42 of kind D stays on the execution", u"42", P::Monthly, u'D', mar15, true,
         QDate(), mar15, false},
        {"a one-off request keeps what was typed", u"41", P::Once, u'M', mar15, false, {}, {},
         false},
        {"no periodicity chosen", u"42", P::None, u'6', mar15, false, {}, {}, false},
        {"no execution date yet", u"41", P::Weekly, u'1', QDate(), false, {}, {}, false},
    };
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.title);
        const std::optional<TReportPeriod> period =
            ReportPeriod(QString::fromUtf16(c.orderType), c.periodicity, QChar(c.kind),
                         c.execution);
        // A fatal check, because the code below dereferences the optional; once it passes, an
        // empty period can only be an expected one.
        ASSERT_EQ(period.has_value(), c.periodic);
        if (!period)
            continue;
        EXPECT_EQ(period->Start.value_or(QDate()), c.start);
        // The check above turns a missing start into an invalid date, so it would also accept a
        // start that is present but invalid. This one tells the two apart.
        EXPECT_EQ(period->Start.has_value(), c.start.isValid());
        EXPECT_EQ(period->End, c.end);
        EXPECT_EQ(period->MonthEnd, c.monthEnd);
    }
}

TEST(ReportPeriods, MovingTheExecutionKeepsTheDistanceToALaterExpiry)
{
    const auto at = [](const char16_t *text) {
        return QDateTime::fromString(QString::fromUtf16(text), u"dd.MM.yyyy hh:mm:ss"_s);
    };
    // Only the expiry varies here. 18.03 12:00 is three and a half days after 15.03, and the same
    // distance from 31.03 is 03.04 12:00. In the second row the distance is taken from midnight of
    // 15.03, one whole day, which gives 01.04 00:00; taken from 10:00 it would be 14 hours and end
    // on 31.03.
    struct Case
    {
        const char *title;
        const char16_t *execute;
        const char16_t *expire;
        const char16_t *movedExpire;
    } cases[] = {
        {"three days and a half later", u"15.03.2026 00:00:00", u"18.03.2026 12:00:00",
         u"03.04.2026 12:00:00"},
        {"counted from the execution's day", u"15.03.2026 10:00:00", u"16.03.2026 00:00:00",
         u"01.04.2026 00:00:00"},
        {"an expiry before the execution stays", u"15.03.2026 00:00:00",
         u"10.03.2026 00:00:00", u"10.03.2026 00:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const TMovedRegistration moved =
            MovedRegistration(at(c.execute), at(c.expire), QDate(2026, 3, 31));
        // The moved execution is midnight of the new date in all rows, also in the one whose old
        // execution was at 10:00.
        EXPECT_EQ(moved.Execute, at(u"31.03.2026 00:00:00"));
        EXPECT_EQ(moved.Expire, at(c.movedExpire));
    }
}

} // namespace tarn
