#include "migration_fixture.h"

#include <migration/pg_session.h>
#include <migration/schema_objects.h>

#include <platform/core/exceptions.h>
#include <schema/schema.h>
#include <tests/support/test_databases.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class SchemaObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        m_target = std::make_unique<test::EmptyPgDatabase>();
    }

    QStringList names(const QString &sql)
    {
        QStringList found;
        QSqlQuery query(m_target->db());
        EXPECT_TRUE(query.exec(sql));
        while (query.next())
            found.append(query.value(0).toString());
        return found;
    }

    static QStringList programNames(TSchemaObjectKind kind)
    {
        QStringList found;
        for (const TSchemaObject &object : ProgramSchemaObjects()) {
            if (object.kind == kind)
                found.append(object.name);
        }
        found.sort();
        return found;
    }

    std::unique_ptr<test::EmptyPgDatabase> m_target;
};

// What the server form leaves once run, read from the server's catalog, is what the list derived
// from its text says: nothing more, nothing less, by the names the catalog has.
TEST_F(SchemaObjectsTest, TheWorkstationsObjectsAreWhatItsServerFormMakes)
{
    QSqlDatabase db = m_target->db();
    CreatePostgresSchema(db);
    const QString kinds = u"select c.relname from pg_class c where c.relnamespace = "
                          "'public'::regnamespace and c.relkind = '%1' and not exists (select 1 "
                          "from pg_depend d where d.objid = c.oid and d.deptype in ('a', 'i')) "
                          "order by 1"_s;
    EXPECT_EQ(programNames(TSchemaObjectKind::Table), names(kinds.arg(u"r"_s)));
    EXPECT_EQ(programNames(TSchemaObjectKind::View), names(kinds.arg(u"v"_s)));
    EXPECT_EQ(programNames(TSchemaObjectKind::Sequence), names(kinds.arg(u"S"_s)));
    EXPECT_GT(programNames(TSchemaObjectKind::Table).size(), 200);
    EXPECT_GT(programNames(TSchemaObjectKind::View).size(), 20);
    // Nothing of the workstation counts as another program's.
    EXPECT_EQ(OtherObjects(db), QStringList());
    // The drops take all of it away, and only that.
    ASSERT_EQ(test::ExecSql(db, u"create table precious (id serial primary key, note text)"_s),
              QString());
    PgExecStatements(db, ProgramObjectDrops());
    EXPECT_EQ(names(u"select relname from pg_class where relnamespace = 'public'::regnamespace "
                    "and relkind in ('r', 'v', 'S') order by 1"_s),
              (QStringList{u"precious"_s, u"precious_id_seq"_s}));
}

// Everything that is not the workstation's is named once, by kind, qualified outside the current
// schema; the parts of an object go with it unnamed. A routine is never the workstation's by its
// name alone: date_only (the file database's old server function) and the move's own routine
// are another program's in a database without the move's mark.
TEST_F(SchemaObjectsTest, OtherProgramsObjectsAreNamedOnceEach)
{
    QSqlDatabase db = m_target->db();
    for (const QString &statement : {
             u"create table documents (doc_id int)"_s, // the workstation's name
             u"create function date_only(timestamp) returns timestamp language sql "
             "as 'select $1'"_s,
             u"create function tarn_end_user_login(text) returns void language sql "
             "as 'select'"_s,
             u"create table precious (id serial primary key, ident int generated always as "
             "identity, note text)"_s,
             u"create index precious_note on precious (note)"_s,
             u"create view precious_notes as select note from precious"_s,
             u"create sequence tickets"_s,
             u"create type mood as enum ('calm', 'busy')"_s,
             u"create function twice(x int) returns int language sql as 'select 2 * x'"_s,
             u"create schema other"_s,
             u"create table other.archive (x int)"_s,
         })
        ASSERT_EQ(test::ExecSql(db, statement), QString()) << statement.toStdString();
    EXPECT_EQ(OtherObjects(db),
              (QStringList{u"таблица precious"_s, u"представление precious_notes"_s,
                           u"последовательность tickets"_s, u"тип mood"_s,
                           u"функция date_only(timestamp without time zone)"_s,
                           u"функция tarn_end_user_login(text)"_s, u"функция twice(x integer)"_s,
                           u"таблица other.archive"_s, u"схема other"_s}));
    // In the unmarked database the table and the routine under the workstation's names are
    // clashes: a move into it stops before dropping anything.
    EXPECT_EQ(SurveyProgramObjects(db).clashes,
              (QStringList{u"таблица documents"_s, u"функция tarn_end_user_login(text)"_s}));
    EXPECT_EQ(ShortList({u"a"_s, u"b"_s, u"c"_s}, 2), u"a, b и еще 1"_s);
}

} // namespace
} // namespace tarn
