/*
 * Decides whether a user may act, answering a refusal text, or nullopt when nothing stands against
 * it. A permission check first rules out a user marked as deleted and only then counts grants;
 * user id 0 means the logged-in user. The queries share the thread's document slot, so calling
 * these functions discards a result still being read there.
 */
#include "user_permissions.h"

#include "doc_query.h"

#include <documents/manager/doc_manager_texts.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::optional<QString> UserActionRefusal(int userId)
{
    if (userId == 0)
        userId = DocsSettingsUserId();
    TQVTQuery &user = OpenDocQuery(
        u"select user_code, user_name, user_status from s_users where user_id = :user_id"_s,
        {{u"user_id"_s, userId}});
    // Stays empty for an id without a row, so an unknown user is not refused here.
    std::optional<QString> refusal;
    // Users are never removed, only marked; a row the program did not write counts as active.
    if (!user.IsEmpty() && user.GetStr(u"user_status"_s).trimmed() == u"D"_s) {
        QString name = user.GetStr(u"user_name"_s).trimmed();
        if (name.isEmpty())
            name = user.GetStr(u"user_code"_s).trimmed();
        refusal = u"Пользователь «%1» удален администратором: действия от его имени больше "
                  "невозможны"_s.arg(name);
    }
    user.Close();
    return refusal;
}

std::optional<QString> UserPermissionRefusal(const QString &permissionId, int userId)
{
    if (userId == 0)
        userId = DocsSettingsUserId();
    if (std::optional<QString> refusal = UserActionRefusal(userId))
        return refusal;
    // A positive object_id grants to a user and a negative one to a group: -5 matches the members
    // of group 5, 5 matches user 5.
    TQVTQuery &query = OpenDocQuery(
        u"select count(p.permission_id) as cnt from s_permissions p, s_perm_items spi "
        "where p.permission_id = :permission_id and spi.permission_id = p.permission_id "
        "and ((spi.object_id = :user_id) or (-spi.object_id in (select distinct g.group_id "
        "from s_groups g, s_group_members gm where g.group_id = gm.group_id "
        "and gm.user_id = :user_id)))"_s,
        {{u"permission_id"_s, permissionId}, {u"user_id"_s, userId}});
    const bool granted = query.GetInt(u"cnt"_s) > 0;
    query.Close();
    if (granted)
        return std::nullopt;
    return QString::fromUtf16(kDocNoPermission);
}

bool UserHasPermission(const QString &permissionId, int userId)
{
    return !UserPermissionRefusal(permissionId, userId);
}

} // namespace tarn
