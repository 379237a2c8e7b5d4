#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace tarn::test {

// DBF files written by python's dbf module (python3-dbf), another writer than ours: a layout
// "NAME C(8); QTY N(12,2); DAY D" with Windows-1251 texts and the rows given (a row is a JSON
// array in field order; a date as "yyyy-mm-dd", null for blanks). Answers the file's bytes.
QByteArray WriteDbfWithPython(const QString &path, const QString &layout, const QJsonArray &rows);

} // namespace tarn::test
