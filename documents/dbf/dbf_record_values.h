#pragma once

#include <QString>
#include <QVariant>

namespace tarn {

class TDataSet;
class TField;

// The values of a DBF file's current record as the order loader binds them. Calling thread.

// The record's text of a field; empty when the file has no such field (field null).
QString DbfFieldText(const TField *field);
QString DbfRecordText(const TDataSet &dbf, const QString &name);
// The text, or null when it is empty.
QVariant DbfRecordTextOrNull(const TDataSet &dbf, const QString &name);
// A securities column's value: numbers as their exact decimal text with "." (as order_sec keeps
// quantities and costs), other fields as text; null for a blank or a field the file lacks.
QVariant DbfSecValue(const TField *field);

} // namespace tarn
