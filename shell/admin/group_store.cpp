/*
 * Reads and writes groups of users, passing values to the SQL as bound parameters. SaveGroup and
 * DeleteGroup open a transaction scope before their first statement and commit after the last, so
 * an exception in between skips the commit. Both change the members through ReplaceMemberships,
 * which gets the complete new list and not the differences.
 */
#include "group_store.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::optional<QString> ReadGroupName(int groupId)
{
    TQuerySlot slot;
    const TQVTQuery &row =
        slot.Open(u"select group_name from s_groups where group_id = :group_id"_s,
                  {{u"group_id"_s, groupId}});
    if (IsEmptyDS(row))
        return std::nullopt;
    return row.GetStr(u"group_name"_s);
}

TMemberLists GroupUserLists(int groupId)
{
    // All active users are read once, and SplitMembers then divides them by the group's membership
    // ids.
    const TIdTexts users = ReadIdTexts(
        u"select u.user_id, u.user_name, u.user_code from s_users u where u.user_status = 'A' "
        u"order by u.user_name"_s,
        {}, u"user_id"_s, [](const TQVTQuery &row) -> QString {
            return row.GetStr(u"user_name"_s) + u" ( "_s + row.GetStr(u"user_code"_s) + u" )"_s;
        });
    return SplitMembers(users, ReadMembershipIds(TMembershipOwner::Group, groupId));
}

bool GroupNameTaken(const QString &name, int exceptGroupId)
{
    TQuerySlot slot;
    // Leaving out exceptGroupId lets a group change only the case of its name: group 5 may go from
    // "Sales" to "SALES", but group 6 may not take either.
    return !IsEmptyDS(slot.Open(u"select group_id from s_groups where group_id <> :group_id "
                                u"and upper(group_name) = upper(:group_name)"_s,
                                {{u"group_id"_s, exceptGroupId}, {u"group_name"_s, name}}));
}

static int gsInsertGroup(const QString &name)
{
    // The id of this very row: another administrator may add a group at the same moment.
    TQuerySlot inserted;
    inserted.Open(u"insert into s_groups (group_name) values (:group_name) returning group_id"_s,
                  {{u"group_name"_s, name}});
    return inserted->GetInt(u"group_id"_s);
}

int SaveGroup(const TGroupChanges &changes)
{
    TTransactionScope transaction;
    int groupId = changes.GroupId;
    // The insert has to come before the memberships, which need the new id.
    if (groupId < 0)
        groupId = gsInsertGroup(changes.Name);
    else
        ExecSQLFmt(u"update s_groups set group_name = :group_name where group_id = :group_id"_s,
                   {{u"group_name"_s, changes.Name}, {u"group_id"_s, groupId}});
    ReplaceMemberships(TMembershipOwner::Group, groupId, changes.UserIds);
    transaction.Commit();
    return groupId;
}

void DeleteGroup(int groupId)
{
    const QVariantMap id{{u"group_id"_s, groupId}};
    TTransactionScope transaction;
    // The empty list leaves the group without members. For group 7 the memberships of 7 go first,
    // then the grants to -7, and the row of group 7 last.
    ReplaceMemberships(TMembershipOwner::Group, groupId, {});
    // A grant to a group names the group's id negated.
    ExecSQLFmt(u"delete from s_perm_items where object_id = :object_id"_s,
               {{u"object_id"_s, -groupId}});
    ExecSQLFmt(u"delete from s_groups where group_id = :group_id"_s, id);
    transaction.Commit();
}

} // namespace tarn
