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

// Creates a new SQLite database file at path from the schema. An existing file is refused.
void CreateSqliteDatabaseFile(const QString &path);

} // namespace tarn
