#pragma once

class QSqlDatabase;

namespace tarn {

// The kind of a database. The numbers are those stored settings and older code know: 0 was
// the file database, 1 the server database.
enum class TDBKind : int {
    SQLite = 0,     // setting CurrentDB "ACCESS": the file database
    PostgreSQL = 1, // setting CurrentDB "SQLSERVER": the server database
    Other = 2,      // any other driver: no dialect, no catalog
};

// The kind of an open connection, by its driver.
TDBKind DbKindOf(const QSqlDatabase &db);

} // namespace tarn
