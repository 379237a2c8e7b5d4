#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tarn::test {

// What a table or view of a database looks like, in terms both database kinds share: column
// types as "integer", "bigint", "varchar(20)", "text", "timestamp", "blob", "numeric(18,2)";
// keys and indexes as comma-joined column lists; rows as "|"-joined values, sorted.
struct RelationShape
{
    QString kind; // "table" or "view"
    QMap<QString, QString> columnTypes;
    QStringList notNullColumns;
    QString primaryKey;
    // The key column the database numbers itself for a row inserted without it: SQLite's
    // integer primary key, the server's identity (or sequence default); empty when none.
    QString numberedKey;
    // SQLite: the numbered key is declared autoincrement, so a number is never handed out
    // twice, which on the server an identity gives.
    bool numberedKeyNeverReused = false;
    QStringList uniqueKeys;
    QStringList indexes;
    QStringList rows;
};

using SchemaShape = QMap<QString, RelationShape>;

// The shape of every table and view of an SQLite database. Throws std::runtime_error when a
// catalog query fails.
SchemaShape ReadSqliteShape(const QSqlDatabase &db);
// The shape of every table and view of the public schema of a PostgreSQL database.
SchemaShape ReadPostgresShape(const QSqlDatabase &db);

// Every difference between the two, one line each, naming the table and column; empty when
// they agree.
QStringList CompareShapes(const SchemaShape &sqlite, const SchemaShape &postgres);

} // namespace tarn::test
