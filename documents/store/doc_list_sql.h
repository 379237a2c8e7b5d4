#pragma once

#include <QString>

namespace tarn {

// Rewriters of the document-list statement (main list, unread counter). The statement comes
// from code or stored SQL texts, never from input. Pure functions, any thread.

// Inserts " d.doc_read as doc_read_ttt, " right after the first "select" (any case); every
// other character stays. A statement without "select" is returned as it is.
QString AddDocReadColumnToSQL(const QString &sql);

// " <statement without its order by> order by <field> <dir>,d.doc_id <dir>": sorted by the
// field, then by d.doc_id the same way; dir is empty ascending, "desc" descending. The column
// d.doc_read_ttt sorts as d.doc_read. The field is a column name, plain or qualified (letters,
// digits, "_", "."); anything else throws EArgumentError, as it would be pasted into the SQL.
QString SetDocListOrderBy(const QString &sql, const QString &field, bool ascending);

} // namespace tarn
