#pragma once

#include <QString>

namespace tarn {

// Assembly of the document list's statement from a category's stored SELECT, the filter's
// conditions and the list's order. Pure functions, any thread.

// Columns every list statement selects: the document's id and status, and the read flag that
// AddDocReadColumnToSQL adds.
inline constexpr char16_t kDocListIdField[] = u"doc_id";
inline constexpr char16_t kDocListStatusField[] = u"doc_status";
inline constexpr char16_t kDocListReadField[] = u"doc_read_ttt";

// The order every list starts with: newest documents first.
inline constexpr char16_t kDocListDefaultOrder[] = u"order by d.doc_id desc";

// The statement before its first "order by" (any letter case; a stored "ORDER BY" must go
// too, or the list's own order clause would make a second one); the whole text without one.
QString CutOrderBy(const QString &sql);

// The order clause of the list's present statement: from its first "order by" (any case) to
// the end; the default order when the text has none or resetOrder is set.
QString DocListOrderClause(const QString &presentSql, bool resetOrder);

// base + " " + conditions + " " + order, with the read-flag column added after the first
// "select" (AddDocReadColumnToSQL).
QString AssembleDocListSQL(const QString &categorySql, const QString &conditions,
                           const QString &order);

} // namespace tarn
