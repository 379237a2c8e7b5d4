/*
 * Asks the database's own catalog what columns a table has and turns each declared type into a
 * field type. TableColumns looks in a cache shared by the threads, and on a miss the driver's kind
 * picks the SQLite or PostgreSQL reader. Both readers pass the type text through
 * ColumnTypeFromDeclared and then mark the columns the database numbers itself. TableExists uses
 * the same readers without the cache. Cached columns stay until they are cleared or their
 * connection is forgotten, so code that alters a table has to clear them.
 */
#include "column_info.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The driver name must match exactly. Any other driver gives Other, for which readTableColumns
// returns no columns.
TDBKind DbKindOf(const QSqlDatabase &db)
{
    const QString driver = db.driverName();
    if (driver == u"QSQLITE")
        return TDBKind::SQLite;
    if (driver == u"QPSQL")
        return TDBKind::PostgreSQL;
    return TDBKind::Other;
}

// The tests run in order and the first that fits wins, so a narrower name has to stand before a
// wider one: timestamp is tried before time, which it also starts with. A type that no test knows,
// such as uuid, becomes String.
TColumnInfo ColumnTypeFromDeclared(const QString &declared, int size, int precision, int scale)
{
    TColumnInfo info;
    info.Size = size;
    info.Precision = precision;
    info.Scale = scale;
    const QString type = declared.trimmed().toLower();
    // Matches one or two numbers in brackets: numeric(15,2) gives 15 and 2, varchar(20) gives 20
    // and 0. Without brackets the sizes passed in are kept.
    static const QRegularExpression argsPattern(u"\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"_s);
    const QRegularExpressionMatch args = argsPattern.match(type);
    const int first = args.hasMatch() ? args.captured(1).toInt() : 0;
    const int second = args.hasMatch() && args.hasCaptured(2) ? args.captured(2).toInt() : 0;
    // Cut at the bracket, "timestamp(6) without time zone" becomes plain timestamp; a type without
    // brackets stays whole.
    const QString base = type.section(u'(', 0, 0).trimmed();

    if (base.contains(u"int")) {
        // bigint and int8 become Largeint, smallint and int2 become Smallint, integer and tinyint
        // become Integer.
        info.DataType = base.contains(u"big") || base == u"int8"
                            ? TFieldType::Largeint
                            : (base.contains(u"small") || base == u"int2" ? TFieldType::Smallint
                                                                          : TFieldType::Integer);
    } else if (base.startsWith(u"numeric") || base.startsWith(u"decimal")) {
        // Arguments in the text replace the passed values. numeric(8) has scale 0 and fewer than
        // 10 digits, so it becomes Integer; numeric(10) and numeric(8,2) become BCD. Nine digits
        // reach 999999999, which fits a 32-bit integer, while ten may not. A bare numeric with no
        // precision given is BCD too.
        if (args.hasMatch()) {
            info.Precision = first;
            info.Scale = second;
        }
        // Whole numbers of few digits behave as integers.
        info.DataType = info.Scale == 0 && info.Precision > 0 && info.Precision < 10
                            ? TFieldType::Integer
                            : TFieldType::BCD;
    } else if (base == u"character varying" || base.contains(u"varchar")) {
        info.DataType = TFieldType::String;
        if (args.hasMatch())
            info.Size = first;
    } else if (base == u"character" || base == u"char" || base == u"nchar" || base == u"bpchar") {
        info.DataType = TFieldType::FixedChar;
        if (args.hasMatch())
            info.Size = first;
    } else if (base.contains(u"text") || base.contains(u"clob") || base.contains(u"memo")) {
        info.DataType = TFieldType::Memo;
    } else if (base.contains(u"blob") || base == u"bytea" || base.contains(u"binary")) {
        info.DataType = TFieldType::Blob;
    } else if (base.contains(u"real") || base.contains(u"floa") || base.contains(u"doub")) {
        info.DataType = TFieldType::Float;
    } else if (base.startsWith(u"bool")) {
        info.DataType = TFieldType::Boolean;
    } else if (base.startsWith(u"timestamp") || base == u"datetime") {
        info.DataType = TFieldType::DateTime;
    } else if (base == u"date") {
        info.DataType = TFieldType::Date;
    } else if (base.startsWith(u"time")) {
        info.DataType = TFieldType::Time;
    } else if (base.isEmpty()) {
        // SQLite allows a column without a declared type; Unknown tells it apart from a type that
        // is merely not listed.
        info.DataType = TFieldType::Unknown;
    } else {
        info.DataType = TFieldType::String;
    }
    return info;
}

static QList<TColumnInfo> readSqliteColumns(const QSqlDatabase &db, const QString &table)
{
    QList<TColumnInfo> columns;
    QSqlQuery query(db);
    // PRAGMA takes no bound values; the name is quoted as an identifier.
    const QString name = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
    RunStatement(query, u"pragma table_info("_s + name + u')');
    // Whether a key column is the only one is known after the last row, hence the second loop over
    // the finished list.
    int keyColumns = 0;
    while (query.next()) {
        TColumnInfo info = ColumnTypeFromDeclared(query.value(2).toString());
        info.Name = query.value(1).toString();
        info.NotNull = query.value(3).toInt() != 0;
        info.PrimaryKey = query.value(5).toInt() != 0;
        keyColumns += info.PrimaryKey ? 1 : 0;
        columns.append(info);
    }
    // A lone "integer primary key" is the row id: the database numbers new rows itself.
    for (TColumnInfo &info : columns) {
        if (keyColumns == 1 && info.PrimaryKey && info.DataType == TFieldType::Integer)
            info.DataType = TFieldType::AutoInc;
    }
    return columns;
}

// Read from the catalog itself, with information_schema's own helpers for the type's name,
// length, precision and scale, so the answer is the one information_schema.columns gives: that
// view took tens of milliseconds a table on a fresh session, and every table a window opens asks.
static QList<TColumnInfo> readPostgresColumns(const QSqlDatabase &db, const QString &table)
{
    // The left joins keep columns without a default and tables without a primary key; for the
    // latter the key test gives null, which coalesce turns into false. A domain counts as the type
    // beneath it. Only the current schema is searched, so a table of the same name elsewhere is
    // not found. relkind lets in ordinary and partitioned tables, views and foreign tables.
    static constexpr auto sql = R"(
        select a.attname,
               format_type(information_schema._pg_truetypid(a.*, t.*), null),
               information_schema._pg_char_max_length(information_schema._pg_truetypid(a.*, t.*),
                                                      information_schema._pg_truetypmod(a.*, t.*)),
               information_schema._pg_numeric_precision(information_schema._pg_truetypid(a.*, t.*),
                                                        information_schema._pg_truetypmod(a.*, t.*)),
               information_schema._pg_numeric_scale(information_schema._pg_truetypid(a.*, t.*),
                                                    information_schema._pg_truetypmod(a.*, t.*)),
               a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attidentity <> '',
               coalesce(a.attnum = any(i.indkey), false)
          from pg_class c
          join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
          join pg_type t on t.oid = a.atttypid
          left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
          left join pg_index i on i.indrelid = c.oid and i.indisprimary
         where c.relnamespace = current_schema()::regnamespace and c.relname = :table
           and c.relkind in ('r', 'v', 'f', 'p')
         order by a.attnum)";
    QSqlQuery query(db);
    // PostgreSQL stores unquoted names in lower case, so Orders is looked up as orders.
    RunStatement(query, QString::fromUtf8(sql), {{u"table"_s, table.toLower()}});
    QList<TColumnInfo> columns;
    while (query.next()) {
        // The type name comes without its arguments, so length, precision and scale are passed
        // beside it; a null among them reads as 0.
        TColumnInfo info = ColumnTypeFromDeclared(query.value(1).toString(), query.value(2).toInt(),
                                                  query.value(3).toInt(), query.value(4).toInt());
        if (query.value(1).toString() == u"numeric")
            info.DataType = info.Scale == 0 && info.Precision > 0 && info.Precision < 10
                                ? TFieldType::Integer
                                : TFieldType::BCD;
        info.Name = query.value(0).toString();
        info.NotNull = query.value(5).toBool();
        info.PrimaryKey = query.value(8).toBool();
        // A serial column has a default that calls nextval, and an identity column has a non-empty
        // attidentity instead. Either means the database numbers new rows, but a column that is no
        // integer keeps its type.
        const bool generated =
            query.value(6).toString().startsWith(u"nextval(") || query.value(7).toBool();
        if (generated && IsIntegerType(info.DataType))
            info.DataType = TFieldType::AutoInc;
        columns.append(info);
    }
    return columns;
}

static QList<TColumnInfo> readTableColumns(const QSqlDatabase &db, const QString &table)
{
    switch (DbKindOf(db)) {
    case TDBKind::SQLite:
        return readSqliteColumns(db, table);
    case TDBKind::PostgreSQL:
        return readPostgresColumns(db, table);
    case TDBKind::Other:
        break;
    }
    return {};
}

// Per connection, then per table in lower case. Shared by the threads: the schema changes for
// all of them, and a connection's entries go when it closes, whichever thread closes it.
namespace {
struct TColumnInfoCache
{
    QMutex mutex;
    QHash<QString, QHash<QString, QList<TColumnInfo>>> tables;
};
} // namespace

static TColumnInfoCache &columnInfoCache()
{
    static TColumnInfoCache cache;
    return cache;
}

QList<TColumnInfo> TableColumns(const QSqlDatabase &db, const QString &table)
{
    TColumnInfoCache &cache = columnInfoCache();
    const QString connection = db.connectionName();
    const QString key = table.toLower();
    {
        // The lock is let go before the catalog is read, so a slow query does not hold up other
        // threads. Two threads may then read the same table at once, and the later insert replaces
        // the earlier one.
        const QMutexLocker lock(&cache.mutex);
        const auto found = cache.tables.constFind(connection);
        if (found != cache.tables.cend()) {
            // The list is copied while the lock is held, since a reference into the cache would
            // not outlive a clear by another thread.
            if (const auto it = found->constFind(key); it != found->cend())
                return *it;
        }
    }
    QList<TColumnInfo> columns = readTableColumns(db, table);
    if (!columns.isEmpty()) {
        const QMutexLocker lock(&cache.mutex);
        cache.tables[connection].insert(key, columns);
    }
    return columns;
}

bool TableExists(const QSqlDatabase &db, const QString &table)
{
    // Asked anew each time: a table may have been made or dropped since it was last seen.
    return !readTableColumns(db, table).isEmpty();
}

void ClearColumnInfoCache()
{
    TColumnInfoCache &cache = columnInfoCache();
    const QMutexLocker lock(&cache.mutex);
    cache.tables.clear();
}

void ForgetColumnInfo(const QString &connectionName)
{
    TColumnInfoCache &cache = columnInfoCache();
    const QMutexLocker lock(&cache.mutex);
    // Entries are found by connection name. Were they left, a later connection of the same name to
    // another database would get the old columns.
    cache.tables.remove(connectionName);
}

QString QuoteDictIdentifier(const QString &name)
{
    QString quoted = name;
    // A quote inside the name is doubled: my"t becomes "my""t". PostgreSQL also keeps the case of
    // a quoted name, so "Orders" no longer means orders.
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace tarn
