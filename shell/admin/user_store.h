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
// Writes the user's row, password and memberships in one transaction: a failure leaves them
// all as they were. A new user gets his id from his own insert. Returns the user's id.
int SaveUser(const TUserChanges &changes);
// What deleting a user left undone on the server.
struct TUserDeletion
{
    // "«role»: the server's reason" for each role of the user that kept its login because the
    // server refused to take it (the administrator lacks the right to change roles).
    QStringList RolesKeepingLogin;
};

// Marks the user deleted; his memberships and grants stay. On the server database the roles
// that log him in (named by his code, as the migration makes them) lose their login in the
// same transaction; a role the server will not change is reported and the user is marked
// deleted all the same.
TUserDeletion MarkUserDeleted(int userId);

// Whether the user's stored password is the empty one (no hash, or the hash of the empty
// text), as in a new database.
bool HasEmptyPassword(int userId);
// Stores the hash of password as the user's password.
void SetUserPassword(int userId, const QString &password);

} // namespace tarn
