/*
 * Builds a list statement by cutting the stored text at its first "order by" and joining the
 * conditions and a single order clause to what is left.
 */
#include "doc_list_statement.h"

#include <documents/store/doc_list_sql.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static qsizetype dlsOrderByAt(const QString &sql)
{
    return sql.indexOf(u"order by"_s, 0, Qt::CaseInsensitive);
}

QString CutOrderBy(const QString &sql)
{
    const qsizetype at = dlsOrderByAt(sql);
    return at < 0 ? sql : sql.left(at);
}

QString DocListOrderClause(const QString &presentSql, bool resetOrder)
{
    // A reset is treated like a text without a clause: both give -1 and so the default order.
    const qsizetype at = resetOrder ? -1 : dlsOrderByAt(presentSql);
    return at < 0 ? QString::fromUtf16(kDocListDefaultOrder) : presentSql.mid(at);
}

QString AssembleDocListSQL(const QString &categorySql, const QString &conditions,
                           const QString &order)
{
    return AddDocReadColumnToSQL(CutOrderBy(categorySql) + u' ' + conditions + u' ' + order);
}

} // namespace tarn
