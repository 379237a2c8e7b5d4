#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace tarn {

// The permissions of s_permissions and their grants in s_perm_items, as the permission window
// shows and changes them. A grant's object_id is a user's id or a group's id negated.

struct TPermission
{
    QString Id; // the code the program checks
    QString ShortName;
    QString Description;
};

// Who may hold a permission: a group or an active user.
struct TGrantee
{
    int Id = 0;
    QString Name;
    QString Code; // a single blank for a group
    bool IsGroup = false;

    int ObjectId() const { return IsGroup ? -Id : Id; }
};

// A grant as s_perm_items keys it: permission code and object id.
using TGrantKey = std::pair<QString, int>;

// Every permission with, for each group and each active user, whether it is granted: the marks
// as read and as changed since. A value; GUI thread.
class TPermissionMatrix
{
public:
    TPermissionMatrix() = default;
    TPermissionMatrix(QList<TPermission> permissions, QList<TGrantee> grantees,
                      const QSet<TGrantKey> &grants);

    const QList<TPermission> &Permissions() const { return m_permissions; }
    // The groups by name, then the active users by name.
    const QList<TGrantee> &Grantees() const { return m_grantees; }

    // permission and grantee are indexes into the lists above.
    bool Granted(int permission, int grantee) const;
    void SetGranted(int permission, int grantee, bool granted);

    struct TChange
    {
        QString PermissionId;
        int ObjectId = 0;
        bool Granted = false;
    };
    // The marks that differ from what was read, permission by permission.
    QList<TChange> Changes() const;

private:
    size_t cell(int permission, int grantee) const;

    QList<TPermission> m_permissions;
    QList<TGrantee> m_grantees;
    std::vector<bool> m_read;
    std::vector<bool> m_current;
};

// Reads the permissions (by short name), the groups and active users and every grant. Calling
// thread's data module; throws the database errors.
TPermissionMatrix LoadPermissionMatrix();
// Writes the changed marks in one transaction: a granted one replaces the grantee's rows of
// that permission with one of relation kind 1, a revoked one removes them. A failure rolls the
// whole run back and is thrown.
void SavePermissionChanges(const TPermissionMatrix &matrix);

} // namespace tarn
