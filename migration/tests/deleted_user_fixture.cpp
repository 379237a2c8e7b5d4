/*
 * Gives each test a PostgreSQL server of its own with a freshly migrated database, the roles whose
 * access the tests take away, and the means to look at the result from outside. SetUp runs the
 * move once; a test may then open the workstation and ask about roles through sessions that are
 * independent of it. Opening the workstation changes state outside the fixture (settings store,
 * login prompt, database kind), which closeWorkstation puts back before TearDown lets the database
 * go. Codes are handed around in lower case, as the roles are named, and turned to upper case
 * where s_users is written or searched.
 */
#include "deleted_user_fixture.h"

#include <migration/migration_run.h>
#include <migration/wizard_checks.h>
#include <shell/exception_handler.h>

#include <foundation/connection/dm.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <optional>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void DeletedUserLogin::SetUp()
{
    if (!PgTestDatabase::SkipReason().isEmpty())
        GTEST_SKIP() << PgTestDatabase::SkipReason().toStdString();
    m_server = std::make_unique<PrivatePgServer>();
    ASSERT_EQ(m_server->Error(), QString());
    // Codes fit the code's 16 characters.
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
    // Four characters of prefix and ten of suffix make 14. The prefixes must stay four long:
    // move() and the tests cut the suffix out again with mid(4).
    m_admin = u"adm_"_s + suffix;
    m_clerk = u"clk_"_s + suffix;
    m_shared = u"shr_"_s + suffix;
    m_other = u"oth_"_s + suffix;
    m_owning = u"own_"_s + suffix;
    m_stranger = u"str_"_s + suffix;
    m_group = u"grp_"_s + suffix;
    // The wizard's login may create databases and roles, and is no superuser.
    m_wizard = std::make_unique<TestLogin>(u"createdb createrole"_s);
    m_source = std::make_unique<TempSqliteDatabase>(TestCatalog::AsShipped);
    // The codes as an administrator types them; the roles are their lower case.
    ASSERT_NO_FATAL_FAILURE(
        addUsers(*m_source, {m_admin, m_clerk, m_shared, m_other, m_owning}, u"A"_s));
    // The administrators' group holds every right, "Пользователи и группы" among them.
    ASSERT_EQ(ExecSql(m_source->db(),
                      u"insert into s_group_members (user_id, group_id) select user_id, 1 "
                      "from s_users where user_code = '%1'"_s.arg(m_admin.toUpper())),
              QString());

    // EmptyPgDatabase supplies the name and parameters that wizardParams() needs; the database
    // itself is dropped and created again under the same name, this time by the wizard's login.
    m_target = std::make_unique<EmptyPgDatabase>();
    ASSERT_EQ(ExecOnPgServer(u"drop database "_s + m_target->name()), QString());
    CreatePgDatabase(wizardParams());
    ASSERT_TRUE(move(*m_source, {m_admin, m_clerk, m_shared, m_other, m_owning}));
    // The owner role is found through the clerk's membership, not by a name. Only m_shared joins a
    // further group below, so the clerk's row stays unambiguous.
    m_ownerRole =
        PsqlValue(m_target->name(), u"select o.rolname from pg_roles o join pg_auth_members m on "
                                    "m.roleid = o.oid join pg_roles r on r.oid = m.member where "
                                    "r.rolname = '%1'"_s.arg(m_clerk));
    ASSERT_FALSE(m_ownerRole.isEmpty());

    // A role that serves another role too, and another customer's login the database's
    // users list as deleted.
    for (const QString &statement :
         {u"create role %1 nologin"_s.arg(m_group), u"grant %1 to %2"_s.arg(m_group, m_shared),
          u"create role %1 login"_s.arg(m_stranger)})
        ASSERT_EQ(ExecOnPgServer(statement), QString()) << statement.toStdString();
    ASSERT_EQ(ExecSql(m_target->db(), u"insert into s_users (user_code, user_name, user_status) "
                                      "values ('%1', 'Чужой', 'D')"_s.arg(m_stranger)),
              QString());
}

void DeletedUserLogin::TearDown()
{
    // Runs after a skipped or failed SetUp too, when some of these pointers are still null. The
    // workstation's connection ends before its database goes, the database before the login that
    // created it, and the server they live on goes last.
    closeWorkstation();
    m_target.reset();
    m_wizard.reset();
    m_server.reset();
}

void DeletedUserLogin::addUsers(const TempSqliteDatabase &file, const QStringList &codes,
                                const QString &status)
{
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    for (const QString &code : codes)
        ASSERT_EQ(
            ExecSql(file.db(), u"insert into s_users (user_code, user_name, user_status) "
                               "values ('%1', 'Пользователь', '%2')"_s.arg(code.toUpper(), status)),
            QString());
}

TPgConnectionParams DeletedUserLogin::wizardParams() const
{
    TPgConnectionParams params = m_target->params();
    params.user = m_wizard->name();
    return params;
}

bool DeletedUserLogin::move(const TempSqliteDatabase &file, const QStringList &codes)
{
    TMigrationOptions options;
    options.sourceFile = file.fileName();
    options.target = wizardParams();
    for (const QString &code : codes)
        options.users.append({code.toUpper(), u"Пароль-1"_s});
    // Drops the "adm_" prefix: "adm_0123456789" gives "os_0123456789".
    options.osUser = u"os_"_s + m_admin.mid(4);
    TMigrationRun migration(options);
    QObject::connect(&migration, &TMigrationRun::LogLine,
                     [this](const QString &line) { m_lines << line; });
    const bool moved = migration.Run();
    EXPECT_TRUE(moved) << migration.ErrorText().toStdString();
    // Replaced by each move, whereas m_lines keeps growing: after a second move it still holds the
    // lines of SetUp's.
    m_formerUsers = migration.FormerUsers();
    return moved;
}

void DeletedUserLogin::openWorkstationAs(const QString &code)
{
    m_program = std::make_unique<TempProgramDir>();
    SwitchWorkstationToServer(m_program->path(), m_target->params());
    // QFile::copy does not overwrite, so a file already present under the program's name fails the
    // assertion.
    for (const auto &[from, to] : {std::pair{u"tarn.ini"_s, ProgramFileWithExt(u".ini"_s)},
                                   std::pair{u"tarn.udl"_s, GetUDLFileName()}})
        ASSERT_TRUE(QFile::copy(m_program->filePath(from), to)) << to.toStdString();
    m_messages = std::make_unique<ScopedScriptedMessages>();
    CreateSettingsStore();
    InitThreadDU();
    m_previousPrompt = SetLoginPrompt([code](const QString &, const QString &, bool) {
        return std::optional<TLoginAnswer>(TLoginAnswer{code.toUpper(), u"Пароль-1"_s, false});
    });
    // Set before the data module connects, so that closeWorkstation still undoes the steps above
    // when DataModuleCreate fails.
    m_workstationOpen = true;
    m_dm = std::make_unique<TDm>();
    ASSERT_TRUE(m_dm->DataModuleCreate()) << (*m_messages)->Shown().join(u" / "_s).toStdString();
}

void DeletedUserLogin::closeWorkstation()
{
    if (!m_workstationOpen)
        return;
    // The data module goes first, while the settings and thread data it was created on still
    // exist.
    m_dm.reset();
    SetLoginPrompt(m_previousPrompt);
    FreeThreadDU();
    FreeSettingsStore();
    SetCurrentDBKind(TDBKind::SQLite);
    m_messages.reset();
    m_program.reset();
    m_workstationOpen = false;
}

int DeletedUserLogin::userId(const QString &code)
{
    QSqlQuery query(m_target->db());
    query.exec(u"select user_id from s_users where user_code = '%1'"_s.arg(code.toUpper()));
    // A failed query ends up here as well and gives -1, the same as an unknown code.
    return query.next() ? query.value(0).toInt() : -1;
}

QString DeletedUserLogin::runAs(const QString &role, const QString &statement,
                                const QString &database)
{
    TPgConnectionParams params = m_target->params();
    if (!database.isEmpty())
        params.database = database;
    // Each call logs in afresh, so it meets the role's rights as they are now, and nothing set in
    // one call lasts into the next.
    return RoleSession(params, role).Run(statement);
}

bool DeletedUserLogin::logsIn(const QString &role)
{
    // Any other answer counts as a login, even an error from the statement. Asking on "postgres"
    // keeps a lost right to the target from looking like a lost login.
    return !runAs(role, u"select 1"_s, u"postgres"_s).startsWith(u"<no login>"_s);
}

bool DeletedUserLogin::readsTheDatabase(const QString &role)
{
    // An error text converts to 0, so a refused login and a refused read both give false, while a
    // count such as "6" gives true.
    return runAs(role, u"select count(*) from s_users"_s).toInt() > 0;
}

bool DeletedUserLogin::isOwnerMember(const QString &role)
{
    // Sees direct membership only, not one that comes through another role.
    return PsqlValue(m_target->name(), u"select count(*) from pg_auth_members m join pg_roles r on "
                                       "r.oid = m.member join pg_roles o on o.oid = m.roleid "
                                       "where r.rolname = '%1' and o.rolname = '%2'"_s.arg(
                                           role, m_ownerRole)) == u"1"_s;
}

void DeletedUserLogin::expectAccessClosedSaid(const char *action, const std::function<void()> &run)
{
    SCOPED_TRACE(action);
    // Taken before run, so that a message shown earlier cannot pass for the handler's. Needs an
    // open workstation, which owns m_messages.
    const qsizetype shownBefore = (*m_messages)->Shown().size();
    try {
        run();
        ADD_FAILURE() << "went on without access";
    } catch (const Exception &e) {
        (*m_messages)->QueueAnswer(IDNO);
        // The answer is queued beforehand because the handler asks its question within this call.
        aeEventHandlerException(e);
    }
    ASSERT_GT((*m_messages)->Shown().size(), shownBefore);
    const QString said = (*m_messages)->Shown().last();
    // The expected name is the clerk's, so this check fits only a workstation opened as m_clerk.
    EXPECT_TRUE(said.startsWith(u"Доступ к базе данных закрыт: пользователь «%1» удален из "
                                "пользователей этой базы данных."_s.arg(m_clerk.toUpper())))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(u"\rЗакрыть программу?"_s)) << said.toStdString();
    EXPECT_FALSE(said.contains(u"Внутренняя ошибка"_s)) << said.toStdString();
}

TProgramLogin::TProgramLogin(const QString &name, const QString &code)
    : m_name(name)
{
    // Copies the settings of the workstation's connection without opening it, so the data module
    // must have made that connection already; user and password are exchanged before open().
    QSqlDatabase db = QSqlDatabase::cloneDatabase(TDm::PriorConnectionName(), name);
    db.setUserName(code.toLower());
    db.setPassword(u"Пароль-1"_s);
    if (!db.open())
        m_error = db.lastError().text();
}

TProgramLogin::~TProgramLogin()
{
    // The false keeps this lookup from opening the connection. The temporary handle is gone by the
    // end of the statement, as removeDatabase requires that none be in use.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace tarn::test
