#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn {

// The record a move of the workstation's database into a server database keeps on the database's
// owner role: the role's comment, which only a login that may change roles can write, never the
// users who own the tables through that role. It names the database by its oid (a later database
// of the same name is another) and name, the schema version, the run, and the roles the moves
// made the database's users, each by oid (a later role of a recorded name is another) and name.
// The wizard writes it; the workstation reads it where it must tell a recorded user from a role
// merely named alike. Values only: reading and writing the comment is the caller's.

// A role as a move recorded it.
struct TRecordedRole
{
    quint32 oid = 0;
    QString name; // when recorded; the oid is what counts

    friend bool operator==(const TRecordedRole &, const TRecordedRole &) = default;
};

// The record: "tarn owner: " and a JSON object.
struct TOwnerRecord
{
    quint32 databaseOid = 0;
    QString databaseName;
    int schemaVersion = 0;
    QString run;
    QList<TRecordedRole> users;

    QString ToComment() const;
    // nullopt for any other comment.
    static std::optional<TOwnerRecord> FromComment(const QString &comment);

    friend bool operator==(const TOwnerRecord &, const TOwnerRecord &) = default;
};

// The roles a record of the form before this one names ("tarn users: " and a JSON array of role
// names, no database, no oids); nullopt for any other comment.
std::optional<QStringList> EarlierOwnerRecordNames(const QString &comment);

// Whether the owner role's comment records the role of roleOid (named roleName) as a user of the
// database: by its oid in a record of this form; by its name in one of the earlier form.
bool OwnerCommentRecordsUser(const QString &comment, quint32 roleOid, const QString &roleName);

} // namespace tarn
