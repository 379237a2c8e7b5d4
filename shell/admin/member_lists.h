#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace tarn {

class TQVTQuery;

// One entry of the administration windows' lists: the id of the user or group it shows and
// its text.
struct TIdText
{
    int Id = 0;
    QString Text;

    friend bool operator==(const TIdText &, const TIdText &) = default;
};
using TIdTexts = QList<TIdText>;

// The two sides of a membership: the groups a user belongs to and the others, or the users in
// a group and the others.
struct TMemberLists
{
    TIdTexts In;
    TIdTexts Out;
};

// The ids of a list, in its order.
QList<int> IdsOf(const TIdTexts &items);

// The rows of a statement with bound values as entries: the id from field idField, the text
// from textOf. Calling thread's data module; throws the database errors.
TIdTexts ReadIdTexts(const QString &sql, const QVariantMap &args, const QString &idField,
                     const std::function<QString(const TQVTQuery &row)> &textOf);

// Whose memberships ReplaceMemberships replaces.
enum class TMembershipOwner { User, Group };
// The other side of an owner's memberships: the ids of a user's groups or of a group's users.
// Calling thread's data module; throws the database errors.
QList<int> ReadMembershipIds(TMembershipOwner owner, int ownerId);
// Replaces the memberships of a user (memberIds: his groups) or of a group (memberIds: its
// users) in s_group_members. Run inside the caller's transaction; throws the database errors.
void ReplaceMemberships(TMembershipOwner owner, int ownerId, const QList<int> &memberIds);

// all split into the entries whose id is among inIds (in all's order) and the others.
TMemberLists SplitMembers(const TIdTexts &all, const QList<int> &inIds);

} // namespace tarn
