/*
 * Reads the structure and rows of a SQLite and a PostgreSQL database into one common form and
 * lists where they differ. Each reader queries its own system catalog, translates type names with
 * shapeType and stores a RelationShape per table or view. Table rows are read once the column
 * types are known, because those types decide how a value is written as text. CompareShapes then
 * walks the two results and returns one readable line per difference, so an empty list means that
 * no difference was found. A failing query throws std::runtime_error with its SQL.
 */
#include "schema_shape.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <stdexcept>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Every row of a catalog or data query, read to the end before the next query runs (the
// server's driver streams a result and blocks the connection until it is read).
static QList<QVariantList> shapeRows(const QSqlDatabase &db, const QString &sql,
                                     const QVariantMap &binds = {})
{
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    // Bind names are given without the colon, which is added here. A failed prepare skips the loop
    // and is reported below together with failures of exec.
    for (auto it = binds.cbegin(); ok && it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!ok || !query.exec())
        throw std::runtime_error(QString(sql + u": "_s + query.lastError().text()).toStdString());
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    return rows;
}

// A declared type in the words both kinds share: SQLite keeps the text of the DDL, the server
// reports its own names ("character varying(20)", "timestamp without time zone").
static QString shapeType(const QString &declared)
{
    // The name is matched lazily so that it leaves the size and the time zone suffix to the later
    // groups. "numeric(18, 2)" gives "numeric", "18" and "2"; "timestamp without time zone" gives
    // just "timestamp".
    static const QRegularExpression pattern(
        uR"(^([a-z_ ]+?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?(?: without time zone)?$)"_s);
    static const QMap<QString, QString> names{
        {u"int"_s, u"integer"_s},
        {u"integer"_s, u"integer"_s},
        {u"bigint"_s, u"bigint"_s},
        {u"smallint"_s, u"smallint"_s},
        {u"varchar"_s, u"varchar"_s},
        {u"character varying"_s, u"varchar"_s},
        {u"char"_s, u"char"_s},
        {u"character"_s, u"char"_s},
        {u"text"_s, u"text"_s},
        {u"datetime"_s, u"timestamp"_s},
        {u"timestamp"_s, u"timestamp"_s},
        {u"blob"_s, u"blob"_s},
        {u"bytea"_s, u"blob"_s},
        {u"numeric"_s, u"numeric"_s},
        {u"double"_s, u"double"_s},
        {u"double precision"_s, u"double"_s},
        {u"decimal"_s, u"numeric"_s},
        // Exact decimals on the file database: canonical text under a declared type of their own.
        {u"decimal_text"_s, u"numeric"_s},
    };
    const QRegularExpressionMatch match = pattern.match(declared.trimmed().toLower());
    const QString name = match.hasMatch() ? names.value(match.captured(1)) : QString();
    // An unlisted type keeps its declared text, so two different unknown types still show up as a
    // difference.
    if (name.isEmpty())
        return u"unknown "_s + declared;
    // A group that took no part in the match is empty and is dropped: "character varying(20)"
    // leaves only "20" and becomes "varchar(20)".
    QStringList size{match.captured(2), match.captured(3)};
    size.removeAll(QString());
    return size.isEmpty() ? name : name + u'(' + size.join(u',') + u')';
}

// A stored value as text, by the column's shared type: the server hands dates and bodies back
// typed, SQLite as the text or bytes it holds.
static QString shapeValue(const QVariant &value, const QString &type)
{
    // A marker of its own keeps null apart from an empty string.
    if (value.isNull())
        return u"<null>"_s;
    if (type == u"blob")
        return u"x'"_s + QString::fromLatin1(value.toByteArray().toHex()) + u'\'';
    // Gives the server's typed value the form of the date text; a SQLite value that arrives as
    // text falls through unchanged, so seed dates must be stored in this form to match.
    if (type == u"timestamp" && value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return value.toString();
}

static QString quotedName(const QString &name)
{
    // Quoting lets a table or column that is named like an SQL keyword be selected.
    return u'"' + name + u'"';
}

// The rows of a table, each value normalised by its column's type, sorted.
static QStringList shapeTableRows(const QSqlDatabase &db, const QString &table,
                                  const RelationShape &shape)
{
    // The column list comes from keys() and the types from values() of the same map, so both have
    // one order and types.at(i) belongs to the i-th selected value.
    QStringList columns;
    for (const QString &column : shape.columnTypes.keys())
        columns.append(quotedName(column));
    const QStringList types = shape.columnTypes.values();
    QStringList rows;
    const QString sql = u"select "_s + columns.join(u", "_s) + u" from "_s + quotedName(table);
    for (const QVariantList &row : shapeRows(db, sql)) {
        QStringList values;
        for (qsizetype i = 0; i < row.size(); ++i)
            values.append(shapeValue(row.at(i), types.at(i)));
        rows.append(values.join(u'|'));
    }
    // The query has no "order by", so the order of the rows carries no meaning and is made
    // repeatable here.
    rows.sort();
    return rows;
}

static void shapeSort(SchemaShape &shape)
{
    // The catalogs promise no order for these lists. Only the entries are sorted: inside an entry
    // the columns stay in key order, so "a,b" and "b,a" remain different keys.
    for (RelationShape &relation : shape) {
        relation.notNullColumns.sort();
        relation.uniqueKeys.sort();
        relation.indexes.sort();
    }
}

SchemaShape ReadSqliteShape(const QSqlDatabase &db)
{
    SchemaShape shape;
    const QString relations =
        u"select name, type, sql from sqlite_master where type in ('table', 'view') "
        "and name not like 'sqlite_%'"_s;
    static const QRegularExpression autoincrement(u"\\bautoincrement\\b"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
    for (const QVariantList &relation : shapeRows(db, relations)) {
        const QString table = relation.at(0).toString();
        RelationShape &out = shape[table];
        out.kind = relation.at(1).toString();
        // Keyed by the column's place in the primary key, counted from 1 (0 means not in the key).
        // The map therefore yields key order even where the table declares the columns in another.
        QMap<int, QString> keyColumns;
        QString keyDeclared;
        const QString columns = u"select name, type, \"notnull\", pk from pragma_table_info(:t)"_s;
        for (const QVariantList &column : shapeRows(db, columns, {{u"t"_s, table}})) {
            const QString name = column.at(0).toString();
            out.columnTypes.insert(name, shapeType(column.at(1).toString()));
            // A key column holds no null on the server; SQLite only enforces it for the rowid.
            if (column.at(2).toInt() != 0 || column.at(3).toInt() > 0)
                out.notNullColumns.append(name);
            if (column.at(3).toInt() > 0) {
                keyColumns.insert(column.at(3).toInt(), name);
                keyDeclared = column.at(1).toString();
            }
        }
        out.primaryKey = keyColumns.values().join(u',');
        // Only a single key column declared exactly "integer" stands for the row number.
        if (out.kind == u"table" && keyColumns.size() == 1 &&
            keyDeclared.compare(u"integer"_s, Qt::CaseInsensitive) == 0) {
            out.numberedKey = out.primaryKey;
            out.numberedKeyNeverReused = autoincrement.match(relation.at(2).toString()).hasMatch();
        }
        const QString indexes = u"select name, \"unique\", origin from pragma_index_list(:t)"_s;
        for (const QVariantList &index : shapeRows(db, indexes, {{u"t"_s, table}})) {
            // The index behind the primary key is left out, since primaryKey already holds its
            // columns.
            if (index.at(2).toString() == u"pk")
                continue;
            QStringList names;
            const QString parts = u"select name from pragma_index_info(:i) order by seqno"_s;
            for (const QVariantList &part : shapeRows(db, parts, {{u"i"_s, index.at(0)}}))
                names.append(part.at(0).toString());
            (index.at(1).toInt() != 0 ? out.uniqueKeys : out.indexes).append(names.join(u','));
        }
        // A view's rows come from tables that are compared themselves, so only its columns are
        // kept.
        if (out.kind == u"table")
            out.rows = shapeTableRows(db, table, out);
    }
    shapeSort(shape);
    return shape;
}

SchemaShape ReadPostgresShape(const QSqlDatabase &db)
{
    SchemaShape shape;
    // One row per column. The last field is true for an identity column or one whose default calls
    // nextval, the two ways the server numbers a key. System columns have numbers below 1, and
    // dropped columns stay in pg_attribute, so both are filtered out.
    const QString columns =
        u"select c.relname, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod), "
        "a.attnotnull, a.attidentity <> '' or coalesce(pg_get_expr(d.adbin, d.adrelid) "
        "like 'nextval(%', false) from pg_class c "
        "join pg_namespace n on n.oid = c.relnamespace "
        "join pg_attribute a on a.attrelid = c.oid "
        "left join pg_attrdef d on d.adrelid = c.oid and d.adnum = a.attnum "
        "where n.nspname = 'public' and c.relkind in ('r', 'v') and a.attnum > 0 "
        "and not a.attisdropped"_s;
    for (const QVariantList &column : shapeRows(db, columns)) {
        RelationShape &out = shape[column.at(0).toString()];
        const QString name = column.at(2).toString();
        out.kind = column.at(1).toString() == u"v" ? u"view"_s : u"table"_s;
        out.columnTypes.insert(name, shapeType(column.at(3).toString()));
        if (column.at(4).toBool())
            out.notNullColumns.append(name);
        // Several numbered columns are joined by commas; such a list cannot equal the single key
        // name SQLite gives and is therefore reported.
        if (column.at(5).toBool())
            out.numberedKey = out.numberedKey.isEmpty() ? name : out.numberedKey + u',' + name;
    }
    // indkey holds column numbers in index order. The ordinality keeps that order through the join
    // to the names, so a key on (attempt_lock, block_lock) reads "attempt_lock,block_lock".
    const QString indexes =
        u"select t.relname, ix.indisprimary, ix.indisunique, array_to_string(array("
        "select a.attname from unnest(ix.indkey::int2[]) with ordinality k(attnum, ord) "
        "join pg_attribute a on a.attrelid = t.oid and a.attnum = k.attnum order by k.ord), ',') "
        "from pg_index ix join pg_class t on t.oid = ix.indrelid "
        "join pg_namespace n on n.oid = t.relnamespace where n.nspname = 'public'"_s;
    for (const QVariantList &index : shapeRows(db, indexes)) {
        RelationShape &out = shape[index.at(0).toString()];
        const QString names = index.at(3).toString();
        if (index.at(1).toBool())
            out.primaryKey = names;
        else
            (index.at(2).toBool() ? out.uniqueKeys : out.indexes).append(names);
    }
    // A second pass, because the columns arrive one per row and shapeTableRows needs the complete
    // set of a table.
    for (auto it = shape.begin(); it != shape.end(); ++it) {
        if (it->kind == u"table")
            it->rows = shapeTableRows(db, it.key(), *it);
    }
    shapeSort(shape);
    return shape;
}

// The entries of two sorted lists that only one of them holds, as "<what> <entry> only on ...".
static void compareLists(QStringList &out, const QString &what, const QStringList &sqlite,
                         const QStringList &postgres)
{
    // With what "docs_info: index on" and the entry "doc_id" found on one side, the line reads
    // "docs_info: index on doc_id only on SQLite".
    for (const QString &entry : sqlite) {
        if (!postgres.contains(entry))
            out.append(what + u' ' + entry + u" only on SQLite"_s);
    }
    for (const QString &entry : postgres) {
        if (!sqlite.contains(entry))
            out.append(what + u' ' + entry + u" only on PostgreSQL"_s);
    }
}

static void compareColumns(QStringList &out, const QString &table, const RelationShape &sqlite,
                           const RelationShape &postgres)
{
    // The names of both sides are joined, so a column that only the server has is looked at too.
    QStringList names = sqlite.columnTypes.keys();
    for (const QString &name : postgres.columnTypes.keys()) {
        if (!names.contains(name))
            names.append(name);
    }
    for (const QString &name : names) {
        const QString column = table + u'.' + name;
        // A column absent on one side gets "missing" as its type and so fails the type check, as
        // in "files.hash: varchar(64) on SQLite, missing on PostgreSQL".
        const QString liteType = sqlite.columnTypes.value(name, u"missing"_s);
        const QString pgType = postgres.columnTypes.value(name, u"missing"_s);
        // Null rules are compared only when the types agree, so a missing column gives one line
        // and not two.
        if (liteType != pgType) {
            out.append(column + u": "_s + liteType + u" on SQLite, "_s + pgType +
                       u" on PostgreSQL"_s);
        } else if (sqlite.notNullColumns.contains(name) != postgres.notNullColumns.contains(name)) {
            out.append(column + u": not null only on "_s +
                       (sqlite.notNullColumns.contains(name) ? u"SQLite"_s : u"PostgreSQL"_s));
        }
    }
}

// A key the server numbers must be one SQLite numbers too (inserts without it work on both);
// an autoincrement key of SQLite needs the server's identity. SQLite's other integer keys may
// stay plain on the server, where nothing inserts them without their value.
static void compareNumberedKeys(QStringList &out, const QString &table, const RelationShape &sqlite,
                                const RelationShape &postgres)
{
    // If the server numbers a different key, this branch alone reports it. If the server numbers
    // none, only an autoincrement key on SQLite counts as a difference; a plain integer key
    // passes.
    if (!postgres.numberedKey.isEmpty() && postgres.numberedKey != sqlite.numberedKey)
        out.append(table + u'.' + postgres.numberedKey +
                   u": numbered by the database only on PostgreSQL"_s);
    else if (sqlite.numberedKeyNeverReused && postgres.numberedKey != sqlite.numberedKey)
        out.append(table + u'.' + sqlite.numberedKey +
                   u": numbered by the database only on SQLite"_s);
}

QStringList CompareShapes(const SchemaShape &sqlite, const SchemaShape &postgres)
{
    QStringList out;
    const QStringList tables = sqlite.keys();
    compareLists(out, u"table"_s, tables, postgres.keys());
    for (const QString &table : tables) {
        // A table absent from the server already has its line from compareLists, and reporting
        // each of its columns and rows would only bury it.
        if (!postgres.contains(table))
            continue;
        const RelationShape &lite = sqlite[table];
        const RelationShape &pg = postgres[table];
        if (lite.kind != pg.kind)
            out.append(table + u": "_s + lite.kind + u" on SQLite, "_s + pg.kind +
                       u" on PostgreSQL"_s);
        compareColumns(out, table, lite, pg);
        if (lite.primaryKey != pg.primaryKey)
            out.append(table + u": primary key ("_s + lite.primaryKey + u") on SQLite, ("_s +
                       pg.primaryKey + u") on PostgreSQL"_s);
        compareNumberedKeys(out, table, lite, pg);
        compareLists(out, table + u": unique key"_s, lite.uniqueKeys, pg.uniqueKeys);
        compareLists(out, table + u": index on"_s, lite.indexes, pg.indexes);
        compareLists(out, table + u": row"_s, lite.rows, pg.rows);
    }
    return out;
}

} // namespace tarn::test
