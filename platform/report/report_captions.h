#pragma once

#include <QString>

namespace tarn {

// The column captions of the depository's report tables, as the windows that show those tables
// head them (the received reports' views, the order's report and document lists, the corporate
// action's and the notice's pages), for every table of the report forms the workstation
// receives. By the table's file base name and the DBF field name, both in any case; empty for a
// field no form describes and for a table of no known form. A report shown from its tables
// heads its columns with these.
QString ReportColumnCaption(const QString &table, const QString &field);

// What a report table holds, in words, by its file base name in any case; empty for a table of
// no known report form.
QString ReportTableCaption(const QString &table);

// The header table of every report package (its form, numbers, dates and the order it
// answers): a report shown from its tables shows it first.
inline constexpr char16_t kReportHeaderTable[] = u"reporth";

} // namespace tarn
