#pragma once

#include "migration_run.h"
#include "owner_role.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn {

// The users' part of a move, on the target inside the run's transaction, once the schema, its
// owner role and the routines that end a user's access are in place. The owner role's members
// are the database's users: whoever is one may do with another client all the program does.
// So only the file's active users become members. What a move takes back is only what moves
// recorded: the roles they made the database's users, by oid, in the owner role's record (which
// only a login that may change roles can write, never its members; see owner_role.h). A recorded
// role the file names as a deleted user loses its membership (and its login where nothing else
// needs it); one the file does not name (a user of a database filled before from another file)
// loses its membership. A member the server's administrator granted by hand, or a later role
// that took a recorded name, is left as it is.
//
// Made and used on the run's thread. Server refusals of a single user are logged and counted;
// everything else throws EDatabaseError.
//
// Every user of the database can make code run as any other (he owns its objects through the
// owner role), so a role is made a user only when that gives nobody more than the database: a
// role with server rights is refused in words, and the wizard's own login is never one.
class TMoveUsers final
{
public:
    using TLogLine = std::function<void(const QString &)>;

    // source: the file database (its s_users as the copy read it); record: what the owner
    // role's record is to say of this move (the database, the schema version, the run), without
    // users; database: the target's name for the log's words.
    TMoveUsers(QSqlDatabase target, QSqlDatabase source, QString ownerRole, TOwnerRecord record,
               QString database, TLogLine logLine);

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
    // keptRoles (the operating-system user's), lose their membership (FormerUsersToEnd); then the
    // record names the plain members that are the file's users or among keptRoles.
    void EndFormerUsersAccess(const QStringList &keptRoles);

    // The file's active users' codes, the operating-system user's among them once added.
    const QStringList &ActiveCodes() const { return m_activeCodes; }

    // Roles of users left unticked that existed on the server: they got nothing of this database.
    const QStringList &WithoutAccess() const { return m_withoutAccess; }
    // Ticked roles refused: server rights, or the wizard's own login.
    const QStringList &Refused() const { return m_refused; }
    // Roles that were the database's users and no longer are (EndFormerUsersAccess).
    const QStringList &FormerUsers() const { return m_formerUsers; }

private:
    void recordUsers(const QList<TRecordedRole> &roles);
    bool grantUser(const QString &role, const TMigrationUser &user);
    bool isOwnerMember(const QString &role) const;
    bool isRecorded(const QString &role) const;
    bool namedByTheFile(const QString &role) const;

    QSqlDatabase m_target;
    QSqlDatabase m_source;
    QString m_ownerRole;
    TOwnerRecord m_record;
    QString m_database;
    TLogLine m_logLine;
    // The file's user codes, trimmed, by status.
    QStringList m_activeCodes;
    QStringList m_deletedCodes;
    QStringList m_refused;
    // The roles earlier moves recorded as the database's users.
    QList<TRecordedRole> m_recorded;
    QStringList m_withoutAccess;
    QStringList m_formerUsers;
};

// The file's users by status, their codes trimmed as the copy reads them (Windows-1251 ones
// too); a code that names an active user as well is his.
struct TFileUsers
{
    QStringList active;
    QStringList deleted;
};
TFileUsers ReadFileUsers(const QSqlDatabase &source);

// The roles earlier moves recorded as the users of the database whose owner role is ownerRole
// (its record); empty without a record.
QList<TRecordedRole> RecordedDatabaseUsers(const QSqlDatabase &target, const QString &ownerRole);

// The roles a move of a file whose active user codes are activeCodes takes the database from:
// recorded (by oid) plain direct members of the owner role (no server rights, not the wizard's
// login) that no active code names (as the login names roles) and that are not among keptRoles.
// Sorted.
QStringList FormerUsersToEnd(const QSqlDatabase &target, const QString &ownerRole,
                             const QStringList &activeCodes, const QStringList &keptRoles);

// How a role of the server stands towards becoming a user of the database whose owner role is
// ownerRole (empty: none yet). Users of one database can act as one another on the server, so
// a role that holds server rights or serves more than this database would lend all of it.
struct TRoleStanding
{
    bool exists = false;
    // A direct member of the owner role already (a superuser is a member of every role without
    // being granted it: that does not count).
    bool databaseUser = false;
    // The login the wizard works under.
    bool wizardLogin = false;
    // SUPERUSER, CREATEROLE, CREATEDB, REPLICATION, BYPASSRLS, and the server's built-in roles
    // it belongs to (pg_execute_server_program...): those it holds.
    QStringList serverRights;
    // What it serves besides this database, in words ("входит в роль x", "владеет базой данных
    // y", "объекты или права в базе данных z").
    QStringList servesElsewhere;

    // Whether a move refuses to make it a user, or to count it as one: the wizard's login, or
    // server rights. Asked before databaseUser: such a role granted the owner role by hand is
    // still no program user.
    bool Refused() const { return wizardLogin || !serverRights.isEmpty(); }
    // Why, or what it serves besides, in words; empty when nothing.
    QString Concern() const;
};
TRoleStanding ReadRoleStanding(const QSqlDatabase &db, const QString &role,
                               const QString &ownerRole);

// The end of a run's words for ticked roles it refused (TRoleStanding::Refused).
QString RefusedRolesText(const QString &database, const QStringList &roles);

} // namespace tarn
