#pragma once

#include <QJsonArray>
#include <QString>

namespace tarn::test {

// Writes a dBASE III table at path with python's dbf module (python3-dbf), as files made by
// other programs reach the workstation. fieldSpec is the module's column list
// ("OWNERID C(25); BIRTHDAY D; QTY N(10,2)"); each row is an object of column values by name
// (any case), dates as "yyyy-MM-dd", missing columns left blank. Windows-1251 unless codePage
// names another of the module's code pages ("cp866"). A failure fails the current test.
void WriteTestDbf(const QString &path, const QString &fieldSpec, const QJsonArray &rows,
                  const QString &codePage = QStringLiteral("cp1251"));

} // namespace tarn::test
