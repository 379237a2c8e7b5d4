#include "definition_schema.h"

#include "pg_session.h"
#include "schema_objects.h"
#include "user_login_function.h"

#include <foundation/db/statement.h>

#include <QSqlQuery>
#include <QUuid>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDefinitionSchema::TDefinitionSchema(QSqlDatabase &db)
    : m_db(db)
    , m_name(u"sorvel_definitions_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    // pg_catalog, not named, is searched first; pg_temp last, for relations only. The new schema
    // is the first named one: definitions without a schema are made there.
    PgExecStatements(m_db, {u"create schema "_s + PgIdentifier(m_name),
                            u"set local search_path = %1, pg_temp"_s.arg(PgIdentifier(m_name))});
    m_open = true;
}

TDefinitionSchema::~TDefinitionSchema()
{
    if (!m_open)
        return;
    try {
        PgExecStatements(m_db, {u"set local search_path = pg_catalog, pg_temp"_s});
    } catch (...) {
        // An aborted transaction takes the schema and the setting with it when rolled back.
    }
}

void TDefinitionSchema::MoveIntoWorkstationSchema()
{
    // What stands on its own: an identity's or serial's sequence, an index, a row type go with
    // their table.
    QSqlQuery query(m_db);
    RunStatement(query,
                 u"select c.relname, c.relkind::text from pg_class c "
                 "where c.relnamespace = (select oid from pg_namespace where nspname = :s) "
                 "and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f') "
                 "and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass "
                 "and d.objid = c.oid and d.deptype in ('a', 'i')) order by c.oid"_s,
                 {{u"s"_s, m_name}});
    QStringList statements;
    while (query.next()) {
        const QString kind = query.value(1).toString();
        const QString word = kind == u"v"   ? u"view"_s
                             : kind == u"m" ? u"materialized view"_s
                             : kind == u"S" ? u"sequence"_s
                             : kind == u"f" ? u"foreign table"_s
                                            : u"table"_s;
        statements << u"alter %1 %2.%3 set schema %4"_s.arg(word, PgIdentifier(m_name),
                                                            PgIdentifier(query.value(0).toString()),
                                                            PgIdentifier(WorkstationSchema()));
    }
    statements << u"drop schema "_s + PgIdentifier(m_name)
               << u"set local search_path = pg_catalog, pg_temp"_s;
    PgExecStatements(m_db, statements);
    m_open = false;
}

QStringList ForeignBindings(const QSqlDatabase &db)
{
    // Everything the move made, from its relations and routines down to their parts (a part
    // depends on its object automatically or internally), each with the object it belongs to.
    // What a part depends on otherwise is the catalog's (oids below 16384, the first a user's
    // object gets), the move's own, or the database's users'.
    static const QString sql = uR"(
        with recursive seeds(classid, objid, root) as (
            select 'pg_class'::regclass::oid, c.oid,
                   case c.relkind when 'v' then 'представление ' when 'S' then 'последовательность '
                                  else 'таблица ' end || c.relname
            from pg_class c
            where c.relnamespace = (select oid from pg_namespace where nspname = :s)
              and c.relkind in ('r', 'p', 'v', 'S')
              and c.relname = any(string_to_array(:n, ','))
            union all
            select 'pg_proc'::regclass::oid, p.oid, 'функция ' || p.proname
            from pg_proc p
            where p.oid = any(array(select to_regprocedure(quote_ident(:s) || '.' || f)
                                    from unnest(string_to_array(:f, ';')) f))
        ), made(classid, objid, root) as (
            select classid, objid, root from seeds
            union
            select d.classid, d.objid, m.root
            from pg_depend d join made m on d.refclassid = m.classid and d.refobjid = m.objid
            where d.deptype in ('a', 'i')
        )
        select distinct m.root, pg_describe_object(d.refclassid, d.refobjid, 0)
        from made m join pg_depend d on d.classid = m.classid and d.objid = m.objid
        where d.refobjid >= cast(16384 as oid)
          and not exists (select 1 from made o where o.classid = d.refclassid
                          and o.objid = d.refobjid)
          and not (d.refclassid = 'pg_namespace'::regclass
                   and d.refobjid = (select oid from pg_namespace where nspname = :s))
        order by 1, 2)"_s;
    QStringList names;
    for (const TSchemaObject &object : ProgramSchemaObjects())
        names << object.name;
    QSqlQuery query(db);
    RunStatement(query, sql,
                 {{u"s"_s, WorkstationSchema()},
                  {u"n"_s, names.join(u',')},
                  {u"f"_s, EndUserLoginSignatures().join(u';')}});
    QStringList found;
    while (query.next())
        found << query.value(0).toString() + u": "_s + query.value(1).toString();
    return found;
}

QString ForeignBindingsRefusal(const QString &database, const QStringList &bindings)
{
    return u"Перенос в базу данных %1 остановлен, ничего не изменено: объекты ПО \"Тивер\" "
           "оказались бы связаны с объектами пользователей базы данных, которые выполнялись бы с "
           "правами каждого, кто читает эти объекты: %2. Удалите эти объекты пользователей или "
           "выберите другую базу данных."_s.arg(database, ShortList(bindings, 20));
}

} // namespace tarn
