/*
 * Moves the body rows of documents between tables and memory without knowing their columns in
 * advance. ReadDocRows takes a snapshot with the column names the query reports, and InsertDocRows
 * writes that snapshot back under another key; DeleteRowsFromTables removes rows by key. Table and
 * column names cannot be bound as parameters, so they pass an identifier check before they are
 * joined into the SQL.
 */
#include "doc_body_rows.h"

#include "stored_statement.h"

#include <foundation/data/field.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Returns its own argument, so a name can be checked in the middle of a concatenation. The
// reference lives no longer than that argument.
static const QString &docBodyRowsChecked(const QString &name)
{
    if (!IsPlainSqlIdentifier(name))
        throw Exception(u"Недопустимое имя таблицы или поля: %1"_s.arg(name));
    return name;
}

// andWhere enters the SQL unchecked, so it must be text from code. With "person_type = 'O'" the
// query ends in "where person_id = :key and person_type = 'O'".
TDocRowSet ReadDocRows(const QString &table, const QString &keyColumn, int key,
                       const QString &andWhere)
{
    TDocRowSet set{table, keyColumn, {}, {}};
    TQuerySlot rows;
    rows.Open(u"select * from "_s + docBodyRowsChecked(table) + u" where "_s +
                  docBodyRowsChecked(keyColumn) + u" = :key"_s +
                  (andWhere.isEmpty() ? QString() : u" and "_s + andWhere),
              {{u"key"_s, key}});
    // Values are later read in the same field order, so value i of each row belongs to Columns[i];
    // InsertDocRows relies on this.
    for (int i = 0; i < rows->FieldCount(); ++i)
        set.Columns << docBodyRowsChecked(rows->Field(i)->FieldName());
    PreScan(&rows.Query());
    while (Scan(rows.Query())) {
        QVariantList values;
        for (int i = 0; i < rows->FieldCount(); ++i)
            values << rows->Field(i)->Value();
        set.Rows << values;
    }
    return set;
}

void InsertDocRows(const TDocRowSet &rows, int target, const QString &idColumn,
                   const QList<qint32> &ids)
{
    if (rows.Rows.isEmpty())
        return;
    // Checked only in builds with assertions on; the caller must supply an id for every row.
    Q_ASSERT(idColumn.isEmpty() || ids.size() >= rows.Rows.size());
    QStringList names;
    QStringList columns;
    for (qsizetype i = 0; i < rows.Columns.size(); ++i) {
        names << u"v"_s + QString::number(i);
        // Quoted: a body may have a column named like a keyword (the owner list's "index").
        columns << u'"' + docBodyRowsChecked(rows.Columns.at(i)) + u'"';
    }
    // Columns doc_id and index give ("doc_id", "index") values (:v0, :v1); numbered placeholders
    // keep column names out of the parameters.
    const QString sql = u"insert into "_s + docBodyRowsChecked(rows.Table) + u" ("_s +
                        columns.join(u", "_s) + u") values (:"_s + names.join(u", :"_s) +
                        u')';
    for (qsizetype r = 0; r < rows.Rows.size(); ++r) {
        QVariantMap args;
        for (qsizetype i = 0; i < rows.Columns.size(); ++i) {
            const QString &column = rows.Columns.at(i);
            QVariant value = rows.Rows.at(r).at(i);
            // Case is ignored because the key name comes from code and the column name from the
            // database. The key is tested first, so it wins if idColumn names the same column.
            if (column.compare(rows.KeyColumn, Qt::CaseInsensitive) == 0)
                value = target;
            else if (!idColumn.isEmpty() && column.compare(idColumn, Qt::CaseInsensitive) == 0)
                value = ids.at(r);
            args.insert(names.at(i), value);
        }
        ExecSQLFmt(sql, args);
    }
}

void DeleteRowsFromTables(const QStringList &tables, const QString &keyColumn, int key)
{
    // Checked outside the tolerated part, so a bad key column name throws to the caller before
    // anything is deleted.
    const QString column = docBodyRowsChecked(keyColumn);
    for (const QString &table : tables) {
        // A body table of a kind this installation does not have: nothing of it to remove.
        RunTolerated(
            [&] {
                ExecSQLFmt(u"delete from "_s + docBodyRowsChecked(table) + u" where "_s + column +
                               u" = :key"_s,
                           {{u"key"_s, key}});
            },
            [](const Exception &) {});
    }
}

} // namespace tarn
