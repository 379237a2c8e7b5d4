#pragma once

#include "member_lists.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarn {

// The groups of users in table s_groups, their members and, when a group goes, its grants, as
// the group windows read and write them. A grant to a group is a row of s_perm_items whose
// object_id is the group's id negated. Every function runs on the calling thread's data
// module and throws the database errors.

// The width of s_groups' name: a longer one is refused, never cut.
inline constexpr int kGroupNameLength = 120;

// What the group editor saves.
struct TGroupChanges
{
    int GroupId = -1; // -1 for a new group
    QString Name;
    QList<int> UserIds;
};

// The group's name; nothing when there is no such group.
std::optional<QString> ReadGroupName(int groupId);
// The active users in the group and the other active users, by name, each shown as
// name + " ( " + code + " )"; groupId -1: every active user is among the others.
TMemberLists GroupUserLists(int groupId);
// Whether a group other than exceptGroupId has the name (compared without regard to case).
bool GroupNameTaken(const QString &name, int exceptGroupId);
// Writes the group's row and its members in one transaction: a failure leaves both as they
// were. A new group gets its id from its own insert. Memberships of deleted users in the group
// go, since only active users are listed. Returns the group's id.
int SaveGroup(const TGroupChanges &changes);
// Deletes the group with its memberships and its grants, in one transaction.
void DeleteGroup(int groupId);

} // namespace tarn
