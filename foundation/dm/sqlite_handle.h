#pragma once

class QSqlDatabase;
struct sqlite3;

namespace tarn {

// The C library's connection under an open connection of Qt's SQLite driver, for what the
// driver cannot do (functions of our own, streamed bodies, rows read without a QVariant each).
// Only usable with the C library the driver uses: the system SQLite, which we link as well.
// Throws EArgumentError for a connection that is not an open SQLite one.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

} // namespace tarn
