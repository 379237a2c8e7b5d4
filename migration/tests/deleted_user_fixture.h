#pragma once

#include "migration_fixture.h"

#include <foundation/connection/login.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarn {
class TDm;
}

namespace tarn::test {

class ScopedScriptedMessages;
class TempProgramDir;
class TempSqliteDatabase;

// A database the wizard made, used by the workstation, on a PostgreSQL server of the test's own:
// on the shared test server every login may connect to the other tests' databases, so every
// role would serve other databases. SetUp moves a file database with an administrator (every
// right), a clerk and three more users into it as the wizard's login (createdb, createrole, no
// superuser), once; the workstation opens it as a user does (openWorkstationAs), and another
// program of the test logs in as another user on a connection of its own (TProgramLogin).
class DeletedUserLogin : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void addUsers(const TempSqliteDatabase &file, const QStringList &codes,
                         const QString &status);
    TPgConnectionParams wizardParams() const;
    // Moves file into the target as the wizard's login, every one of codes ticked; the run's
    // lines go to m_lines.
    bool move(const TempSqliteDatabase &file, const QStringList &codes);

    // The workstation switched to the database, logged in as code, as tarn does it: its
    // settings and connection file under the program's name, its data module.
    void openWorkstationAs(const QString &code);
    void closeWorkstation();

    int userId(const QString &code);
    // What role gets from statement in a session of its own (the test server trusts its logins)
    // on database, the target by default.
    QString runAs(const QString &role, const QString &statement, const QString &database = {});
    // Whether role logs in to the server at all (its maintenance database is open to every
    // login).
    bool logsIn(const QString &role);
    // Whether role reads the database's users with another client.
    bool readsTheDatabase(const QString &role);
    bool isOwnerMember(const QString &role);

    // The workstation's program meets a closed access at action: what run throws goes to the
    // program's handler, which says in words that the user was deleted and asks whether to
    // close the program (answered "no"), never as an internal error.
    void expectAccessClosedSaid(const char *action, const std::function<void()> &run);

    std::unique_ptr<PrivatePgServer> m_server;
    QString m_admin, m_clerk, m_shared, m_other, m_owning, m_stranger, m_group;
    std::unique_ptr<TestLogin> m_wizard;
    std::unique_ptr<TempSqliteDatabase> m_source;
    std::unique_ptr<EmptyPgDatabase> m_target;
    QString m_ownerRole;
    QStringList m_lines;
    QStringList m_formerUsers;
    std::unique_ptr<TempProgramDir> m_program;
    std::unique_ptr<ScopedScriptedMessages> m_messages;
    std::unique_ptr<TDm> m_dm;
    TLoginPrompt m_previousPrompt;
    bool m_workstationOpen = false;
};

// Another program's connection on the open workstation's database, logged in as the role of
// user code (its password is the move's); removed with the object. A test::TOtherSession opens
// its own clone of it for that program's thread.
class TProgramLogin final
{
public:
    TProgramLogin(const QString &name, const QString &code);
    ~TProgramLogin();
    Q_DISABLE_COPY_MOVE(TProgramLogin)

    const QString &Name() const { return m_name; }
    // Why the connection did not open; empty when it did.
    const QString &Error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

} // namespace tarn::test
