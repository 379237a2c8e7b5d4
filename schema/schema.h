#pragma once

#include <foundation/data/db_kind.h>

#include <QList>
#include <QString>

class QSqlDatabase;

namespace tarn {

class TSchemaRenderer;

// The schema version the program and its database agree on.
inline constexpr int kSchemaVersion = 86;

// The routines a server database filled by the migration wizard carries for the workstation: they
// end a deleted user's access to the database and, where nothing else needs it, the login of his
// role, taking one text, the role's name. The wizard makes them (migration/user_login_function.h);
// the user administration calls the first, which checks the program's users and calls the second.
inline constexpr char kEndUserLoginFunction[] = "tarn_end_user_login";
inline constexpr char kEndRoleAccessFunction[] = "tarn_end_role_access";

// One family of the schema ("020_locks.sql") rendered for one kind of database.
struct TSchemaScript
{
    QString fileName;
    QString sql;
};

// Every family of the schema rendered by renderer, in the order they run (by file name).
// Throws EFileError when a family cannot be read or rendered.
QList<TSchemaScript> SchemaScripts(const TSchemaRenderer &renderer);
// One family by its file name ("201_transfer_order_types.sql"); EFileError when there is none.
TSchemaScript SchemaScript(const TSchemaRenderer &renderer, const QString &fileName);
// The server form, as the migration wizard creates the tables of a new server database.
QList<TSchemaScript> PostgresSchemaScripts();

// Runs the statements of scripts in order on an open, empty database, in one transaction.
// Throws Exception naming the family of the failing statement.
void CreateSchema(QSqlDatabase &db, const QList<TSchemaScript> &scripts);

// Creates the tables of the file database with their seed rows on an open, empty SQLite
// connection, in one transaction; the connection has the program's functions and collations
// registered (RegisterSqliteFunctions). Throws Exception with the failing statement's error.
void CreateSqliteSchema(QSqlDatabase &db);

// Creates the same tables and seed rows, in their server form, on an open connection to an
// empty PostgreSQL database, in one transaction. Throws Exception with the failing statement's
// error.
void CreatePostgresSchema(QSqlDatabase &db);

// Creates a new SQLite database file at path from the schema. An existing file is refused.
void CreateSqliteDatabaseFile(const QString &path);

// Adds, on the calling thread's data module, the columns a database made by an earlier program
// lacks (the lock holder's mark), then runs again the seed families it may lack rows of (order
// copy statements, the unknown file's kind); each statement adds only what is missing, so a
// current database is left as it is. One transaction; throws EDatabaseError naming the failing
// statement.
void UpdateShippedCatalog();

// A column a family gained after databases had been made by it, with its type as both kinds
// write it.
struct TAddedColumn
{
    const char16_t *Table;
    const char16_t *Column;
    const char16_t *Type;
};
// Every such column: a database that lacks one was made by an earlier program.
QList<TAddedColumn> ColumnsAddedLater();

} // namespace tarn
