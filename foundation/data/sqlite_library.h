#pragma once

// Kept statements and the file database's lists run straight on the SQLite C library through
// the statements of Qt's SQLite driver (sqlite_statement.h). A statement handle may only be
// used with the library that made it: the driver's. The distribution's plugin links the system
// libsqlite3, as we do, but nothing in the build guarantees it; so the first SQLite connection
// asks both (the version and the source id, through the driver's SQL and through our own
// calls) and the straight path is only taken when they are one library.

#include <QString>

class QSqlDriver;

namespace tarn {

// One SQLite library's identity.
struct TSqliteLibraryId
{
    QString Version;
    QString SourceId;

    bool operator==(const TSqliteLibraryId &) const = default;
};

// The library this program links, by its own calls.
TSqliteLibraryId LinkedSqliteLibrary();
// The library behind an open connection of Qt's SQLite driver, by SQL run through the driver;
// empty when the query fails.
TSqliteLibraryId DriverSqliteLibrary(const QSqlDriver &driver);

// Whether statements of Qt's SQLite driver may run straight on the linked library. Decided
// once per process on the first open SQLite driver it is asked with (the program asks at its
// first file database connection); when the libraries differ, the log says so and every kept
// statement runs through Qt.
bool SqliteStraightPathUsable(const QSqlDriver &driver);

// The decision, set by hand: Unset lets the next driver asked decide again. Answers the one
// it replaces. For tests that run a statement on both paths.
enum class TSqliteStraightPath { Unset, Usable, ThroughQt };
TSqliteStraightPath SetSqliteStraightPath(TSqliteStraightPath path);

} // namespace tarn
