/*
 * Writes and reads the record that an owner role's comment carries, and answers whether such a
 * comment lists a given role. Two text forms are told apart by their opening words: the current
 * JSON object, and an earlier array of names that is only read. The lookup tries the current form
 * first, so oids decide wherever a readable record holds them.
 */
#include "owner_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr QStringView kOwnerRecordPrefix = u"tarn owner: ";
static constexpr QStringView kEarlierOwnerRecordPrefix = u"tarn users: ";

QString TOwnerRecord::ToComment() const
{
    QJsonArray recorded;
    // Oids go through double, which holds every quint32 exactly; a 32-bit int would turn
    // 3000000000 negative.
    for (const TRecordedRole &role : users)
        recorded.append(QJsonObject{{u"oid"_s, double(role.oid)}, {u"name"_s, role.name}});
    const QJsonObject object{
        {u"database"_s, QJsonObject{{u"oid"_s, double(databaseOid)}, {u"name"_s, databaseName}}},
        {u"schema"_s, schemaVersion},
        {u"run"_s, run},
        {u"users"_s, recorded},
    };
    return kOwnerRecordPrefix +
           QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<TOwnerRecord> TOwnerRecord::FromComment(const QString &comment)
{
    if (!comment.startsWith(kOwnerRecordPrefix))
        return std::nullopt;
    const QJsonDocument document =
        QJsonDocument::fromJson(comment.mid(kOwnerRecordPrefix.size()).toUtf8());
    const QJsonObject object = document.object();
    const QJsonObject database = object.value(u"database"_s).toObject();
    TOwnerRecord record;
    record.databaseOid = quint32(database.value(u"oid"_s).toDouble());
    record.databaseName = database.value(u"name"_s).toString();
    record.schemaVersion = object.value(u"schema"_s).toInt();
    record.run = object.value(u"run"_s).toString();
    // Broken JSON gives empty objects and zeroes above, not an error, so this test turns it away
    // along with a missing, non-numeric or zero database oid. A missing schema version or run
    // passes as 0 or an empty string.
    if (!document.isObject() || record.databaseOid == 0)
        return std::nullopt;
    for (const QJsonValue &value : object.value(u"users"_s).toArray()) {
        const QJsonObject role = value.toObject();
        const quint32 oid = quint32(role.value(u"oid"_s).toDouble());
        if (oid != 0)
            record.users.append({oid, role.value(u"name"_s).toString()});
    }
    return record;
}

std::optional<QStringList> EarlierOwnerRecordNames(const QString &comment)
{
    if (!comment.startsWith(kEarlierOwnerRecordPrefix))
        return std::nullopt;
    QStringList names;
    // Unlike in FromComment, broken JSON after the right prefix gives an empty list, not nullopt.
    const QJsonArray array =
        QJsonDocument::fromJson(comment.mid(kEarlierOwnerRecordPrefix.size()).toUtf8()).array();
    for (const QJsonValue &name : array) {
        if (name.isString())
            names << name.toString();
    }
    return names;
}

bool OwnerCommentRecordsUser(const QString &comment, quint32 roleOid, const QString &roleName)
{
    // With {16400, "clerk"} recorded, 16500 named "clerk" gives false, while 16400 under a new
    // name gives true.
    if (const std::optional<TOwnerRecord> record = TOwnerRecord::FromComment(comment)) {
        return std::any_of(record->users.cbegin(), record->users.cend(),
                           [roleOid](const TRecordedRole &role) { return role.oid == roleOid; });
    }
    const std::optional<QStringList> names = EarlierOwnerRecordNames(comment);
    return names && names->contains(roleName);
}

} // namespace tarn
