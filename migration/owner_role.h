#pragma once

#include <foundation/connection/owner_record.h>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// The owner role of a moved database and what a move records on it.
//
// Every user of a moved database is a member of its owner role, which owns the workstation's
// tables: whatever a user can write in the database (a table, a table's comment) any of them may
// rewrite. So what the wizard acts on comes from where only a login that may change roles
// (CREATEROLE) can write: the owner role's own comment. A move records there the database it
// owns, by its oid (a later database of the same name is another) and name, the schema version,
// the run and the roles it made the database's users, each by oid (a later role of a recorded
// name is another) and name. Before a move or "Готово" uses the owner role, the server's catalog
// is asked whether it may serve (OwnerRoleRefusal).

// The mark of a database a move filled: which run, which schema version, which owner role.
struct TDatabaseMark
{
    int schemaVersion = 0;
    QString run;
    QString ownerRole;
    quint32 ownerRoleOid = 0; // 0: no role of that name (only a control comment names one)
    // Read from the comment of the `control` table alone, as moves wrote it before the record on
    // the owner role: the database's users may have written it. Trusted only as far as the role
    // it names confirms it (OwnerRoleRefusal).
    bool fromControlComment = false;
    // Other roles whose record names this database too (only a login that may change roles can
    // have written them): the owner role is then in doubt.
    QStringList otherClaimants;

    friend bool operator==(const TDatabaseMark &, const TDatabaseMark &) = default;
};

// The mark of the database db is connected to: the record of the role that names this
// database's oid; without one, the `control` comment of earlier moves; nullopt without either.
// Reads the catalog only.
std::optional<TDatabaseMark> ReadDatabaseMark(const QSqlDatabase &db);

// The owner role the `control` table's comment names when it has the form earlier moves wrote
// ("tarn: schema N; run R; owner X"); empty otherwise. Only for words: anyone who owns the table
// may have written it.
QString ControlCommentOwner(const QSqlDatabase &db);
// What the summary and the run say when that comment names another role than the mark: empty
// when it names none or the same.
QString ControlCommentNote(const QSqlDatabase &db, const TDatabaseMark &mark);

// Why the role mark names may not be the owner role of database (its caption for the words),
// asked of the catalog; empty when it may. It may when it cannot log in, holds no server right
// (no attribute, no built-in role of the server), is not the session's login nor a role that
// login belongs to through another role, belongs to no role, has nothing outside this database
// (no object, right or database elsewhere) and no other role's record names this database. A
// mark read from the `control` comment is trusted only when the role it names has a record of
// moves on it (this form or the one before it, "tarn users: ...") and owns that table.
QString OwnerRoleRefusal(const QSqlDatabase &db, const TDatabaseMark &mark,
                         const QString &database);

// The role that is to own the objects of database (its name; db is any connection to its server):
// the one the database's mark names once OwnerRoleRefusal lets it (else Exception with the
// refusal: nothing is changed), without a mark "<database>_owner" while no role has that name. A
// role of that name the mark does not name may be another database's (roles outlive their
// databases) and is never used: with newNameIfTaken the first "<database>_owner_N" no role has,
// otherwise Exception naming the role and its members. Makes nothing; a database yet to be
// created has no mark.
QString ChooseOwnerRole(const QSqlDatabase &db, const QString &database,
                        const std::optional<TDatabaseMark> &mark, bool newNameIfTaken);

// Makes ownerRole (a role without login) ready to own the workstation's tables: created when
// missing, granted to the login unless it is a member already, and given usage and create on the
// workstation's schema (WorkstationSchema), which a table's new owner needs. The database itself
// stays the login's. Throws EDatabaseError when the login may not do one of these.
void GiveOwnerRoleTheSchema(QSqlDatabase &db, const QString &ownerRole);

// The record on ownerRole: the users a move recorded and the database it names (nullopt without
// one). A record of the form before this one ("tarn users: " and a JSON array of names) reads as
// one naming no database, its names taken for the roles that have them now.
std::optional<TOwnerRecord> ReadOwnerRecord(const QSqlDatabase &db, const QString &ownerRole);
// Writes record on ownerRole's comment, inside the caller's transaction. Throws EDatabaseError.
void WriteOwnerRecord(const QSqlDatabase &db, const QString &ownerRole, const TOwnerRecord &record);

// The oid of the database db is connected to.
quint32 CurrentDatabaseOid(const QSqlDatabase &db);
// The oid of the role named role; 0 when there is none.
quint32 RoleOid(const QSqlDatabase &db, const QString &role);

// A condition in SQL: the role of pg_roles alias roleAlias holds a server right (SUPERUSER,
// CREATEROLE, CREATEDB, REPLICATION, BYPASSRLS, or membership of a built-in role of the server
// such as pg_execute_server_program, directly or through other roles).
QString RoleHasServerRightsSql(const QString &roleAlias);
// The same rights of the role of roleAlias in words, a text of names joined by ", " (null when
// none), as a SQL expression.
QString RoleServerRightsSql(const QString &roleAlias);

} // namespace tarn
