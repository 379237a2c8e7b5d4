/*
 * Turns the embedded SQL families into the statements of one database kind and runs them, either
 * to build a new database or to bring an existing one up to date. A family is read from the
 * resources, rendered by TSchemaRenderer, cut up by SplitSqlScript and run statement by statement
 * inside a transaction. Creation ends in CreateSchema, which rolls back on failure, while
 * UpdateShippedCatalog opens its own transaction on the data module's connection. A SQLite
 * connection needs its functions and collations registered before the first statement runs.
 */
#include "schema.h"

#include "schema_renderer.h"
#include "sql_script.h"

#include <foundation/data/column_info.h>
#include <foundation/data/db_kind.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

// The schema's families live in a static library's resources, registered here as well as by
// the build's own initializer; Q_INIT_RESOURCE works only outside a namespace.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schema_families);
}

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The one source of every family, as the build embeds it.
static QString schemaFamilyFolder()
{
    return u":/schema/sql"_s;
}

static TSchemaScript renderSchemaFamily(const TSchemaRenderer &renderer, const QString &fileName)
{
    QFile file(schemaFamilyFolder() + u'/' + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удается прочитать схему базы данных %1"_s.arg(fileName));
    return {fileName, renderer.Render(QString::fromUtf8(file.readAll()), fileName)};
}

QList<TSchemaScript> SchemaScripts(const TSchemaRenderer &renderer)
{
    initSchemaResources();
    // Sorting by name sets the run order, so the numeric prefixes matter: "020_locks.sql" runs
    // before "201_transfer_order_types.sql".
    const QStringList names =
        QDir(schemaFamilyFolder()).entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
    // An empty list would otherwise let CreateSchema commit a database without a single table.
    if (names.isEmpty())
        throw EFileError(u"Не найдены скрипты схемы базы данных %1"_s.arg(schemaFamilyFolder()));
    QList<TSchemaScript> scripts;
    for (const QString &name : names)
        scripts.append(renderSchemaFamily(renderer, name));
    return scripts;
}

TSchemaScript SchemaScript(const TSchemaRenderer &renderer, const QString &fileName)
{
    // Registered here too, because UpdateShippedCatalog gets here without going through
    // SchemaScripts.
    initSchemaResources();
    return renderSchemaFamily(renderer, fileName);
}

QList<TSchemaScript> PostgresSchemaScripts()
{
    return SchemaScripts(TSchemaRenderer(TDBKind::PostgreSQL));
}

static void execSchemaStatement(QSqlDatabase &db, const QString &statement, const QString &file)
{
    QSqlQuery query(db);
    try {
        RunStatement(query, statement);
    } catch (const EDatabaseError &e) {
        // Adds the family's file name to the error and hands the statement along; CreateSchema
        // passes this exception on unchanged.
        throw EDatabaseError(
            u"Ошибка при создании схемы базы данных (%1): %2"_s.arg(file, e.Message()), statement);
    }
}

// The failure that stopped the schema is the one to tell.
static void rollbackSchemaQuietly(TDbConnection &connection) noexcept
{
    // Nothing may leave this function: it is noexcept, so an escaping exception would end the
    // program.
    try {
        connection.RollbackTransaction();
    } catch (...) {
    }
}

void CreateSchema(QSqlDatabase &db, const QList<TSchemaScript> &scripts)
{
    // Wraps a failure to begin or commit, which belongs to no single family and so names none.
    const auto failed = [](const Exception &e) {
        return Exception(u"Ошибка при создании схемы базы данных: %1"_s.arg(e.Message()));
    };
    TDbConnection &connection = *TDbConnection::ForConnection(db.connectionName());
    try {
        connection.BeginTransaction();
    } catch (const EDatabaseError &e) {
        throw failed(e);
    }
    try {
        for (const TSchemaScript &script : scripts) {
            for (const QString &statement : SplitSqlScript(script.sql))
                execSchemaStatement(db, statement, script.fileName);
        }
    } catch (...) {
        // The rollback handles its own exceptions inside, so the bare throw still passes on the
        // error that stopped the schema.
        rollbackSchemaQuietly(connection);
        throw;
    }
    try {
        connection.CommitTransaction();
    } catch (const EDatabaseError &e) {
        rollbackSchemaQuietly(connection);
        throw failed(e);
    }
}

void CreateSqliteSchema(QSqlDatabase &db)
{
    CreateSchema(db, SchemaScripts(TSchemaRenderer(TDBKind::SQLite)));
}

void CreatePostgresSchema(QSqlDatabase &db)
{
    CreateSchema(db, PostgresSchemaScripts());
}

void CreateSqliteDatabaseFile(const QString &path)
{
    if (QFile::exists(path))
        throw EFileError(u"Файл базы данных %1 уже существует"_s.arg(path));
    // A fresh UUID keeps the name unique; addDatabase would replace a connection already
    // registered under the same name.
    const QString connection =
        u"tarn-schema-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The inner block ends the life of db before removeDatabase below, since Qt expects no
        // handle to the connection to be left by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw EFileError(
                u"Не удается создать файл базы данных %1: %2"_s.arg(path, db.lastError().text()));
        try {
            // Columns name the connection's own collations, which must exist to be declared.
            RegisterSqliteFunctions(db);
            CreateSqliteSchema(db);
        } catch (...) {
            // The file is closed first and then deleted, so that a half-built database does not
            // make the next call for this path fail the existence check above.
            db.close();
            QFile::remove(path);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QList<TAddedColumn> ColumnsAddedLater()
{
    // The type goes into the alter statement as written, without the renderer, so a {word} of the
    // schema's notation would not be translated here.
    return {
        {u"locks", u"holder_mark", u"varchar(63)"},
    };
}

// A database made by an earlier program gets each column it lacks.
static void addMissingColumns(const QSqlDatabase &db)
{
    bool added = false;
    for (const TAddedColumn &column : ColumnsAddedLater()) {
        // The catalog asked now: the table's record, never a statement that could fail.
        if (db.record(QString::fromUtf16(column.Table)).contains(QString::fromUtf16(column.Column)))
            continue;
        ExecSQL(u"alter table %1 add column %2 %3"_s.arg(QString::fromUtf16(column.Table),
                                                         QString::fromUtf16(column.Column),
                                                         QString::fromUtf16(column.Type)));
        added = true;
    }
    if (added)
        ClearColumnInfoCache();
}

void UpdateShippedCatalog()
{
    // The families written to be run again: every statement guards its own rows.
    static const QStringList families = {u"525_shipped_catalog_additions.sql"_s};
    // The false argument keeps Qt from opening the connection if it is closed.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    const TSchemaRenderer renderer(DbKindOf(db));
    TTransactionScope transaction;
    // Columns come before the families, whose statements can then name them.
    addMissingColumns(db);
    for (const QString &family : families) {
        for (const QString &statement : SplitSqlScript(SchemaScript(renderer, family).sql))
            ExecSQL(statement);
    }
    transaction.Commit();
}

} // namespace tarn
