/*
 * Reads and writes the rows of s_group_members from either side, a user's or a group's, and splits
 * a full list of entries into members and others. ReadIdTexts gives all candidates with their
 * texts, ReadMembershipIds the ids that belong, and SplitMembers joins the two; IdsOf yields the
 * plain ids that ReplaceMemberships takes.
 */
#include "member_lists.h"

#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QList<int> IdsOf(const TIdTexts &items)
{
    QList<int> ids;
    ids.reserve(items.size());
    for (const TIdText &item : items)
        ids.append(item.Id);
    return ids;
}

TIdTexts ReadIdTexts(const QString &sql, const QVariantMap &args, const QString &idField,
                     const std::function<QString(const TQVTQuery &row)> &textOf)
{
    TIdTexts items;
    TQuerySlot slot;
    for (TQVTQuery &rows = slot.Open(sql, args); !rows.Eof(); rows.Next())
        items.append({rows.GetInt(idField), textOf(rows)});
    return items;
}

QList<int> ReadMembershipIds(TMembershipOwner owner, int ownerId)
{
    const bool ofUser = owner == TMembershipOwner::User;
    QList<int> ids;
    TQuerySlot slot;
    // Both statements name their column member_id, so one loop reads either side. Neither sorts,
    // so the order of the ids means nothing.
    for (TQVTQuery &rows = slot.Open(
             ofUser
                 ? u"select group_id as member_id from s_group_members where user_id = :owner_id"_s
                 : u"select user_id as member_id from s_group_members where group_id = :owner_id"_s,
             {{u"owner_id"_s, ownerId}});
         !rows.Eof(); rows.Next())
        ids.append(rows.GetInt(u"member_id"_s));
    return ids;
}

void ReplaceMemberships(TMembershipOwner owner, int ownerId, const QList<int> &memberIds)
{
    const bool ofUser = owner == TMembershipOwner::User;
    // The old rows go first: memberIds is the whole new set, and an empty list leaves the owner
    // without memberships. Outside a transaction a failing insert would leave him with only part
    // of them.
    ExecSQLFmt(ofUser ? u"delete from s_group_members where user_id = :owner_id"_s
                      : u"delete from s_group_members where group_id = :owner_id"_s,
               {{u"owner_id"_s, ownerId}});
    // For user 7 with {2, 5} the rows (user_id, group_id) are (7, 2) and (7, 5); for group 7 they
    // are (2, 7) and (5, 7).
    for (const int memberId : memberIds)
        ExecSQLFmt(
            u"insert into s_group_members (user_id, group_id) values (:user_id, :group_id)"_s,
            {{u"user_id"_s, ofUser ? ownerId : memberId},
             {u"group_id"_s, ofUser ? memberId : ownerId}});
}

TMemberLists SplitMembers(const TIdTexts &all, const QList<int> &inIds)
{
    TMemberLists lists;
    // With all = 1, 2, 3 and inIds = 3, 1, In gets 1, 3 and Out gets 2. An id that all lacks ends
    // up on neither side.
    for (const TIdText &item : all)
        (inIds.contains(item.Id) ? lists.In : lists.Out).append(item);
    return lists;
}

} // namespace tarn
