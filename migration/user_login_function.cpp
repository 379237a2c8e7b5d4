#include "user_login_function.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <schema/schema.h>

#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EndUserLoginSignature()
{
    return QString::fromLatin1(kEndUserLoginFunction) + u"(text)"_s;
}

static QString ulCurrentSchema(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    RunStatement(query, u"select current_schema()"_s);
    return query.next() ? query.value(0).toString() : QString();
}

// %1 the schema (quoted), %2 the owner role (a literal), %3 the function's name. The tables are
// named with their schema and the search path is fixed: nothing a caller puts in its own path
// runs with the owner's rights. A refusal is the function's answer, not an error, so the caller's
// transaction goes on; role names stay out of it, the program names the role itself.
static QString ulDefinition()
{
    return uR"(create function %1.%3(text) returns text
language plpgsql security definer
set search_path = pg_catalog, pg_temp
as $tarn$
declare
    role_name alias for $1;
    target_oid oid;
    plain boolean;
    owner_oid oid;
    database_oid oid;
begin
    if not exists (
        select 1 from %1.s_users u
        where u.user_status = 'A'
          and session_user::text in (btrim(u.user_code), lower(btrim(u.user_code)))
          and exists (select 1 from %1.s_perm_items p
                      where p.permission_id = 'CHANGEUSERS'
                        and (p.object_id = u.user_id
                             or p.object_id in (select -m.group_id from %1.s_group_members m
                                                where m.user_id = u.user_id)))) then

        return
            'снять право входа может только пользователь программы с правом «Пользователи и группы»';
    end if;
    if role_name = session_user::text then
        return 'нельзя снять право входа с роли, под которой выполнен вход';
    end if;
    if not exists (select 1 from %1.s_users u where u.user_status = 'D'
                   and role_name in (btrim(u.user_code), lower(btrim(u.user_code))))
       or exists (select 1 from %1.s_users u where u.user_status <> 'D'
                  and role_name in (btrim(u.user_code), lower(btrim(u.user_code)))) then
        return 'роль не записана в базе данных как роль удаленного пользователя программы';
    end if;
    select r.oid, not (r.rolsuper or r.rolcreaterole or r.rolcreatedb or r.rolreplication
                       or r.rolbypassrls or r.rolname = current_user)
      into target_oid, plain
      from pg_roles r where r.rolname = role_name;
    if target_oid is null then
        return 'такой роли нет на сервере';
    end if;
    if not plain then

        return
            'у роли есть особые права на сервере: право входа с нее снимает администратор сервера';
    end if;
    select r.oid into owner_oid from pg_roles r where r.rolname = %2;
    select d.oid into database_oid from pg_database d where d.datname = current_database();
    if owner_oid is null or not exists (select 1 from pg_auth_members m
                                        where m.member = target_oid and m.roleid = owner_oid) then
        return 'роль не является пользователем этой базы данных';
    end if;
    if exists (select 1 from pg_auth_members m where m.member = target_oid and m.roleid <> owner_oid)
       or exists (select 1 from pg_shdepend d
                  where d.refclassid = 'pg_authid'::regclass and d.refobjid = target_oid
                    and d.dbid <> database_oid
                    and not (d.classid = 'pg_database'::regclass and d.objid = database_oid)) then
        return
            'роль служит и другим базам данных или ролям сервера: право входа с нее снимает '
            'администратор сервера';
    end if;
    execute format('alter role %I nologin', role_name);
    return null;
end
$tarn$)"_s;
}

void CreateEndUserLoginFunction(QSqlDatabase &db, const QString &ownerRole)
{
    const QString schema = PgIdentifier(ulCurrentSchema(db));
    const QString name = QString::fromLatin1(kEndUserLoginFunction);
    const QString function = schema + u'.' + EndUserLoginSignature();
    // The owner role's members run it; its own checks decide for whom it acts.
    PgExecStatements(
        db, {ulDefinition().arg(schema, PgLiteral(ownerRole), name),
             u"revoke all on function %1 from public"_s.arg(function),
             u"grant execute on function %1 to %2"_s.arg(function, PgIdentifier(ownerRole))});
}

QString EndUserLoginFunctionDrop()
{
    return u"drop function if exists "_s + EndUserLoginSignature();
}

bool HasEndUserLoginFunction(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    RunStatement(query,
                 u"select to_regprocedure(quote_ident(current_schema()) || '.' || :f) "
                 "is not null"_s,
                 {{u"f"_s, EndUserLoginSignature()}});
    return query.next() && query.value(0).toBool();
}

} // namespace tarn
