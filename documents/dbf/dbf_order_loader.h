#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tarn {

class TDataSet;

// Orders handed over by a back-office as DBF files in the depository's registered layouts
// (dbf_templates, named by order_descriptors.template_id; the layout's id is the format
// number). A file is recognised by its layout and every group of records becomes an "ORDER"
// document: a documents row, an orders row, a row of the order type's body table and the
// detail rows of each record, the whole file in one transaction. Every value from the file is
// bound; table names come from code or pass the plain-identifier check. The input file is only
// read. Calling thread's data module.

// Where the running account of a load goes: the action log window by default.
struct TOrderLoadLog
{
    std::function<void()> Clear;
    std::function<void(const QString &line)> Line;
};
// ClearLogViewer and ShowLogLine.
TOrderLoadLog ActionLogOfLoad();

// Loads the file and answers the documents made, in file order. A structural fault of the file,
// a type without a descriptor of the file's format, a format the loader does not know or any
// database error stops the load (Exception with the message; the log lines written stay) and
// nothing of the file is kept. Faults of one order (no number, an invalid or too long number,
// a duplicate) skip that order with a log line.
QList<int> LoadOrdersFromDBF(const QString &fileName, const TOrderLoadLog &log = ActionLogOfLoad());

// The format the file matches, checked against the layouts of its first record's order type
// (descriptors by isactive, then newest first; the last match wins); -1 when none, after the
// line "[Ошибка] " with the first reason.
int FindDBFTemplate(const TDataSet &dbf, const TOrderLoadLog &log);
// Empty when the file matches the layout field by field; else the first difference, ended by
// "#".
QString CheckDBFAgainstTemplate(const TDataSet &dbf, int templateId);

// The body table of the file's order type in the format: exactly one, a plain identifier;
// otherwise throws Exception.
QString GetDBFBodyTable(int templateId, const QString &orderTypeId);

// A detail statement with its values bound.
struct TBoundStatement
{
    QString Sql;
    QVariantMap Binds;
};
// The securities row of the current record for the formats that write one (1, 2, 7, 8, 17,
// 21); nothing for the others.
std::optional<TBoundStatement> BuildOrderSecInsert(const TDataSet &dbf, int docId, int templateId);

} // namespace tarn
