#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace tarn {

// Moving file bodies between disk files and the BLOB columns of the file store, on the calling
// thread's connection (DU()), outside the dataset core: a dataset keeps a row's values in
// memory, and bodies can be hundreds of megabytes.
//
// How much of a body is in memory at once:
// - PostgreSQL: a chunk (1 MB). The body passes through a server-side large object made and
//   dropped inside a (nested) transaction, so only chunks cross the connection.
// - SQLite: a chunk (1 MB), through SQLite's incremental BLOB I/O on the connection's own
//   handle: a stored row first gets a value of zeros of the file's size, which is then
//   overwritten chunk by chunk. Values are limited to 2 GB (SQLite's own limit is lower).
//   SQLite itself still assembles a whole row record whenever it writes a row whose value is
//   followed by other non-empty columns: writing such a body, or any later update of its row,
//   briefly holds about twice the body inside SQLite, whatever we bind.
// Files are always written under a temporary name beside the target and renamed into place,
// so a failure never leaves half a file under the target's name.

// A BLOB column of the file store. Code constants only: the table and column names are
// written into the statements.
enum class TBodyColumn {
    FilesBody, // files.file_body
    FilesSign, // files.file_sign
    ArhBody,   // files_arh.file_body
    ArhSign,   // files_arh.file_sign
};

// Prepares and runs a statement with ":name" binds on the thread's connection. A failure
// throws EDatabaseError with the driver's text and the statement.
QSqlQuery FsExec(const QString &sql, const QVariantMap &binds = {});

// Asked between the chunks of a body: true ends the copy (EAbort), leaving target untouched.
using TBodyCancelled = std::function<bool()>;

// Writes the column's value of the row to target, replacing it whole. False, with target
// untouched, when the row has no value there (null, or no row). Throws EFileError and
// EDatabaseError, EAbort when cancelled (asked before every chunk; on PostgreSQL after the
// server has copied the value into its large object).
bool SaveColumnToFile(TBodyColumn column, qint64 fileId, const QString &target,
                      const TBodyCancelled &cancelled = {});
// Replaces the column's value of the row with the bytes of source. A missing or unreadable
// source throws EFileError before the row is touched. On SQLite, a value is addressed by the rowid
// (file_id), inside a (nested) transaction.
void LoadColumnFromFile(TBodyColumn column, qint64 fileId, const QString &source);

// Copies source over target through a temporary file beside target and a rename. A missing
// source throws EFileError naming it.
void CopyFileReplacing(const QString &source, const QString &target);

} // namespace tarn
