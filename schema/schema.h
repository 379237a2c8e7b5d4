#pragma once

#include <QString>

class QSqlDatabase;

namespace tarn {

// The schema version the program and its database agree on.
inline constexpr int kSchemaVersion = 86;

// Creates the tables of the file database with their seed rows on an open, empty SQLite
// connection, in one transaction; the connection has the program's functions and collations
// registered (RegisterSqliteFunctions). Throws Exception with the failing statement's error.
void CreateSqliteSchema(QSqlDatabase &db);

// Creates the same tables and seed rows, in their server form (the migration wizard's scripts),
// on an open connection to an empty PostgreSQL database, in one transaction. Throws Exception
// with the failing statement's error.
void CreatePostgresSchema(QSqlDatabase &db);

// Creates a new SQLite database file at path from the schema. An existing file is refused.
void CreateSqliteDatabaseFile(const QString &path);

} // namespace tarn
