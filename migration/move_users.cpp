#include "move_users.h"

#include "pg_session.h"
#include "table_transfer.h"
#include "user_login_function.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QVariant muValue(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery query(db);
    RunStatement(query, sql, binds);
    return query.next() ? query.value(0) : QVariant();
}

static void muRun(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery query(db);
    RunStatement(query, sql, binds);
}

static bool muRoleExists(const QSqlDatabase &db, const QString &role)
{
    return muValue(db, u"select count(*) from pg_roles where rolname = :r"_s, {{u"r"_s, role}})
               .toInt() > 0;
}

// The program logs a user in under his code in lower case (an operating-system user's role
// keeps its name's case, see AddOsUser).
static QString muRoleOf(const QString &code)
{
    return code.trimmed().toLower();
}

static bool muListHas(const QStringList &codes, const QString &code)
{
    return codes.contains(code.trimmed(), Qt::CaseInsensitive);
}

TMoveUsers::TMoveUsers(QSqlDatabase target, QSqlDatabase source, QString ownerRole,
                       QString database, TLogLine logLine)
    : m_target(std::move(target))
    , m_source(std::move(source))
    , m_ownerRole(std::move(ownerRole))
    , m_database(std::move(database))
    , m_logLine(std::move(logLine))
{
    readFileUsers();
    m_recorded = readRecordedUsers();
}

// The owner role's comment: "tarn users: " and a JSON array of role names.
static constexpr QStringView kMuRecordPrefix = u"tarn users: ";

QStringList TMoveUsers::readRecordedUsers() const
{
    const QString comment =
        muValue(m_target,
                u"select shobj_description(oid, 'pg_authid') from pg_roles where rolname = :o"_s,
                {{u"o"_s, m_ownerRole}})
            .toString();
    if (!comment.startsWith(kMuRecordPrefix))
        return {};
    QStringList roles;
    const QJsonArray names =
        QJsonDocument::fromJson(comment.mid(kMuRecordPrefix.size()).toUtf8()).array();
    for (const QJsonValue &name : names)
        roles << name.toString();
    return roles;
}

void TMoveUsers::recordUsers(const QStringList &roles)
{
    const QString names = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(roles)).toJson(QJsonDocument::Compact));
    muRun(m_target, u"comment on role %1 is %2"_s.arg(PgIdentifier(m_ownerRole),
                                                      PgLiteral(kMuRecordPrefix + names)));
}

bool TMoveUsers::namedByTheFile(const QString &role) const
{
    return std::any_of(m_activeCodes.cbegin(), m_activeCodes.cend(), [&role](const QString &code) {
        return muRoleOf(code) == role || code == role;
    });
}

void TMoveUsers::readFileUsers()
{
    QSqlQuery query(m_source);
    query.setForwardOnly(true);
    // The codes as the copy wrote them, Windows-1251 ones too.
    RunStatement(query, u"select cast(user_code as blob), user_status from s_users"_s);
    while (query.next()) {
        const QString code = SourceTextOf(query.value(0)).trimmed();
        (query.value(1).toString().trimmed() == u"D" ? m_deletedCodes : m_activeCodes).append(code);
    }
    // A code that names an active user as well is his.
    m_deletedCodes.removeIf([this](const QString &code) { return muListHas(m_activeCodes, code); });
}

bool TMoveUsers::isOwnerMember(const QString &role) const
{
    return muValue(m_target,
                   u"select count(*) from pg_auth_members m join pg_roles r on r.oid = m.member "
                   "join pg_roles o on o.oid = m.roleid where r.rolname = :r and o.rolname = :o"_s,
                   {{u"r"_s, role}, {u"o"_s, m_ownerRole}})
               .toInt() > 0;
}

bool TMoveUsers::GrantUsers(const QList<TMigrationUser> &users)
{
    bool complete = true;
    for (const TMigrationUser &user : users) {
        // A deleted user, or a code the file does not have, gets nothing.
        if (muListHas(m_activeCodes, user.code) && !grantUser(muRoleOf(user.code), user))
            complete = false;
    }
    return complete;
}

bool TMoveUsers::grantUser(const QString &role, const TMigrationUser &user)
{
    const bool exists = muRoleExists(m_target, role);
    // A user of this very database (an earlier run made or granted the role): he keeps his
    // access and his password, ticked or not.
    if (exists && muValue(m_target,
                          u"select pg_has_role(cast(:r as name), cast(:o as name), "
                          "'member')"_s,
                          {{u"r"_s, role}, {u"o"_s, m_ownerRole}})
                      .toBool()) {
        m_logLine(u"Пользователь %1 уже является пользователем базы данных %2: доступ "
                  "сохранен, пароль не изменен"_s.arg(role, m_database));
        return true;
    }
    // A role of that name may be another customer's login on a shared server: it is given this
    // database only when the administrator asked for it by name.
    if (exists && !user.grantExistingRole) {
        m_logLine(u"Пользователь %1 уже существует на сервере: права не выданы"_s.arg(role));
        m_withoutAccess.append(role);
        return true;
    }
    if (!exists && !user.makeRole)
        return true;
    // A user the server refuses is left out; the others and the data still move.
    TPgSavepoint savepoint(m_target);
    try {
        if (!exists) {
            // Straight on the connection: its failure's text is the server's reason alone, never
            // the statement with the password's verifier.
            PgExecStatements(m_target,
                             {u"create role %1 login password %2"_s.arg(
                                 PgIdentifier(role),
                                 PgLiteral(PgScramVerifier(m_target, role, user.password)))});
        }
        PgExecStatements(m_target,
                         {u"grant %1 to %2"_s.arg(PgIdentifier(m_ownerRole), PgIdentifier(role))});
        savepoint.Release();
    } catch (const Exception &e) {
        // A lost connection ends the run's whole transaction, not this user alone.
        if (const auto *database = dynamic_cast<const EDatabaseError *>(&e);
            (database && database->ConnectionLost()) || PgConnectionLost(m_target))
            throw;
        try {
            savepoint.Rollback();
        } catch (const EDatabaseError &) {
        }
        m_logLine(u"Ошибка создания пользователя: [%1] %2"_s.arg(role, e.Message()));
        return false;
    }
    // An existing role keeps its password.
    m_logLine(exists ? u"Пользователь %1 уже существует на сервере: пароль не изменен, права в "
                       "базе данных выданы"_s.arg(role)
                     : u"Создан пользователь в базе данных - [%1]"_s.arg(role));
    return true;
}

void TMoveUsers::AddOsUser(const QString &name, bool osAuthentication)
{
    if (muValue(m_target, u"select count(*) from s_users where upper(user_code) = upper(:n)"_s,
                {{u"n"_s, name}})
            .toInt() == 0) {
        const qlonglong id = muValue(m_target,
                                     u"insert into s_users (user_code, user_name, user_status) "
                                     "values (:n, :n, 'A') returning user_id"_s,
                                     {{u"n"_s, name}})
                                 .toLongLong();
        muRun(m_target, u"insert into s_group_members (user_id, group_id) values (:u, 1)"_s,
              {{u"u"_s, id}});
        m_activeCodes.append(name);
        m_logLine(u"Пользователь операционной системы %1 добавлен в пользователи %2 и в группу "
                  "«Администраторы»"_s.arg(name, u"ПО \"Тивер\""_s));
    }
    if (!osAuthentication)
        return;
    // Peer authentication needs a role of the operating-system user's own name.
    if (!muRoleExists(m_target, name))
        muRun(m_target, u"create role %1 login"_s.arg(PgIdentifier(name)));
    muRun(m_target, u"grant %1 to %2"_s.arg(PgIdentifier(m_ownerRole), PgIdentifier(name)));
    m_logLine(u"Создан пользователь в базе данных - [%1]"_s.arg(name));
}

void TMoveUsers::EndDeletedUsersAccess()
{
    for (const QString &code : std::as_const(m_deletedCodes)) {
        const QString role = muRoleOf(code);
        if (!m_recorded.contains(role) || !isOwnerMember(role))
            continue;
        const TRoleAccessEnd done = EndRoleAccess(m_target, role);
        QString line;
        if (done.accessEnded && done.loginEnded)
            line = u"Пользователь %1 удален в программе: его роль лишена доступа к базе данных %2 "
                   "и права входа на сервер"_s.arg(role, m_database);
        else if (done.accessEnded)
            line = u"Пользователь %1 удален в программе: его роль лишена доступа к базе данных %2; "
                   "право входа на сервер оставлено: %3"_s.arg(role, m_database, done.reason);
        else
            line =
                u"Пользователь %1 удален в программе, но его роль сохранила доступ к базе данных "
                "%2: %3"_s.arg(role, m_database, done.reason);
        m_logLine(line);
    }
}

void TMoveUsers::EndFormerUsersAccess(const QStringList &keptRoles)
{
    QStringList members;
    QStringList plain;
    {
        QSqlQuery query(m_target);
        RunStatement(query,
                     u"select r.rolname, not (r.rolsuper or r.rolcreaterole or r.rolcreatedb "
                     "or r.rolreplication or r.rolbypassrls) and r.rolname not in (current_user, "
                     "session_user) from pg_auth_members m join pg_roles r on r.oid = m.member "
                     "join pg_roles o on o.oid = m.roleid where o.rolname = :o "
                     "order by r.rolname"_s,
                     {{u"o"_s, m_ownerRole}});
        while (query.next()) {
            members << query.value(0).toString();
            if (query.value(1).toBool())
                plain << members.last();
        }
    }
    QStringList users;
    for (const QString &role : std::as_const(members)) {
        if (namedByTheFile(role) || keptRoles.contains(role)) {
            users << role;
        } else if (m_recorded.contains(role) && plain.contains(role)) {
            muRun(m_target,
                  u"revoke %1 from %2"_s.arg(PgIdentifier(m_ownerRole), PgIdentifier(role)));
            m_formerUsers << role;
        }
    }
    recordUsers(users);
}

} // namespace tarn
