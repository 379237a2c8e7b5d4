#include "schema_objects.h"

#include "pg_session.h"

#include <foundation/db/statement.h>
#include <schema/schema.h>
#include <schema/sql_script.h>

#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An identifier as the server stores it: a quoted one as written, an unquoted one in lower case.
QString soServerName(const QString &identifier)
{
    if (identifier.startsWith(u'"'))
        return identifier.mid(1, identifier.size() - 2).replace(u"\"\""_s, u"\""_s);
    return identifier.toLower();
}

TSchemaObjectKind soKindOf(const QString &word)
{
    const QString kind = word.toLower();
    if (kind == u"view")
        return TSchemaObjectKind::View;
    if (kind == u"sequence")
        return TSchemaObjectKind::Sequence;
    return TSchemaObjectKind::Table;
}

// An identifier, optionally behind a schema; the schema is not kept (the form makes everything
// in the current one).
const QString &soNamePattern()
{
    static const QString name = u"(?:(?:\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\.\\s*)?"
                                "(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)"_s;
    return name;
}

QList<TSchemaObject> soReadForm()
{
    const auto pattern = [](const QString &text) {
        return QRegularExpression(text.arg(soNamePattern()),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression create =
        pattern(u"^\\s*create\\s+(?:or\\s+replace\\s+)?(?:(?:global|local)\\s+)?"
                "(?:(?:temp|temporary|unlogged)\\s+)?(table|view|sequence)\\s+"
                "(?:if\\s+not\\s+exists\\s+)?%1"_s);
    static const QRegularExpression drop = pattern(
        u"^\\s*drop\\s+(table|view|sequence)\\s+(?:if\\s+exists\\s+)?(%1(?:\\s*,\\s*%1)*)"_s);
    static const QRegularExpression rename = pattern(
        u"^\\s*alter\\s+(table|view|sequence)\\s+(?:if\\s+exists\\s+)?%1\\s+rename\\s+to\\s+%1"_s);
    static const QRegularExpression oneName(soNamePattern());

    QList<TSchemaObject> objects;
    const auto find = [&objects](TSchemaObjectKind kind, const QString &name) {
        return std::find(objects.begin(), objects.end(), TSchemaObject{kind, name});
    };
    for (const TSchemaScript &script : PostgresSchemaScripts()) {
        for (const QString &statement : SplitSqlScript(script.sql)) {
            if (const QRegularExpressionMatch m = create.match(statement); m.hasMatch()) {
                const TSchemaObject object{soKindOf(m.captured(1)), soServerName(m.captured(2))};
                if (find(object.kind, object.name) == objects.end())
                    objects.append(object);
            } else if (const QRegularExpressionMatch m = drop.match(statement); m.hasMatch()) {
                const TSchemaObjectKind kind = soKindOf(m.captured(1));
                auto names = oneName.globalMatch(m.captured(2));
                while (names.hasNext()) {
                    const auto found = find(kind, soServerName(names.next().captured(1)));
                    if (found != objects.end())
                        objects.erase(found);
                }
            } else if (const QRegularExpressionMatch m = rename.match(statement); m.hasMatch()) {
                const TSchemaObjectKind kind = soKindOf(m.captured(1));
                const auto found = find(kind, soServerName(m.captured(2)));
                if (found != objects.end())
                    found->name = soServerName(m.captured(3));
            }
        }
    }
    return objects;
}

// The function earlier server forms of the schema made; the present one makes none.
const QString &soOldFunction()
{
    static const QString name = u"date_only"_s;
    return name;
}

QString soKindWord(const QString &code)
{
    static const QList<QPair<QString, QString>> words = {
        {u"r"_s, u"таблица"_s},
        {u"p"_s, u"таблица"_s},
        {u"v"_s, u"представление"_s},
        {u"m"_s, u"материализованное представление"_s},
        {u"S"_s, u"последовательность"_s},
        {u"f"_s, u"внешняя таблица"_s},
        {u"c"_s, u"тип"_s},
        {u"type"_s, u"тип"_s},
        {u"proc"_s, u"функция"_s},
        {u"schema"_s, u"схема"_s},
        {u"extension"_s, u"расширение"_s},
    };
    for (const auto &[key, word] : words) {
        if (key == code)
            return word;
    }
    return u"объект"_s;
}

// Whether an object found in the current schema is one of the workstation's.
bool soIsProgramObject(const QString &code, const QString &name)
{
    if (code == u"proc")
        return name == soOldFunction() + u"(timestamp without time zone)"_s;
    TSchemaObjectKind kind;
    if (code == u"r" || code == u"p")
        kind = TSchemaObjectKind::Table;
    else if (code == u"v")
        kind = TSchemaObjectKind::View;
    else if (code == u"S")
        kind = TSchemaObjectKind::Sequence;
    else
        return false;
    return IsProgramObject(kind, name);
}

} // namespace

const QList<TSchemaObject> &ProgramSchemaObjects()
{
    static const QList<TSchemaObject> objects = soReadForm();
    return objects;
}

bool IsProgramObject(TSchemaObjectKind kind, const QString &name)
{
    return ProgramSchemaObjects().contains(TSchemaObject{kind, name});
}

QStringList ProgramObjectDrops()
{
    QStringList drops;
    for (const auto &[kind, word] : {std::pair{TSchemaObjectKind::View, u"view"_s},
                                     std::pair{TSchemaObjectKind::Table, u"table"_s},
                                     std::pair{TSchemaObjectKind::Sequence, u"sequence"_s}}) {
        QStringList names;
        for (const TSchemaObject &object : ProgramSchemaObjects()) {
            if (object.kind == kind)
                names.append(PgIdentifier(object.name));
        }
        if (!names.isEmpty())
            drops.append(u"drop %1 if exists %2"_s.arg(word, names.join(u", "_s)));
    }
    drops.append(u"drop function if exists %1(timestamp)"_s.arg(soOldFunction()));
    return drops;
}

QStringList OtherObjects(const QSqlDatabase &db)
{
    // Parts of an object depend on it internally ('i': an identity's sequence, an array type),
    // automatically ('a': a serial's sequence) or as an extension's members ('e').
    static const QString sql = uR"(
        select o.code, o.schema, o.name, o.schema = current_schema() from (
            select c.relkind::text as code, n.nspname as schema, c.relname::text as name
            from pg_class c join pg_namespace n on n.oid = c.relnamespace
            where c.relkind in ('r', 'p', 'v', 'm', 'S', 'f', 'c')
              and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass
                              and d.objid = c.oid and d.deptype in ('a', 'i', 'e'))
            union all
            select 'proc', n.nspname,
                   p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')'
            from pg_proc p join pg_namespace n on n.oid = p.pronamespace
            where not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass
                              and d.objid = p.oid and d.deptype in ('i', 'e'))
            union all
            select 'type', n.nspname, t.typname::text
            from pg_type t join pg_namespace n on n.oid = t.typnamespace
            where t.typtype in ('b', 'd', 'e', 'r', 'm') and t.typrelid = 0
              and not exists (select 1 from pg_depend d where d.classid = 'pg_type'::regclass
                              and d.objid = t.oid and d.deptype in ('i', 'e'))
            union all
            select 'schema', n.nspname, n.nspname::text from pg_namespace n
            where n.nspname <> 'public'
              and not exists (select 1 from pg_depend d where d.classid = 'pg_namespace'::regclass
                              and d.objid = n.oid and d.deptype = 'e')
            union all
            select 'extension', n.nspname, e.extname::text
            from pg_extension e join pg_namespace n on n.oid = e.extnamespace
        ) o
        where o.schema not in ('pg_catalog', 'information_schema')
          and o.schema not like 'pg\_toast%' and o.schema not like 'pg\_temp\_%'
        order by o.schema = current_schema() desc, o.schema collate "C",
                 case o.code when 'r' then 1 when 'p' then 1 when 'f' then 2 when 'v' then 3
                             when 'm' then 4 when 'S' then 5 when 'c' then 6 when 'type' then 6
                             when 'proc' then 7 when 'schema' then 8 else 9 end,
                 o.name collate "C")"_s;
    QSqlQuery query(db);
    RunStatement(query, sql);
    QStringList found;
    while (query.next()) {
        const QString code = query.value(0).toString();
        const QString schema = query.value(1).toString();
        const QString name = query.value(2).toString();
        const bool current = query.value(3).toBool();
        if (current && soIsProgramObject(code, name))
            continue;
        const bool qualified = !current && code != u"schema" && code != u"extension";
        found.append(soKindWord(code) + u' ' + (qualified ? schema + u'.' + name : name));
    }
    return found;
}

QString ShortList(const QStringList &items, int limit)
{
    if (items.size() <= limit)
        return items.join(u", "_s);
    return items.mid(0, limit).join(u", "_s) + u" и еще %1"_s.arg(items.size() - limit);
}

} // namespace tarn
