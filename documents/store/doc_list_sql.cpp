/*
 * Edits the text of a select statement by plain searching, without parsing SQL. Both functions
 * name columns through the alias d, so the statement must define it.
 */
#include "doc_list_sql.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// "select d.doc_id from docs d" becomes "select d.doc_read as doc_read_ttt,  d.doc_id from docs
// d".
QString AddDocReadColumnToSQL(const QString &sql)
{
    static constexpr QStringView word = u"select";
    const qsizetype at = sql.indexOf(word, 0, Qt::CaseInsensitive);
    if (at < 0)
        return sql;
    QString result = sql;
    result.insert(at + word.size(), u" d.doc_read as doc_read_ttt, "_s);
    return result;
}

static bool docListIsColumnName(const QString &field)
{
    // The loop would let an empty name through, leaving "order by" without a column.
    if (field.isEmpty())
        return false;
    for (const QChar c : field) {
        // Blanks, commas and quotes fail here, so "d.doc_id desc" is refused.
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            return false;
    }
    return true;
}

QString SetDocListOrderBy(const QString &sql, const QString &field, bool ascending)
{
    if (!docListIsColumnName(field))
        throw EArgumentError(u"Недопустимое имя поля сортировки: %1"_s.arg(field));
    const qsizetype orderBy = sql.indexOf(u"order by"_s, 0, Qt::CaseInsensitive);
    // Everything from the first "order by" on is dropped, so calling this again on its own result
    // replaces the sorting instead of adding another.
    const QString base = orderBy < 0 ? sql : sql.left(orderBy);
    // doc_read_ttt is only the alias given by AddDocReadColumnToSQL; the table's column is
    // doc_read.
    const QString column = field == u"d.doc_read_ttt"_s ? u"d.doc_read"_s : field;
    const QString direction = ascending ? QString() : u"desc"_s;
    // One pass of arg: a "%" in the statement is never taken for a place of its own.
    return u" %1 order by %2 %3,d.doc_id %3"_s.arg(base, column, direction);
}

} // namespace tarn
