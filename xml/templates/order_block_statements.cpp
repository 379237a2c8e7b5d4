/*
 * Turns one block's row into SQL text with positional marks and a value list in the same order.
 * Both builders put the row's own columns first and its key counters after them, so marks and
 * values line up. The loader's id is not known at this point: each builder leaves an empty value
 * for it and records the place in IdAt, to be filled before the statement runs.
 */
#include "order_block_statements.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The columns of the row's values, the keys' resolved on the way: for a statement not built
// before.
static QStringList blkColumnsOf(const TBlockRow &row, const TBlockNames &names)
{
    QStringList columns = row.Columns;
    for (const auto &entry : row.Keys)
        columns << names.Column(entry.first);
    return columns;
}

TLoaderStatement BlockInsertStatement(const TBlockRow &row, const QString &idColumn,
                                      const QByteArray &shape, QHash<QByteArray, QString> &cache,
                                      const TBlockNames &names)
{
    // A hit checks neither table nor columns, so the shape must fix both, and the column order
    // too.
    auto sql = cache.constFind(shape);
    if (sql == cache.cend()) {
        const QStringList columns = blkColumnsOf(row, names);
        // Two columns A and B give "(id, A, B) values (?, ?, ?)": the id's own mark, then one ",
        // ?" per column.
        sql = cache.insert(shape, u"insert into %1 (%2, %3) values (?%4)"_s.arg(
                                      names.Table(), names.Column(idColumn), columns.join(u", "_s),
                                      QString(u", ?"_s).repeated(columns.size())));
    }
    TLoaderStatement statement;
    statement.Sql = *sql;
    statement.Values = QVariantList{QVariant()} + row.Values; // the id first
    for (const auto &entry : row.Keys)
        statement.Values << entry.second;
    statement.IdAt = 0;
    return statement;
}

TLoaderStatement BlockUpdateStatement(const TBlockRow &row, const QString &idColumn,
                                      const QString &filterKeys,
                                      const QList<std::pair<QString, qint64>> &keyValues,
                                      const QString &whereKeys, const TBlockNames &names)
{
    QVariantList values = row.Values;
    for (const auto &entry : row.Keys)
        values << entry.second;
    QStringList sets;
    for (const QString &column : blkColumnsOf(row, names))
        sets << column + u" = ?"_s;
    QString where = names.Column(idColumn) + u" = ?"_s;
    QVariantList whereValues{QVariant()};
    for (const auto &[name, value] : FilterPairs(filterKeys)) {
        where += u" and "_s + names.Column(name) + u" = ?"_s;
        whereValues << value;
    }
    // An empty whereKeys adds no key condition; a key's name matches in either case, "TRUE" only
    // as written.
    for (const auto &[name, value] : keyValues) {
        if (whereKeys == u"TRUE"_s ||
            (!whereKeys.isEmpty() && name.compare(whereKeys, Qt::CaseInsensitive) == 0)) {
            where += u" and "_s + names.Column(name) + u" = ?"_s;
            whereValues << value;
        }
    }
    TLoaderStatement statement;
    statement.Sql = u"update %1 set %2 where %3"_s.arg(names.Table(), sets.join(u", "_s), where);
    // With three new values the id goes to place 3, the first mark after "where".
    statement.IdAt = values.size();
    statement.Values = values + whereValues;
    return statement;
}

} // namespace tarn
