#include "move_users.h"

#include "pg_session.h"
#include "table_transfer.h"
#include "user_login_function.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QSqlQuery>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static void muRun(const QSqlDatabase &db, const QString &sql, const QVariantMap &binds = {})
{
    QSqlQuery query(db);
    RunStatement(query, sql, binds);
}

static bool muRoleExists(const QSqlDatabase &db, const QString &role)
{
    return PgValue(db, u"select count(*) from pg_roles where rolname = :r"_s, {{u"r"_s, role}})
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
                       TOwnerRecord record, QString database, TLogLine logLine)
    : m_target(std::move(target))
    , m_source(std::move(source))
    , m_ownerRole(std::move(ownerRole))
    , m_record(std::move(record))
    , m_database(std::move(database))
    , m_logLine(std::move(logLine))
{
    const TFileUsers users = ReadFileUsers(m_source);
    m_activeCodes = users.active;
    m_deletedCodes = users.deleted;
    m_recorded = RecordedDatabaseUsers(m_target, m_ownerRole);
}

QList<TRecordedRole> RecordedDatabaseUsers(const QSqlDatabase &target, const QString &ownerRole)
{
    const std::optional<TOwnerRecord> record = ReadOwnerRecord(target, ownerRole);
    return record ? record->users : QList<TRecordedRole>();
}

void TMoveUsers::recordUsers(const QList<TRecordedRole> &roles)
{
    TOwnerRecord record = m_record;
    record.users = roles;
    WriteOwnerRecord(m_target, m_ownerRole, record);
}

// Whether a move recorded role, the very role and not a later one of its name.
static bool muRecorded(const QList<TRecordedRole> &recorded, quint32 oid)
{
    return oid != 0 && std::any_of(recorded.cbegin(), recorded.cend(),
                                   [oid](const TRecordedRole &r) { return r.oid == oid; });
}

bool TMoveUsers::isRecorded(const QString &role) const
{
    return muRecorded(m_recorded, RoleOid(m_target, role));
}

static bool muNamedBy(const QStringList &activeCodes, const QString &role)
{
    return std::any_of(activeCodes.cbegin(), activeCodes.cend(), [&role](const QString &code) {
        return muRoleOf(code) == role || code == role;
    });
}

bool TMoveUsers::namedByTheFile(const QString &role) const
{
    return muNamedBy(m_activeCodes, role);
}

TFileUsers ReadFileUsers(const QSqlDatabase &source)
{
    TFileUsers users;
    QSqlQuery query(source);
    query.setForwardOnly(true);
    // The codes as the copy wrote them, Windows-1251 ones too.
    RunStatement(query, u"select cast(user_code as blob), user_status from s_users"_s);
    while (query.next()) {
        const QString code = SourceTextOf(query.value(0)).trimmed();
        (query.value(1).toString().trimmed() == u"D" ? users.deleted : users.active).append(code);
    }
    // A code that names an active user as well is his.
    users.deleted.removeIf([&users](const QString &code) { return muListHas(users.active, code); });
    return users;
}

bool TMoveUsers::isOwnerMember(const QString &role) const
{
    return PgValue(m_target,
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
    const TRoleStanding standing = ReadRoleStanding(m_target, role, m_ownerRole);
    // Whoever is a user of the database can run code as this role: not as one that may more.
    // Granted the owner role by hand, it keeps that, and is still no program user.
    if (standing.Refused() && (user.makeRole || standing.databaseUser)) {
        m_logLine(u"Пользователь %1: %2. Доступ к базе данных %3 мастер не выдает: пользователи "
                  "одной базы данных могут выполнять код от имени друг друга, а с ним получили бы "
                  "и эти права. При необходимости доступ дает администратор сервера."_s.arg(
                      role, standing.Concern(), m_database));
        m_refused.append(role);
        return true;
    }
    const bool exists = standing.exists;
    // A user of this very database (an earlier run made or granted the role): he keeps his
    // access and his password, ticked or not.
    if (standing.databaseUser) {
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
    const QString users = WorkstationName(u"s_users"_s);
    if (PgValue(m_target,
                u"select count(*) from %1 where upper(user_code) = upper(:n)"_s.arg(users),
                {{u"n"_s, name}})
            .toInt() == 0) {
        const qlonglong id = PgValue(m_target,
                                     u"insert into %1 (user_code, user_name, user_status) "
                                     "values (:n, :n, 'A') returning user_id"_s.arg(users),
                                     {{u"n"_s, name}})
                                 .toLongLong();
        muRun(m_target,
              u"insert into %1 (user_id, group_id) values (:u, 1)"_s.arg(
                  WorkstationName(u"s_group_members"_s)),
              {{u"u"_s, id}});
        m_activeCodes.append(name);
        m_logLine(u"Пользователь операционной системы %1 добавлен в пользователи %2 и в группу "
                  "«Администраторы»"_s.arg(name, u"ПО \"Тивер\""_s));
    }
    if (!osAuthentication)
        return;
    // The workstation would log in under the wizard's own login, which may change roles: the
    // code of every user of the database could run with that right.
    if (const TRoleStanding standing = ReadRoleStanding(m_target, name, m_ownerRole);
        standing.Refused()) {
        m_logLine(u"Пользователь операционной системы %1: %2. Он не сделан пользователем базы "
                  "данных %3: программа под ним выполняла бы код пользователей базы данных с "
                  "этими правами. Входите в программу под другим пользователем."_s.arg(
                      name, standing.Concern(), m_database));
        m_refused.append(name);
        return;
    }
    // Peer authentication needs a role of the operating-system user's own name.
    if (!muRoleExists(m_target, name))
        muRun(m_target, u"create role %1 login"_s.arg(PgIdentifier(name)));
    muRun(m_target, u"grant %1 to %2"_s.arg(PgIdentifier(m_ownerRole), PgIdentifier(name)));
    m_logLine(u"Создан пользователь в базе данных - [%1]"_s.arg(name));
}

void TMoveUsers::EndDeletedUsersAccess()
{
    // The definer acts only on roles the record names for this database: until the end of this
    // move, the earlier moves' users.
    recordUsers(m_recorded);
    for (const QString &code : std::as_const(m_deletedCodes)) {
        const QString role = muRoleOf(code);
        if (!isRecorded(role) || !isOwnerMember(role))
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

// A direct member of the owner role, and whether it is plain: no server rights and not the
// session's login (never taken back by a move).
struct TMuMember
{
    TRecordedRole role;
    bool plain = false;
};

static QList<TMuMember> muOwnerMembers(const QSqlDatabase &target, const QString &ownerRole)
{
    QList<TMuMember> members;
    QSqlQuery query(target);
    RunStatement(query,
                 u"select r.oid, r.rolname, not %1 and r.rolname not in (current_user, "
                 "session_user) from pg_auth_members m join pg_roles r on r.oid = m.member "
                 "join pg_roles o on o.oid = m.roleid where o.rolname = :o "
                 "order by r.rolname"_s.arg(RoleHasServerRightsSql(u"r"_s)),
                 {{u"o"_s, ownerRole}});
    while (query.next())
        members.append(
            {{query.value(0).toUInt(), query.value(1).toString()}, query.value(2).toBool()});
    return members;
}

QStringList FormerUsersToEnd(const QSqlDatabase &target, const QString &ownerRole,
                             const QStringList &activeCodes, const QStringList &keptRoles)
{
    const QList<TRecordedRole> recorded = RecordedDatabaseUsers(target, ownerRole);
    QStringList former;
    for (const TMuMember &member : muOwnerMembers(target, ownerRole)) {
        const QString &role = member.role.name;
        if (member.plain && muRecorded(recorded, member.role.oid) &&
            !muNamedBy(activeCodes, role) && !keptRoles.contains(role))
            former << role;
    }
    return former;
}

void TMoveUsers::EndFormerUsersAccess(const QStringList &keptRoles)
{
    for (const QString &role : FormerUsersToEnd(m_target, m_ownerRole, m_activeCodes, keptRoles)) {
        muRun(m_target, u"revoke %1 from %2"_s.arg(PgIdentifier(m_ownerRole), PgIdentifier(role)));
        m_formerUsers << role;
    }
    // Only plain roles are recorded: the wizard's login is a member to own the tables and no
    // program user, and a role with server rights is no move's to give or take.
    QList<TRecordedRole> users;
    for (const TMuMember &member : muOwnerMembers(m_target, m_ownerRole)) {
        if (member.plain &&
            (namedByTheFile(member.role.name) || keptRoles.contains(member.role.name)))
            users << member.role;
    }
    recordUsers(users);
}

QString TRoleStanding::Concern() const
{
    QStringList parts;
    if (wizardLogin)
        parts << u"это вход, под которым работает мастер переноса"_s;
    if (!serverRights.isEmpty())
        parts << u"у роли есть права на сервере (%1)"_s.arg(serverRights.join(u", "_s));
    if (!servesElsewhere.isEmpty()) {
        // A role in many roles of a shared server: the first few say enough.
        QString what = servesElsewhere.mid(0, 3).join(u"; "_s);
        if (servesElsewhere.size() > 3)
            what += u" и еще %1"_s.arg(servesElsewhere.size() - 3);
        parts << u"роль служит не только этой базе данных (%1)"_s.arg(what);
    }
    return parts.join(u"; "_s);
}

TRoleStanding ReadRoleStanding(const QSqlDatabase &db, const QString &role,
                               const QString &ownerRole)
{
    // What it serves besides: the roles it belongs to (this database's owner role aside) or
    // that belong to it, and what the server records of it outside this database.
    static const QString sql = uR"(
        select %1,
               r.rolname in (session_user, current_user),
               exists (select 1 from pg_auth_members d where d.member = r.oid
                       and d.roleid = o.oid),
               (select string_agg(x.what, '; ' order by x.what) from (
                    select 'входит в роль ' || g.rolname as what
                    from pg_auth_members m join pg_roles g on g.oid = m.roleid
                    where m.member = r.oid and m.roleid is distinct from o.oid
                      and g.oid >= cast(16384 as oid)
                    union
                    select 'в нее входит роль ' || g.rolname
                    from pg_auth_members m join pg_roles g on g.oid = m.member
                    where m.roleid = r.oid
                    union
                    select case
                        when s.classid = 'pg_database'::regclass and s.deptype = 'o'
                            then 'владеет базой данных ' || coalesce(b.datname::text, '?')
                        when s.classid = 'pg_database'::regclass
                            then 'права на базу данных ' || coalesce(b.datname::text, '?')
                        when s.dbid = 0 then 'объекты сервера'
                        else 'объекты или права в базе данных ' || coalesce(d.datname::text, '?')
                        end
                    from pg_shdepend s
                    left join pg_database d on d.oid = s.dbid
                    left join pg_database b on b.oid = s.objid
                    where s.refclassid = 'pg_authid'::regclass and s.refobjid = r.oid
                      and s.deptype in ('o', 'a', 'i', 'r', 'p', 't')
                      and s.dbid <> (select oid from pg_database
                                     where datname = current_database())
                      and not (s.classid = 'pg_database'::regclass
                               and b.datname = current_database())) x)
        from pg_roles r left join pg_roles o on o.rolname = :o
        where r.rolname = :r)"_s.arg(RoleServerRightsSql(u"r"_s));
    TRoleStanding standing;
    QSqlQuery query(db);
    RunStatement(query, sql, {{u"r"_s, role}, {u"o"_s, ownerRole}});
    if (!query.next())
        return standing;
    standing.exists = true;
    if (!query.value(0).isNull())
        standing.serverRights = query.value(0).toString().split(u", "_s);
    standing.wizardLogin = query.value(1).toBool();
    standing.databaseUser = query.value(2).toBool();
    if (!query.value(3).isNull())
        standing.servesElsewhere = query.value(3).toString().split(u"; "_s);
    return standing;
}

QString RefusedRolesText(const QString &database, const QStringList &roles)
{
    return (roles.size() == 1
                ? u"Роль %1 не получила доступа к базе данных %2: у нее есть права на сервере "
                  "или это вход мастера (см. выше)"_s
                : u"Роли %1 не получили доступа к базе данных %2: у них есть права на сервере "
                  "или это вход мастера (см. выше)"_s)
        .arg(roles.join(u", "_s), database);
}

} // namespace tarn
