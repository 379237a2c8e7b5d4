/*
 * Copies file bodies and signatures between database columns and disk files in pieces, so that the
 * client need not hold a whole value in memory. SaveColumnToFile and LoadColumnFromFile turn a
 * TBodyColumn into a table and a column and then branch by database kind. PostgreSQL goes through
 * a temporary large object, SQLite through an incremental blob handle. Statements run through
 * FsExec on the calling thread's connection, and writes to the database sit in a transaction that
 * is committed only after the last piece.
 */
#include "file_body_io.h"

#include <foundation/data/db_kind.h>
#include <foundation/db/statement.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sqlite_handle.h>
#include <foundation/dm/transaction.h>
#include <foundation/system/file_utils.h>

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <climits>

#include <sqlite3.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// 1048576 bytes. The PostgreSQL save loop takes a chunk shorter than this as the end of the value,
// so the length it asks for and the length it compares with must stay the same.
static constexpr qint64 kBodyChunkSize = 1 << 20;

// Hands out the connection as it is, without opening a closed one, and throws when the thread has
// no data module.
static QSqlDatabase fsDatabase()
{
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Нет модуля данных потока"_s);
    return QSqlDatabase::database(du->Connection(), false);
}

// Forward-only has to be set before the statement runs to take effect; it spares the driver from
// caching rows. The result stands before its first row, so callers call next() first.
QSqlQuery FsExec(const QString &sql, const QVariantMap &binds)
{
    QSqlQuery query(fsDatabase());
    query.setForwardOnly(true);
    RunStatement(query, sql, binds);
    return query;
}

// Together with fsColumnOf this splits the enum in two: FilesSign gives files.file_sign, ArhBody
// gives files_arh.file_body. Identifiers cannot be bound, so these fixed names are what gets
// concatenated into the SQL.
static QString fsTableOf(TBodyColumn column)
{
    return column == TBodyColumn::FilesBody || column == TBodyColumn::FilesSign ? u"files"_s
                                                                                : u"files_arh"_s;
}

static QString fsColumnOf(TBodyColumn column)
{
    return column == TBodyColumn::FilesBody || column == TBodyColumn::ArhBody ? u"file_body"_s
                                                                              : u"file_sign"_s;
}

static bool fsIsPostgres()
{
    return DbKindOf(fsDatabase()) == TDBKind::PostgreSQL;
}

static void fsOpenSaveFile(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось создать файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

// A short write counts as a failure too, so a truncated file never gets as far as the commit.
static void fsWriteChunk(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw EFileError(u"Не удалось записать файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

// QSaveFile puts its temporary file in the target's place only here; if an exception comes
// earlier, an existing target stays as it was.
static void fsCommitSaveFile(QSaveFile &file)
{
    if (!file.commit())
        throw EFileError(u"Не удалось записать файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

// The server copies the value into a large object once; the client then reads it chunk by
// chunk. The transaction makes the server drop the object even when this process dies.
static bool fsSavePgColumn(const QString &table, const QString &column, qint64 fileId,
                           const QString &target, const TBodyCancelled &cancelled)
{
    TTransactionScope transaction;
    QSqlQuery made = FsExec(u"select lo_from_bytea(0, "_s + column + u") from "_s + table +
                                u" where file_id = :id and "_s + column + u" is not null"_s,
                            {{u"id"_s, fileId}});
    // A missing row and a null value both end here, before the target file is touched.
    if (!made.next())
        return false;
    const qint64 oid = made.value(0).toLongLong();
    made.finish();
    TReplacingFile file(target);
    // A value of 2.5 MiB arrives as 1, 1 and 0.5 MiB, and the short piece ends the loop. One of
    // exactly 2 MiB needs a third read, which returns nothing.
    for (qint64 offset = 0;; offset += kBodyChunkSize) {
        if (cancelled && cancelled())
            throw EAbort();
        // lo_get takes its length as a 4-byte integer and its offset as an 8-byte one, hence the
        // cast on the length alone.
        QSqlQuery chunk = FsExec(u"select lo_get(:oid, :offset, :length)"_s,
                                 {{u"oid"_s, oid},
                                  {u"offset"_s, offset},
                                  {u"length"_s, static_cast<int>(kBodyChunkSize)}});
        const QByteArray bytes = chunk.next() ? chunk.value(0).toByteArray() : QByteArray();
        file.Write(bytes);
        if (bytes.size() < kBodyChunkSize)
            break;
    }
    // Without the unlink, the commit below would leave the large object in the database for good.
    FsExec(u"select lo_unlink(:oid)"_s, {{u"oid"_s, oid}});
    file.Commit();
    transaction.Commit();
    return true;
}

// The handle of the thread's connection (the system SQLite, which we link as well).
static sqlite3 *fsSqliteHandle()
{
    return SqliteHandle(fsDatabase());
}

static void fsCheckSqlite(sqlite3 *connection, int rc, const QString &table, const QString &column)
{
    if (rc != SQLITE_OK)
        throw EDatabaseError(u"Ошибка базы данных (%1.%2): %3"_s.arg(
            table, column, QString::fromUtf8(sqlite3_errmsg(connection))));
}

// An open incremental-I/O handle on one value of the thread's SQLite connection; closed when
// left. The value is addressed by rowid: file_id is the integer primary key of both tables.
class TFsSqliteBlob final
{
public:
    // The row must exist and hold a value, as SQLite refuses to open a blob handle on null. The
    // save path therefore checks for null first, and the load path stores zeros first.
    TFsSqliteBlob(const QString &table, const QString &column, qint64 fileId, bool forWrite)
        : m_connection(fsSqliteHandle())
        , m_table(table)
        , m_column(column)
    {
        const int rc =
            sqlite3_blob_open(m_connection, "main", table.toUtf8().constData(),
                              column.toUtf8().constData(), fileId, forWrite ? 1 : 0, &m_blob);
        // A throwing constructor gets no destructor call, so the handle has to be closed here.
        if (rc != SQLITE_OK) {
            sqlite3_blob_close(m_blob); // the handle may be set even on failure
            m_blob = nullptr;
            fsCheckSqlite(m_connection, rc, m_table, m_column);
        }
    }
    ~TFsSqliteBlob() { sqlite3_blob_close(m_blob); }
    Q_DISABLE_COPY_MOVE(TFsSqliteBlob)

    qint64 Size() const { return sqlite3_blob_bytes(m_blob); }
    void Read(char *into, int size, int offset) const
    {
        fsCheckSqlite(m_connection, sqlite3_blob_read(m_blob, into, size, offset), m_table,
                      m_column);
    }
    // Incremental writes cannot change the length of a value, and a range past its end is an
    // error; the value must already have its final size.
    void Write(const char *from, int size, int offset) const
    {
        fsCheckSqlite(m_connection, sqlite3_blob_write(m_blob, from, size, offset), m_table,
                      m_column);
    }

private:
    sqlite3 *m_connection; // not owned
    sqlite3_blob *m_blob = nullptr;
    QString m_table;
    QString m_column;
};

// length() of a BLOB is answered from the record header, without reading the value.
static bool fsSaveSqliteColumn(const QString &table, const QString &column, qint64 fileId,
                               const QString &target, const TBodyCancelled &cancelled)
{
    QSqlQuery present =
        FsExec(u"select length("_s + column + u") from "_s + table + u" where file_id = :id"_s,
               {{u"id"_s, fileId}});
    // Only null or a missing row yields false. A value of length 0 goes on and produces an empty
    // file.
    if (!present.next() || present.isNull(0))
        return false;
    // Ends the select, so that it is no longer active while the blob handle reads the same row.
    present.finish();
    TReplacingFile file(target);
    {
        const TFsSqliteBlob blob(table, column, fileId, false);
        const qint64 size = blob.Size();
        QByteArray chunk(static_cast<qsizetype>(qMin(size, kBodyChunkSize)), Qt::Uninitialized);
        for (qint64 offset = 0; offset < size; offset += kBodyChunkSize) {
            if (cancelled && cancelled())
                throw EAbort();
            // The last piece is cut to what remains: with 2.5 MiB, the offset of 2 MiB gives a
            // length of 0.5 MiB. The casts to int hold because SQLite reports blob sizes as int.
            const int length = static_cast<int>(qMin(size - offset, kBodyChunkSize));
            chunk.resize(length);
            blob.Read(chunk.data(), length, static_cast<int>(offset));
            file.Write(chunk);
        }
    }
    file.Commit();
    return true;
}

// A copy of what the database keeps: written without a sync (TReplacingFile); a send run
// takes out a body and a signature per document, mostly into scratch folders.
bool SaveColumnToFile(TBodyColumn column, qint64 fileId, const QString &target,
                      const TBodyCancelled &cancelled)
{
    // False means that there was nothing to save. A cancel leaves by EAbort instead, so callers
    // can tell the two apart.
    if (fsIsPostgres())
        return fsSavePgColumn(fsTableOf(column), fsColumnOf(column), fileId, target, cancelled);
    return fsSaveSqliteColumn(fsTableOf(column), fsColumnOf(column), fileId, target, cancelled);
}

static void fsOpenSource(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

// The updates here never insert, so a file_id without a row would otherwise pass unnoticed and the
// content would be lost.
static void fsCheckUpdated(const QSqlQuery &query, qint64 fileId)
{
    if (query.numRowsAffected() < 1)
        throw Exception(u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId));
}

// Collects the file in a temporary large object and lets the server assign it to the column in one
// update. An exception on the way rolls back both the object and the update.
static void fsLoadPgColumn(const QString &table, const QString &column, qint64 fileId,
                           QFile &source)
{
    TTransactionScope transaction;
    // Starts from an empty object that lo_put extends. An empty source skips the loop, and the
    // column then gets an empty value, not null.
    QSqlQuery made = FsExec(u"select lo_from_bytea(0, cast('' as bytea))"_s);
    made.next();
    const qint64 oid = made.value(0).toLongLong();
    made.finish();
    for (qint64 offset = 0; !source.atEnd(); offset += kBodyChunkSize) {
        const QByteArray bytes = source.read(kBodyChunkSize);
        // Nothing read although the end is not reached means a read error; going on would repeat
        // the same read without progress.
        if (bytes.isEmpty() && !source.atEnd())
            throw EFileError(u"Не удалось прочитать файл "_s + source.fileName());
        FsExec(u"select lo_put(:oid, :offset, :chunk)"_s,
               {{u"oid"_s, oid}, {u"offset"_s, offset}, {u"chunk"_s, bytes}});
    }
    const QSqlQuery update = FsExec(u"update "_s + table + u" set "_s + column +
                                        u" = lo_get(:oid) where file_id = :id"_s,
                                    {{u"oid"_s, oid}, {u"id"_s, fileId}});
    fsCheckUpdated(update, fileId);
    FsExec(u"select lo_unlink(:oid)"_s, {{u"oid"_s, oid}});
    transaction.Commit();
}

// The row gets a value of zeros of the file's size, which SQLite writes without holding it, and
// the file is then copied over it chunk by chunk. The (nested) transaction keeps the zeros from
// staying behind when the copy fails.
static void fsLoadSqliteColumn(const QString &table, const QString &column, qint64 fileId,
                               QFile &source)
{
    const qint64 size = source.size();
    // Blob offsets and lengths are int in SQLite, so a larger file is refused before the row is
    // changed.
    if (size > INT_MAX)
        throw EFileError(u"Файл "_s + source.fileName() + u" слишком велик для базы данных"_s);
    TTransactionScope transaction;
    const QSqlQuery update = FsExec(u"update "_s + table + u" set "_s + column +
                                        u" = zeroblob(:size) where file_id = :id"_s,
                                    {{u"size"_s, size}, {u"id"_s, fileId}});
    fsCheckUpdated(update, fileId);
    // For an empty file the zero-length value is already complete. Otherwise the blob handle lives
    // only in this block and is closed before the commit.
    if (size > 0) {
        const TFsSqliteBlob blob(table, column, fileId, true);
        QByteArray chunk(static_cast<qsizetype>(qMin(size, kBodyChunkSize)), Qt::Uninitialized);
        for (qint64 offset = 0; offset < size; offset += kBodyChunkSize) {
            const int length = static_cast<int>(qMin(size - offset, kBodyChunkSize));
            // A file that shrinks under us must not leave zeros posing as its bytes.
            if (source.read(chunk.data(), length) != length)
                throw EFileError(u"Не удалось прочитать файл "_s + source.fileName() + u": "_s +
                                 source.errorString());
            blob.Write(chunk.constData(), length, static_cast<int>(offset));
        }
    }
    transaction.Commit();
}

void LoadColumnFromFile(TBodyColumn column, qint64 fileId, const QString &source)
{
    // The source is opened before the database is touched, so a missing file changes nothing
    // there.
    QFile file(source);
    fsOpenSource(file);
    if (fsIsPostgres())
        fsLoadPgColumn(fsTableOf(column), fsColumnOf(column), fileId, file);
    else
        fsLoadSqliteColumn(fsTableOf(column), fsColumnOf(column), fileId, file);
}

// Copies through a QSaveFile, so a failure halfway leaves an existing target untouched and readers
// never see a partial copy under its name. An empty source gives an empty target.
void CopyFileReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    fsOpenSource(in);
    QSaveFile out(target);
    fsOpenSaveFile(out);
    KeepFileOwnerOnly(out);
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(kBodyChunkSize);
        if (bytes.isEmpty())
            throw EFileError(u"Не удалось прочитать файл "_s + source + u": "_s + in.errorString());
        fsWriteChunk(out, bytes);
    }
    fsCommitSaveFile(out);
}


} // namespace tarn
