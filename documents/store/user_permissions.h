#pragma once

#include <QString>

#include <optional>

namespace tarn {

// The one reading of a user's standing: whether he may act at all and whether he holds a
// permission. Both are read from the database at every call, never remembered, so a user the
// administrator deleted, or a right taken away, counts from the next action on, also in a
// window opened before. userId 0 means setting UserID, the logged-in user. Calling thread's
// data module; database failures as EDatabaseError.

// Why the user may not act at all, as a sentence for him: he is deleted (user_status "D").
// Nothing when he may.
std::optional<QString> UserActionRefusal(int userId = 0);

// Why the user may not do what the permission guards, as a sentence for him: he is deleted
// (UserActionRefusal's text), or the code does not exist in s_permissions or s_perm_items grants
// it neither to him (a positive object_id) nor to a group he belongs to (the group's id
// negated) ("У Вас нет прав для совершения этой операции"). There is no administrator bypass.
// Nothing when he may.
std::optional<QString> UserPermissionRefusal(const QString &permissionId, int userId = 0);

// Whether UserPermissionRefusal has nothing to say.
bool UserHasPermission(const QString &permissionId, int userId = 0);

} // namespace tarn
