/*
 * Tells the workstation's tables, views and sequences from other objects of a database, using its
 * own PostgreSQL schema scripts as the reference. The scripts' text is replayed once into a cached
 * list, which feeds the membership test, the drop statements and the listing of others' objects.
 * The survey instead runs the scripts in the session's temporary schema and compares shapes
 * through the server's catalog; its result is then worded by the refusal. A user's table is locked
 * and checked before it is read, so check and read must share one transaction.
 */
#include "schema_objects.h"

#include "pg_session.h"
#include "user_login_function.h"

#include <foundation/db/statement.h>
#include <platform/core/exceptions.h>
#include <schema/schema.h>
#include <schema/sql_script.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// An identifier as the server stores it: a quoted one as written, an unquoted one in lower case.
QString soServerName(const QString &identifier)
{
    // The outer quotes go and each doubled quote becomes one: "a""b" is stored as a"b, while an
    // unquoted S_Users is stored as s_users.
    if (identifier.startsWith(u'"'))
        return identifier.mid(1, identifier.size() - 2).replace(u"\"\""_s, u"\""_s);
    return identifier.toLower();
}

// Expects one of the three words the patterns of soReadForm capture, in any letter case; whatever
// is neither view nor sequence counts as a table.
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
    // Exactly one group captures, the name without its schema. The patterns built from this text
    // count on that when they number their captures, so another capturing group here would shift
    // them.
    static const QString name = u"(?:(?:\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*\\.\\s*)?"
                                "(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)"_s;
    return name;
}

// Replays the scripts in order as text, without a server: a create adds an object, a drop removes
// it, a rename changes its name in place. What is left is the set of objects that exist after the
// last script, so the order of scripts and statements matters.
QList<TSchemaObject> soReadForm()
{
    // The one-argument arg replaces every %1 in the text, so a pattern may name several
    // identifiers; each adds one capture. In the rename pattern, capture 1 is the kind, 2 the old
    // name and 3 the new one.
    const auto pattern = [](const QString &text) {
        return QRegularExpression(text.arg(soNamePattern()),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression create =
        pattern(u"^\\s*create\\s+(?:or\\s+replace\\s+)?(?:(?:global|local)\\s+)?"
                "(?:(?:temp|temporary|unlogged)\\s+)?(table|view|sequence)\\s+"
                "(?:if\\s+not\\s+exists\\s+)?%1"_s);
    // Capture 2 is the whole list of names. A repeated group keeps only its last match, so the
    // single names are picked out of that list afterwards.
    static const QRegularExpression drop = pattern(
        u"^\\s*drop\\s+(table|view|sequence)\\s+(?:if\\s+exists\\s+)?(%1(?:\\s*,\\s*%1)*)"_s);
    static const QRegularExpression rename = pattern(
        u"^\\s*alter\\s+(table|view|sequence)\\s+(?:if\\s+exists\\s+)?%1\\s+rename\\s+to\\s+%1"_s);
    static const QRegularExpression oneName(soNamePattern());

    QList<TSchemaObject> objects;
    // Kind and name must both match: dropping a view leaves a table of the same name in the list.
    const auto find = [&objects](TSchemaObjectKind kind, const QString &name) {
        return std::find(objects.begin(), objects.end(), TSchemaObject{kind, name});
    };
    for (const TSchemaScript &script : PostgresSchemaScripts()) {
        for (const QString &statement : SplitSqlScript(script.sql)) {
            if (const QRegularExpressionMatch m = create.match(statement); m.hasMatch()) {
                const TSchemaObject object{soKindOf(m.captured(1)), soServerName(m.captured(2))};
                // A repeated create (if not exists, or replace) must not add a second entry, since
                // a later drop erases only one.
                if (find(object.kind, object.name) == objects.end())
                    objects.append(object);
            } else if (const QRegularExpressionMatch m = drop.match(statement); m.hasMatch()) {
                const TSchemaObjectKind kind = soKindOf(m.captured(1));
                // For drop table a, "B" cascade the list is a, "B", which yields a and B; the word
                // cascade lies outside the capture and is not taken for a name.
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

// The codes are the relkind letters of pg_class and the words the query of OtherObjects makes up
// for what is not a relation. Case matters: the server's code for a sequence is a capital S. An
// unlisted code gets the general word at the end.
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

// Whether an object found in the current schema is one of the workstation's. The one routine
// the move makes is the workstation's only in a database that bears the mark.
bool soIsProgramObject(const QString &code, const QString &name, bool marked)
{
    // The name of a routine carries its argument types here, as OtherObjects builds it, so an
    // overload with other arguments is not taken for the workstation's.
    if (code == u"proc")
        return marked && EndUserLoginSignatures().contains(name);
    // A partitioned table counts as a table. Materialized views, foreign tables and types have no
    // counterpart in the list, so they belong to others whatever their names.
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

const QString &soProductName()
{
    static const QString name = u"ПО \"Тивер\""_s;
    return name;
}

// The oid of the workstation's schema, written into statements as a number: no parameter is
// needed.
QString soSchemaOid(const QSqlDatabase &db)
{
    return PgValue(db, u"select oid from pg_namespace where nspname = %1"_s.arg(
                           PgLiteral(WorkstationSchema())))
        .toString();
}

// Every relation of the schemas given by oid that stands on its own (not an identity's or
// serial's sequence, not an extension's member), with its kind and columns (name and type,
// ordered by name).
// The columns a table had before the later additions (ColumnsAddedLater), as a literal list of
// the server's row values: a database made by an earlier program still has that shape.
QString soAddedLaterValues()
{
    QStringList rows;
    for (const TAddedColumn &column : ColumnsAddedLater())
        rows << u"(%1, %2)"_s.arg(PgLiteral(QString::fromUtf16(column.Table)),
                                  PgLiteral(QString::fromUtf16(column.Column)));
    // VALUES without a row is a syntax error, so an empty list becomes a query of two text columns
    // and no rows. NOT IN over it holds for every column, and the earlier shape then equals the
    // full one.
    return rows.isEmpty() ? u"select null::text, null::text where false"_s
                          : u"values "_s + rows.join(u", "_s);
}

// Gives two shapes for each relation. With column b added later, a table of a and b has the shape
// "a integer,b text" and the earlier shape "a integer". Columns are sorted by name, so their
// physical order does not count. The earlier shape leaves out all later additions together: a
// table holding one of two added columns matches neither shape.
QString soShapesQuery(const QString &namespaces)
{
    return uR"(
        select c.relnamespace, c.relname::text as name, c.relkind::text as kind,
               (select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ','
                                  order by a.attname)
                from pg_attribute a
                where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped) as columns,
               (select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ','
                                  order by a.attname)
                from pg_attribute a
                where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
                  and (c.relname::text, a.attname::text) not in (%2)) as earlier_columns
        from pg_class c
        where c.relnamespace in (%1) and c.relkind in ('r', 'p', 'v', 'm', 'S', 'f')
          and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass
                          and d.objid = c.oid and d.deptype in ('a', 'i', 'e')))"_s.arg(
        namespaces, soAddedLaterValues());
}

} // namespace

// Sorts a script statement by its opening words. What no pattern recognizes is Create, so that
// kind also takes in drops, renames and added columns, not just new tables and views.
TSchemaStatementKind SchemaStatementKind(const QString &statement)
{
    static const QRegularExpression index(u"^\\s*create\\s+(unique\\s+)?index\\b"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression constraint(
        u"^\\s*alter\\s+table\\s+\\S+\\s+add\\s+constraint\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression seed(u"^\\s*(insert|update|delete|with|select)\\b"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (index.match(statement).hasMatch())
        return TSchemaStatementKind::Index;
    if (constraint.match(statement).hasMatch())
        return TSchemaStatementKind::Constraint;
    if (seed.match(statement).hasMatch())
        return TSchemaStatementKind::Seed;
    return TSchemaStatementKind::Create;
}

// Compares by name what stands in the workstation's schema with a fresh copy of the server form,
// and decides whether the database is the workstation's. Objects whose names the form does not use
// are not reported. The work is rolled back, so the temporary copy does not outlive the call.
TProgramObjectSurvey SurveyProgramObjects(QSqlDatabase &db)
{
    TProgramObjectSurvey survey;
    try {
        survey.mark = ReadDatabaseMark(db);
        const QString schema = soSchemaOid(db);
        // SET LOCAL, the savepoint and the table lock below work only inside a transaction. A
        // caller's open one is used and left open; otherwise one is begun here.
        const bool ownTransaction = !PgInTransaction(db);
        if (ownTransaction)
            PgExecStatements(db, {u"begin"_s});
        // Declared before the savepoint, so it runs after the savepoint's destructor. A failed
        // rollback is swallowed, because an exception leaving this guard during unwinding would
        // end the program.
        const auto end = qScopeGuard([&db, ownTransaction] {
            if (ownTransaction) {
                try {
                    PgExecStatements(db, {u"rollback"_s});
                } catch (const EDatabaseError &) {
                }
            }
        });
        // Undoes the temporary objects and the changed search path without ending a caller's
        // transaction. If a statement fails, the destructor rolls back to here and the caller's
        // transaction stays usable.
        TPgSavepoint savepoint(db);
        // The server form made where nothing else is: the session's temporary schema, the
        // only one searched while it is made.
        QStringList statements{u"set local search_path = pg_temp"_s};
        for (const TSchemaScript &script : PostgresSchemaScripts()) {
            for (const QString &statement : SplitSqlScript(script.sql)) {
                // Only columns and kinds are compared, so indexes, constraints and rows are not
                // made.
                if (SchemaStatementKind(statement) == TSchemaStatementKind::Create)
                    statements.append(statement);
            }
        }
        PgExecStatements(db, statements);
        QSqlQuery query(db);
        // Each object of the schema (f) is joined to the form's object of the same name (p). It is
        // the same when the kinds are equal and its columns match the present or the earlier
        // shape; "is not distinct from" makes two missing column lists equal, where "=" would give
        // null.
        RunStatement(query, u"with shapes as (%1) "
                            "select f.kind, f.name, f.kind = p.kind "
                            "and (f.columns is not distinct from p.columns "
                            "or f.columns is not distinct from p.earlier_columns) "
                            "from shapes f join shapes p on p.name = f.name "
                            "and p.relnamespace = pg_my_temp_schema() "
                            "where f.relnamespace = %2 order by f.name collate \"C\""_s.arg(
                                soShapesQuery(schema + u", pg_my_temp_schema()"_s), schema));
        QList<QPair<QString, bool>> found;
        bool versionTable = false;
        while (query.next()) {
            const QString name = query.value(1).toString();
            const bool same = query.value(2).toBool();
            found.append({soKindWord(query.value(0).toString()) + u' ' + name, same});
            // A control table of another shape is not looked into: its row could not be trusted to
            // mean the version, and the columns queried below might not exist.
            versionTable = versionTable || (name == u"control" && same);
        }
        // All rows have been read by now. The form has to go before the user's table is touched,
        // and the pinned search path comes back with it.
        savepoint.Rollback();
        // Filled before the mark existed: the workstation's version table with its row, read
        // only once the catalog shows it is a plain table of the catalog's types.
        if (!survey.mark && versionTable) {
            const QString control = u"control"_s;
            // Not an EDatabaseError, so it passes the handler below with its own wording.
            if (const QString refusal = UserTableReadRefusal(db, control); !refusal.isEmpty())
                throw Exception(refusal);
            // ONLY keeps out tables that inherit from this one; neither the lock nor the check
            // covered them.
            survey.workstationDatabase =
                PgValue(db, u"select count(*) from only %1 where systemid = 'SYS' "
                            "and varname = 'SCHEMA_VERSION'"_s.arg(WorkstationName(control)))
                    .toInt() > 0;
        }
        survey.workstationDatabase = survey.workstationDatabase || survey.mark.has_value();
        // In a database not known as the workstation's, every object under one of its names is a
        // clash, even with equal columns. In a known one, only those of a different shape are.
        for (const auto &[object, same] : found) {
            if (!same || !survey.workstationDatabase)
                survey.clashes.append(object);
        }
        // The move's routines are known by the mark alone, never by their names; one under
        // their name that the login cannot drop is another's, and never called either.
        const QStringList routines =
            survey.mark ? EndUserLoginFunctionsOfOthers(db) : EndUserLoginFunctionsPresent(db);
        for (const QString &routine : routines)
            survey.clashes.append(soKindWord(u"proc"_s) + u' ' + routine);
    } catch (const EDatabaseError &e) {
        throw Exception(u"Не удается сверить объекты базы данных со схемой данных %1 (нужно "
                        "право создавать временные таблицы, TEMPORARY): %2"_s.arg(
                            soProductName(), e.Message()));
    }
    return survey;
}

// Words the survey for the user. In a known database the cause is differing columns, with a remark
// on functions added when a routine is among the clashes; in an unknown one the cause is the
// missing mark. At most limit clashes are named.
QString ClashRefusal(const TProgramObjectSurvey &survey, const QString &database, int limit)
{
    const QString why =
        survey.workstationDatabase
            ? u"Их столбцы не совпадают со схемой данных %1 версии %2%3."_s.arg(soProductName())
                  .arg(kSchemaVersion)
                  .arg(survey.clashes.filter(soKindWord(u"proc"_s) + u' ').isEmpty()
                           ? QString()
                           : u", а функции созданы не мастером переноса"_s)
            : u"База данных не отмечена как база данных %1, поэтому ее объекты с такими "
              "именами не считаются объектами %1."_s.arg(soProductName());
    // The arguments are passed in one call, which replaces all markers in one pass; with chained
    // calls a database name containing %2 would itself be filled in.
    return u"Перенос в базу данных %1 невозможен: в ней есть объекты других программ с именами "
           "объектов %2: %3. %4 Ничего не удалено. Перенос в эту базу данных будет возможен, "
           "когда эти объекты будут удалены, или выберите другую базу данных."_s.arg(
               database, soProductName(), ShortList(survey.clashes, limit), why);
}

// The scripts are parsed on the first call and the list is kept for the life of the process.
const QList<TSchemaObject> &ProgramSchemaObjects()
{
    static const QList<TSchemaObject> objects = soReadForm();
    return objects;
}

bool IsProgramObject(TSchemaObjectKind kind, const QString &name)
{
    return ProgramSchemaObjects().contains(TSchemaObject{kind, name});
}

// Gives at most one statement per kind. Objects dropped in one statement may depend on each other,
// so foreign keys between the tables do not stop it. Without CASCADE, the server refuses the drop
// when an object outside the list depends on a listed one.
QStringList ProgramObjectDrops()
{
    QStringList drops;
    // Views go first because they depend on tables, and sequences last because column defaults may
    // use them.
    for (const auto &[kind, word] : {std::pair{TSchemaObjectKind::View, u"view"_s},
                                     std::pair{TSchemaObjectKind::Table, u"table"_s},
                                     std::pair{TSchemaObjectKind::Sequence, u"sequence"_s}}) {
        QStringList names;
        for (const TSchemaObject &object : ProgramSchemaObjects()) {
            if (object.kind == kind)
                names.append(WorkstationName(object.name));
        }
        // A drop without names is a syntax error, so a kind with no objects gives no statement.
        if (!names.isEmpty())
            drops.append(u"drop %1 if exists %2"_s.arg(word, names.join(u", "_s)));
    }
    return drops;
}

// Lists everything outside the system and temporary schemas that is not the workstation's, its
// schema first. Standalone composite types come from pg_class as 'c', so the pg_type part leaves
// composites out. An extension installed in pg_catalog is filtered out with that schema.
QStringList OtherObjects(const QSqlDatabase &db)
{
    // Parts of an object depend on it internally ('i': an identity's sequence, an array type),
    // automatically ('a': a serial's sequence) or as an extension's members ('e').
    static const QString sql = uR"(
        select o.code, o.schema, o.name, o.schema = %1 from (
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
        order by o.schema = %1 desc, o.schema collate "C",
                 case o.code when 'r' then 1 when 'p' then 1 when 'f' then 2 when 'v' then 3
                             when 'm' then 4 when 'S' then 5 when 'c' then 6 when 'type' then 6
                             when 'proc' then 7 when 'schema' then 8 else 9 end,
                 o.name collate "C")"_s;
    const bool marked = ReadDatabaseMark(db).has_value();
    QSqlQuery query(db);
    // Fills both %1 markers. The percent signs of the LIKE patterns are followed by a quote or
    // nothing numeric, so arg leaves them alone.
    RunStatement(query, sql.arg(PgLiteral(WorkstationSchema())));
    QStringList found;
    while (query.next()) {
        const QString code = query.value(0).toString();
        const QString schema = query.value(1).toString();
        const QString name = query.value(2).toString();
        const bool current = query.value(3).toBool();
        // Only the workstation's own schema is matched against the list: a table of the same name
        // in another schema is someone else's.
        if (current && soIsProgramObject(code, name, marked))
            continue;
        // A table t of another schema x is shown as x.t, one of the workstation's schema as t.
        // Schemas and extensions are shown by their bare names.
        const bool qualified = !current && code != u"schema" && code != u"extension";
        found.append(soKindWord(code) + u' ' + (qualified ? schema + u'.' + name : name));
    }
    return found;
}

// Returns an empty text when the table may be read, otherwise the reasons in words. Call it inside
// an open transaction and read the table in that same one: the lock keeps the table's definition
// from changing between check and read, and the server accepts LOCK TABLE only in a transaction
// block.
QString UserTableReadRefusal(QSqlDatabase &db, const QString &table)
{
    const QString name = WorkstationName(table);
    {
        // A table another session is changing (its lock conflicts) is not waited for.
        TPgSavepoint savepoint(db);
        try {
            PgExecStatements(db, {u"lock table only %1 in access share mode nowait"_s.arg(name)});
        } catch (const EDatabaseError &e) {
            // On a lost connection neither the rollback nor the query for the database name could
            // work, so the caller gets the error itself.
            if (e.ConnectionLost())
                throw;
            // Must come before the message is built: after the failed lock the server refuses
            // further statements, including the one that asks for the database name.
            savepoint.Rollback();
            return u"Таблицу %1 базы данных %2 мастер не читает: %3. Ничего не изменено; повторите "
                   "позже."_s.arg(table, PgValue(db, u"select current_database()"_s).toString(),
                                  e.NativeCode() == u"55P03" ? u"ее сейчас изменяет другой сеанс"_s
                                                             : e.Message().section(u'\n', 0, 0));
        }
        // Releasing keeps the lock until the transaction ends; rolling back to the savepoint would
        // give it up.
        savepoint.Release();
    }
    QSqlQuery query(db);
    // Reads only the catalog, so nothing the table's owner defined runs. The list of column types
    // is null when all of them belong to pg_catalog, which is how the test below tells that there
    // is nothing to report.
    RunStatement(query,
                 u"select c.relkind::text, exists (select 1 from pg_rewrite w "
                 "where w.ev_class = c.oid), row_security_active(c.oid), "
                 "(select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), "
                 "', ' order by a.attnum) from pg_attribute a join pg_type t "
                 "on t.oid = a.atttypid where a.attrelid = c.oid and a.attnum > 0 "
                 "and not a.attisdropped and t.typnamespace <> 'pg_catalog'::regnamespace), "
                 "current_database() from pg_class c where c.oid = to_regclass(:n)"_s,
                 {{u"n"_s, name}});
    if (!query.next())
        return u"Таблицы %1 в базе данных нет. Ничего не изменено."_s.arg(table);
    QStringList found;
    const QString kind = query.value(0).toString();
    if (kind != u"r")
        found << u"это не таблица, а %1"_s.arg(soKindWord(kind));
    if (query.value(1).toBool())
        found << u"на ней есть правила (RULE)"_s;
    if (query.value(2).toBool())
        found << u"ее защищают правила доступа к строкам (ROW LEVEL SECURITY), которые "
                 "действовали бы для мастера"_s;
    if (!query.value(3).isNull())
        found << u"ее столбцы не встроенных типов сервера: %1"_s.arg(query.value(3).toString());
    if (found.isEmpty())
        return {};
    return u"Таблицу %1 базы данных %2 мастер не читает: %3. То, что задали пользователи базы "
           "данных (представление, правило, тип и его приведения, правила доступа к строкам), "
           "выполнялось бы с правами мастера. Ничего не изменено."_s.arg(
               table, query.value(4).toString(), found.join(u"; "_s));
}

// With a limit of 3, the items a, b, c, d, e give "a, b, c и еще 2"; a list no longer than the
// limit is given whole.
QString ShortList(const QStringList &items, int limit)
{
    if (items.size() <= limit)
        return items.join(u", "_s);
    return items.mid(0, limit).join(u", "_s) + u" и еще %1"_s.arg(items.size() - limit);
}

} // namespace tarn
