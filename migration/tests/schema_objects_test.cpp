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

// A database filled before the move's record existed is known by its version row, which the
// wizard reads only while the version table has the shape the schema gives it and, under a lock,
// the catalog shows a plain table of the catalog's types without rules or row security: its
// users may have put a view in its place, or a rule on it, each of which would run as the
// reader. The view is named as another program's object, the rule is refused in words naming
// the table; none of their code runs.
TEST_F(SchemaObjectsTest, AnUnmarkedVersionTableIsReadOnlyAsAPlainTable)
{
    struct Case
    {
        const char *name;
        QStringList statements; // after the schema, before the survey
        QString refusal;        // empty: the survey answers
        QStringList clashes;
    };
    // Counts every run of the users' code.
    const QStringList probe{
        u"create sequence public.tarn_probe_runs"_s,
        u"create function public.tarn_probe() returns boolean language plpgsql as $p$ begin "
        "perform pg_catalog.nextval('public.tarn_probe_runs'); return true; end $p$"_s};
    const QList<Case> cases = {
        {"the version table as the earlier program made it", {}, {}, {}},
        {"a view calling the users' function in its place",
         {u"alter table control rename to control_kept"_s,
          u"create view control as select * from control_kept where public.tarn_probe()"_s},
         {},
         {u"представление control"_s}},
        {"a rule on it",
         {u"create rule tarn_rule as on update to control do also select public.tarn_probe()"_s},
         u"на ней есть правила (RULE)"_s,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_target = std::make_unique<test::EmptyPgDatabase>();
        QSqlDatabase db = m_target->db();
        ASSERT_NO_THROW(CreatePostgresSchema(db));
        for (const QString &statement : probe + c.statements)
            ASSERT_EQ(test::ExecSql(db, statement), QString()) << statement.toStdString();
        const QString name = u"sorvel-survey-"_s + m_target->name();
        {
            QSqlDatabase wizard = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            ApplyWizardSession(wizard, m_target->params());
            ASSERT_TRUE(wizard.open());
            try {
                const TProgramObjectSurvey survey = SurveyProgramObjects(wizard);
                EXPECT_EQ(c.refusal, QString());
                EXPECT_EQ(survey.workstationDatabase, c.clashes.isEmpty());
                for (const QString &clash : c.clashes)
                    EXPECT_TRUE(survey.clashes.contains(clash))
                        << survey.clashes.join(u", "_s).toStdString();
            } catch (const Exception &e) {
                EXPECT_TRUE(e.Message().startsWith(
                    u"Таблицу control базы данных %1 мастер не читает: "_s.arg(m_target->name())))
                    << e.Message().toStdString();
                EXPECT_FALSE(c.refusal.isEmpty());
                EXPECT_TRUE(e.Message().contains(c.refusal)) << e.Message().toStdString();
            }
            wizard.close();
        }
        QSqlDatabase::removeDatabase(name);
        EXPECT_EQ(
            test::PsqlValue(m_target->name(), u"select is_called from public.tarn_probe_runs"_s),
            u"f"_s);
    }
}

} // namespace
} // namespace tarn
