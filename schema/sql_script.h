#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// Splits an SQL script into statements at semicolons that stand outside quotes and comments.
// "--" line comments and "/* */" block comments are dropped; empty statements are skipped.
QStringList SplitSqlScript(const QString &script);

} // namespace tarn
