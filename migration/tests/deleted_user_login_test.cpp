// A database the wizard made, used by the workstation: an administrator of the program deletes a
// user, and the user's role can no longer log in, though no program user's role may change roles
// on the server. The function the move leaves for it acts for the program's administrators alone
// and only on a deleted user's role that serves this database alone.

#include "migration_fixture.h"

#include <migration/migration_run.h>
#include <migration/pg_session.h>
#include <migration/wizard_checks.h>
#include <shell/admin/user_store.h>

#include <foundation/connection/dm.h>
#include <foundation/connection/login.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class DeletedUserLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::PgTestDatabase::SkipReason().isEmpty())
            GTEST_SKIP() << test::PgTestDatabase::SkipReason().toStdString();
        // Codes fit the code's 16 characters.
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_admin = u"adm_"_s + suffix;
        m_clerk = u"clk_"_s + suffix;
        m_shared = u"shr_"_s + suffix;
        m_other = u"oth_"_s + suffix;
        m_stranger = u"str_"_s + suffix;
        m_group = u"grp_"_s + suffix;
        // The wizard's login may create databases and roles, and is no superuser.
        m_wizard = std::make_unique<test::TestLogin>(u"createdb createrole"_s);
        m_source = std::make_unique<test::TempSqliteDatabase>(test::TestCatalog::AsShipped);
        // The codes as an administrator types them; the roles are their lower case.
        for (const QString &code : {m_admin, m_clerk, m_shared, m_other})
            ASSERT_EQ(test::ExecSql(m_source->db(),
                                    u"insert into s_users (user_code, user_name, user_status) "
                                    "values ('%1', 'Пользователь', 'A')"_s.arg(code.toUpper())),
                      QString());
        // The administrators' group holds every right, "Пользователи и группы" among them.
        ASSERT_EQ(
            test::ExecSql(m_source->db(),
                          u"insert into s_group_members (user_id, group_id) select user_id, 1 "
                          "from s_users where user_code = '%1'"_s.arg(m_admin.toUpper())),
            QString());

        m_target = std::make_unique<test::EmptyPgDatabase>();
        ASSERT_EQ(test::ExecOnPgServer(u"drop database "_s + m_target->name()), QString());
        m_params = m_target->params();
        m_params.user = m_wizard->name();
        CreatePgDatabase(m_params);

        TMigrationOptions options;
        options.sourceFile = m_source->fileName();
        options.target = m_params;
        for (const QString &code : {m_admin, m_clerk, m_shared, m_other})
            options.users.append({code.toUpper(), u"Пароль-1"_s});
        options.osUser = u"os_"_s + suffix;
        TMigrationRun migration(options);
        ASSERT_TRUE(migration.Run()) << migration.ErrorText().toStdString();
        EXPECT_EQ(migration.UsersWithAccess().size(), 4)
            << migration.UsersWithAccess().join(u", "_s).toStdString();

        // A role that serves another role too, and another customer's login the database's
        // users list as deleted.
        for (const QString &statement :
             {u"create role %1 nologin"_s.arg(m_group), u"grant %1 to %2"_s.arg(m_group, m_shared),
              u"create role %1 login"_s.arg(m_stranger)})
            ASSERT_EQ(test::ExecOnPgServer(statement), QString()) << statement.toStdString();
        ASSERT_EQ(test::ExecSql(m_target->db(),
                                u"insert into s_users (user_code, user_name, user_status) "
                                "values ('%1', 'Чужой', 'D')"_s.arg(m_stranger)),
                  QString());
    }

    void TearDown() override
    {
        closeWorkstation();
        m_target.reset();
        for (const QString &role :
             QStringList{m_admin, m_clerk, m_shared, m_other, m_stranger, m_group}) {
            if (!role.isEmpty())
                test::ExecOnPgServer(u"drop role if exists "_s + role);
        }
    }

    // The workstation switched to the database, logged in as the program's administrator, as
    // tarn does it: its settings and connection file under the program's name, its data module.
    void openWorkstationAs(const QString &code)
    {
        m_program = std::make_unique<test::TempProgramDir>();
        SwitchWorkstationToServer(m_program->path(), m_target->params());
        for (const auto &[from, to] : {std::pair{u"tarn.ini"_s, ProgramFileWithExt(u".ini"_s)},
                                       std::pair{u"tarn.udl"_s, GetUDLFileName()}})
            ASSERT_TRUE(QFile::copy(m_program->filePath(from), to)) << to.toStdString();
        m_messages = std::make_unique<test::ScopedScriptedMessages>();
        CreateSettingsStore();
        InitThreadDU();
        m_previousPrompt = SetLoginPrompt([code](const QString &, const QString &, bool) {
            return std::optional<TLoginAnswer>(TLoginAnswer{code.toUpper(), u"Пароль-1"_s, false});
        });
        m_workstationOpen = true;
        m_dm = std::make_unique<TDm>();
        ASSERT_TRUE(m_dm->DataModuleCreate())
            << (*m_messages)->Shown().join(u" / "_s).toStdString();
    }

    void closeWorkstation()
    {
        if (!m_workstationOpen)
            return;
        m_dm.reset();
        SetLoginPrompt(m_previousPrompt);
        FreeThreadDU();
        FreeSettingsStore();
        SetCurrentDBKind(TDBKind::SQLite);
        m_messages.reset();
        m_program.reset();
        m_workstationOpen = false;
    }

    int userId(const QString &code)
    {
        QSqlQuery query(m_target->db());
        query.exec(u"select user_id from s_users where user_code = '%1'"_s.arg(code.toUpper()));
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Runs a statement in a session of role's own (the test server trusts its logins) in
    // database, the target by default: the server's refusal, else the first value it answered
    // (empty for none or null).
    QString runAs(const QString &role, const QString &statement, const QString &database = {})
    {
        const QString name = u"deleted-user-"_s + role;
        QString result;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
            TPgConnectionParams params = m_target->params();
            params.user = role;
            if (!database.isEmpty())
                params.database = database;
            ApplyPgConnectionParams(db, params);
            if (!db.open()) {
                result = u"<no login> "_s + db.lastError().text();
            } else if (!statement.isEmpty()) {
                QSqlQuery query(db);
                if (!query.exec(statement))
                    result = query.lastError().text();
                else if (query.next())
                    result = query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }
    // Whether role logs in to the server at all (its maintenance database is open to every
    // login).
    bool logsIn(const QString &role) { return runAs(role, QString(), u"postgres"_s).isEmpty(); }

    QString m_admin, m_clerk, m_shared, m_other, m_stranger, m_group;
    std::unique_ptr<test::TestLogin> m_wizard;
    std::unique_ptr<test::TempSqliteDatabase> m_source;
    std::unique_ptr<test::EmptyPgDatabase> m_target;
    TPgConnectionParams m_params;
    std::unique_ptr<test::TempProgramDir> m_program;
    std::unique_ptr<test::ScopedScriptedMessages> m_messages;
    std::unique_ptr<TDm> m_dm;
    TLoginPrompt m_previousPrompt;
    bool m_workstationOpen = false;
};

TEST_F(DeletedUserLogin, TheDeletedUsersRoleCannotLogInAgain)
{
    ASSERT_TRUE(logsIn(m_clerk));
    // The program's users may not change roles themselves.
    EXPECT_TRUE(
        runAs(m_admin, u"alter role %1 nologin"_s.arg(m_clerk)).contains(u"permission denied"_s));
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_admin));

    EXPECT_EQ(MarkUserDeleted(userId(m_clerk)).RolesKeepingLogin, QStringList());

    const QString refused = runAs(m_clerk, QString());
    EXPECT_TRUE(refused.contains(u"is not permitted to log in"_s)) << refused.toStdString();
    EXPECT_FALSE(logsIn(m_clerk));
    EXPECT_EQ(
        test::PsqlValue(m_target->name(),
                        u"select rolcanlogin from pg_roles where rolname = '%1'"_s.arg(m_clerk)),
        u"f"_s);
    // The other users keep theirs.
    EXPECT_TRUE(logsIn(m_other));
    EXPECT_TRUE(logsIn(m_admin));
}

// A role that serves more than this database keeps its login: the program says why, and the
// user is deleted all the same.
TEST_F(DeletedUserLogin, ARoleServingMoreThanThisDatabaseIsLeftToTheServersAdministrator)
{
    ASSERT_NO_FATAL_FAILURE(openWorkstationAs(m_admin));
    const QStringList kept = MarkUserDeleted(userId(m_shared)).RolesKeepingLogin;
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().startsWith(u"«%1»: "_s.arg(m_shared))) << kept.first().toStdString();
    EXPECT_TRUE(kept.first().contains(u"роль служит и другим базам данных или ролям сервера: "
                                      "право входа с нее снимает администратор сервера"_s))
        << kept.first().toStdString();
    EXPECT_TRUE(logsIn(m_shared));
    EXPECT_EQ(test::PsqlValue(m_target->name(),
                              u"select user_status from s_users where user_code = '%1'"_s.arg(
                                  m_shared.toUpper())),
              u"D"_s);
}

// Called from another client, the function acts for no one else and on no other role: it
// answers why.
TEST_F(DeletedUserLogin, TheFunctionActsForAdministratorsOnDeletedUsersRolesAlone)
{
    ASSERT_EQ(test::ExecSql(m_target->db(), u"update s_users set user_status = 'D' "
                                            "where user_code = '%1'"_s.arg(m_clerk.toUpper())),
              QString());
    struct Case
    {
        const char *name;
        QString caller;
        QString role;
        QString refusal;
    };
    const QList<Case> cases = {
        {"a user without the right to change users", m_other, m_clerk,
         u"снять право входа может только пользователь программы с правом «Пользователи и группы»"_s},
        // Not even let into the database the wizard made.
        {"a login that is no user of the program", m_stranger, m_clerk, u"permission denied"_s},
        {"an active user's role", m_admin, m_other,
         u"роль не записана в базе данных как роль удаленного пользователя программы"_s},
        {"another customer's login recorded as deleted", m_admin, m_stranger,
         u"роль не является пользователем этой базы данных"_s},
        {"the caller's own role", m_admin, m_admin,
         u"нельзя снять право входа с роли, под которой выполнен вход"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString refused = runAs(c.caller, u"select tarn_end_user_login('%1')"_s.arg(c.role));
        EXPECT_TRUE(refused.contains(c.refusal)) << refused.toStdString();
        EXPECT_TRUE(logsIn(c.role));
    }
    // What the function may do, it does for the administrator.
    EXPECT_EQ(runAs(m_admin, u"select tarn_end_user_login('%1')"_s.arg(m_clerk)), QString());
    EXPECT_FALSE(logsIn(m_clerk));
}

} // namespace
} // namespace tarn
