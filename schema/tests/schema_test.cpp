#include <schema/schema.h>
#include <schema/sql_script.h>

#include <tests/support/test_databases.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(SqlScript, SplitsAtSemicolonsOutsideQuotesAndComments)
{
    const QString script = uR"(-- header; not a statement
create table t (a varchar(10));
insert into t values ('a;b');   /* a; comment */
insert into t values ('it''s; fine');
;
select "odd;name" from t)"_s;
    const QStringList expected{
        u"create table t (a varchar(10))"_s,
        u"insert into t values ('a;b')"_s,
        u"insert into t values ('it''s; fine')"_s,
        u"select \"odd;name\" from t"_s,
    };
    EXPECT_EQ(SplitSqlScript(script), expected);
}

TEST(Schema, NewFileDatabaseCarriesTheSchemaVersion)
{
    test::TempSqliteDatabase database;
    QSqlQuery query(database.db());
    ASSERT_TRUE(query.exec(
        u"select varvalue from control where systemid = 'SYS' and varname = 'SCHEMA_VERSION'"_s));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), kSchemaVersion);
}

class PostgresFixture : public test::PostgresSuite
{
};

TEST_F(PostgresFixture, RunsRealQueriesWithBoundValues)
{
    ASSERT_EQ(test::CreateScratchTable(pgDb(), u"probe"_s,
                                       u"id integer primary key autoincrement, name varchar(40)"_s),
              QString());
    QSqlQuery query(pgDb());
    ASSERT_TRUE(query.prepare(u"insert into probe (name) values (:name) returning id"_s));
    query.bindValue(u":name"_s, u"Депозитарий 'Тест'; drop table probe"_s);
    ASSERT_TRUE(query.exec());
    ASSERT_TRUE(query.next());
    const int id = query.value(0).toInt();

    ASSERT_TRUE(query.prepare(u"select name, current_database() from probe where id = :id"_s));
    query.bindValue(u":id"_s, id);
    ASSERT_TRUE(query.exec());
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), u"Депозитарий 'Тест'; drop table probe"_s);
    EXPECT_EQ(query.value(1).toString(), pg().databaseName());
}

} // namespace tarn
