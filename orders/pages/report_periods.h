#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tarn {

// How often a report request asks for its report: the index of the page's periodicity choice
// (None when nothing is chosen, as order 42 leaves it).
enum class TReportPeriodicity { None = -1, Once = 0, Daily = 1, Weekly = 2, Monthly = 3 };

// The reporting period of a periodic request. MonthEnd: the period was widened to the whole
// month of the execution date, so the order's execution moves to End (MovedRegistration).
struct TReportPeriod
{
    std::optional<QDate> Start; // empty: the start date is not set by the rule
    QDate End;
    bool MonthEnd = false;
};

// The period a periodic request of orderTypeId ("41" and "44" report on a period, the others
// on a date) with the kind of request kind gets when executed on execution; empty for a
// one-off request (or none chosen), whose dates the user types. A monthly request of kind "M"
// covers the whole month; a monthly one of another kind starts one month before the execution
// (clipped to that month's length) plus one day.
std::optional<TReportPeriod> ReportPeriod(const QString &orderTypeId,
                                          TReportPeriodicity periodicity, QChar kind,
                                          QDate execution);

// The registration's execution and expiry after the execution moved to monthEnd: the expiry
// keeps its distance to the execution's day when it lay after it, and stays otherwise.
struct TMovedRegistration
{
    QDateTime Execute;
    QDateTime Expire;
};
TMovedRegistration MovedRegistration(const QDateTime &execute, const QDateTime &expire,
                                     QDate monthEnd);

} // namespace tarn
