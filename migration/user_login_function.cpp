/*
 * Makes, finds, drops and calls two SQL functions that end a role's access to the workstation's
 * database and, where nothing else needs it, its right to log in. The entry function runs with the
 * caller's rights, checks the role against s_users and passes it to the definer function, which
 * runs as its owner, decides from the server's catalog and changes the role. EndRoleAccess goes to
 * the definer directly, after asking the catalog whose function it is. Creation, drops and lookups
 * share one list of signatures, so grants and searches concern the same two functions.
 */
#include "user_login_function.h"

#include "owner_role.h"
#include "pg_session.h"

#include <foundation/db/statement.h>
#include <schema/schema.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// PostgreSQL tells functions of one name apart by their argument types, so the type belongs to the
// name wherever a function is granted, dropped or looked up. The schema is left out; callers put
// it in front.
static QString ulSignature(const char *name)
{
    return QString::fromLatin1(name) + u"(text)"_s;
}

// A function added here comes under the grants, the drops and both lookups below, but its
// definition has to be added in CreateEndUserLoginFunction separately.
QStringList EndUserLoginSignatures()
{
    return {ulSignature(kEndUserLoginFunction), ulSignature(kEndRoleAccessFunction)};
}

// %1 the schema (quoted), %2 the owner role's oid, %3 the routine's name.
//
// It runs with its owner's rights, so everything it reads is the server's catalog, named with
// pg_catalog: a table, view, type, cast, operator, policy or rule of the database's could be
// replaced by its caller (every caller owns them through the owner role) and would run as the
// owner. pg_temp comes last in the fixed path and is never searched for functions or operators.
// The role's name reaches statements only through format's %I. Roles are known by their oids:
// the owner role it was made for, and the roles the moves recorded, not a later role that took
// one of their names.
static QString ulDefinerDefinition()
{
    // Each refusal sets reason and leaves the decide block, so the one "return next" after it
    // yields exactly one row. Leaving the block undoes nothing: a role that is also in another
    // group comes back with access_ended true, login_ended false and a reason, its membership
    // revoked. Refusals before the revoke change nothing; if membership remains through another
    // role, access_ended stays false although the direct grant is gone. The caller is tested as
    // session_user, since current_user is the function's owner in here. A record that cannot be
    // read as JSON counts as no record.
    return uR"(create function %1.%3(text)
returns table (access_ended boolean, login_ended boolean, reason text)
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $tarn$
declare
    role_name alias for $1;
    target record;
    owner_oid constant pg_catalog.oid := %2;
    owner_name text;
    database_oid pg_catalog.oid;
    recorded text;
    recorded_json pg_catalog.jsonb;
    is_recorded boolean := false;
    others text;
begin
    access_ended := false;
    login_ended := false;
    <<decide>>
    begin
        select r.rolname into owner_name from pg_catalog.pg_roles r where r.oid = owner_oid;
        select d.oid into database_oid from pg_catalog.pg_database d
         where d.datname = pg_catalog.current_database();
        if owner_name is null then
            reason := 'роли-владельца этой базы данных больше нет на сервере';
            exit decide;
        end if;
        if not pg_catalog.pg_has_role(session_user, owner_oid, 'MEMBER') then
            reason := 'вызвать функцию может только пользователь этой базы данных';
            exit decide;
        end if;
        if role_name = session_user::text then
            reason := 'нельзя снять право входа с роли, под которой выполнен вход';
            exit decide;
        end if;
        select r.oid, r.rolsuper or r.rolcreaterole or r.rolcreatedb or r.rolreplication
               or r.rolbypassrls or r.rolname = current_user as special
          into target
          from pg_catalog.pg_roles r where r.rolname = role_name;
        if not found then
            reason := 'такой роли нет на сервере';
            exit decide;
        end if;
        if not exists (select 1 from pg_catalog.pg_auth_members m
                       where m.member = target.oid and m.roleid = owner_oid) then
            reason := 'роль не является пользователем этой базы данных';
            exit decide;
        end if;
        if target.special then
            reason := 'у роли есть особые права на сервере: ее доступ и право входа снимает '
                      'администратор сервера';
            exit decide;
        end if;
        -- The roles moves made this database's users, in the owner role's comment: only a
        -- login that may change roles writes it, never the owner role's members. It names this
        -- database and each role by its oid.
        select d.description into recorded from pg_catalog.pg_shdescription d
         where d.objoid = owner_oid
           and d.classoid = 'pg_catalog.pg_authid'::pg_catalog.regclass;
        if pg_catalog.left(recorded, 12) = 'tarn owner: ' then
            begin
                recorded_json := pg_catalog.substr(recorded, 13)::pg_catalog.jsonb;
                is_recorded := (recorded_json -> 'database' ->> 'oid')
                                   = database_oid::pg_catalog.text
                    and exists (select 1
                                from pg_catalog.jsonb_array_elements(recorded_json -> 'users') u(e)
                                where (u.e ->> 'oid') = target.oid::pg_catalog.text);
            exception when others then
                is_recorded := false;
            end;
        end if;
        if not coalesce(is_recorded, false) then
            reason := 'роль не записана как пользователь программы этой базы данных: ее дал '
                      'базе данных не мастер переноса, а администратор сервера; ее доступ '
                      'снимает администратор сервера';
            exit decide;
        end if;
        execute pg_catalog.format('revoke %I from %I', owner_name, role_name);
        if pg_catalog.pg_has_role(target.oid, owner_oid, 'MEMBER') then
            reason := 'роль остается пользователем этой базы данных через другие роли: ее '
                      'доступ снимает администратор сервера';
            exit decide;
        end if;
        access_ended := true;
        -- What else needs the login, named for the server's administrator who ends it.
        select pg_catalog.string_agg(r.rolname::text, ', ' order by r.rolname) into others
          from pg_catalog.pg_auth_members m
          join pg_catalog.pg_roles r
            on r.oid = case when m.member = target.oid then m.roleid else m.member end
         where m.member = target.oid or m.roleid = target.oid;
        if others is not null then
            reason := 'роль входит в другие роли сервера или другие роли входят в нее ('
                      || others || '): право входа с нее снимает администратор сервера';
            exit decide;
        end if;
        select pg_catalog.string_agg(distinct
                   case when s.classid = 'pg_catalog.pg_database'::pg_catalog.regclass
                        then 'база данных ' || coalesce((select o.datname::text
                                                         from pg_catalog.pg_database o
                                                         where o.oid = s.objid), '?')
                        when s.dbid = 0 then 'объекты сервера'
                        else 'база данных ' || coalesce(d.datname::text, '?') end, ', ')
          into others
          from pg_catalog.pg_shdepend s
          left join pg_catalog.pg_database d on d.oid = s.dbid
         where s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass
           and s.refobjid = target.oid and s.dbid <> database_oid
           and not (s.classid = 'pg_catalog.pg_database'::pg_catalog.regclass
                    and s.objid = database_oid);
        if others is not null then
            reason := 'у роли есть свои объекты или права вне этой базы данных (' || others
                      || '): право входа с нее снимает администратор сервера';
            exit decide;
        end if;
        select pg_catalog.string_agg(
                   d.datname::text || case when d.datacl is null or exists (
                       select 1 from pg_catalog.aclexplode(d.datacl) a
                        where a.grantee = 0 and a.privilege_type = 'CONNECT')
                   then ' — открыта для всех ролей' else '' end, ', ' order by d.datname)
          into others
          from pg_catalog.pg_database d
         where d.oid <> database_oid and d.datallowconn and not d.datistemplate
           and d.datname <> 'postgres'
           and pg_catalog.has_database_privilege(target.oid, d.oid, 'CONNECT');
        if others is not null then
            reason := 'роль может подключаться к другим базам данных (' || others
                      || '): право входа с нее снимает администратор сервера';
            exit decide;
        end if;
        execute pg_catalog.format('alter role %I nologin', role_name);
        login_ended := true;
    end decide;
    return next;
end
$tarn$)"_s;
}

// %1 the schema (quoted), %2 the entry's name, %3 the definer routine's name. It runs with the
// caller's own rights: whatever of the caller's it meets runs as the caller.
static QString ulEntryDefinition()
{
    // At least one user with status 'D' must have the role's name as his code, and no user with
    // another status may have it. A code ' K7 ' is compared as 'k7', so the role k7 passes; a
    // second row 'K7' with another status stops it, because that user still logs in under the same
    // role. The argument itself is not changed, so one with capitals matches no row. The bare
    // return after "return next" ends the function; without it the refusal would be followed by
    // the call.
    return uR"(create function %1.%2(text)
returns table (access_ended boolean, login_ended boolean, reason text)
language plpgsql security invoker
set search_path = pg_catalog, pg_temp
as $tarn$
declare
    role_name alias for $1;
begin
    -- The program logs a user in under his code, trimmed, in lower case.
    if not exists (select 1 from %1.s_users u where u.user_status = 'D'
                   and pg_catalog.lower(pg_catalog.btrim(u.user_code)) = role_name)
       or exists (select 1 from %1.s_users u where u.user_status <> 'D'
                  and pg_catalog.lower(pg_catalog.btrim(u.user_code)) = role_name) then
        access_ended := false;
        login_ended := false;
        reason := 'роль не записана в базе данных как роль удаленного пользователя программы';
        return next;
        return;
    end if;
    return query select e.access_ended, e.login_ended, e.reason from %1.%3(role_name) e;
end
$tarn$)"_s;
}

// Uses "create function" without "or replace", so the server refuses if a function with the same
// signature stands in the schema; where one may be left, the statements of
// EndUserLoginFunctionDrops have to run first. No transaction is opened here: whether the
// functions and their grants appear together is up to the caller.
void CreateEndUserLoginFunction(QSqlDatabase &db, const QString &ownerRole)
{
    const QString schema = PgIdentifier(WorkstationSchema());
    const QString entry = QString::fromLatin1(kEndUserLoginFunction);
    const QString definer = QString::fromLatin1(kEndRoleAccessFunction);
    // The oid is written into the body as a number, for example "owner_oid constant pg_catalog.oid
    // := 16412". Renaming the owner role does no harm, but if it is dropped and made again under
    // the same name, the functions must be made again too.
    const QString ownerOid = QString::number(RoleOid(db, ownerRole));
    QStringList statements{
        ulDefinerDefinition().arg(schema, ownerOid, definer),
        ulEntryDefinition().arg(schema, entry, definer),
    };
    // The owner role's members run them; the definer's own checks decide on which role it acts.
    for (const QString &signature : EndUserLoginSignatures()) {
        const QString function = schema + u'.' + signature;
        // PostgreSQL lets PUBLIC execute a new function, so that right is taken away before the
        // owner role gets its own. Both functions need the grant: the entry runs as its caller,
        // who must therefore be allowed to execute the definer as well.
        statements << u"revoke all on function %1 from public"_s.arg(function)
                   << u"grant execute on function %1 to %2"_s.arg(function,
                                                                  PgIdentifier(ownerRole));
    }
    PgExecStatements(db, statements);
}

// Only builds the statements; the caller runs them. "if exists" lets them pass on a database that
// has neither function. Their order is free, because PostgreSQL records no dependency for a call
// inside a plpgsql body.
QStringList EndUserLoginFunctionDrops()
{
    QStringList drops;
    for (const QString &signature : EndUserLoginSignatures())
        drops << u"drop function if exists %1.%2"_s.arg(PgIdentifier(WorkstationSchema()),
                                                        signature);
    return drops;
}

// Returns signatures without the schema, in the order of EndUserLoginSignatures; an empty list
// means that neither function is there.
QStringList EndUserLoginFunctionsPresent(const QSqlDatabase &db)
{
    QStringList present;
    QSqlQuery query(db);
    for (const QString &signature : EndUserLoginSignatures()) {
        // to_regprocedure gives null for an unknown function where a cast to regprocedure would
        // raise an error, and an error would spoil a transaction the caller has open. Only the
        // schema is quoted; the signature has to reach the parser as name and type.
        RunStatement(query, u"select to_regprocedure(quote_ident(:s) || '.' || :f) is not null"_s,
                     {{u"s"_s, WorkstationSchema()}, {u"f"_s, signature}});
        if (query.next() && query.value(0).toBool())
            present << signature;
    }
    return present;
}

// Lists those of the two functions that belong to a role whose rights the current user does not
// have, each with its owner's name for a message.
QStringList EndUserLoginFunctionsOfOthers(const QSqlDatabase &db)
{
    QStringList others;
    QSqlQuery query(db);
    for (const QString &signature : EndUserLoginSignatures()) {
        // USAGE asks whether the owner's rights are at hand without SET ROLE, so functions of the
        // user himself or of a role he inherits from are left out, and a superuser gets an empty
        // list. A missing function gives a null oid, which equals nothing, and so no row.
        RunStatement(query,
                     u"select r.rolname from pg_proc p join pg_roles r on r.oid = p.proowner "
                     "where p.oid = to_regprocedure(quote_ident(:s) || '.' || :f) "
                     "and not pg_has_role(current_user, p.proowner, 'USAGE')"_s,
                     {{u"s"_s, WorkstationSchema()}, {u"f"_s, signature}});
        if (query.next())
            others << u"%1, владелец роль %2"_s.arg(signature, query.value(0).toString());
    }
    return others;
}

// Passes by the entry function, so s_users is not consulted and the caller answers for the choice
// of the role. The definer's own checks still apply, among them that the session's login is a
// member of the owner role.
TRoleAccessEnd EndRoleAccess(QSqlDatabase &db, const QString &role)
{
    // The run calls it right after making it, in the same transaction, where nobody else can
    // replace it; the catalog is asked all the same, before the call: the schema's owner may put
    // a function of his under its name, and the planner may run such a function while it plans
    // the statement that would call it.
    const QString routine =
        PgIdentifier(WorkstationSchema()) + u'.' + QString::fromLatin1(kEndRoleAccessFunction);
    QSqlQuery query(db);
    // The name travels as a text value here, so this statement cannot itself run the function it
    // asks about. The count is 1 when the function exists, belongs to the current user himself and
    // runs with its owner's rights; it is 0 when one of these fails. Membership in the owning role
    // is not enough, unlike in EndUserLoginFunctionsOfOthers.
    RunStatement(query,
                 u"select count(*) from pg_proc p where p.oid = to_regprocedure(:f) "
                 "and p.proowner = (select oid from pg_roles where rolname = current_user) "
                 "and p.prosecdef"_s,
                 {{u"f"_s, QString(routine + u"(text)"_s)}});
    TRoleAccessEnd done;
    // A refusal comes back as a reason in the result, the same way as the definer's own refusals,
    // so the caller reads both alike.
    if (!query.next() || query.value(0).toInt() != 1) {
        done.reason = u"функция %1 в базе данных создана не мастером переноса: мастер ее не "
                      "вызывает"_s.arg(QString::fromLatin1(kEndRoleAccessFunction));
        return done;
    }
    // A function name cannot be a bound value, so it is put into the text, its schema quoted; the
    // role's name is bound. The cast settles the argument's type, so that the call fits the (text)
    // signature just checked.
    RunStatement(
        query,
        u"select access_ended, login_ended, reason from %1(cast(:role as text))"_s.arg(routine),
        {{u"role"_s, role}});
    // accessEnded without loginEnded is a valid outcome, not a failure: the role has lost this
    // database, and the reason tells why its login stays. When both were ended the reason is null
    // in SQL and becomes an empty text here.
    if (query.next()) {
        done.accessEnded = query.value(0).toBool();
        done.loginEnded = query.value(1).toBool();
        done.reason = query.value(2).toString();
    }
    return done;
}

} // namespace tarn
