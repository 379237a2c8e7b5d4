#pragma once

#include <QString>

namespace tarn {

// The column captions of the depository's report tables, as the windows that show those tables
// head them: the received reports' views and the order's report and document lists. By the
// table's file base name and the DBF field name, both in any case; empty where no window gives
// the field a caption. A report shown from its tables heads its columns with these.
QString ReportColumnCaption(const QString &table, const QString &field);

// What a report table holds, in words, by its file base name in any case; empty for a table
// no report window knows.
QString ReportTableCaption(const QString &table);

// The header table of every report package (its form, numbers, dates and the order it
// answers): a report shown from its tables shows it first.
inline constexpr char16_t kReportHeaderTable[] = u"reporth";

} // namespace tarn
