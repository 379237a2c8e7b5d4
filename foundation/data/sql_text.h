#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace tarn {

// Pure rewriters of the SQL text that the query and table components keep. They touch no
// database and no dataset; every function may be called from any thread.

// A filter condition for the marker line of a query: SQL text with named placeholders
// (":name") and the values bound to them. The text is a code constant (or built from an
// allow-list of columns and operators); a value, typed by the user or not, always goes into
// `binds` and never into `sql`. Keys of `binds` are the placeholders as written, colon
// included (":p"), so they can go straight to QSqlQuery::bindValue.
struct TSqlCondition
{
    QString sql;
    QVariantMap binds;
};

// The query text with the conditions in place and every value they bind.
struct TFilteredSql
{
    QString sql;
    QVariantMap binds;
};

// Renames every placeholder of `condition` from ":name" to ":<prefix>_name" in its text and
// in its bind keys, so that conditions can be combined without clashes. Placeholders inside
// quoted literals or identifiers and the "::" of a cast are not placeholders.
// Throws EArgumentError when a placeholder has no value or a value no placeholder.
TSqlCondition RenameSqlPlaceholders(const TSqlCondition &condition, const QString &prefix);

// Replaces the filter marker: the first line that contains "--" and, in any case,
// "SQLFILTERS" becomes " AND (<condition>)" for `globalFilter` (when its text is not empty)
// and for each filter with text, then "  -- SQLFILTERS", so the line is found again at the
// next opening. The line end of that line ("\n" or "\r\n") and all other lines are kept.
// Placeholders are renamed ":f0_<name>" for the global filter and ":f1_<name>", ":f2_<name>"...
// for the filters (names beginning "f<digit>_" are therefore reserved in filtered queries);
// `binds` holds their values. Without a marker line the text is returned as it is and no
// value is bound.
// Throws EArgumentError for a condition whose text holds a line break or a "--" comment
// outside quotes: either would break the marker line; and as RenameSqlPlaceholders does.
TFilteredSql ApplySqlFilters(const QString &sql, const TSqlCondition &globalFilter,
                             const QList<TSqlCondition> &filters);

// True when `text`, in upper case, contains "SUM(", "MIN(", "MAX(" or "COUNT(".
bool HasAggregate(const QString &text);

// The GROUP BY entry for one select item: its first word (up to a blank, CR, LF or ",")
// followed by ", ", or '' when that word holds an aggregate or begins with a quote or a digit.
QString GroupByItem(const QString &item);

// Rewrites one SELECT (a part between UNIONs) for automatic grouping: drops an existing
// GROUP BY clause and, when the select list holds an aggregate, adds one over the other
// select items. Returns false when the part is refused (a GROUP BY after its HAVING /
// ORDER BY, or an aggregate without FROM); `result` is then left untouched.
bool AddGroupBy(const QString &part, QString &result);

// The query's SQL text with automatic grouping applied to every UNION part; unchanged when
// there is no SELECT or any part is refused.
QString ApplyAutoGroup(const QString &sql);

// The value as an SQL literal. It exists only to fill in the recordset's resync command text;
// the values of our own statements are always bound.
// Throws EArgumentError "VarToSQL : VarType <name> not supported" for a type it has no literal
// for (byte arrays, times, lists...), and for a floating-point value that is not finite.
QString VarToSQL(const QVariant &value);

// The command text of a table opened by name: a name holding "\" or no ":" is kept; otherwise
// the text after the first ":" past the first character (the alias prefix is dropped).
QString StripTableAlias(const QString &name);

// The resync command with each ":name" of a parameter (any case, whole names only) replaced by
// VarToSQL of its value; a name given twice takes the first value. Quoted literals and
// substituted values are not searched again. Throws as VarToSQL.
QString ResolveResyncCommand(const QString &command, const QList<QPair<QString, QVariant>> &params);

} // namespace tarn
