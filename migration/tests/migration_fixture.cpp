#include "migration_fixture.h"

#include <tests/support/test_databases.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn::test {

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

QString ExecOnPgServer(const QString &statement)
{
    const QString connection = u"sorvel-admin-"_s + QUuid::createUuid().toString();
    QString error;
    {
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
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    ExecOnPgServer(u"drop database if exists %1 with (force)"_s.arg(m_name));
    ExecOnPgServer(u"drop role if exists %1_owner"_s.arg(m_name));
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

QSqlDatabase EmptyPgDatabase::db()
{
    if (!QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connection);
        applyTestServer(db, m_name);
        db.open();
    }
    return QSqlDatabase::database(m_connection);
}

int EmptyPgDatabase::objectCount()
{
    QSqlQuery query(db());
    query.exec(u"select count(*) from pg_class where relnamespace = 'public'::regnamespace "
               "and relkind in ('r', 'v')"_s);
    return query.next() ? query.value(0).toInt() : -1;
}

namespace {

struct ColumnShape
{
    QString name;
    QString type;
    bool notNull = false;
    bool key = false;
};

QString cut(const QString &text, int width)
{
    return width > 0 ? text.left(width) : text;
}

QVariant valueFor(const ColumnShape &column, int row)
{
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
        QString value = second > 0 ? whole + u'.' + digits.mid(3, second - 1) + QString::number(row + 1)
                                   : whole;
        return row == 2 ? u"-"_s + value : value;
    }
    if (type.contains(u"int"_s)) {
        static const int keys[] = {900001, 900005, 900100};
        return column.key ? keys[row] : 11 + row * 7;
    }
    if (type.contains(u"double"_s) || type.contains(u"real"_s))
        return 0.1 + row;
    if (type.contains(u"datetime"_s) || type.contains(u"timestamp"_s))
        return u"2024-02-29 13:45:5%1"_s.arg(row);
    if (type.contains(u"blob"_s))
        return QByteArray(QByteArray("\x00\x01\xff\x7f\\", 5) + QByteArray::number(row));
    if (column.name == u"sql_str"_s)
        return u"select d.doc_id, d.doc_status from documents d where d.doc_id = %1"_s.arg(row);
    if (row == 2 && mayBeNull)
        return QString(u""_s); // empty, not null
    // Rows differ from the first letter on, and from the seeded rows' codes.
    static const QString firstLetters = u"ЯЮЭ"_s;
    const QString text = firstLetters.at(row) +
                         u"Иван 'О\"Брайен' ёЁ\tтаб\nстрока\\конец — ещё текст для ширины поля"_s;
    return cut(text, first);
}

} // namespace

void FillEveryTable(const QSqlDatabase &db)
{
    QSqlQuery tables(db);
    ASSERT_TRUE(tables.exec(u"select name from sqlite_master where type = 'table' "
                            "and name not like 'sqlite%' order by name"_s));
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    ASSERT_GT(names.size(), 100);
    // One transaction: a file database commits each statement to disk by itself otherwise.
    QSqlDatabase connection = db;
    ASSERT_TRUE(connection.transaction());
    for (const QString &table : names) {
        QList<ColumnShape> columns;
        QSqlQuery info(db);
        ASSERT_TRUE(info.exec(u"pragma table_info(\"%1\")"_s.arg(table)));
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

QMap<QString, QString> PsqlTableCounts(const EmptyPgDatabase &db, const QStringList &tables)
{
    QStringList parts;
    for (const QString &t : tables)
        parts.append(u"select '%1', count(*) from \"%1\""_s.arg(t));
    QProcess p;
    p.start(u"psql"_s, {u"-X"_s, u"-At"_s, u"-F"_s, u"|"_s, u"-h"_s, TestPgSetting(u"host"_s),
                        u"-p"_s, TestPgSetting(u"port"_s), u"-U"_s,
                        TestPgSetting(u"user"_s), u"-d"_s, db.name(), u"-c"_s,
                        parts.join(u" union all "_s)});
    p.waitForFinished(20000);
    QMap<QString, QString> counts;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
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
