/*
 * Finds, checks and prepares the PostgreSQL role that owns a moved database's objects.
 * ReadDatabaseMark looks for a role comment that records the connected database's oid, and only
 * without one reads the comment of the control table. ChooseOwnerRole takes that mark, has
 * OwnerRoleRefusal hold it against the catalog, and without a mark works out a free name. That
 * name may belong to no role until GiveOwnerRoleTheSchema creates it, so the latter has to run
 * before WriteOwnerRecord can comment on the role. The functions share no state but the connection
 * and the server's catalog.
 */
#include "owner_role.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The name is bound as a value, so it is compared exactly, case included. Without a row PgValue
// gives an invalid QVariant, which toUInt turns into 0; no role has oid 0, so callers use it as
// "no such role".
quint32 RoleOid(const QSqlDatabase &db, const QString &role)
{
    return PgValue(db, u"select oid from pg_roles where rolname = :r"_s, {{u"r"_s, role}}).toUInt();
}

// The answer depends on the connection, not on a name the caller holds: db must be connected to
// the database in question. ReadDatabaseMark and orFacts both tell "this database" from the others
// by this oid.
quint32 CurrentDatabaseOid(const QSqlDatabase &db)
{
    return PgValue(db, u"select oid from pg_database where datname = current_database()"_s)
        .toUInt();
}

// The whole condition is in parentheses, so it can be joined to others with and, or, not. The
// recursive query climbs from the role to each role it belongs to; union rather than union all
// drops a role reached by two paths. The alias goes into the text as it is and must not be m,
// which inside the subquery means pg_auth_members.
QString RoleHasServerRightsSql(const QString &roleAlias)
{
    // Built-in roles have the oids below the first a user's object gets (16384).
    return uR"((%1.rolsuper or %1.rolcreaterole or %1.rolcreatedb or %1.rolreplication
    or %1.rolbypassrls or exists (
        with recursive belongs(role) as (
            select m.roleid from pg_auth_members m where m.member = %1.oid
            union select m.roleid from pg_auth_members m join belongs b on m.member = b.role)
        select 1 from belongs where belongs.role < cast(16384 as oid))))"_s.arg(roleAlias);
}

QString RoleServerRightsSql(const QString &roleAlias)
{
    // concat_ws skips nulls, so a right the role lacks leaves no stray comma: a role with rolsuper
    // and rolcreatedb alone gives "SUPERUSER, CREATEDB". With no right at all concat_ws gives an
    // empty text, which nullif makes null. As in RoleHasServerRightsSql, the alias must not be m.
    return uR"(nullif(concat_ws(', ',
    case when %1.rolsuper then 'SUPERUSER' end, case when %1.rolcreaterole then 'CREATEROLE' end,
    case when %1.rolcreatedb then 'CREATEDB' end, case when %1.rolreplication then 'REPLICATION' end,
    case when %1.rolbypassrls then 'BYPASSRLS' end,
    (with recursive belongs(role) as (
         select m.roleid from pg_auth_members m where m.member = %1.oid
         union select m.roleid from pg_auth_members m join belongs b on m.member = b.role)
     select string_agg(g.rolname::text, ', ' order by g.rolname) from belongs
     join pg_roles g on g.oid = belongs.role where belongs.role < cast(16384 as oid))), ''))"_s.arg(
        roleAlias);
}

// Compiled once, on the first call. The groups are the schema version, the run and the owner:
// "tarn: schema 7; run a1; owner shop_owner" gives 7, a1 and shop_owner. The run ends at the first
// semicolon, while the owner takes the rest and may hold semicolons itself.
static const QRegularExpression &orControlCommentForm()
{
    static const QRegularExpression form(u"^tarn: schema (\\d+); run ([^;]*); owner (.+)$"_s);
    return form;
}

// A missing schema, a missing table and a table without a comment all end as an empty text, which
// the form does not match. Callers therefore need to test hasMatch alone.
static QRegularExpressionMatch orControlComment(const QSqlDatabase &db)
{
    const QString comment =
        PgValue(db,
                u"select obj_description(c.oid, 'pg_class') from pg_class c "
                "where c.relnamespace = (select oid from pg_namespace where nspname = :s) "
                "and c.relname = 'control'"_s,
                {{u"s"_s, WorkstationSchema()}})
            .toString();
    return orControlCommentForm().match(comment);
}

// A record on a role wins over the control table's comment, whatever that comment says. When
// several roles name this database, the first by name becomes the owner and the others claimants:
// records on a_owner and b_owner give ownerRole a_owner and otherClaimants [b_owner], which
// OwnerRoleRefusal then turns down.
std::optional<TDatabaseMark> ReadDatabaseMark(const QSqlDatabase &db)
{
    const quint32 database = CurrentDatabaseOid(db);
    std::optional<TDatabaseMark> mark;
    {
        QSqlQuery query(db);
        // Role comments are shared by the whole server, so this also returns the records of other
        // databases' owner roles. The like pattern only narrows the rows;
        // TOwnerRecord::FromComment decides whether a comment is a record.
        RunStatement(query, u"select r.oid, r.rolname, d.description from pg_shdescription d "
                            "join pg_roles r on r.oid = d.objoid "
                            "where d.classoid = 'pg_authid'::regclass "
                            "and d.description like 'tarn owner: %' order by r.rolname"_s);
        while (query.next()) {
            const std::optional<TOwnerRecord> record =
                TOwnerRecord::FromComment(query.value(2).toString());
            // Compares the oid, not the recorded name: a database dropped and created again under
            // the same name has a new oid and does not inherit the old record.
            if (!record || record->databaseOid != database)
                continue;
            const QString role = query.value(1).toString();
            if (mark)
                mark->otherClaimants.append(role);
            else
                mark = TDatabaseMark{record->schemaVersion,   record->run, role,
                                     query.value(0).toUInt(), false,       {}};
        }
    }
    if (mark)
        return mark;
    const QRegularExpressionMatch m = orControlComment(db);
    if (!m.hasMatch())
        return std::nullopt;
    // The role named may have been dropped or renamed since; RoleOid then gives 0, and
    // OwnerRoleRefusal reports that there is no such role. The mark is still returned, so that
    // ChooseOwnerRole refuses instead of taking the database for one without a mark.
    const QString role = m.captured(3);
    return TDatabaseMark{m.captured(1).toInt(), m.captured(2), role, RoleOid(db, role), true, {}};
}

QString ControlCommentOwner(const QSqlDatabase &db)
{
    const QRegularExpressionMatch m = orControlComment(db);
    return m.hasMatch() ? m.captured(3) : QString();
}

QString ControlCommentNote(const QSqlDatabase &db, const TDatabaseMark &mark)
{
    // A mark that itself came from the control comment has nothing to be contrasted with, so only
    // a mark read from a role's record can lead to a note.
    const QString named = ControlCommentOwner(db);
    if (named.isEmpty() || named == mark.ownerRole || mark.fromControlComment)
        return {};
    return u"Комментарий таблицы control называет ролью-владельцем базы данных «%1», но база "
           "данных записана за ролью %2 (запись на самой роли, изменить которую пользователи "
           "базы данных не могут). Мастер использует роль %2: комментарий таблицы может "
           "изменить любой пользователь базы данных."_s.arg(named, mark.ownerRole);
}

// What the catalog says of the owner role a mark names, for OwnerRoleRefusal.
struct TOwnerRoleFacts
{
    // False when no role has the oid asked for; the other fields then keep their defaults and say
    // nothing about a role.
    bool exists = false;
    QString name;
    bool canLogin = false;
    QString serverRights;
    bool builtIn = false;
    // The role is the session's login or its current role; the two differ after SET ROLE.
    bool wizardLogin = false;
    QString memberOf;
    // The roles between the login and this one. If the login belongs to team and team to
    // shop_owner, this is "team" for shop_owner; a membership the login holds directly does not
    // show here, since GiveOwnerRoleTheSchema grants just that.
    QString loginThrough;
    QString elsewhere;
    // Empty when the workstation's schema has no ordinary table named control.
    QString controlOwner;
    QString comment;
};

// Asks everything in one statement, so the facts come from one snapshot of the catalog. Rows of
// pg_shdepend with this database's oid in dbid are its own objects and are left out. The database
// itself is a shared object with dbid 0, so a right on it needs the separate exclusion by classid
// and objid; the same right on another database is listed under that database's name.
static TOwnerRoleFacts orFacts(const QSqlDatabase &db, quint32 roleOid)
{
    // "Elsewhere": whatever the server records of the role outside this database (its objects
    // and rights in other databases, a database or tablespace of its own), its rights on this
    // database aside.
    static const QString sql = uR"(
        select r.rolname, r.rolcanlogin, %1, r.oid < cast(16384 as oid),
               r.rolname in (session_user, current_user),
               (select string_agg(g.rolname::text, ', ' order by g.rolname)
                from pg_auth_members m join pg_roles g on g.oid = m.roleid
                where m.member = r.oid),
               (with recursive login_in(role) as (
                    select m.roleid from pg_auth_members m join pg_roles w on w.oid = m.member
                    where w.rolname = session_user
                    union select m.roleid from pg_auth_members m join login_in l
                    on m.member = l.role)
                select string_agg(g.rolname::text, ', ' order by g.rolname)
                from pg_auth_members m join pg_roles g on g.oid = m.member
                where m.roleid = r.oid and m.member in (select role from login_in)),
               (select string_agg(distinct case
                    when s.classid = 'pg_database'::regclass
                        then 'база данных ' || coalesce((select o.datname::text from pg_database o
                                                         where o.oid = s.objid), '?')
                    when s.dbid = 0 then 'объекты сервера'
                    else 'база данных ' || coalesce(d.datname::text, '?') end, ', ')
                from pg_shdepend s left join pg_database d on d.oid = s.dbid
                where s.refclassid = 'pg_authid'::regclass and s.refobjid = r.oid
                  and s.deptype <> 'p' and s.dbid <> :db
                  and not (s.classid = 'pg_database'::regclass and s.objid = :db)),
               (select o.rolname from pg_class c join pg_roles o on o.oid = c.relowner
                where c.relname = 'control' and c.relkind = 'r' and c.relnamespace =
                      (select oid from pg_namespace where nspname = :s)),
               shobj_description(r.oid, 'pg_authid')
        from pg_roles r where r.oid = :o)"_s.arg(RoleServerRightsSql(u"r"_s));
    TOwnerRoleFacts facts;
    QSqlQuery query(db);
    RunStatement(
        query, sql,
        {{u"o"_s, roleOid}, {u"db"_s, CurrentDatabaseOid(db)}, {u"s"_s, WorkstationSchema()}});
    // No row means the role was dropped after the mark was read; the default facts make
    // OwnerRoleRefusal say it does not exist.
    if (!query.next())
        return facts;
    // The indexes follow the order of the select list above, so a column added there shifts those
    // after it. SQL nulls become empty texts, which the refusal reads as "nothing to object to".
    facts.exists = true;
    facts.name = query.value(0).toString();
    facts.canLogin = query.value(1).toBool();
    facts.serverRights = query.value(2).toString();
    facts.builtIn = query.value(3).toBool();
    facts.wizardLogin = query.value(4).toBool();
    facts.memberOf = query.value(5).toString();
    facts.loginThrough = query.value(6).toString();
    facts.elsewhere = query.value(7).toString();
    facts.controlOwner = query.value(8).toString();
    facts.comment = query.value(9).toString();
    return facts;
}

// Gathers every reason instead of stopping at the first, so the administrator can settle them
// together. An empty result is the only sign of consent.
QString OwnerRoleRefusal(const QSqlDatabase &db, const TDatabaseMark &mark, const QString &database)
{
    QStringList reasons;
    const TOwnerRoleFacts facts =
        mark.ownerRoleOid ? orFacts(db, mark.ownerRoleOid) : TOwnerRoleFacts{};
    if (!facts.exists) {
        reasons << u"такой роли нет на сервере"_s;
    } else {
        if (facts.builtIn)
            reasons << u"это встроенная роль сервера"_s;
        if (facts.wizardLogin)
            reasons << u"это вход, под которым работает мастер переноса"_s;
        // The wizard's own login is already named by the reason above; adding LOGIN for it would
        // say the same thing twice.
        if (facts.canLogin && !facts.wizardLogin)
            reasons << u"с ней можно войти на сервер (LOGIN)"_s;
        if (!facts.serverRights.isEmpty())
            reasons << u"у нее есть права на сервере (%1)"_s.arg(facts.serverRights);
        if (!facts.memberOf.isEmpty())
            reasons << u"она входит в роли %1"_s.arg(facts.memberOf);
        if (!facts.loginThrough.isEmpty())
            reasons << u"вход мастера входит в нее через роли %1"_s.arg(facts.loginThrough);
        if (!facts.elsewhere.isEmpty())
            reasons << u"у нее есть объекты или права вне этой базы данных (%1)"_s.arg(
                facts.elsewhere);
    }
    // A mark from a role's record is its own proof; one from the control comment has to be
    // confirmed by the role. ReadDatabaseMark falls back to that comment only when no role's
    // record holds this database's oid, so a record found here names another database. A record of
    // the earlier form names none and is accepted, even with an empty list.
    if (mark.fromControlComment && facts.exists) {
        if (const auto record = TOwnerRecord::FromComment(facts.comment))
            reasons << u"запись переносов на роли называет другую базу данных (%1)"_s.arg(
                record->databaseName);
        else if (!EarlierOwnerRecordNames(facts.comment))
            reasons << u"на роли нет записи переносов мастера"_s;
        if (facts.controlOwner != facts.name)
            reasons << u"таблица control принадлежит не ей, а %1"_s.arg(
                facts.controlOwner.isEmpty() ? u"никому (ее нет)"_s
                                             : u"роли "_s + facts.controlOwner);
    }
    // Concerns the mark rather than the role's facts, so it is checked even when the role no
    // longer exists.
    if (!mark.otherClaimants.isEmpty())
        reasons << u"эту же базу данных своей называют записи на ролях %1"_s.arg(
            mark.otherClaimants.join(u", "_s));
    if (reasons.isEmpty())
        return {};
    const QString whence =
        mark.fromControlComment
            ? u"Роль %1, названная ролью-владельцем базы данных %2 в комментарии таблицы control "
              "(его может изменить любой пользователь базы данных), не подтверждена: %3."_s
            : u"Роль %1, записанная ролью-владельцем базы данных %2, не может ей служить: %3."_s;
    // The three-argument arg fills all places in one pass, so a role name or reason that happens
    // to contain "%2" is not filled in again.
    return whence.arg(mark.ownerRole, database, reasons.join(u"; "_s)) +
           u" Перенос в эту базу данных невозможен, на сервере ничего не изменено. Роль-владелец "
           "не входит на сервер, не имеет прав на сервере, не входит в другие роли и служит "
           "только своей базе данных; обратитесь к администратору сервера."_s;
}

// Only picks a name and reserves nothing: another session can still create that role before
// GiveOwnerRoleTheSchema runs.
QString ChooseOwnerRole(const QSqlDatabase &db, const QString &database,
                        const std::optional<TDatabaseMark> &mark, bool newNameIfTaken)
{
    const auto exists = [&db](const QString &role) { return RoleOid(db, role) != 0; };
    // A mark settles the matter either way. If its role is refused, newNameIfTaken does not lead
    // to a new name, since the existing objects already belong to a recorded owner.
    if (mark) {
        if (const QString refusal = OwnerRoleRefusal(db, *mark, database); !refusal.isEmpty())
            throw Exception(refusal);
        return mark->ownerRole;
    }
    // Lowered here because PgIdentifier quotes names later and the server then keeps their case:
    // "Shop" gives shop_owner.
    const QString role = database.toLower() + u"_owner"_s;
    if (!exists(role))
        return role;
    if (newNameIfTaken) {
        // The plain name counts as the first, so the numbers start at 2: with shop_owner and
        // shop_owner_2 taken the result is shop_owner_3.
        for (int n = 2;; ++n) {
            const QString other = u"%1_%2"_s.arg(role).arg(n);
            if (!exists(other))
                return other;
        }
    }
    // string_agg gives null for a role without members, hence an empty text here, which the
    // message shows as "нет".
    const QString members = PgValue(db,
                                    u"select string_agg(m.rolname, ', ' order by m.rolname) "
                                    "from pg_auth_members a join pg_roles r on r.oid = a.roleid "
                                    "join pg_roles m on m.oid = a.member where r.rolname = :r"_s,
                                    {{u"r"_s, role}})
                                .toString();
    throw Exception(
        u"Роль %1 уже существует на сервере PostgreSQL, но не записана в базе данных %2 как ее "
        "роль-владелец: возможно, это роль другой базы данных (роли остаются на сервере и после "
        "удаления базы данных). Члены роли: %3. Перенос остановлен, на сервере ничего не "
        "изменено. Удалите эту роль на сервере или отметьте на странице «Данные» «Если "
        "роль-владелец уже существует, создать роль с новым именем»."_s.arg(
            role, database, members.isEmpty() ? u"нет"_s : members));
}

// Opens no transaction of its own: whether a role created here goes away again when a later grant
// fails depends on the caller's transaction. Calling it again for a prepared role is fine, as each
// step is either skipped or repeats a grant.
void GiveOwnerRoleTheSchema(QSqlDatabase &db, const QString &ownerRole)
{
    QSqlQuery query(db);
    // Has to come before the membership question, because pg_has_role raises an error for a role
    // that does not exist.
    if (RoleOid(db, ownerRole) == 0)
        RunStatement(query, u"create role %1 nologin"_s.arg(PgIdentifier(ownerRole)));
    // Handing a table to a role takes membership of it (a superuser is a member of every role).
    if (!PgValue(db, u"select pg_has_role(current_user, :r, 'member')"_s, {{u"r"_s, ownerRole}})
             .toBool())
        RunStatement(query, u"grant %1 to current_user"_s.arg(PgIdentifier(ownerRole)));
    RunStatement(query, u"grant usage, create on schema %1 to %2"_s.arg(
                            PgIdentifier(WorkstationSchema()), PgIdentifier(ownerRole)));
}

std::optional<TOwnerRecord> ReadOwnerRecord(const QSqlDatabase &db, const QString &ownerRole)
{
    // A missing role and a role without a comment both give an empty text, so the caller cannot
    // tell them apart.
    const QString comment =
        PgValue(db,
                u"select shobj_description(oid, 'pg_authid') from pg_roles where rolname = :o"_s,
                {{u"o"_s, ownerRole}})
            .toString();
    if (std::optional<TOwnerRecord> record = TOwnerRecord::FromComment(comment))
        return record;
    const std::optional<QStringList> names = EarlierOwnerRecordNames(comment);
    if (!names)
        return std::nullopt;
    // The form before this one named the roles alone; a name stands for the role that has it now.
    TOwnerRecord record;
    // A name no role has any more is dropped: for ["ann", "bob"] with bob gone, the record lists
    // ann alone, with her present oid.
    for (const QString &name : *names) {
        if (const quint32 oid = RoleOid(db, name))
            record.users.append({oid, name});
    }
    return record;
}

// COMMENT takes no bind parameters, so the text is written in as a literal. It replaces the role's
// whole comment: a caller that wants to keep users already recorded must have them in record.
void WriteOwnerRecord(const QSqlDatabase &db, const QString &ownerRole, const TOwnerRecord &record)
{
    PgExecStatements(db, {u"comment on role %1 is %2"_s.arg(PgIdentifier(ownerRole),
                                                            PgLiteral(record.ToComment()))});
}

} // namespace tarn
