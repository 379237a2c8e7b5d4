#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tarn {

// The narrow way the workstation's administrators end the server login of a user they deleted.
// The users' roles may not change roles on the server, and should not: every one of them is a
// member of the database's owner role. The wizard's login may (CREATEROLE), so the move leaves
// in the database a function of that login's, kEndUserLoginFunction in schema/schema.h: SECURITY
// DEFINER with a fixed search_path, executable by the owner role's members only, which ends the
// login of one role and refuses unless
// - the caller (the session's own login) is an active user of the program who holds
//   "CHANGEUSERS" (the right the program's user window asks for), and not the role itself;
// - the role is a deleted user's of this database (s_users by code, the code or its lower case)
//   and no active user's;
// - the role is a plain login (no superuser, CREATEROLE, CREATEDB, REPLICATION or BYPASSRLS),
//   is not the function's owner, is a member of this database's owner role and of no other role,
//   and nothing of any other database or of the server's own objects depends on it (it serves
//   this database alone).
// It answers null when the login is ended, else the reason in Russian (a refusal leaves the
// caller's transaction usable); a login that is no member of the owner role may not call it.

// The function's signature as pg_proc names it, "tarn_end_user_login(text)".
QString EndUserLoginSignature();

// Makes the function in the current schema, owned by the session's login, for the database whose
// owner role is ownerRole: executable by ownerRole, by nobody else. Runs inside the caller's
// transaction; throws EDatabaseError.
void CreateEndUserLoginFunction(QSqlDatabase &db, const QString &ownerRole);

// The statement that drops the function from the current schema, if it is there.
QString EndUserLoginFunctionDrop();

// Whether the current schema holds a routine of the function's name and arguments.
bool HasEndUserLoginFunction(const QSqlDatabase &db);

} // namespace tarn
