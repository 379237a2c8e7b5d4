#pragma once

#include "schema_objects.h"

#include <foundation/db/pg_connection_params.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn {

enum class TMoveLockHolder; // migration_run.h

// What the wizard checks and does before the run, without its windows.

// The file database's schema version (control SYS/SCHEMA_VERSION). Throws Exception
// "Исходная БД повреждена ..." when it cannot be read and "Не возможно определить версию ..."
// when the row is missing.
int GetSchemaVersion(const QSqlDatabase &source);
// Throws Exception "Схема данных базы данных должна быть равной 86" for any other version.
void CheckSourceSchemaVersion(const QSqlDatabase &source);

// The process id of a workstation session still open on the file database whose process runs
// on this computer as `tarn` (its session row in user_activity: in place of the exclusive open
// of the file the wizard used to try); 0 when there is none.
qint64 LiveWorkstationSession(const QSqlDatabase &source);
// Whether process runs the program named program (the command name of /proc/<pid>/comm).
bool IsRunningProgram(qint64 processId, const QString &program);

// The process id of a running `program` started from folder (its executable lies there), 0 when
// there is none. A process whose executable may not be read (another user's) counts as started
// there: the caller refuses rather than write files that program rewrites at its exit. One that
// is ending (its executable already gone) does not count.
qint64 RunningProgramInFolder(const QString &program, const QString &folder);

// Whether the login has every right the run uses in the target: create a schema, create tables
// and views, create roles, hand a table to an owner role, grant that role to another role, drop
// the tables and views. Each is tried on objects of its own inside a savepoint (or a transaction of
// its own) that is always rolled back, so nothing stays. The refusal text naming database and
// server and then the first missing right with the server's reason; empty when the rights suffice.
QString CheckRights(QSqlDatabase &target, const TPgConnectionParams &params);

// Whether the target's workstation schema holds any table or view.
bool TargetHasObjects(const QSqlDatabase &target);

// Whether params.database exists on the server, asked on its maintenance database "postgres" as
// params' login (a failed connection there throws EDatabaseError with the server's message).
bool PgDatabaseExists(const TPgConnectionParams &params);

// Whether params' login may create the database and the roles a move makes (superuser, or
// CREATEDB and CREATEROLE), asked on the maintenance database before anything is made: the
// refusal names the database, the server and the first missing right; empty when the rights
// suffice. Throws EDatabaseError when the server cannot be asked.
QString CheckCreateRights(const TPgConnectionParams &params);

// The refusal of an owner role the move into params.database may not use (ChooseOwnerRole),
// asked on the maintenance database before that database is created; empty when there is
// none. Throws EDatabaseError when the server cannot be asked.
QString LeftoverOwnerRefusal(const TPgConnectionParams &params, bool newNameIfTaken);

// Creates params.database on the server (on its maintenance database "postgres"): quoted name,
// owned by the login, UTF8 from template0, in tablespace when one is given, closed to every
// other login (CONNECT and TEMPORARY revoked from PUBLIC; the move grants them to the
// database's own roles). Its oid, which names this database and no later one of the same name.
// Throws EDatabaseError with the server's message, leaving nothing; one that somebody else
// created at the same moment is said in words before the server's text.
quint32 CreatePgDatabase(const TPgConnectionParams &params, const QString &tablespace = {});

// Those of codes (the program's users, as the file the move read gives them, in its order)
// whose server role (the code, or its lower case) logs in, may connect to the current database,
// is a direct member of ownerRole and holds no server right (a superuser is a member of every
// role, and no program user), in that order: those who can use the database. Asks the catalog
// alone: nothing of the database's tables, which its users may have replaced.
QStringList ProgramUsersWithAccess(const QSqlDatabase &db, const QString &ownerRole,
                                   const QStringList &codes);

// What the workstation would find in the database params names: the run its mark names, why
// its owner role may not serve (OwnerRoleRefusal; empty when it may) and who can use it (of the
// users a move gave, those of the mark's owner role; none without a mark).
struct TMovedDatabase
{
    std::optional<TDatabaseMark> mark;
    QString ownerRefusal;
    QStringList usersWithAccess;
};
// Reads it under the database's move lock, held by a session of its own (kSwitchSessionName)
// while decide runs, so no run moves other data in meanwhile; false, without calling decide,
// when another wizard holds the lock, and then holder says whose it is. userCodes: the users of
// the file the move read (TMigrationRun::ProgramUserCodes). Throws EDatabaseError when the
// server cannot be asked; what decide throws passes.
bool InspectMovedDatabaseLocked(const TPgConnectionParams &params, const QStringList &userCodes,
                                const std::function<void(const TMovedDatabase &)> &decide,
                                TMoveLockHolder *holder = nullptr);

// What became of a database the wizard created when it tried to drop it.
enum class TCreatedDatabaseFate {
    Dropped,
    // Someone dropped it already.
    Gone,
    // It is not ours alone: another database of the same name, another session connected,
    // another program's objects, or the workstation's filled by another run.
    Kept,
};
// Drops the database params names, which the wizard created as oid, only while it is that same
// database, holds nothing another run or program made and no session but the wizard's: new
// connections are refused first (ALLOW_CONNECTIONS false, as its owner), then the other
// sessions, the objects and the database's mark are looked at, then it is dropped, never WITH
// (FORCE). The workstation's objects count as ours only under a record on the owner role naming
// ownRun (the run id the wizard gives its runs), never by the control table's comment. Kept, reason
// says why and connections are allowed again. Throws EDatabaseError when the server cannot be asked
// or refuses.
TCreatedDatabaseFate DropCreatedPgDatabase(const TPgConnectionParams &params, quint32 oid,
                                           const QString &ownRun, QString &reason);

} // namespace tarn
