/*
 * Checks that the SQLite and PostgreSQL forms of the schema describe the same database.
 * SchemaForms builds one database of each kind, reads both into shapes and expects an empty list
 * of differences. A second test damages the server form on purpose, to prove that the comparison
 * would notice. SchemaKeys then runs an insert on each kind to check the keys they hand out.
 */
#include "schema_shape.h"

#include <schema/schema.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Both forms of the schema, each freshly built; skips without a server.
class SchemaForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The check comes before the server database is made, so a machine without a server skips
        // the test instead of failing in the setup.
        if (const QString reason = test::PgTestDatabase::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        m_pg = std::make_unique<test::PgTestDatabase>();
    }

    QStringList differences() const
    {
        return test::CompareShapes(test::ReadSqliteShape(m_sqlite.db()),
                                   test::ReadPostgresShape(m_pg->db()));
    }

    // The SQLite database is built with the fixture; the server one waits in a pointer until SetUp
    // knows that there is a server.
    test::TempSqliteDatabase m_sqlite;
    std::unique_ptr<test::PgTestDatabase> m_pg;
};

TEST_F(SchemaForms, ServerFormHasTheSameTablesKeysAndSeedRows)
{
    const test::SchemaShape shape = test::ReadPostgresShape(m_pg->db());
    // These two checks guard the comparison below: a reader that found no tables or no rows could
    // not be told from a real match by the differences alone.
    ASSERT_TRUE(shape.contains(u"control"_s)) << "the server form was not read";
    EXPECT_FALSE(shape[u"doc_status"_s].rows.isEmpty()) << "seed rows were not read";

    EXPECT_EQ(differences(), QStringList());
}

// The comparison itself: each kind of drift on the server is named with its table and column.
TEST_F(SchemaForms, NamesEveryDifferenceWithItsTableAndColumn)
{
    struct Case
    {
        QString change;
        QString reported;
    };
    const Case cases[] = {
        {u"alter table doc_types alter column description type varchar(60)"_s,
         u"doc_types.description: varchar(50) on SQLite, varchar(60) on PostgreSQL"_s},
        {u"alter table control alter column varvalue set not null"_s,
         u"control.varvalue: not null only on PostgreSQL"_s},
        {u"alter table locks alter column create_date type varchar(19)"_s,
         u"locks.create_date: timestamp on SQLite, varchar(19) on PostgreSQL"_s},
        {u"alter table order170 alter column pay_sum type numeric(18, 4)"_s,
         u"order170.pay_sum: numeric(18,2) on SQLite, numeric(18,4) on PostgreSQL"_s},
        {u"alter table files drop column hash"_s,
         u"files.hash: varchar(64) on SQLite, missing on PostgreSQL"_s},
        {u"alter table lock_rel drop constraint lock_rel_key"_s,
         u"lock_rel: primary key (attempt_lock,block_lock) on SQLite, () on PostgreSQL"_s},
        {u"alter table locks drop constraint locks_lock_id_key"_s,
         u"locks: unique key lock_id only on SQLite"_s},
        {u"drop index docs_info_doc"_s, u"docs_info: index on doc_id only on SQLite"_s},
        {u"update doc_status set description = 'Принят' where doc_status = 'ACCEPT'"_s,
         u"doc_status: row Принят к исполнению|ACCEPT|1 only on SQLite"_s},
        {u"create table stray (id integer)"_s, u"table stray only on PostgreSQL"_s},
    };
    // The changes are all made before one comparison, so each case must leave the lines expected
    // by the others intact.
    for (const Case &c : cases)
        ASSERT_EQ(test::ExecSql(m_pg->db(), c.change), QString()) << c.change.toStdString();

    const QStringList found = differences();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change.toStdString());
        // Looks for the line instead of comparing whole lists, as one change can give several: the
        // updated doc_status row is also reported as a row only on PostgreSQL.
        EXPECT_TRUE(found.contains(c.reported)) << found.join(u'\n').toStdString();
    }
}

// Keys the database hands out continue after the seed rows on both kinds alike.
class SchemaKeys : public test::OnBothDatabases
{
};

TEST_P(SchemaKeys, NewUserAfterTheSeededAdministratorGetsTheNextKey)
{
    // The seeded administrator holds key 1. A server sequence not moved past the seed rows would
    // hand out 1 again, and the insert would not return 2.
    EXPECT_EQ(value(u"insert into s_users (user_code, user_name, user_status) "
                    "values ('ivanov', 'Иванов', 'A') returning user_id"_s)
                  .toInt(),
              2);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SchemaKeys,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
