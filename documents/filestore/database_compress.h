#pragma once

#include "archive_move.h"

#include <QString>

#include <functional>

class QSqlDatabase;

namespace tarn {

// Database maintenance: the clean-up of orphaned accounts, the move of file bodies to the disk
// archive when bodies are kept there, and the compaction of the file database. GUI thread, on
// its data module.

// Under the database lock TARN_UPDATE, with the hourglass cursor: DeleteOrphanAccounts in one
// transaction, MoveArchivedFilesToDisk with progress when GetArhiveHDDMode answers 2, then, for
// the file database, CompactAccessDatabase. False when the lock or the compaction was refused
// or the compaction failed: the user has been told why, and nothing may be reported as done.
// Failures of the first two are thrown.
bool CompressDatabase(const TFileStoreProgress &progress = {});

// Deletes accounts without an existing person, their sections, sections without account or
// person, and sections whose account and person do not match an account. In the caller's
// transaction. Needs tables accounts, persons and sections.
void DeleteOrphanAccounts();

// Compacts the file database of the main connection: reopens it exclusively (refused: a
// warning, nothing else), CompactSqliteDatabase, and reopens it shared. A failure of the
// compaction is shown as a warning; the database stays as it was. False after such a warning;
// true when compacted, and on the server, where there is nothing to do.
bool CompactAccessDatabase();

// Writes a consistent copy of the SQLite database of db (VACUUM INTO) as target, which must
// not exist: the file is made its owner's alone (0600) before the first byte goes in, as the
// database it copies holds every stored file. A failure removes it again and throws
// EFileError or EDatabaseError. The thread that owns the connection.
void VacuumIntoPrivateFile(const QSqlDatabase &db, const QString &target);

// Replaces a file by another in one step; false when refused.
using TReplaceFile = std::function<bool(const QString &from, const QString &to)>;

// Compacts the SQLite database of the open connection: the database is written with VACUUM
// INTO to a new file beside it (VacuumIntoPrivateFile), the connection is closed, the new file replaces the old one
// through replace (a rename by default), and the connection is opened again. The old file is
// never removed before its compacted copy is in place: a failure or a kill at any point
// leaves a complete database under its name (and at worst an orphaned copy beside it).
// Every other connection of the program is closed first (TConnectionRegistry::CloseAll: one
// that another thread holds open refuses the compaction with an Exception naming it).
// A refused replace removes the copy and throws EFileError; the VACUUM's failure throws
// EDatabaseError. Other database kinds: nothing. The thread that owns the connection.
void CompactSqliteDatabase(const QString &connectionName, const TReplaceFile &replace = {});

} // namespace tarn
