#pragma once

#include <foundation/data/db_kind.h>

#include <QString>

#include <optional>

class QSqlDatabase;
class QVariant;

namespace tarn {

// The kind every dialect function writes for. Program-wide, any thread; SQLite until the
// connection code sets it from setting CurrentDB when the main connection opens.
TDBKind CurrentDBKind();
void SetCurrentDBKind(TDBKind kind);
// "ACCESS" or "SQLSERVER", compared exactly (case-sensitive); nothing for any other text, which
// leaves the current kind as it is.
std::optional<TDBKind> DBKindFromSetting(const QString &currentDB);

// SQL fragments for statements written once for both kinds. Each throws EDBSupportException
// with the function's name when CurrentDBKind is neither kind.

// The current local date and time in whole seconds, comparable with stored date columns.
QString GetCurrentDateForSQLStatement();
// The name of the substring function: name(text, start from 1, length).
QString GetSubstingFunctionForSQLStatement();
// The "dd.MM.yyyy" text of the date held by an SQL expression (a column, usually); the
// expression is pasted in as given, so it must come from code, never from input.
QString GetDateToStrFunctionForSQLStatement(const QString &expression);
// The name of the upper-case function; Unicode-aware on both kinds (see RegisterSqliteFunctions).
QString GetUpperFunctionForSQLStatement();

// The exact sum of an SQL expression over a group, as the exact decimal's text on SQLite and
// as numeric on the server (both read exactly by the datasets); null when no row has a value.
// The expression is pasted in as given, so it must come from code, never from input.
QString SqlDecimalSum(const QString &expression);

// Date literals for SQL built from code constants; values that come from users or files are
// bound as parameters instead. The value is a QDate, a QDateTime or a text in the program's
// format ("31.01.2024" with an optional " 09:05:00"); an empty (null) value gives NULL. Anything
// finer than a second is dropped; DateToSQL drops the time of day. A value that is no date
// throws EConvertError.
QString DateToSQL(const QVariant &value);
QString DateTimeToSQL(const QVariant &value);

// Registers on an open SQLite connection what the shared SQL expects and SQLite lacks: `upper`
// and `lower` that fold all of Unicode (Cyrillic included), not only ASCII; the exact-decimal
// aggregate `decimal_sum` (see SqlDecimalSum) and the collation `decimal` that compares
// decimal texts by value, which columns declared `decimal_text(p, s)` use. Call once per
// connection, on the connection's thread, right after it opens. It also sets how the
// connection shares the file with the others: a long transaction keeps its changes in memory
// (up to 256 MB) so that readers still read meanwhile, and a connection waits for another's
// lock up to two minutes instead of failing (see sql_dialect.cpp). No WAL: the file may sit in a
// network folder, exclusive use relies on `begin exclusive`, and a copy would miss the -wal file.
// Throws EArgumentError for a connection that is not an open SQLite one and EDatabaseError when
// SQLite refuses.
void RegisterSqliteFunctions(const QSqlDatabase &db);

} // namespace tarn
