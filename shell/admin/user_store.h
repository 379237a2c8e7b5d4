#pragma once

#include "member_lists.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// The workstation's users in table s_users and their group memberships, as the user windows
// read and write them. Users are never deleted: a deleted user keeps his row with status "D".
// Passwords are kept only as the salted hash of foundation/connection/password.h. Every
// function runs on the calling thread's data module and throws the database errors.

// The widths of s_users' code and name: a longer text is refused, never cut.
inline constexpr int kUserCodeLength = 16;
inline constexpr int kUserNameLength = 120;

struct TUserRow
{
    int UserId = 0;
    QString Code;
    QString Name;
};

enum class TPasswordChange {
    Keep,  // the password fields were never touched
    Clear, // edited and left empty: the user logs in with an empty password
    Set,   // a new password
};

// What the user editor saves.
struct TUserChanges
{
    int UserId = -1; // -1 for a new user
    QString Code;
    QString Name;
    TPasswordChange Password = TPasswordChange::Keep;
    QString NewPassword; // with Set only; only its hash is stored
    QList<int> GroupIds;
};

// The user's row, whatever his status; nothing when there is none.
std::optional<TUserRow> ReadUser(int userId);
// The groups the user belongs to and the others, each by name; userId -1: every group is
// among the others.
TMemberLists UserGroupLists(int userId);
// Whether an active user other than exceptUserId has the code (compared without regard to
// case, as the login compares it).
bool UserCodeTaken(const QString &code, int exceptUserId);
// A deleted user whose code a new user is given: one code is one user, so "Добавить" brings
// his row back instead of adding a second one for the same login.
struct TDeletedUserReturn
{
    int UserId = 0;
    QString Code; // as stored
    QString Name; // as stored
    // Why he cannot come back yet, in words naming what the server's administrator must do;
    // empty when he can. On the server his role is his login: the deletion took it out of the
    // database's owner role and may have ended its login, and only a login that may change
    // roles can give either back (a program user's role may not).
    QString Refusal;
};
// The deleted user whose code is code (trimmed and compared without regard to case, as the
// login compares it; the latest row when older programs left several); nothing when none is or
// an active user has the code.
std::optional<TDeletedUserReturn> DeletedUserWithCode(const QString &code);
// Writes the user's row, password and memberships in one transaction: a failure leaves them
// all as they were. A new user gets his id from his own insert, unless his code is a deleted
// user's (DeletedUserWithCode): that row comes back, active, with the new name, password (none
// when none was typed, as for a new row) and groups, and the lock rows his old programs left
// are removed in the same transaction. A deleted user the server's catalog shows without access
// is refused with EInfoException (TDeletedUserReturn::Refusal). Returns the user's id.
int SaveUser(const TUserChanges &changes);
// What deleting a user did to his server role.
struct TRoleAccessOutcome
{
    QString Role;
    // Taken out of the database's owner role: no access to this database left.
    bool AccessEnded = false;
    bool LoginEnded = false;
    // Why not more (the routine's or the server's words); empty when nothing was left undone.
    QString Reason;
};
struct TUserDeletion
{
    // The role that logged the user in, when the server has one.
    QList<TRoleAccessOutcome> Roles;
    // What was left undone, a line per role, for the administrator's box; empty when nothing
    // was (or there is no role).
    QString LeftUndoneText() const;
    // The locks of the user's program the deletion removed: its exchange lock, its background
    // mode's, and its send's claims of documents.
    bool ExchangeLockRemoved = false;
    bool BackgroundLockRemoved = false;
    int ClaimsRemoved = 0;
    // Those in words for the administrator's box; empty when there were none.
    QString LocksRemovedText() const;
};

// Marks the user deleted; his memberships and grants in the program stay. In the same
// transaction his program's locks that would stop the other workstations' work are removed: the
// exchange lock (RECEIVE_SEND), the background mode's (ONLINE) and his send's claims (DOC_SEND),
// so a send of his still under way publishes nothing (its claims are checked before anything
// leaves). On the server database the role that logs him in (his code in lower case, as the migration makes it) loses
// in the same transaction its access to the database and, where nothing else on the server
// needs it, its login; what could not be done is reported and the user is marked deleted all
// the same.
TUserDeletion MarkUserDeleted(int userId);

// Whether the user's stored password is the empty one (no hash, or the hash of the empty
// text), as in a new database.
bool HasEmptyPassword(int userId);
// Stores the hash of password as the user's password.
void SetUserPassword(int userId, const QString &password);

} // namespace tarn
