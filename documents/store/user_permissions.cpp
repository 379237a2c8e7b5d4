#include "user_permissions.h"

#include "doc_query.h"

#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool UserHasPermission(const QString &permissionId, int userId)
{
    if (userId == 0)
        userId = DocsSettingsUserId();
    TQVTQuery &query = OpenDocQuery(
        u"select count(p.permission_id) as cnt from s_permissions p, s_perm_items spi "
        "where p.permission_id = :permission_id and spi.permission_id = p.permission_id "
        "and ((spi.object_id = :user_id) or (-spi.object_id in (select distinct g.group_id "
        "from s_groups g, s_group_members gm where g.group_id = gm.group_id "
        "and gm.user_id = :user_id))) "
        "and not exists (select 1 from s_users u where u.user_id = :user_id "
        "and u.user_status = 'D')"_s,
        {{u"permission_id"_s, permissionId}, {u"user_id"_s, userId}});
    const bool granted = query.GetInt(u"cnt"_s) > 0;
    query.Close();
    return granted;
}

} // namespace tarn
