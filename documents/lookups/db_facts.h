#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class QSqlDatabase;

namespace tarn {

// The kind of database server behind the workstation's connection, its display name, the
// size of the database and the size limits that the main window checks. Calling thread's data
// module and connection.

// Database server kinds: the numbers older settings and the size tables know.
inline constexpr int kDBKindFile = 0;          // the file database
inline constexpr int kDBKindDesktopEngine = 1; // server desktop engine, 2 GB
inline constexpr int kDBKindExpress = 2;       // server express edition, 4 GB
inline constexpr int kDBKindUnlimited = 3;     // a server without a size limit (PostgreSQL)
inline constexpr int kDBKindExpress1050 = 4;   // server express edition 10.50, 10 GB

// Size limit and warning size in MB by kind; 0 means no limit (no size check). The limits are
// those of the engines the kinds were first numbered for (the 1 GB of the old file database,
// the editions' caps); SQLite and PostgreSQL have none near them, so no limit is enforced:
// the warning sizes below them only advise compaction.
inline constexpr std::array<int, 5> DBSizeLimitsMB{1024, 2048, 4096, 0, 10240};
inline constexpr std::array<int, 5> DBSizeWarningsMB{724, 1748, 3796, 0, 9940};

// Where a database of the kind and size stands: above the warning size it should be compacted
// (also far above the old limit: nothing ends for size). A kind without a limit or out of
// range is always fine.
enum class TDBSizeVerdict { Fine, NearLimit };
TDBSizeVerdict JudgeDatabaseSize(int kind, qint64 sizeMB);

// The kind of the calling thread's connection: kDBKindFile for the file database, the kind
// of the server's edition class otherwise (PostgreSQL: kDBKindUnlimited). A connection of
// no known kind answers kDBKindFile. Database errors pass.
int GetDBServerKind();
// The display name of the kind of the calling thread's connection, and "СУБД - " with it.
QString GetDBKindName();
QString GetDBKindCaption();
// Size of the connection's database in MB (1048576 bytes, rounded): for the file database the
// file of setting DatabaseFile (0 when it does not exist), for the server the size it reports.
qint64 GetDatabaseSizeMB(const QSqlDatabase &db);

} // namespace tarn
