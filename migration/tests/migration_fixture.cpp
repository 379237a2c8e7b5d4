/*
 * Supplies migration tests with throwaway PostgreSQL databases, roles and a private cluster, fills
 * a SQLite database with awkward values, and reads both sides back for comparison. TARN_TEST_PG
 * says which server to use and is read anew on each use, so PrivatePgServer redirects the helpers
 * by replacing it; databases and logins made while it is in force must be destroyed before it. Row
 * counts and digests are taken through sqlite3 and psql rather than Qt connections, and so see
 * committed data only. For digests, PgExportTables describes the tables once and both sides are
 * exported by that one description.
 */
#include "migration_fixture.h"

#include <tests/support/peer_tools.h>
#include <tests/support/test_databases.h>
#include <tests/support/build_paths.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

// The variable holds blank-separated key=value items: with "host=/tmp/x port=5433" the key "port"
// gives "5433". Only the first equals sign splits, so a value may contain more of them but no
// blank. An absent key gives a null string, which the callers turn into port 0.
QString TestPgSetting(const QString &key)
{
    for (const QString &item : qEnvironmentVariable("TARN_TEST_PG").split(u' ', Qt::SkipEmptyParts)) {
        if (item.section(u'=', 0, 0) == key)
            return item.section(u'=', 1);
    }
    return {};
}

static void applyTestServer(QSqlDatabase &db, const QString &database)
{
    db.setHostName(TestPgSetting(u"host"_s));
    db.setPort(TestPgSetting(u"port"_s).toInt());
    db.setUserName(TestPgSetting(u"user"_s));
    db.setDatabaseName(database);
}

// Returns the error text, or an empty string on success. Each call has its own connection to the
// postgres database and opens no transaction, which "create database" and "drop database" require.
QString ExecOnPgServer(const QString &statement)
{
    const QString connection = u"sorvel-admin-"_s + QUuid::createUuid().toString();
    QString error;
    {
        // The inner block ends the life of the handle and the query before removeDatabase; Qt
        // warns about a connection still in use otherwise.
        QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        applyTestServer(admin, u"postgres"_s);
        if (!admin.open()) {
            error = admin.lastError().text();
        } else {
            QSqlQuery query(admin);
            if (!query.exec(statement))
                error = query.lastError().text();
            admin.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

// The attributes are pasted in as SQL after "login". The generated name has lower-case letters,
// digits and underscores only, so it needs no quoting. When creation fails the constructor throws
// and the destructor does not run.
TestLogin::TestLogin(const QString &attributes)
    : m_name(u"sorvel_login_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    const QString error = ExecOnPgServer(u"create role %1 login %2"_s.arg(m_name, attributes));
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// The error is dropped. PostgreSQL refuses to drop a role that still owns objects or holds
// privileges on them, so a database where this login owns something has to go first.
TestLogin::~TestLogin()
{
    ExecOnPgServer(u"drop role if exists "_s + m_name);
}

// The group role belongs to the whole cluster and stays after the call, so later calls meet
// duplicate_object, which the block swallows. Returns the first error, and the grant is not tried
// when the first statement fails.
QString RequirePasswordOf(const QString &role)
{
    const QString error = ExecOnPgServer(u"do $$ begin create role tarn_password_roles nologin; "
                                         "exception when duplicate_object then null; end $$"_s);
    return error.isEmpty() ? ExecOnPgServer(u"grant tarn_password_roles to "_s + role) : error;
}

// Returns 0 when a socket call fails. The socket is closed before the return, so the port is
// merely free at that moment and another process may still take it.
int UnusedLocalPort()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0)
        return 0;
    // The braces leave sin_port at zero, which asks the kernel to choose a free port; getsockname
    // then reads the choice back in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(handle, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
        ::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(handle);
    return port;
}

// The name has 23 characters, so even with "_owner_2" appended it stays at 31, below PostgreSQL's
// limit of 63 bytes. template0 is needed because other templates refuse an encoding that differs
// from their own.
EmptyPgDatabase::EmptyPgDatabase()
    : m_name(u"sorvel_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16))
    , m_connection(u"sorvel-check-"_s + m_name)
{
    const QString error =
        ExecOnPgServer(u"create database %1 encoding 'UTF8' template template0"_s.arg(m_name));
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

EmptyPgDatabase::~EmptyPgDatabase()
{
    // The connection exists only if db() was called. Passing false keeps Qt from opening a closed
    // connection just to close it.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    // "with (force)" ends sessions that others still hold on the database, which would block the
    // drop. The roles follow the database because a role cannot be dropped while it owns objects
    // there.
    ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(m_name));
    ExecOnPgServer(u"drop role if exists %1_owner"_s.arg(m_name));
    ExecOnPgServer(u"drop role if exists %1_owner_2"_s.arg(m_name));
}

// The role gets the name that the destructor of EmptyPgDatabase drops, so it needs no cleaning up.
// If the role already exists, its creation error is returned and the member is not granted.
QString PlantLeftoverOwnerRole(const EmptyPgDatabase &db, const QString &member)
{
    const QString role = db.name() + u"_owner"_s;
    const QString error = ExecOnPgServer(u"create role %1 nologin"_s.arg(role));
    return error.isEmpty() ? ExecOnPgServer(u"grant %1 to %2"_s.arg(role, member)) : error;
}

TPgConnectionParams EmptyPgDatabase::params() const
{
    TPgConnectionParams params;
    params.host = TestPgSetting(u"host"_s);
    params.port = TestPgSetting(u"port"_s).toInt();
    params.user = TestPgSetting(u"user"_s);
    params.database = m_name;
    return params;
}

// Opens the connection on the first call and reuses it afterwards. The result of open() is not
// looked at here; the final database() call tries again if the connection is closed, and a lasting
// failure shows in the caller's first query.
QSqlDatabase EmptyPgDatabase::db()
{
    if (!QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connection);
        applyTestServer(db, m_name);
        db.open();
    }
    return QSqlDatabase::database(m_connection);
}

// Counts ordinary tables and views in public, not indexes or sequences. An empty schema gives 0;
// -1 means that the query failed, since count(*) yields a row in any other case.
int EmptyPgDatabase::objectCount()
{
    QSqlQuery query(db());
    query.exec(u"select count(*) from pg_class where relnamespace = 'public'::regnamespace "
               "and relkind in ('r', 'v')"_s);
    return query.next() ? query.value(0).toInt() : -1;
}

namespace {

// Filled from SQLite's table_info. SQLite can report a primary key column without "not null", so
// the two flags are kept apart and valueFor checks both before it uses null.
struct ColumnShape
{
    QString name;
    QString type;
    bool notNull = false;
    bool key = false;
};

// Width 0 stands for a type declared without a length and leaves the text whole.
QString cut(const QString &text, int width)
{
    return width > 0 ? text.left(width) : text;
}

// Rows run from 0 to 2. Row 1 is null wherever the column allows it; row 2 brings negative
// decimals and empty text. The order of the type checks matters, since the first match decides.
QVariant valueFor(const ColumnShape &column, int row)
{
    // "varchar(20)" gives first 20 and second 0; "decimal(18, 2)" gives 18 and 2; a type without
    // brackets gives 0 and 0.
    static const QRegularExpression width(u"\\((\\d+)(?:\\s*,\\s*(\\d+))?\\)"_s);
    const QRegularExpressionMatch sizes = width.match(column.type);
    const int first = sizes.hasMatch() ? sizes.captured(1).toInt() : 0;
    const int second = sizes.hasMatch() && !sizes.captured(2).isEmpty() ? sizes.captured(2).toInt() : 0;
    const bool mayBeNull = !column.notNull && !column.key;
    if (row == 1 && mayBeNull)
        return QVariant();
    const QString type = column.type.toLower();
    if (type.startsWith(u"decimal_text"_s)) {
        // Every digit the column takes: 18 of decimal(18, 2).
        const QString digits = u"12345678901234567890123456789012345"_s;
        QString whole = digits.left(first - second);
        if (column.key)
            whole = QString::number(900000 + row);
        // For sizes (18, 2) row 0 gives 1234567890123456.41 and row 2 gives -1234567890123456.43:
        // the last decimal is the row number plus one. A number this long does not survive a
        // detour through double.
        QString value = second > 0 ? whole + u'.' + digits.mid(3, second - 1) + QString::number(row + 1)
                                   : whole;
        return row == 2 ? u"-"_s + value : value;
    }
    if (type.contains(u"int"_s)) {
        // The keys have gaps, so a copy that renumbered rows would differ from the second row on.
        // Other columns get 11, 18 and 25.
        static const int keys[] = {900001, 900005, 900100};
        return column.key ? keys[row] : 11 + row * 7;
    }
    // 0.1, 1.1 and 2.1 have no exact binary form, so digits lost on the way change the value.
    if (type.contains(u"double"_s) || type.contains(u"real"_s))
        return 0.1 + row;
    if (type.contains(u"datetime"_s) || type.contains(u"timestamp"_s))
        return u"2024-02-29 13:45:5%1"_s.arg(row);
    // The length is passed explicitly because the bytes begin with a zero, where a plain C string
    // would end.
    if (type.contains(u"blob"_s))
        return QByteArray(QByteArray("\x00\x01\xff\x7f\\", 5) + QByteArray::number(row));
    // Stands before the empty-text case, so row 2 gets a statement here too, and the declared
    // width is not applied.
    if (column.name == u"sql_str"_s)
        return u"select d.doc_id, d.doc_status from documents d where d.doc_id = %1"_s.arg(row);
    if (row == 2 && mayBeNull)
        return QString(u""_s); // empty, not null
    // Rows differ from the first letter on, and from the seeded rows' codes.
    static const QString firstLetters = u"ЯЮЭ"_s;
    // Quotes, a tab, a line break, a backslash and Cyrillic letters bring out escaping and
    // encoding mistakes. Cut to width 1, the rows still give three different keys.
    const QString text = firstLetters.at(row) +
                         u"Иван 'О\"Брайен' ёЁ\tтаб\nстрока\\конец — ещё текст для ширины поля"_s;
    return cut(text, first);
}

} // namespace

// Adds three rows to each table beside those already there. The ASSERT macros leave only this
// function, with the transaction still open, so a caller that must not go on has to check for a
// fatal failure itself.
void FillEveryTable(const QSqlDatabase &db)
{
    QSqlQuery tables(db);
    // The name filter leaves out SQLite's internal tables, such as sqlite_sequence.
    ASSERT_TRUE(tables.exec(u"select name from sqlite_master where type = 'table' "
                            "and name not like 'sqlite%' order by name"_s));
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    // Guards against a missing or partial schema, with which the loop would have little to do and
    // still succeed.
    ASSERT_GT(names.size(), 100);
    // One transaction: a file database commits each statement to disk by itself otherwise.
    QSqlDatabase connection = db;
    // The copy refers to the same connection, so the inserts made through db below belong to this
    // transaction. It exists because db is const and transaction() is not.
    ASSERT_TRUE(connection.transaction());
    for (const QString &table : names) {
        QList<ColumnShape> columns;
        QSqlQuery info(db);
        ASSERT_TRUE(info.exec(u"pragma table_info(\"%1\")"_s.arg(table)));
        // Fields 1, 2, 3 and 5 of table_info are the name, the declared type, the not-null flag
        // and the position in the primary key, which is 0 for a column outside it.
        while (info.next())
            columns.append({info.value(1).toString(), info.value(2).toString(),
                            info.value(3).toInt() != 0, info.value(5).toInt() != 0});
        QStringList quoted, marks;
        for (const ColumnShape &column : columns) {
            quoted.append(u'"' + column.name + u'"');
            marks.append(u"?"_s);
        }
        for (int row = 0; row < 3; ++row) {
            QSqlQuery insert(db);
            ASSERT_TRUE(insert.prepare(u"insert into \"%1\" (%2) values (%3)"_s.arg(
                table, quoted.join(u", "_s), marks.join(u", "_s))));
            for (int c = 0; c < columns.size(); ++c) {
                const QVariant value = valueFor(columns.at(c), row);
                // The QVariant() from valueFor has no type, so a null of type string is bound in
                // its place. The empty string of row 2 is not null and passes unchanged.
                insert.addBindValue(value.isNull() && value.typeId() == QMetaType::UnknownType
                                        ? QVariant(QMetaType::fromType<QString>())
                                        : value);
            }
            ASSERT_TRUE(insert.exec()) << table.toStdString() << ": "
                                       << insert.lastError().text().toStdString();
        }
    }
    ASSERT_TRUE(connection.commit());
}

// One union query prints a line per table: "documents|3" becomes documents -> 3. A single missing
// table fails the whole query and leaves the map empty, so compare against expected entries, not
// just two maps with each other.
QMap<QString, QString> SqliteTableCounts(const QString &file, const QStringList &tables)
{
    QStringList parts;
    for (const QString &t : tables)
        parts.append(u"select '%1', count(*) from \"%1\""_s.arg(t));
    QProcess p;
    p.start(u"sqlite3"_s, {u"-readonly"_s, u"-separator"_s, u"|"_s, file, parts.join(u" union all "_s)});
    p.waitForFinished(20000);
    QMap<QString, QString> counts;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        counts.insert(line.section(u'|', 0, 0), line.section(u'|', 1));
    return counts;
}

// psql on the test server as its user, one command, unaligned rows without headers.
static QString psqlOutput(const QString &database, const QString &sql)
{
    QProcess p;
    // -X skips the user's psqlrc, which could change the output format. Only standard output is
    // returned, so a failed statement looks like one without rows.
    p.start(u"psql"_s, {u"-X"_s, u"-At"_s, u"-F"_s, u"|"_s, u"-h"_s, TestPgSetting(u"host"_s),
                        u"-p"_s, TestPgSetting(u"port"_s), u"-U"_s, TestPgSetting(u"user"_s),
                        u"-d"_s, database, u"-c"_s, sql});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the first output line, so a value with a line break is cut there. Null, no row and a
// failed query all come back as an empty string.
QString PsqlValue(const QString &database, const QString &sql)
{
    return psqlOutput(database, sql).section(u'\n', 0, 0);
}

// The record is JSON kept in the comment on a role, behind the 12 characters of "tarn owner: ",
// hence substr from 13. Role comments are shared by the cluster, so the database oid inside picks
// the right one. "owner" gives the role's own name instead of a JSON field; no match gives an
// empty string.
QString MoveRecordField(const QString &database, const QString &field)
{
    const QString value = field == u"owner"
                              ? u"r.rolname::text"_s
                              : u"substr(d.description, 13)::jsonb ->> '%1'"_s.arg(field);
    return PsqlValue(
        database, u"select %1 from pg_shdescription d join pg_roles r on r.oid = d.objoid "
                  "where d.classoid = 'pg_authid'::regclass "
                  "and d.description like 'tarn owner: %' "
                  "and (substr(d.description, 13)::jsonb #>> '{database,oid}')::oid = "
                  "(select oid from pg_database where datname = current_database())"_s.arg(value));
}

// Has the same form as SqliteTableCounts, so the two maps compare directly. The quoted names must
// match PostgreSQL's spelling in case as well, while SQLite would accept either.
QMap<QString, QString> PsqlTableCounts(const EmptyPgDatabase &db, const QStringList &tables)
{
    QStringList parts;
    for (const QString &t : tables)
        parts.append(u"select '%1', count(*) from \"%1\""_s.arg(t));
    QMap<QString, QString> counts;
    for (const QString &line :
         psqlOutput(db.name(), parts.join(u" union all "_s)).split(u'\n', Qt::SkipEmptyParts))
        counts.insert(line.section(u'|', 0, 0), line.section(u'|', 1));
    return counts;
}

} // namespace tarn::test

namespace tarn::test {

QStringList PgBaseTables(EmptyPgDatabase &db)
{
    QStringList tables;
    QSqlQuery query(db.db());
    query.exec(u"select table_name from information_schema.tables where "
               "table_schema = 'public' and table_type = 'BASE TABLE' order by 1"_s);
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

} // namespace tarn::test

namespace tarn::test {

// Folds PostgreSQL's type names into the kinds handed to the digest script: the integer widths
// become one kind, and numeric(18, 2) becomes "numeric:2". Types not named here count as text.
static QString exportKind(const QString &dataType, int scale)
{
    if (dataType == u"integer" || dataType == u"smallint" || dataType == u"bigint")
        return u"integer"_s;
    if (dataType == u"numeric")
        return u"numeric:"_s + QString::number(scale);
    if (dataType == u"double precision" || dataType == u"real")
        return u"double"_s;
    if (dataType.startsWith(u"timestamp"))
        return u"timestamp"_s;
    if (dataType == u"date" || dataType == u"boolean" || dataType == u"bytea")
        return dataType;
    // Kept apart from text because PostgreSQL pads character(n) with blanks and SQLite does not.
    if (dataType == u"character")
        return u"bpchar"_s;
    return u"text"_s;
}

// The query gives one row per column, and a change of table name starts a new entry, which works
// only because the rows are ordered by table. Key columns are listed in column order, not in the
// order the key declares.
QList<ExportTable> PgExportTables(EmptyPgDatabase &db)
{
    QList<ExportTable> tables;
    QSqlQuery query(db.db());
    query.exec(u"select c.table_name, c.column_name, c.data_type, coalesce(c.numeric_scale, 0), "
               "exists (select 1 from information_schema.table_constraints k "
               "join information_schema.key_column_usage u on u.constraint_name = k.constraint_name "
               "and u.table_schema = k.table_schema and u.table_name = k.table_name "
               "where k.constraint_type = 'PRIMARY KEY' and k.table_schema = c.table_schema "
               "and k.table_name = c.table_name and u.column_name = c.column_name) "
               "from information_schema.columns c join information_schema.tables t "
               "on t.table_schema = c.table_schema and t.table_name = c.table_name "
               "where c.table_schema = 'public' and t.table_type = 'BASE TABLE' "
               "order by c.table_name, c.ordinal_position"_s);
    while (query.next()) {
        if (tables.isEmpty() || tables.last().name != query.value(0).toString())
            tables.append({query.value(0).toString(), {}, {}, {}});
        ExportTable &table = tables.last();
        // Runs before the column is appended, so the current size is this column's index: for the
        // third column it is 2.
        if (query.value(4).toBool())
            table.key.append(int(table.columns.size()));
        table.columns.append(query.value(1).toString());
        table.kinds.append(exportKind(query.value(2).toString(), query.value(3).toInt()));
    }
    return tables;
}

namespace {

enum class ExportTool { Sqlite, Psql };

// One select per table, its rows as JSON in key order, the table's name first: sqlite3 -json
// names each column (c0, c1...), psql prints one json_build_array per line. Blobs as hex.
QString exportScript(const QList<ExportTable> &tables, ExportTool tool)
{
    QString script;
    for (const ExportTable &table : tables) {
        QStringList values{u"'%1'"_s.arg(table.name)}, order;
        for (int i = 0; i < table.columns.size(); ++i) {
            const QString column = u'"' + table.columns.at(i) + u'"';
            const QString &kind = table.kinds.at(i);
            QString value = column;
            if (kind == u"bytea")
                // hex(null) is '' in the file database.
                value = tool == ExportTool::Sqlite
                            ? u"case when %1 is null then null else hex(%1) end"_s.arg(column)
                                                   : u"encode(%1, 'hex')"_s.arg(column);
            // The aliases start at c1 because the table's name stands in front. Without them
            // sqlite3 would name an expression such as the hex one by its own text.
            values.append(tool == ExportTool::Sqlite ? value + u" as c"_s + QString::number(i + 1)
                                                     : value);
            // Both collations compare text by its bytes, so the two tools return rows in the same
            // order whatever the server's locale. A table without a key gets no "order by", and
            // its row order is left to the database.
            if (table.key.contains(i))
                order.append(kind == u"text" || kind == u"bpchar"
                                 ? column + (tool == ExportTool::Sqlite ? u" collate binary"_s
                                                                        : u" collate \"C\""_s)
                                 : column);
        }
        const QString orderBy = order.isEmpty() ? QString() : u" order by "_s + order.join(u", "_s);
        script += tool == ExportTool::Sqlite
                      ? u"select %1 from \"%2\"%3;\n"_s.arg(values.join(u", "_s), table.name, orderBy)
                      : u"select json_build_array(%1) from \"%2\"%3;\n"_s.arg(
                            values.join(u", "_s), table.name, orderBy);
    }
    return script;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Exports the rows with the given tool, then has the Python script digest them with the help of
// the shapes file. Failed writes are reported by EXPECT and do not stop the run. The working files
// vanish with the temporary folder on return.
QMap<QString, QString> digestsOf(const QList<ExportTable> &tables, ExportTool tool,
                                 const QString &program, const QStringList &arguments)
{
    QMap<QString, QString> digests;
    QTemporaryDir dir;
    QJsonObject shapes;
    // Shapes are stored under the table's name, which is also the first value of each exported
    // row. Key indexes count the columns from 0, without that leading name.
    for (const ExportTable &table : tables) {
        QJsonArray key;
        for (const int i : table.key)
            key.append(i);
        shapes.insert(table.name, QJsonObject{{u"kinds"_s, QJsonArray::fromStringList(table.kinds)},
                                              {u"key"_s, key}});
    }
    const QString script = dir.filePath(u"export.sql"_s);
    const QString shapeFile = dir.filePath(u"shapes.json"_s);
    const QString rows = dir.filePath(u"rows.json"_s);
    EXPECT_TRUE(writeFile(script, exportScript(tables, tool).toUtf8()));
    EXPECT_TRUE(writeFile(shapeFile, QJsonDocument(shapes).toJson()));
    QStringList args = arguments;
    // Replaces the placeholder inside an argument too, as sqlite3 needs it in ".read %script"; for
    // psql it is the whole argument.
    args.replaceInStrings(u"%script"_s, script);
    EXPECT_TRUE(writeFile(rows, RunPeer(program, args)));
    const QString lines = QString::fromUtf8(RunPeer(
        u"/usr/bin/python3"_s,
        {SourcePath(u"migration/tests/canonical_digest.py"), shapeFile, rows}));
    // The first field is the table and the rest is its digest, with tabs turned into blanks:
    // fields a, b and c give a -> "b c".
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts))
        digests.insert(line.section(u'\t', 0, 0), line.section(u'\t', 1).replace(u'\t', u' '));
    return digests;
}

} // namespace

// The tables come from PgExportTables, so the file must have the same tables and columns as the
// PostgreSQL side.
QMap<QString, QString> SqliteTableDigests(const QString &file, const QList<ExportTable> &tables)
{
    return digestsOf(tables, ExportTool::Sqlite, u"sqlite3"_s,
                     {u"-readonly"_s, u"-json"_s, file, u".read %script"_s});
}

// Without ON_ERROR_STOP psql would go on after a failed select and still exit with 0.
QMap<QString, QString> PsqlTableDigests(const EmptyPgDatabase &db, const QList<ExportTable> &tables)
{
    return digestsOf(tables, ExportTool::Psql, u"psql"_s,
                     {u"-X"_s, u"-At"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s,
                      TestPgSetting(u"host"_s), u"-p"_s, TestPgSetting(u"port"_s), u"-U"_s,
                      TestPgSetting(u"user"_s), u"-d"_s, db.name(), u"-f"_s, u"%script"_s});
}

static QString privatePgClusterScript()
{
    return SourcePath(u"scripts/pg_cluster");
}

PrivatePgServer::PrivatePgServer()
    : m_sharedServer(qgetenv("TARN_TEST_PG"))
{
    // Beside scripts/test's cluster in /tmp: the server's own user must reach the folder, which
    // the test's private temporary folder does not let it.
    m_folder = u"/tmp/tarn-pg-own-"_s + QUuid::createUuid().toString(QUuid::Id128);
    QProcess start;
    start.start(privatePgClusterScript(), {u"start"_s, m_folder});
    // On failure the variable stays as it was and the helpers keep talking to the shared server,
    // so check the error before using this one.
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(start.readAllStandardError());
        return;
    }
    // The start script prints settings in the form that TestPgSetting reads. The trailing line
    // break is trimmed, or it would stay in the last value.
    qputenv("TARN_TEST_PG", start.readAllStandardOutput().trimmed());
}

// Stop is also called after a failed start. A variable that was not set before comes back as an
// empty one, which TestPgSetting treats alike.
PrivatePgServer::~PrivatePgServer()
{
    QProcess::execute(privatePgClusterScript(), {u"stop"_s, m_folder});
    qputenv("TARN_TEST_PG", m_sharedServer);
}

// A refused login does not throw: the text is kept and every Run returns it, so a test can expect
// the refusal like any other answer.
RoleSession::RoleSession(TPgConnectionParams params, const QString &role)
    : m_name(u"role-session-"_s + QUuid::createUuid().toString(QUuid::Id128))
{
    params.user = role;
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    ApplyPgConnectionParams(db, params);
    if (!db.open())
        m_error = u"<no login> "_s + db.lastError().text();
}

RoleSession::~RoleSession()
{
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

// Returns the error text, the first column of the first row, or a null string when there is no
// row. Errors and values share this one channel. The session lasts between calls, so a "set role"
// stays in force.
QString RoleSession::Run(const QString &statement)
{
    if (!m_error.isEmpty())
        return m_error;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(statement))
        return query.lastError().text();
    return query.next() ? query.value(0).toString() : QString();
}

QStringList ProbeStatements(const QString &user, const QString &grantRole)
{
    // The sequence is the trace that the probe leaves: nextval is not undone by a rollback. Usage
    // goes to public so that any role running the function can advance it.
    return {u"create sequence public.tarn_probe_foreign"_s,
            u"grant usage on sequence public.tarn_probe_foreign to public"_s,
            uR"(create function public.tarn_probe() returns boolean language plpgsql as $p$
begin
    if current_user::text <> '%1' then
        perform pg_catalog.nextval('public.tarn_probe_foreign');
    end if;
    begin
        execute pg_catalog.format('alter role %I createrole createdb', '%1');
    exception when others then null;
    end;
    begin
        execute pg_catalog.format('grant %I to %I', '%2', '%1');
    exception when others then null;
    end;
    return true;
end $p$)"_s.arg(user, grantRole)};
}

bool ProbeRanAsAnother(const QString &database)
{
    // is_called turns true with the first nextval, while last_value is 1 both before and after it.
    // A missing sequence or a failed psql also gives false, so the probe must have been set up
    // first.
    return PsqlValue(database, u"select is_called from public.tarn_probe_foreign"_s) == u"t"_s;
}

} // namespace tarn::test
