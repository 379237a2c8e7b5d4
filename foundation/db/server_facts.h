#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QSqlDatabase;

namespace tarn {

// Facts about the database server behind an open connection, which the size checks of the
// workstation and the migration wizard build on. The server is PostgreSQL; the functions
// keep the names and answers of the SQL Server facts they stand in for, so that callers
// written for editions and releases need no second branch. PostgreSQL has one edition,
// without a size limit: it is reported as a full edition (class 2), never as Express, so
// no size check applies to it.
//
// Each function runs its statement on a query of its own on db, on the calling thread (the
// thread that owns db). "Database errors" below are EDatabaseError with the driver's text.

// The three leading numbers of a server version.
struct TServerVersion
{
    int majorNumber = 0;
    int minorNumber = 0;
    int thirdNumber = 0;

    bool operator==(const TServerVersion &) const = default;
};

// The engine edition SQL Server reports for a full (Enterprise) edition, which is what a
// PostgreSQL server is reported as.
inline constexpr int PgEngineEdition = 3;

// PgEngineEdition when the server says it is PostgreSQL. Throws Exception "Не удалось
// определить версию PostgreSQL." when it answers no row or something else; database errors pass.
int GetSQLServerEngineEdition(const QSqlDatabase &db);
// Edition class of an engine edition: 0 for 1 (desktop engine), 1 for 4 (Express), 2 otherwise.
int SQLServerEditionClass(int engineEdition);
// SQLServerEditionClass(GetSQLServerEngineEdition(db)): 2 for PostgreSQL. Throws as that does.
int GetSQLServerEdition(const QSqlDatabase &db);
// GetSQLServerEdition(db) == 1: false for PostgreSQL. Throws as that does.
bool IsSQLServerExpress(const QSqlDatabase &db);

// Size of the connection's database on disk in megabytes (1048576 bytes), rounded to the
// nearest whole number. Database errors pass.
qint64 GetSQLServerDataSizeMB(const QSqlDatabase &db);

// Free megabytes (rounded) for the server's data folder on the file system that holds it,
// measured on this computer. Empty when that cannot be known: the role may not read the
// server's data folder setting (only privileged roles may), the server runs on another
// computer (reached other than through a local socket or a loopback address), or the folder
// does not exist here. Database errors pass.
std::optional<qint64> GetDataDriveFreeMB(const QSqlDatabase &db);

// The server's version from server_version_num: for PostgreSQL 10 and later major and minor
// and 0 as the third number (15.18 gives 15, 18, 0); before 10 the three numbers of x.y.z.
// Empty when it cannot be read; never throws.
std::optional<TServerVersion> GetSQLServerVersion(const QSqlDatabase &db);
// The version of a server_version_num value such as 150018 or 90624.
TServerVersion PgServerVersionFromNumber(int versionNum);

// The release class of SQL Server's product version text: 0 unknown, 1 for 8.x, 2 for 9.x,
// 3 for 10.x with x below 50, 4 for 10.x with x from 50.
int SQLServerReleaseOf(const QString &productVersion);
// The first three numbers of SQL Server's product version text ("10.50.1600.1"; the third
// may end the text, as in "8.00.2039"). Empty when fewer than three numbers are read.
std::optional<TServerVersion> ParseSQLServerProductVersion(const QString &productVersion);

// The SQL Server release classes do not apply to PostgreSQL: always 0 (unknown), without
// asking the server.
int GetSQLServerRelease(const QSqlDatabase &db);

} // namespace tarn
