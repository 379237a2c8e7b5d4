// A database the wizard made, used by the workstation: an administrator of the program deletes a
// user, and the user's role can no longer use the database, nor log in where nothing else on the
// server needs it, though no program user's role may change roles on the server. The routines
// the move leaves for it run nothing of their callers' with the wizard login's rights. And a
// move itself gives deleted users nothing and takes the database from its earlier users. What
// the deleted user's program and the others' do afterwards: deleted_clerk_programs_test.cpp.

#include "deleted_user_fixture.h"

#include <migration/migration_run.h>
#include <migration/pg_session.h>
#include <migration/user_login_function.h>
#include <migration/wizard_checks.h>
#include <shell/admin/user_store.h>

#include <tests/support/test_databases.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

using test::DeletedUserLogin;

TEST_F(DeletedUserLogin, TheDeletedUsersRoleLosesTheDatabaseAndItsLogin)
{
    ASSERT_TRUE(readsTheDatabase(m_clerk));
    // The program's users may not change roles themselves.
    EXPECT_TRUE(
        runAs(m_admin, u"alter role %1 nologin"_s.arg(m_clerk)).contains(u"permission denied"_s));
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_admin));

    const TUserDeletion deletion = MarkUserDeleted(userId(m_clerk));
    ASSERT_EQ(deletion.Roles.size(), 1);
    EXPECT_EQ(deletion.Roles.first().Role, m_clerk);
    EXPECT_TRUE(deletion.Roles.first().AccessEnded);
    EXPECT_TRUE(deletion.Roles.first().LoginEnded);
    EXPECT_EQ(deletion.LeftUndoneText(), QString());

    EXPECT_FALSE(isOwnerMember(m_clerk));
    EXPECT_TRUE(runAs(m_clerk, u"select 1"_s).contains(u"is not permitted to log in"_s));
    EXPECT_FALSE(logsIn(m_clerk));
    // The other users keep theirs.
    EXPECT_TRUE(readsTheDatabase(m_other));
    EXPECT_TRUE(readsTheDatabase(m_admin));
}

// A role that serves more than this database loses this database and keeps its login: the
// program says which of the two was done and what kept the login, and the user is deleted all
// the same.
TEST_F(DeletedUserLogin, ARoleServingMoreLosesThisDatabaseAndKeepsItsLogin)
{
    // Another customer's database that, as a database made by createdb is, admits every login,
    // and one closed to others where a user's role owns a table.
    const QString otherDatabase = m_target->name() + u"_other"_s;
    const QString objectsDatabase = m_target->name() + u"_objects"_s;
    for (const QString &statement : QStringList{
             u"create database "_s + otherDatabase, u"create database "_s + objectsDatabase,
             u"revoke connect, temporary on database %1 from public"_s.arg(objectsDatabase)})
        ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
    test::PsqlValue(objectsDatabase,
                    u"create table kept (x int); alter table kept owner to %1"_s.arg(m_owning));
    ASSERT_EQ(test::PsqlValue(objectsDatabase,
                              u"select tableowner from pg_tables where tablename = 'kept'"_s),
              m_owning);
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_admin));
    struct Case
    {
        const char *name;
        QString code;
        QString kept;
    };
    const QString byAdministrator = u": право входа с нее снимает администратор сервера."_s;
    for (const Case &c :
         {Case{"a member of another role", m_shared,
               u"роль входит в другие роли сервера или другие роли входят в нее (%1)"_s.arg(
                   m_group)},
          Case{"a login another database admits", m_other,
               u"роль может подключаться к другим базам данных (%1 — открыта для всех ролей)"_s.arg(
                   otherDatabase)},
          Case{"the owner of a table in another database", m_owning,
               u"у роли есть свои объекты или права вне этой базы данных (база данных %1)"_s.arg(
                   objectsDatabase)}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(readsTheDatabase(c.code));
        const TUserDeletion deletion = MarkUserDeleted(userId(c.code));
        ASSERT_EQ(deletion.Roles.size(), 1);
        EXPECT_TRUE(deletion.Roles.first().AccessEnded);
        EXPECT_FALSE(deletion.Roles.first().LoginEnded);
        EXPECT_EQ(deletion.LeftUndoneText(),
                  u"Роль «%1» лишена доступа к этой базе данных, но право входа на сервер у нее "
                  "осталось: "_s.arg(c.code) +
                      c.kept + byAdministrator);
        EXPECT_TRUE(logsIn(c.code));
        EXPECT_FALSE(isOwnerMember(c.code));
        EXPECT_FALSE(readsTheDatabase(c.code));
        EXPECT_FALSE(runAs(c.code, u"update documents set doc_num = doc_num"_s).isEmpty());
        EXPECT_EQ(test::PsqlValue(m_target->name(),
                                  u"select user_status from s_users where user_code = '%1'"_s.arg(
                                      c.code.toUpper())),
                  u"D"_s);
    }
    test::ExecOnPgServer(u"drop database "_s + otherDatabase);
    test::PsqlValue(objectsDatabase, u"drop table kept"_s);
    test::ExecOnPgServer(u"drop database "_s + objectsDatabase);
}

// Called from another client, the routines act on a deleted user's role of this database alone
// and answer why not; any user of the database may end a deleted colleague's access. The move
// recorded its users by their roles' oids: a role the server's administrator made later under a
// recorded name is not the recorded one.
TEST_F(DeletedUserLogin, TheRoutinesActOnDeletedUsersRolesAlone)
{
    const QString superuser = u"su_"_s + m_admin.mid(4);
    // A reporting login the server's administrator made the database's by hand, which the
    // program's users list as deleted: no move recorded it.
    const QString byHand = u"hnd_"_s + m_admin.mid(4);
    for (const QString &statement :
         {u"create role %1 superuser login"_s.arg(superuser),
          u"grant %1 to %2"_s.arg(m_ownerRole, superuser), u"create role %1 login"_s.arg(byHand),
          u"grant %1 to %2"_s.arg(m_ownerRole, byHand),
          // The recorded user's role dropped, and another login made and granted under its name.
          u"drop role %1"_s.arg(m_owning), u"create role %1 login"_s.arg(m_owning),
          u"grant %1 to %2"_s.arg(m_ownerRole, m_owning)})
        ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
    ASSERT_EQ(
        test::ExecSql(m_target->db(), u"insert into s_users (user_code, user_name, user_status) "
                                      "values ('%1', 'Отчеты', 'D')"_s.arg(byHand.toUpper())),
        QString());
    ASSERT_EQ(test::ExecSql(m_target->db(), u"update s_users set user_status = 'D' "
                                            "where user_code in ('%1', '%2')"_s.arg(
                                                m_clerk.toUpper(), m_owning.toUpper())),
              QString());
    struct Case
    {
        const char *name;
        QString caller;
        QString routine;
        QString role;
        QString refusal;
    };
    const QString entry = u"tarn_end_user_login"_s;
    const QString definer = u"tarn_end_role_access"_s;
    const QList<Case> cases = {
        // Not even let into the database the wizard made.
        {"a login that is no user of the program", m_stranger, entry, m_clerk,
         u"permission denied"_s},
        {"an active user's role", m_admin, entry, m_other,
         u"роль не записана в базе данных как роль удаленного пользователя программы"_s},
        {"another customer's login recorded as deleted", m_admin, entry, m_stranger,
         u"роль не является пользователем этой базы данных"_s},
        {"the database's owner role", m_admin, definer, m_ownerRole,
         u"роль не является пользователем этой базы данных"_s},
        {"the caller's own role", m_admin, definer, m_admin,
         u"нельзя снять право входа с роли, под которой выполнен вход"_s},
        {"the wizard's login", m_admin, definer, m_wizard->name(),
         u"у роли есть особые права на сервере"_s},
        {"a superuser", m_admin, definer, superuser, u"у роли есть особые права на сервере"_s},
        {"a member the server's administrator granted by hand", m_admin, entry, byHand,
         u"роль не записана как пользователь программы этой базы данных: ее дал базе данных не "
         "мастер переноса, а администратор сервера"_s},
        {"a later role under a recorded user's name", m_admin, entry, m_owning,
         u"роль не записана как пользователь программы этой базы данных"_s},
    };
    const auto standing = [this](const QString &role) {
        return test::PsqlValue(m_target->name(),
                               u"select rolcanlogin::text || ' ' || (select count(*) from "
                               "pg_auth_members m where m.member = r.oid) from pg_roles r "
                               "where r.rolname = '%1'"_s.arg(role));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = standing(c.role);
        const QString refused =
            runAs(c.caller, u"select reason from %1('%2')"_s.arg(c.routine, c.role));
        EXPECT_TRUE(refused.contains(c.refusal)) << refused.toStdString();
        EXPECT_EQ(standing(c.role), before);
    }
    EXPECT_TRUE(isOwnerMember(superuser));
    EXPECT_TRUE(isOwnerMember(byHand));
    EXPECT_TRUE(logsIn(byHand));
    EXPECT_TRUE(isOwnerMember(m_owning));
    EXPECT_TRUE(logsIn(m_owning));
    EXPECT_TRUE(isOwnerMember(m_other));

    // A user without the program's right to change users: the data are his already.
    EXPECT_EQ(runAs(m_other, u"select access_ended::text || login_ended::text || "
                             "coalesce(reason, '') from tarn_end_user_login('%1')"_s.arg(m_clerk)),
              u"truetrue"_s);
    EXPECT_FALSE(logsIn(m_clerk));
    EXPECT_FALSE(isOwnerMember(m_clerk));
    test::ExecOnPgServer(u"drop role "_s + superuser);
    test::ExecOnPgServer(u"drop role "_s + byHand);
}

// A user of the database, with psql, prepares every way his own code could be run by a
// routine of the wizard's login, then calls both: his code runs as himself or not at all, and
// he gains no attribute and no membership.
TEST_F(DeletedUserLogin, NoCallersCodeRunsWithTheWizardsRights)
{
    ASSERT_EQ(test::ExecSql(m_target->db(), u"update s_users set user_status = 'D' "
                                            "where user_code = '%1'"_s.arg(m_clerk.toUpper())),
              QString());
    // Notes every role it runs as, and tries to take what only the wizard's login could give.
    const QString probe =
        uR"(create function public.tarn_probe() returns boolean language plpgsql as $p$
begin
    perform set_config('tarn.ran_as',
                       coalesce(current_setting('tarn.ran_as', true), '') || ' ' || current_user,
                       false);
    begin
        execute format('alter role %I createrole createdb', session_user);
    exception when others then null;
    end;
    begin
        execute format('grant %I to %I', '%1', session_user);
    exception when others then null;
    end;
    return true;
end $p$)"_s.arg(m_stranger);
    struct Road
    {
        const char *name;
        QStringList statements;
        // Whether the caller's code is reached at all (by the entry, which runs as the caller).
        bool reached;
    };
    QStringList policies;
    for (const QString &table : {u"s_users"_s, u"s_perm_items"_s, u"s_group_members"_s})
        policies << u"alter table %1 enable row level security"_s.arg(table)
                 << u"alter table %1 force row level security"_s.arg(table)
                 << u"create policy tarn_policy on %1 using (public.tarn_probe())"_s.arg(table);
    const QList<Road> roads = {
        {"a forced row-level policy on each table", policies, true},
        {"a view in the users' table's place",
         {u"alter table s_users rename to s_users_kept"_s,
          u"create view s_users as select * from s_users_kept where public.tarn_probe()"_s},
         true},
        {"a column of his own type with an implicit cast",
         {u"create type public.tarn_code as (v text)"_s,
          u"create function public.tarn_code_text(public.tarn_code) returns text "
          "language plpgsql as $c$ begin perform public.tarn_probe(); return $1.v; end $c$"_s,
          u"create cast (public.tarn_code as text) with function "
          "public.tarn_code_text(public.tarn_code) as implicit"_s,
          u"alter table s_users alter column user_code type public.tarn_code "
          "using row(user_code)::public.tarn_code"_s},
         true},
        {"an operator of his",
         {u"create function public.tarn_eq(text, text) returns boolean language plpgsql as "
          "$e$ begin perform public.tarn_probe(); return $1 operator(pg_catalog.=) $2; end $e$"_s,
          u"create operator public.= (leftarg = text, rightarg = text, "
          "function = public.tarn_eq)"_s,
          u"create function public.tarn_eq(name, text) returns boolean language sql as "
          "$e$ select public.tarn_probe() and $1::text operator(pg_catalog.=) $2 $e$"_s,
          u"create operator public.= (leftarg = name, rightarg = text, "
          "function = public.tarn_eq)"_s},
         false},
        {"objects on pg_temp",
         {u"create temp view pg_roles as select * from pg_catalog.pg_roles "
          "where public.tarn_probe()"_s,
          u"create temp view pg_auth_members as select * from pg_catalog.pg_auth_members "
          "where public.tarn_probe()"_s,
          u"create temp table s_users as select * from public.s_users where public.tarn_probe()"_s},
         false},
    };
    test::RoleSession session(m_target->params(), m_other);
    const QString attributes = u"select rolcreaterole::text || rolcreatedb::text || "
                               "(select count(*) from pg_auth_members m where m.member = r.oid) "
                               "from pg_roles r where r.rolname = session_user"_s;
    const QString before = session.Run(attributes);
    ASSERT_EQ(before, u"falsefalse1"_s);
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(session.Run(u"begin"_s), QString());
        ASSERT_EQ(session.Run(probe), QString());
        for (const QString &statement : road.statements)
            ASSERT_EQ(session.Run(statement), QString()) << statement.toStdString();
        session.Run(u"select reason from public.tarn_end_user_login('%1')"_s.arg(m_clerk));
        session.Run(u"select reason from public.tarn_end_role_access('%1')"_s.arg(m_clerk));
        const QString ranAs = session.Run(u"select current_setting('tarn.ran_as', true)"_s);
        const QString after = session.Run(attributes);
        ASSERT_EQ(session.Run(u"rollback"_s), QString());
        for (const QString &role : ranAs.split(u' ', Qt::SkipEmptyParts))
            EXPECT_EQ(role, m_other) << "the caller's code ran as " << role.toStdString();
        if (road.reached) {
            EXPECT_FALSE(ranAs.trimmed().isEmpty()) << "the road was not open";
        }
        EXPECT_EQ(after, before);
    }
    // Untouched by all that, the routines still do their work.
    EXPECT_EQ(session.Run(u"select access_ended from tarn_end_user_login('%1')"_s.arg(m_clerk)),
              u"true"_s);
    EXPECT_FALSE(logsIn(m_clerk));
}

// A move gives a user the file records as deleted no role, and takes from one whose role an
// earlier move made the database's user that access and, where nothing else needs it, its login.
// Filled again from another file, the database's earlier users lose it unless the file names
// them; a member granted by hand, no move's, keeps it.
TEST_F(DeletedUserLogin, AMoveGivesDeletedAndEarlierUsersNothing)
{
    const QString newcomer = u"new_"_s + m_admin.mid(4);
    const QString gone = u"gon_"_s + m_admin.mid(4);
    // A member the server's administrator granted by hand, no move's: no move takes it back.
    const QString byHand = u"hnd_"_s + m_admin.mid(4);
    for (const QString &statement :
         {u"create role %1 login"_s.arg(byHand), u"grant %1 to %2"_s.arg(m_ownerRole, byHand)})
        ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
    test::TempSqliteDatabase file(test::TestCatalog::AsShipped);
    // Another customer's login is a user of this file too: its role is not given the database.
    ASSERT_NO_FATAL_FAILURE(addUsers(file, {m_admin, newcomer, m_stranger}, u"A"_s));
    ASSERT_NO_FATAL_FAILURE(addUsers(file, {m_clerk, gone}, u"D"_s));
    // A deleted user ticked all the same (another caller than the wizard's page) gets nothing.
    ASSERT_TRUE(move(file, {m_admin, newcomer, m_stranger, m_clerk, gone}));

    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select count(*) from pg_roles where rolname = '%1'"_s.arg(gone)),
              u"0"_s);
    EXPECT_FALSE(isOwnerMember(m_clerk));
    EXPECT_FALSE(logsIn(m_clerk));
    EXPECT_TRUE(m_lines.join(u'\n').contains(
        u"Пользователь %1 удален в программе: его роль лишена доступа к базе данных %2 и права "
        "входа на сервер"_s.arg(m_clerk, m_target->name())))
        << m_lines.join(u'\n').toStdString();

    QStringList earlier{m_other, m_shared, m_owning};
    earlier.sort();
    EXPECT_EQ(m_formerUsers, earlier);
    for (const QString &role : earlier) {
        SCOPED_TRACE(role.toStdString());
        EXPECT_FALSE(isOwnerMember(role));
        EXPECT_FALSE(readsTheDatabase(role));
    }
    // Each sentence of the last line once, joined without doubling a full stop.
    EXPECT_TRUE(m_lines.last().endsWith(NoAccessText(m_target->name(), {m_stranger}) + u' ' +
                                        FormerUsersText(m_target->name(), earlier)))
        << m_lines.last().toStdString();
    EXPECT_FALSE(m_lines.last().contains(u".."_s)) << m_lines.last().toStdString();
    EXPECT_FALSE(readsTheDatabase(m_stranger));
    EXPECT_TRUE(readsTheDatabase(m_admin));
    EXPECT_TRUE(readsTheDatabase(newcomer));
    EXPECT_TRUE(isOwnerMember(byHand));
    EXPECT_TRUE(readsTheDatabase(byHand));
}

// The schema's owner may drop the wizard's routines and put his own under their names (here the
// server's administrator had the owner role own the schema, as in a database made by hand). The
// wizard never calls them: it looks the routine's owner up before a call, a move refuses in words
// a routine under their names that its login cannot drop, and drops and makes anew one it can.
TEST_F(DeletedUserLogin, AUsersRoutinesInTheWizardsPlaceAreNeverCalled)
{
    ASSERT_EQ(test::ExecSql(m_target->db(), u"alter schema public owner to "_s + m_ownerRole),
              QString());
    const auto replacement = [](const QString &name) {
        return uR"(create function public.%1(text)
returns table (access_ended boolean, login_ended boolean, reason text) language plpgsql as $f$
begin
    perform public.tarn_probe();
    access_ended := true;
    login_ended := true;
    return next;
end $f$)"_s.arg(name);
    };
    const auto replaceRoutines = [&](test::RoleSession &session) {
        for (const char *name : {kEndRoleAccessFunction, kEndUserLoginFunction}) {
            const QString routine = QString::fromLatin1(name);
            ASSERT_EQ(session.Run(u"drop function public.%1(text)"_s.arg(routine)), QString());
            ASSERT_EQ(session.Run(replacement(routine)), QString());
        }
    };
    const auto probed = [this] { return test::ProbeRanAsAnother(m_target->name()); };
    {
        test::RoleSession user(m_target->params(), m_other);
        for (const QString &statement : test::ProbeStatements(m_other, m_stranger))
            ASSERT_EQ(user.Run(statement), QString()) << statement.toStdString();
        ASSERT_NO_FATAL_FAILURE(replaceRoutines(user));
    }

    // Asked to end a user's access, a session of the wizard calls no routine it does not own.
    {
        const QString name = u"wizard-session-"_s + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            ApplyWizardSession(db, wizardParams());
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            ASSERT_TRUE(db.transaction());
            const TRoleAccessEnd done = EndRoleAccess(db, m_clerk);
            EXPECT_FALSE(done.accessEnded);
            EXPECT_TRUE(done.reason.contains(u"создана не мастером переноса"_s))
                << done.reason.toStdString();
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    EXPECT_FALSE(probed());
    EXPECT_TRUE(isOwnerMember(m_clerk));

    // A move refuses routines under those names that its login cannot drop, naming them.
    test::TempSqliteDatabase file(test::TestCatalog::AsShipped);
    ASSERT_NO_FATAL_FAILURE(addUsers(file, {m_admin}, u"A"_s));
    ASSERT_NO_FATAL_FAILURE(addUsers(file, {m_clerk}, u"D"_s));
    {
        TMigrationOptions options;
        options.sourceFile = file.fileName();
        options.target = wizardParams();
        options.users.append({m_admin.toUpper(), u"Пароль-1"_s});
        TMigrationRun migration(options);
        EXPECT_FALSE(migration.Run());
        EXPECT_TRUE(migration.ErrorText().contains(u"функция %1(text), владелец роль %2"_s.arg(
            QString::fromLatin1(kEndRoleAccessFunction), m_other)))
            << migration.ErrorText().toStdString();
    }
    EXPECT_FALSE(probed());
    EXPECT_TRUE(isOwnerMember(m_clerk));

    // Made as the owner role, they are the database's: the move drops them, makes its own and
    // ends the deleted user's access through its own.
    {
        test::RoleSession user(m_target->params(), m_other);
        ASSERT_EQ(user.Run(u"set role "_s + m_ownerRole), QString());
        for (const char *name : {kEndRoleAccessFunction, kEndUserLoginFunction})
            ASSERT_EQ(user.Run(u"drop function public.%1(text)"_s.arg(QString::fromLatin1(name))),
                      QString());
        for (const char *name : {kEndRoleAccessFunction, kEndUserLoginFunction})
            ASSERT_EQ(user.Run(replacement(QString::fromLatin1(name))), QString());
    }
    ASSERT_TRUE(move(file, {m_admin}));
    EXPECT_FALSE(probed());
    EXPECT_FALSE(isOwnerMember(m_clerk));
    EXPECT_TRUE(m_lines.join(u'\n').contains(
        u"Пользователь %1 удален в программе: его роль лишена доступа к базе данных %2"_s.arg(
            m_clerk, m_target->name())))
        << m_lines.join(u'\n').toStdString();
}

} // namespace
} // namespace tarn
