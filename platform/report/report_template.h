#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tarn {

// One DBF table of a report's folder: its field names (lower case) and its rows as display
// texts (dates dd.MM.yyyy, numbers as stored, logicals "Да"/"Нет").
struct TReportTable
{
    QString name;
    QStringList fields;
    QList<QStringList> rows;

    int FieldIndex(const QString &field) const;
};

// The tables of a folder by name (the file's base name in lower case); read in file name order.
using TReportTables = QMap<QString, TReportTable>;

// Reads every ".dbf" of the folder (not its subfolders). Throws EDbfError for a table that
// does not read.
TReportTables ReadReportTables(const QString &folder);

// Our print-form template language. A template is HTML (the subset QTextDocument lays out,
// with its CSS subset) with these codes, every value HTML-escaped:
//   {{title}}                       the report's title;
//   {{table.field}}                 the field of the table's first row (empty without rows);
//   {{#rows table}}...{{/rows}}     the text repeated for every row of the table; inside it
//                                   {{field}} is the row's field, {{table.field}} still works;
//   {{#fields table}}...{{/fields}} repeated for every field of the table's first row whose
//                                   value is not empty; inside it {{name}} and {{value}}.
// A field code may end in "|date" ({{order.created|date}}): a date or date-time text (ISO,
// "dd.MM.yyyy hh:mm:ss") shows as dd.MM.yyyy. Unknown tables and fields give empty texts; blocks do not nest. Throws Exception for a
// block that is not closed.
QString RenderReportTemplate(const QString &templateText, const TReportTables &tables,
                             const QString &title);

// The tables as a report of their own: the title, then for every table (the package's header
// first) its name and a table of its rows under the captions of its columns
// (ReportColumnCaption, else the field's name); a table of one record with many fields is a
// list of its fields with their captions. What a report file of a format we cannot read shows.
QString RenderReportTablesHtml(const TReportTables &tables, const QString &title);
// Whether a table of rows among them has more columns than a portrait page shows readably.
bool ReportTablesAreWide(const TReportTables &tables);

} // namespace tarn
