#pragma once

#include <QString>

namespace tarn {

// Whether the user holds the permission: the code exists in s_permissions and s_perm_items
// grants it to the user (a positive object_id) or to a group the user belongs to (the group's
// id negated), and the user is not deleted (user_status "D"): read at every call, so a user
// deleted while his program runs is refused from his next action on. There is no
// administrator bypass. userId 0 means setting UserID, the logged-in
// user. Calling thread's data module; database failures as EDatabaseError.
bool UserHasPermission(const QString &permissionId, int userId = 0);

} // namespace tarn
