#pragma once

#include "migration_run.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

// The users' part of a move, on the target inside the run's transaction, once the schema, its
// owner role and the routines that end a user's access are in place. The owner role's members
// are the database's users: whoever is one may do with another client all the program does.
// So only the file's active users become members. What a move takes back is only what moves
// recorded: the roles they made the database's users, kept in the owner role's comment (which
// only a login that may change roles can write, never its members). A recorded role the file
// names as a deleted user loses its membership (and its login where nothing else needs it); one
// the file does not name (a user of a database filled before from another file) loses its
// membership. A member the server's administrator granted by hand is left as it is.
//
// Made and used on the run's thread. Server refusals of a single user are logged and counted;
// everything else throws EDatabaseError.
class TMoveUsers final
{
public:
    using TLogLine = std::function<void(const QString &)>;

    // source: the file database (its s_users as the copy read it); database: the target's name
    // for the log's words.
    TMoveUsers(QSqlDatabase target, QSqlDatabase source, QString ownerRole, QString database,
               TLogLine logLine);

    // Makes or grants the role of each user of users whom the file records as an active user;
    // false when the server refused one (logged, the others go on).
    bool GrantUsers(const QList<TMigrationUser> &users);
    // The operating-system user: a row in s_users and the administrators' group when the file
    // has none; with osAuthentication a login role of his own name, a member of the owner role.
    void AddOsUser(const QString &name, bool osAuthentication);
    // The recorded roles of the file's deleted users that are members of the owner role lose
    // that membership, and their login where nothing else needs it.
    void EndDeletedUsersAccess();
    // Recorded plain roles in the owner role that are no active user's of the file, nor among
    // keptRoles (the operating-system user's), lose their membership; then the record names the
    // members that are the file's users or among keptRoles.
    void EndFormerUsersAccess(const QStringList &keptRoles);

    // Roles of users left unticked that existed on the server: they got nothing of this database.
    const QStringList &WithoutAccess() const { return m_withoutAccess; }
    // Roles that were the database's users and no longer are (EndFormerUsersAccess).
    const QStringList &FormerUsers() const { return m_formerUsers; }

private:
    void readFileUsers();
    QStringList readRecordedUsers() const;
    void recordUsers(const QStringList &roles);
    bool grantUser(const QString &role, const TMigrationUser &user);
    bool isOwnerMember(const QString &role) const;
    bool namedByTheFile(const QString &role) const;

    QSqlDatabase m_target;
    QSqlDatabase m_source;
    QString m_ownerRole;
    QString m_database;
    TLogLine m_logLine;
    // The file's user codes, trimmed, by status.
    QStringList m_activeCodes;
    QStringList m_deletedCodes;
    // The roles earlier moves recorded as the database's users.
    QStringList m_recorded;
    QStringList m_withoutAccess;
    QStringList m_formerUsers;
};

} // namespace tarn
