// Kept statements on the file database run straight on SQLite once Qt's driver has run them.
// What they store and read must be what Qt's own run stores and reads, and a failure must read
// as Qt's does without writing anything outside its transaction.

#include <foundation/data/sql_resolver.h>
#include <foundation/data/sqlite_library.h>
#include <foundation/data/sqlite_statement.h>
#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The program links the library Qt's SQLite plugin links: the straight path is taken.
TEST(SqliteLibrary, TheDriverAndTheProgramRunOneLibrary)
{
    const test::TempSqliteDatabase db;
    const TSqliteLibraryId linked = LinkedSqliteLibrary();
    EXPECT_FALSE(linked.Version.isEmpty());
    EXPECT_FALSE(linked.SourceId.isEmpty());
    EXPECT_EQ(DriverSqliteLibrary(*db.db().driver()), linked);
    EXPECT_TRUE(SqliteStraightPathUsable(*db.db().driver()));
}

class SqliteStraightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        exec(u"create table straight (id integer primary key, v)"_s);
        exec(u"create table through_qt (id integer primary key, v)"_s);
    }

    void exec(const QString &sql) const
    {
        QSqlQuery query(m_db.db());
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    // The stored form of column v of row id: its type and its SQL literal.
    QString stored(const QString &table, qlonglong id) const
    {
        return test::QueryValue(m_db.db(),
                                u"select typeof(v) || ':' || quote(v) from "_s + table +
                                    u" where id = :id"_s,
                                {{u"id"_s, id}})
            .toString();
    }

    int count(const QString &table) const
    {
        return test::QueryValue(m_db.db(), u"select count(*) from "_s + table).toInt();
    }

    // A query of sql run once through Qt with values and armed, as a kept statement is.
    QSqlQuery armed(TSqliteStraight &straight, const QString &sql, const QVariantList &values,
                    bool rows = false) const
    {
        QSqlQuery query(m_db.db());
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        QStringList placeholders;
        for (const QString &name : StatementPlaceholders(sql))
            placeholders.append(u':' + name);
        for (qsizetype i = 0; i < placeholders.size(); ++i)
            query.bindValue(placeholders.at(i), values.at(i));
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        while (query.next()) {
        }
        straight.Arm(query, placeholders, rows);
        EXPECT_TRUE(straight.Armed());
        return query;
    }

    test::TempSqliteDatabase m_db;
};

// Every form a row's value takes, null or not, is stored as Qt's driver stores it, and read
// back as the driver reads it.
TEST_F(SqliteStraightTest, EveryBoundTypeIsStoredAndReadAsQtDoes)
{
    const QString insert = u"insert into %1 (id, v) values (:id, :v)"_s;
    const QStringList placeholders{u":id"_s, u":v"_s};
    TSqliteStraight straight;
    const QSqlQuery query =
        armed(straight, insert.arg(u"straight"_s), {qlonglong(0), u"first"_s});
    const QVariant values[] = {
        QVariant(42),
        QVariant(true),
        QVariant(false),
        QVariant(4000000000u),
        QVariant(qlonglong(-9007199254740993)),
        QVariant(1234.5),
        QVariant(-0.0),
        QVariant(QByteArray("\0\x01\xff", 3)),
        QVariant(QByteArray("")),
        QVariant(QByteArray()),
        QVariant(u"Иванов"_s),
        QVariant(u"Straße 😀 ½"_s),
        QVariant(u"  padded  "_s),
        QVariant(u""_s),
        QVariant(QString()),
        QVariant(QDate(2024, 2, 29)),
        QVariant(QDate()),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(9, 5, 7, 250))),
        QVariant(QDateTime()),
        QVariant(QTime(23, 59, 1)),
        QVariant(QTime()),
        QVariant(),
    };
    qlonglong id = 0;
    for (const QVariant &value : values) {
        ++id;
        SCOPED_TRACE(value.typeName() ? value.typeName() : "unset");
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_TRUE(straight.Wrote(query, insert.arg(u"straight"_s), placeholders,
                                   QVariantList{id, value}))
            << "ran straight";
        QSqlQuery qt(m_db.db());
        qt.prepare(insert.arg(u"through_qt"_s));
        qt.bindValue(u":id"_s, id);
        qt.bindValue(u":v"_s, value);
        ASSERT_TRUE(qt.exec()) << qt.lastError().text().toStdString();
        EXPECT_EQ(stored(u"straight"_s, id), stored(u"through_qt"_s, id));
    }

    // Read back by a kept query of rows: the first column as the driver gives it.
    const QString select = u"select v from straight where id = :id"_s;
    TSqliteStraight reader;
    const QSqlQuery readQuery = armed(reader, select, {qlonglong(0)}, true);
    for (qlonglong row = 1; row <= id; ++row) {
        SCOPED_TRACE(row);
        QVariantList column;
        const QVariantList key{row};
        TBindList bind(key);
        ASSERT_TRUE(reader.Read(readQuery, select, {u":id"_s}, bind, column));
        QSqlQuery qt(m_db.db());
        qt.prepare(select);
        qt.bindValue(u":id"_s, row);
        ASSERT_TRUE(qt.exec() && qt.next());
        ASSERT_EQ(column.size(), 1);
        EXPECT_EQ(column.first().metaType(), qt.value(0).metaType());
        EXPECT_EQ(column.first(), qt.value(0));
        EXPECT_EQ(column.first().isNull(), qt.value(0).isNull());
    }
}

// A statement that fails and undoes only itself (a constraint) is run again through Qt, which
// fails with its own text; the transaction keeps what it wrote before. One whose failure rolled
// the whole transaction back fails with the library's text and is not run again: that would
// write outside the transaction.
TEST_F(SqliteStraightTest, AFailedStepReadsAsQtsFailureAndNeverWritesPastARollback)
{
    exec(u"create trigger refuse before insert on straight when new.v = 'abort' "
         "begin select raise(abort, 'строка отклонена'); end"_s);
    exec(u"create trigger undo before insert on straight when new.v = 'rollback' "
         "begin select raise(rollback, 'транзакция отменена'); end"_s);
    const QString insert = u"insert into straight (id, v) values (:id, :v)"_s;
    const QStringList placeholders{u":id"_s, u":v"_s};
    TPreparedStatements statements;
    QSqlDatabase db = m_db.db();
    ASSERT_TRUE(db.transaction());
    statements.Run(db, insert, placeholders, {1, u"first"_s}); // through Qt, then armed
    statements.Run(db, insert, placeholders, {2, u"second"_s}); // straight

    try {
        statements.Run(db, insert, placeholders, {3, u"abort"_s});
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(u"строка отклонена"_s)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(insert)) << e.Message().toStdString();
    }
    EXPECT_EQ(count(u"straight"_s), 2) << "the transaction goes on with its rows";
    statements.Run(db, insert, placeholders, {4, u"fourth"_s});
    EXPECT_EQ(count(u"straight"_s), 3);

    try {
        statements.Run(db, insert, placeholders, {5, u"rollback"_s});
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(u"транзакция отменена"_s)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(insert)) << e.Message().toStdString();
    }
    EXPECT_EQ(count(u"straight"_s), 0) << "rolled back, and nothing written after it";
    db.rollback();

    // The kept statement still serves, outside a transaction now.
    statements.Run(db, insert, placeholders, {6, u"sixth"_s});
    EXPECT_EQ(stored(u"straight"_s, 6), u"text:'sixth'"_s);
}

// A kept statement outlives changes of its table: SQLite prepares it again by itself; one
// whose column has gone fails as Qt's run fails, naming the statement.
TEST_F(SqliteStraightTest, AKeptStatementOutlivesASchemaChange)
{
    const QString insert = u"insert into straight (id, v) values (:id, :v)"_s;
    const QStringList placeholders{u":id"_s, u":v"_s};
    TPreparedStatements statements;
    const QSqlDatabase db = m_db.db();
    statements.Run(db, insert, placeholders, {1, u"a"_s});
    statements.Run(db, insert, placeholders, {2, u"b"_s});
    exec(u"alter table straight add column w integer default 7"_s);
    statements.Run(db, insert, placeholders, {3, u"c"_s});
    EXPECT_EQ(stored(u"straight"_s, 3), u"text:'c'"_s);
    EXPECT_EQ(test::QueryValue(db, u"select w from straight where id = 3"_s).toInt(), 7);

    exec(u"drop table straight"_s);
    exec(u"create table straight (id integer primary key, v text not null)"_s);
    statements.Run(db, insert, placeholders, {4, 15});
    EXPECT_EQ(stored(u"straight"_s, 4), u"text:'15'"_s) << "the new column's affinity";

    exec(u"drop table straight"_s);
    exec(u"create table straight (id integer primary key, other text)"_s);
    try {
        statements.Run(db, insert, placeholders, {5, u"e"_s});
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(u"v"_s)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(insert)) << e.Message().toStdString();
    }
    EXPECT_EQ(count(u"straight"_s), 0);
}

// When the driver runs another SQLite library, no statement is taken off Qt's path, and
// everything still works through Qt.
TEST_F(SqliteStraightTest, WithAnotherLibraryEveryStatementRunsThroughQt)
{
    const TSqliteStraightPath before = SetSqliteStraightPath(TSqliteStraightPath::ThroughQt);
    const auto restore = qScopeGuard([before] { SetSqliteStraightPath(before); });
    QSqlQuery query(m_db.db());
    ASSERT_TRUE(query.prepare(u"insert into straight (id, v) values (:id, :v)"_s));
    query.bindValue(u":id"_s, 1);
    query.bindValue(u":v"_s, u"a"_s);
    ASSERT_TRUE(query.exec());
    EXPECT_EQ(SqliteStatement(query), nullptr);
    TSqliteStraight straight;
    straight.Arm(query, {u":id"_s, u":v"_s});
    EXPECT_FALSE(straight.Armed());

    TPreparedStatements statements;
    for (int id = 2; id <= 4; ++id)
        statements.Run(m_db.db(), u"insert into straight (id, v) values (:id, :v)"_s,
                       {u":id"_s, u":v"_s}, {id, u"x"_s});
    EXPECT_EQ(count(u"straight"_s), 4);
}

} // namespace tarn
