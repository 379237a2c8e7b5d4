#pragma once

#include "owner_role.h"
#include "schema_objects.h"
#include "table_transfer.h"

#include <foundation/db/pg_connection_params.h>

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn {

// A workstation user who gets a server role, with the password typed for it (held in memory
// only: never logged, stored or shown).
struct TMigrationUser
{
    QString code;
    QString password;
    // A role of the user's name may exist on the server already, another customer's login on a
    // shared server perhaps: it is granted this database only when this is set. Unset, it is
    // left as it is and the log says so.
    bool grantExistingRole = false;
    // False for a user left unticked whose role exists: only named in the log, no role is made.
    bool makeRole = true;
};

struct TMigrationOptions
{
    // The workstation's file database.
    QString sourceFile;
    // The target database, which exists (the wizard creates it before the run).
    TPgConnectionParams target;
    // Users checked on the users page, and those left unticked whose role exists; those with a
    // row in s_users get a login role.
    QList<TMigrationUser> users;
    // The workstation logs in as the operating-system user: that user gets a row in s_users,
    // membership of the administrators' group and a login role without a password.
    bool osAuthentication = false;
    // Empty: the effective operating-system user.
    QString osUser;
    // Bring bodies kept on disk back into the database, from filesFolder.
    bool returnFiles = false;
    QString filesFolder;
    // Where file-return errors are written ("ErrorFile.log").
    QString errorLogFile;
    // The run's name in the database's mark (the wizard's, so that it knows the database its
    // run filled); empty: a name of the run's own.
    QString runId;
    // When "<database>_owner" exists and the database's mark does not name it, take the first
    // free "<database>_owner_N" instead of stopping.
    bool newOwnerRoleIfTaken = false;
    // The run the database's mark named when the user agreed to clear it (empty: it bore no
    // mark). Read again under the database's move lock: another run's data that arrived since
    // stops the run. Unset: nothing to compare.
    std::optional<QString> agreedMarkRun;

    // Called with the target connection at the named moments of the run (between its steps and
    // after each table's copy), inside the run's transaction: a test changes rows there or ends
    // the process.
    std::function<void(const QString &moment, QSqlDatabase &target)> onMoment;
};

// The move of a workstation's file database into a PostgreSQL database, verified row for row.
//
// One transaction on one server connection from clearing the target schema to the commit:
// drop the workstation's own objects (another program's stay, and are left alone throughout),
// create the schema from its server form (tables and views; indexes and constraints after
// the copy), copy every table by COPY FROM STDIN from one read snapshot of the file, set each
// sequence past its largest key, compare every row of every table both ways, then indexes and
// constraints (each under a savepoint, failures counted), the stored SQL prepared, roles, the
// operating-system user and the returned file bodies. A failure anywhere, or a killed process,
// leaves the target as it was before the run; a lost connection is reported with the step it
// ended.
//
// Made, run and destroyed on one thread (a worker: see TMigrationThread); it opens its own
// connections there and gives the thread a data module of its own for the length of Run.
class TMigrationRun final : public QObject
{
    Q_OBJECT
public:
    explicit TMigrationRun(TMigrationOptions options, QObject *parent = nullptr);
    ~TMigrationRun() override;

    // True when every step finished and the transaction committed; otherwise ErrorText says
    // why and nothing of the run remains on the target.
    bool Run();
    const QString &ErrorText() const { return m_error; }
    // Bodies on disk that could not be loaded back (their errors are in errorLogFile).
    int FileErrors() const { return m_fileErrors; }
    // The codes of the program's active users who can use the database after a successful run
    // (ProgramUsersWithAccess); empty when none can.
    const QStringList &UsersWithAccess() const { return m_usersWithAccess; }
    // The codes of the active users of the file the run moved, the operating-system user's
    // among them when it added him: who may be the database's users.
    const QStringList &ProgramUserCodes() const { return m_programUserCodes; }
    // The roles that were users of the database before the run and lost that: the file it was
    // filled from does not name them as users.
    const QStringList &FormerUsers() const { return m_formerUsers; }

Q_SIGNALS:
    // A new progress line for the memo and the log.
    void LogLine(const QString &text);
    // Replaces the memo's last line: a step's end, a table copied, progress within a step. The
    // log keeps each such line too.
    void ReplaceLastLine(const QString &text);

private:
    void openConnections();
    void closeConnections();
    // Starts a step: its first line, and the name a lost connection is reported with.
    void step(const QString &title);
    bool targetLost() const;
    void runSteps();
    void moment(const QString &name);

    void clearSchema();
    void createSchema();
    void copyTables();
    void setSequences();
    void verifyTables();
    void runDeferredStatements(const QStringList &statements, const QString &title);
    // Runs every statement in one round trip under a savepoint; false, with none of them done,
    // when one failed or no transaction is open.
    static bool runAllOrNothing(QSqlDatabase &db, const QStringList &statements);
    void rewriteStoredSql();
    // Refuses the run when anything it made is bound to an object of the database's users
    // (ForeignBindings).
    void checkBindings();
    // The owner role, the routines ending a user's access, then TMoveUsers, which writes the
    // record on the owner role (the database's mark).
    void createUsers();
    void returnFilesToDatabase();

    QSqlDatabase source() const;
    QSqlDatabase target() const;

    TMigrationOptions m_options;
    QString m_sourceName;
    QString m_targetName;
    QStringList m_indexStatements;
    QStringList m_constraintStatements;
    QStringList m_copyList;
    QList<TTargetTable> m_tables;
    QString m_ownerRole;
    QString m_runId;
    QString m_step;
    bool m_targetOpened = false;
    QString m_error;
    int m_fileErrors = 0;
    // The roles of users left unticked that exist already: they got nothing of this database.
    QStringList m_withoutAccess;
    // The roles that were the database's users before the run and are no longer.
    QStringList m_formerUsers;
    // Ticked roles refused: server rights, or the wizard's own login.
    QStringList m_refused;
    QStringList m_usersWithAccess;
    QStringList m_programUserCodes;
};

// What the end of a run says of the database's earlier users whom it took out of its owner role.
QString FormerUsersText(const QString &database, const QStringList &roles);

// Takes the database's move lock (a transaction-level advisory lock keyed by the database) for
// the transaction open on db, without waiting; false when another session holds it: another run
// is moving data into this database. Throws EDatabaseError.
bool TryTakeDatabaseMoveLock(QSqlDatabase &db);
// The same lock for db's session, without a transaction: held until the session ends.
bool TryHoldDatabaseMoveLock(QSqlDatabase &db);

// The names the wizard's sessions carry on the server (application_name): a run's, and the one
// that holds the database's move lock while "Готово" points the workstation at it.
inline constexpr char kMoveSessionName[] = "sorvel";
inline constexpr char kSwitchSessionName[] = "sorvel-switch";

// Who holds the database's move lock that a session of db could not take: another wizard's run,
// or another wizard's "Готово" (its question may be open for long).
enum class TMoveLockHolder { Run, Switch };
// Read from the lock's holder's session name; Run when it cannot be told (gone meanwhile).
TMoveLockHolder MoveLockHolder(const QSqlDatabase &db);

// The refusal of a run that found the database's move lock taken by another run.
QString AnotherRunMovingText(const QString &database);
// The refusal of a run that found the lock taken, saying by whom (MoveLockHolder).
QString MoveLockRefusal(const QSqlDatabase &db, const QString &database);

// What the end of a run says of users left without access to database: their roles existed on
// the server and were not ticked, and what a tick would have done (the existing role, with
// whoever else uses it, gets the database).
QString NoAccessText(const QString &database, const QStringList &roles);

// The disk file of a body kept on disk: <folder>/<id div 100, 7 digits>/<id>.ufd, the disk
// archive's own layout.
QString GetDiskFileName(const QString &filesFolder, qint64 fileId);

// Points the workstation in folder at the server: tarn.udl gets the target (no login, no
// password) and tarn.ini's CurrentDB becomes "SQLSERVER", each file replaced atomically and the
// INI last, so a crash between them leaves the workstation on its file database.
void SwitchWorkstationToServer(const QString &folder, const TPgConnectionParams &target);

} // namespace tarn
