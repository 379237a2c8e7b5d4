#include "user_login_function.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <schema/schema.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString ulSignature(const char *name)
{
    return QString::fromLatin1(name) + u"(text)"_s;
}

QStringList EndUserLoginSignatures()
{
    return {ulSignature(kEndUserLoginFunction), ulSignature(kEndRoleAccessFunction)};
}

static QString ulCurrentSchema(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    RunStatement(query, u"select current_schema()"_s);
    return query.next() ? query.value(0).toString() : QString();
}

// %1 the schema (quoted), %2 the owner role (a literal), %3 the routine's name.
//
// It runs with its owner's rights, so everything it reads is the server's catalog, named with
// pg_catalog: a table, view, type, cast, operator, policy or rule of the database's could be
// replaced by its caller (every caller owns them through the owner role) and would run as the
// owner. pg_temp comes last in the fixed path and is never searched for functions or operators.
// The role's name reaches statements only through format's %I.
static QString ulDefinerDefinition()
{
    return uR"(create function %1.%3(text)
returns table (access_ended boolean, login_ended boolean, reason text)
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $tarn$
declare
    role_name alias for $1;
    target record;
    owner_oid oid;
    database_oid oid;
begin
    access_ended := false;
    login_ended := false;
    <<decide>>
    begin
        select r.oid into owner_oid from pg_catalog.pg_roles r where r.rolname = %2;
        select d.oid into database_oid from pg_catalog.pg_database d
         where d.datname = pg_catalog.current_database();
        if owner_oid is null
           or not pg_catalog.pg_has_role(session_user, owner_oid, 'MEMBER') then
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
        execute pg_catalog.format('revoke %I from %I', %2, role_name);
        if pg_catalog.pg_has_role(target.oid, owner_oid, 'MEMBER') then
            reason := 'роль остается пользователем этой базы данных через другие роли: ее '
                      'доступ снимает администратор сервера';
            exit decide;
        end if;
        access_ended := true;
        if exists (select 1 from pg_catalog.pg_auth_members m
                   where m.member = target.oid or m.roleid = target.oid)
           or exists (select 1 from pg_catalog.pg_shdepend s
                      where s.refclassid = 'pg_catalog.pg_authid'::pg_catalog.regclass
                        and s.refobjid = target.oid and s.dbid <> database_oid
                        and not (s.classid = 'pg_catalog.pg_database'::pg_catalog.regclass
                                 and s.objid = database_oid))
           or exists (select 1 from pg_catalog.pg_database d
                      where d.oid <> database_oid and d.datallowconn and not d.datistemplate
                        and d.datname <> 'postgres'
                        and pg_catalog.has_database_privilege(target.oid, d.oid, 'CONNECT')) then
            reason := 'роль служит и другим базам данных или ролям сервера: право входа с нее '
                      'снимает администратор сервера';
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

void CreateEndUserLoginFunction(QSqlDatabase &db, const QString &ownerRole)
{
    const QString schema = PgIdentifier(ulCurrentSchema(db));
    const QString entry = QString::fromLatin1(kEndUserLoginFunction);
    const QString definer = QString::fromLatin1(kEndRoleAccessFunction);
    QStringList statements{
        ulDefinerDefinition().arg(schema, PgLiteral(ownerRole), definer),
        ulEntryDefinition().arg(schema, entry, definer),
    };
    // The owner role's members run them; the definer's own checks decide on which role it acts.
    for (const QString &signature : EndUserLoginSignatures()) {
        const QString function = schema + u'.' + signature;
        statements << u"revoke all on function %1 from public"_s.arg(function)
                   << u"grant execute on function %1 to %2"_s.arg(function,
                                                                  PgIdentifier(ownerRole));
    }
    PgExecStatements(db, statements);
}

QStringList EndUserLoginFunctionDrops()
{
    QStringList drops;
    for (const QString &signature : EndUserLoginSignatures())
        drops << u"drop function if exists "_s + signature;
    return drops;
}

QStringList EndUserLoginFunctionsPresent(const QSqlDatabase &db)
{
    QStringList present;
    QSqlQuery query(db);
    for (const QString &signature : EndUserLoginSignatures()) {
        RunStatement(query,
                     u"select to_regprocedure(quote_ident(current_schema()) || '.' || :f) "
                     "is not null"_s,
                     {{u"f"_s, signature}});
        if (query.next() && query.value(0).toBool())
            present << signature;
    }
    return present;
}

TRoleAccessEnd EndRoleAccess(QSqlDatabase &db, const QString &role)
{
    QSqlQuery query(db);
    RunStatement(
        query,
        u"select access_ended, login_ended, reason from %1.%2(:role)"_s.arg(
            PgIdentifier(ulCurrentSchema(db)), QString::fromLatin1(kEndRoleAccessFunction)),
        {{u"role"_s, role}});
    TRoleAccessEnd done;
    if (query.next()) {
        done.accessEnded = query.value(0).toBool();
        done.loginEnded = query.value(1).toBool();
        done.reason = query.value(2).toString();
    }
    return done;
}

} // namespace tarn
