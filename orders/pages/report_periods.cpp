#include "report_periods.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Orders 41 and 44 are statements for a period; the other requests report on one date.
static bool reportCoversPeriod(const QString &orderTypeId)
{
    return orderTypeId == u"41"_s || orderTypeId == u"44"_s;
}

std::optional<TReportPeriod> ReportPeriod(const QString &orderTypeId,
                                          TReportPeriodicity periodicity, QChar kind,
                                          QDate execution)
{
    if (periodicity == TReportPeriodicity::None || periodicity == TReportPeriodicity::Once ||
        !execution.isValid())
        return std::nullopt;
    TReportPeriod period;
    period.End = execution;
    const bool wholeMonth = periodicity == TReportPeriodicity::Monthly && kind == u'M';
    if (wholeMonth) {
        period.End = QDate(execution.year(), execution.month(), execution.daysInMonth());
        period.MonthEnd = true;
    }
    if (!reportCoversPeriod(orderTypeId))
        return period;
    switch (periodicity) {
    case TReportPeriodicity::Daily:
        period.Start = execution;
        break;
    case TReportPeriodicity::Weekly:
        period.Start = execution.addDays(-6);
        break;
    case TReportPeriodicity::Monthly:
        // addMonths clips the day to the length of the month it lands in.
        period.Start = wholeMonth ? QDate(execution.year(), execution.month(), 1)
                                  : execution.addMonths(-1).addDays(1);
        break;
    default:
        break;
    }
    return period;
}

TMovedRegistration MovedRegistration(const QDateTime &execute, const QDateTime &expire,
                                     QDate monthEnd)
{
    TMovedRegistration moved{QDateTime(monthEnd, QTime(0, 0)), expire};
    // The distance is counted from the execution's day, as the registration page shows it.
    const QDateTime executionDay(execute.date(), QTime(0, 0));
    if (execute.isValid() && expire.isValid() && expire > executionDay)
        moved.Expire = moved.Execute.addMSecs(executionDay.msecsTo(expire));
    return moved;
}

} // namespace tarn
