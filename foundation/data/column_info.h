#pragma once

#include <foundation/data/db_kind.h>
#include <foundation/data/field.h>

#include <QList>
#include <QString>

#include <optional>

class QSqlDatabase;

namespace tarn {

// What the catalog says of one column of a table.
struct TColumnInfo
{
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool NotNull = false;
    bool PrimaryKey = false;
};

// Maps a declared column type of either database ("varchar(20)", "character varying",
// "numeric(15,2)", "timestamp without time zone", "bytea", ...) to a field type. Size,
// precision and scale come from the declaration's arguments or from the given values.
TColumnInfo ColumnTypeFromDeclared(const QString &declared, int size = 0, int precision = 0,
                                   int scale = 0);

// The columns of a table (or view) as its catalog describes them, in table order; empty when
// there is no such table. Found tables are cached per connection and table, missing ones are
// asked again, so a table made later is seen; ClearColumnInfoCache forgets them after the
// schema changed, ForgetColumnInfo when the connection closes. Throws EDatabaseError when the
// catalog cannot be read (a lost connection).
QList<TColumnInfo> TableColumns(const QSqlDatabase &db, const QString &table);
// Whether the database has the table (or view) now. Asks the catalog (uncached), never a
// statement that could fail and spoil an open PostgreSQL transaction.
bool TableExists(const QSqlDatabase &db, const QString &table);
void ClearColumnInfoCache();
// A name as a double-quoted SQL identifier (both databases read it so). For names found in the
// catalog first: quoting keeps a name from changing the statement, not from naming any table.
QString QuoteDictIdentifier(const QString &name);
void ForgetColumnInfo(const QString &connectionName);

} // namespace tarn
