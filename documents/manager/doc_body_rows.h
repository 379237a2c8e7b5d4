#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tarn {

// Body rows of documents as the copy and the discard of new documents handle them: by table and
// key column, names from code constants or the database's own catalog (checked as plain
// identifiers), values bound. Calling thread's data module and transaction.

// The rows of a table whose key column holds key (and that meet the code-made condition
// andWhere, when given), with every column, read before a copy's transaction starts.
struct TDocRowSet
{
    QString Table;
    QString KeyColumn;
    QStringList Columns;
    QList<QVariantList> Rows;
};
TDocRowSet ReadDocRows(const QString &table, const QString &keyColumn, int key,
                       const QString &andWhere = {});
// Inserts the rows again under the key target; with idColumn, row i gets ids[i] there.
void InsertDocRows(const TDocRowSet &rows, int target, const QString &idColumn = {},
                   const QList<qint32> &ids = {});

// Deletes the rows of key from each table in order, each table under a savepoint: one that
// fails (a table this database lacks) is passed over, and the rest still goes within the
// caller's transaction, which the server would otherwise refuse to go on with.
void DeleteRowsFromTables(const QStringList &tables, const QString &keyColumn, int key);

} // namespace tarn
