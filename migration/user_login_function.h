#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tarn {

// The narrow way a deleted user's access to a moved database ends. The users' roles may not
// change roles on the server, and should not: every one of them is a member of the database's
// owner role. The wizard's login may (CREATEROLE), so the move leaves two routines of that
// login's in the database (their names in schema/schema.h), executable by the owner role's
// members only:
// - kEndRoleAccessFunction, SECURITY DEFINER: takes the role out of the owner role and, when the
//   role serves nothing else on the server, ends its login. It runs with the wizard login's
//   rights, so it decides by the server's catalog alone and reads nothing the owner role's members
//   could define or replace (no table, view, type, cast, operator or policy of the database's):
//   the role is a plain login (no superuser, CREATEROLE, CREATEDB, REPLICATION or BYPASSRLS),
//   neither the caller's own, the routine's owner nor the owner role, a direct member of the
//   owner role, and one that a move recorded as a program user of this database (the record on
//   the owner role, which only a login that may change roles can write, naming this database and
//   each role by its oid): a member the server's administrator granted by hand, or a role he made
//   later under a recorded name, is refused. The owner role is the one it was made for, by oid.
//   "Serves nothing else": it is a member of no other role and has none, nothing of another
//   database or of the server depends on it, and it may connect to no other database but the
//   maintenance database "postgres" (a database open to PUBLIC counts: its login may be used
//   there); the reason names which of these kept the login, and what. Any user of the database may
//   call it for any other user's role: they are all administrators of its data already (any of them
//   may mark a colleague deleted in s_users).
// - kEndUserLoginFunction, SECURITY INVOKER (the caller's rights): the entry the workstation
//   calls. It refuses a role that s_users does not record as a deleted user's (by the program's
//   login rule: the code trimmed, in lower case) and no active user's, then calls the former.
// Both answer (access_ended, login_ended, reason): what was done, and why not more; a refusal is
// an answer, not an error, so the caller's transaction goes on.

// The routines' signatures as pg_proc names them ("tarn_end_user_login(text)", ...), the entry
// first.
QStringList EndUserLoginSignatures();

// Makes both routines in the workstation's schema, owned by the session's login, for the database
// whose owner role is ownerRole: executable by ownerRole, by nobody else. Runs inside the caller's
// transaction; throws EDatabaseError.
void CreateEndUserLoginFunction(QSqlDatabase &db, const QString &ownerRole);

// The statements that drop both routines from the workstation's schema, where they are.
QStringList EndUserLoginFunctionDrops();

// The signatures of EndUserLoginSignatures() that the workstation's schema holds a routine of.
QStringList EndUserLoginFunctionsPresent(const QSqlDatabase &db);
// Those of them whose owner is a role the session's login does not act for: someone put his own
// routine under the name (the schema's owner may), which the move can neither drop nor call.
// Each as "tarn_end_role_access(text), владелец роль x".
QStringList EndUserLoginFunctionsOfOthers(const QSqlDatabase &db);

// What the definer routine did with one role.
struct TRoleAccessEnd
{
    bool accessEnded = false;
    bool loginEnded = false;
    // Why not more (Russian, for the log and boxes); empty when both were done.
    QString reason;
};

// Ends role's access to the database through the definer routine, inside the open transaction,
// only when the catalog shows it is the session login's own definer routine; otherwise nothing
// is called and the reason says so. Throws EDatabaseError.
TRoleAccessEnd EndRoleAccess(QSqlDatabase &db, const QString &role);

} // namespace tarn
