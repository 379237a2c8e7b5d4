/*
 * Holds the grants as a table of permissions by grantees, with two copies of the marks: as read
 * and as they stand now. LoadPermissionMatrix fills it from three reads, SetGranted touches only
 * the current copy, and Changes compares the two, so SavePermissionChanges writes just the cells
 * that differ. Saving leaves the copy as read alone: the same matrix goes on reporting the same
 * changes until it is loaded anew.
 */
#include "permission_store.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// m_read takes its size from the members, because the parameters have been moved from by then.
// This relies on both lists being declared before m_read in the class.
TPermissionMatrix::TPermissionMatrix(QList<TPermission> permissions, QList<TGrantee> grantees,
                                     const QSet<TGrantKey> &grants)
    : m_permissions(std::move(permissions))
    , m_grantees(std::move(grantees))
    , m_read(size_t(m_permissions.size()) * size_t(m_grantees.size()), false)
{
    // A grant whose object is not among the grantees, such as one of a deleted user, has no cell
    // here: it is neither shown nor reported as a change, and saving leaves its row in place.
    for (int p = 0; p < m_permissions.size(); ++p)
        for (int g = 0; g < m_grantees.size(); ++g)
            m_read[cell(p, g)] = grants.contains({m_permissions[p].Id, m_grantees[g].ObjectId()});
    m_current = m_read;
}

size_t TPermissionMatrix::cell(int permission, int grantee) const
{
    Q_ASSERT(permission >= 0 && permission < m_permissions.size());
    Q_ASSERT(grantee >= 0 && grantee < m_grantees.size());
    // Permission after permission: with 5 grantees, permission 2 and grantee 3 give 2 * 5 + 3 =
    // 13. The asserts vanish in a release build, so callers must keep both indexes in range.
    return size_t(permission) * size_t(m_grantees.size()) + size_t(grantee);
}

bool TPermissionMatrix::Granted(int permission, int grantee) const
{
    return m_current[cell(permission, grantee)];
}

void TPermissionMatrix::SetGranted(int permission, int grantee, bool granted)
{
    m_current[cell(permission, grantee)] = granted;
}

QList<TPermissionMatrix::TChange> TPermissionMatrix::Changes() const
{
    QList<TChange> changes;
    // The copies are compared, not the clicks counted: a mark set and then taken back gives no
    // change.
    for (int p = 0; p < m_permissions.size(); ++p)
        for (int g = 0; g < m_grantees.size(); ++g)
            if (const size_t at = cell(p, g); m_current[at] != m_read[at])
                changes.append({m_permissions[p].Id, m_grantees[g].ObjectId(), m_current[at]});
    return changes;
}

static QList<TPermission> psReadPermissions()
{
    QList<TPermission> permissions;
    TQuerySlot slot;
    for (TQVTQuery &rows = slot.Open(u"select permission_id, permission_short_name, "
                                     u"permission_descr from s_permissions "
                                     u"order by permission_short_name"_s);
         !rows.Eof(); rows.Next())
        permissions.append({rows.GetStr(u"permission_id"_s),
                            rows.GetStr(u"permission_short_name"_s),
                            rows.GetStr(u"permission_descr"_s)});
    return permissions;
}

static QList<TGrantee> psReadGrantees()
{
    QList<TGrantee> grantees;
    TQuerySlot groups;
    // Groups first, then users: this order becomes the grantee index that the matrix and its
    // callers use.
    for (TQVTQuery &rows =
             groups.Open(u"select group_id, group_name from s_groups order by group_name"_s);
         !rows.Eof(); rows.Next())
        grantees.append({rows.GetInt(u"group_id"_s), rows.GetStr(u"group_name"_s), u" "_s, true});
    TQuerySlot users;
    for (TQVTQuery &rows = users.Open(u"select u.user_id, u.user_name, u.user_code from s_users u "
                                      u"where u.user_status = 'A' order by u.user_name"_s);
         !rows.Eof(); rows.Next())
        grantees.append({rows.GetInt(u"user_id"_s), rows.GetStr(u"user_name"_s),
                         rows.GetStr(u"user_code"_s), false});
    return grantees;
}

static QSet<TGrantKey> psReadGrants()
{
    QSet<TGrantKey> grants;
    TQuerySlot slot;
    // object_id is taken as stored, sign included: -4 is group 4 and 4 is user 4, so the two stay
    // apart in the set.
    for (TQVTQuery &rows = slot.Open(u"select object_id, permission_id from s_perm_items"_s);
         !rows.Eof(); rows.Next())
        grants.insert({rows.GetStr(u"permission_id"_s), rows.GetInt(u"object_id"_s)});
    return grants;
}

TPermissionMatrix LoadPermissionMatrix()
{
    // C++ leaves the order of these three reads open; none of them relies on another's result.
    return TPermissionMatrix(psReadPermissions(), psReadGrantees(), psReadGrants());
}

void SavePermissionChanges(const TPermissionMatrix &matrix)
{
    TTransactionScope transaction;
    for (const TPermissionMatrix::TChange &change : matrix.Changes()) {
        const QVariantMap key{{u"object_id"_s, change.ObjectId},
                              {u"permission_id"_s, change.PermissionId}};
        // The delete comes first for a new grant too: somebody else may have added the same one
        // since the matrix was read, and a second row would result. It names no relation_kind, so
        // rows of other kinds go as well.
        ExecSQLFmt(u"delete from s_perm_items where object_id = :object_id "
                   u"and permission_id = :permission_id"_s,
                   key);
        if (change.Granted)
            ExecSQLFmt(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
                       u"values (:object_id, :permission_id, 1)"_s,
                       key);
    }
    transaction.Commit();
}

} // namespace tarn
