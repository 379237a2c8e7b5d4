#pragma once

#include <foundation/connection/login_answer.h>
#include <foundation/db/pg_connection_params.h>
#include <migration/migration_run.h>

#include <QSqlDatabase>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TSorvelForm;
}

namespace tarn {

class TMigrationThread;
class TSorvelParamStore;
struct TMovedDatabase;

// The migration wizard: the only window of `sorvel`. Five pages: the welcome, the data (the
// workstation's file database and the server's database from sorvel.udl, both checked when the
// user goes on), the new database's tablespace (only when the database is to be created), the
// users who get server roles with the password for them, and the run with its progress lines.
// The run goes on a worker thread (TMigrationThread): the window keeps answering and "Прервать"
// stops it, leaving the server's database as it was. After a successful run "Готово" switches
// the workstation in the program folder to the server and closes the window.
//
// Files, all in ProgramDir(): sorvel.ini (settings, the login name when kept), sorvel.udl (the server's database, without a
// password), sorvel.log (the program log), ErrorFile.log; the workstation's tarn.ini and tarn.udl.
// The server's password is asked when connecting and kept in memory only.
class TSorvelForm final : public QWidget
{
    Q_OBJECT

public:
    // Asks the login to params' server, starting from initial (the name, whether to keep it);
    // nullopt when the user cancelled.
    using TPasswordPrompt = std::function<std::optional<TLoginAnswer>(
        const TPgConnectionParams &params, const TLoginAnswer &initial)>;
    // Edits the server's connection (the connection dialog); false when cancelled.
    using TConnectionEditor = std::function<bool(TPgConnectionParams &params)>;

    explicit TSorvelForm(QWidget *parent = nullptr);
    ~TSorvelForm() override;

    // The program's own prompts are the login dialog and the connection dialog, set by the
    // constructor; a test puts scripted ones in their place. An empty one puts the program's
    // own back, so the wizard never asks nobody.
    void SetPasswordPrompt(TPasswordPrompt prompt);
    void SetConnectionEditor(TConnectionEditor editor);
    // The operating-system user named on the users page and given a role (empty: the process's).
    void SetOsUser(const QString &name) { m_osUser = name; }

    int CurrentPage() const;
    // The codes of the users page's items, in order (item 0 is "admin").
    const QStringList &UserCodes() const { return m_userCodes; }
    // Whether a database this wizard created is still in its care (dropped when it closes).
    bool DatabaseCreated() const { return m_createdDatabase.has_value(); }
    bool MigrationDone() const { return m_migrationDone; }
    // The running migration, null when none runs.
    TMigrationThread *Migration() const { return m_thread; }

    // The buttons' handlers, public so that a test presses them as the user does.
    void btNextClick();
    void btBackClick();
    void btCancelClick();

    // Lines of the memo and of the program log.
    void AddLogLine(const QString &text, bool toMemo = true);
    void ReplaceLastLogLine(const QString &text, bool toLog = false);

    // The paths of the wizard's files.
    static QString UdlFileName();
    static QString LogFileName();

Q_SIGNALS:
    // The run ended (successfully or not); the buttons are usable again.
    void MigrationFinished(bool succeeded);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPage(int page);
    bool leavePage(int pressed, int &next, QString &error);
    bool connectDatabases(QString &error);
    bool connectTarget(QString &error);
    void closeConnections();
    // Asks before the move clears the target; false with error set when it may not (objects of
    // another program under the workstation's names), false with error empty on "Нет".
    bool askToClear(QSqlDatabase &target, QString &error);
    void createDatabase();
    void loadUserList();
    void markExistingRoles();
    bool checkFilesFolder();
    bool isArchiveOnDisk();
    // Whether a ticked user gets a new role, which is made with the typed password.
    bool rolesToBeMade() const;
    bool checkUsersPage(QString &error);
    void showSummary();
    void summarizeRoleConcerns();
    // The summary's line of the owner role the move will use (and what the control table's
    // comment says otherwise).
    void summarizeOwnerRole();
    void startMigration();
    void migrationEnded();
    bool switchWorkstation();
    // Whether the database, as moved shows it, still holds this wizard's move and somebody can
    // use it, or the administrator accepted that nobody can; says why not in a box.
    bool mayPointWorkstationAt(const TMovedDatabase &moved);
    // Writes the workstation's files; says a failure in a box.
    bool pointWorkstationAtTarget();
    // The question of "Прервать" (and of closing the window) during a run, read again after
    // the answer: the run may have ended behind it.
    void askToStopRun(bool closing);
    QString osUserName() const;
    // Drops the database this wizard created while it is ours alone and writes to the log what
    // became of it, after occasion; closing also tells the user when it stays. When the server
    // cannot be asked it is still remembered, unless closing.
    void dropCreatedDatabase(const QString &occasion, bool closing);
    void loadSettings();
    void saveSettings();
    void updateTargetCaption();
    void updatePasswordNote();
    void updateButtons();
    QString filesFolder() const;
    // The captions of the ticked users who get a role or the database, or of those who are its
    // users already.
    QString checkedUserCaptions(bool databaseUsers) const;
    QList<TMigrationUser> checkedUsers() const;

    void btSQLClick();
    void btHelpClick();
    void btToMicrosoftClick();
    void btnAboutClick();
    void btFileDataBaseClick();
    void btSelectAllUserClick();
    void btUnSelectAllUserClick();

    std::unique_ptr<Ui::TSorvelForm> ui;
    std::unique_ptr<TSorvelParamStore> m_settings;
    TPasswordPrompt m_passwordPrompt;
    TConnectionEditor m_connectionEditor;
    QString m_osUser;
    QString m_sourceConnection;
    // The server's database as sorvel.udl gives it, with the password typed at connect.
    TPgConnectionParams m_target;
    bool m_havePassword = false;
    QStringList m_userCodes;
    bool m_createMode = false;
    // The database this wizard created (server, port, name and the login that made it), apart
    // from the target, which may have changed since; empty once it is dropped or filled.
    std::optional<TPgConnectionParams> m_createdDatabase;
    // Its oid: a database of the same name made later by someone else is not it.
    quint32 m_createdDatabaseOid = 0;
    // The name this wizard's runs leave in the database's mark.
    QString m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The run the database's mark named when the user agreed to clear it (empty: no mark), as
    // the data page read it; the run stops when the database has changed since.
    std::optional<QString> m_agreedMarkRun;
    bool m_returnFiles = false;
    bool m_migrationDone = false;
    bool m_osUserListed = false;
    // Whether the file's users already hold the operating-system user (the run adds it).
    bool m_osUserInFile = false;
    // The codes of the users the file records as deleted: not listed, no role.
    QStringList m_deletedUsers;
    // The codes of the active users of the file the last successful run moved: "Готово" counts
    // who of them can use the database by the server's catalog.
    QStringList m_movedUserCodes;
    TMigrationThread *m_thread = nullptr;
};

} // namespace tarn
