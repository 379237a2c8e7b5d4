#include "file_body_io.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>

#include <cstdio>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr qint64 kBodyChunkSize = 1 << 20;

static QSqlDatabase fsDatabase()
{
    const TDU *du = DU();
    if (!du)
        throw Exception(u"Нет модуля данных потока"_s);
    return QSqlDatabase::database(du->Connection(), false);
}

QSqlQuery FsExec(const QString &sql, const QVariantMap &binds)
{
    QSqlQuery query(fsDatabase());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError::FromQuery(query, sql);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!query.exec())
        throw EDatabaseError::FromQuery(query, sql);
    return query;
}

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

static void fsWriteChunk(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw EFileError(u"Не удалось записать файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

static void fsCommitSaveFile(QSaveFile &file)
{
    if (!file.commit())
        throw EFileError(u"Не удалось записать файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

// The server copies the value into a large object once; the client then reads it chunk by
// chunk. The transaction makes the server drop the object even when this process dies.
static bool fsSavePgColumn(const QString &table, const QString &column, qint64 fileId,
                           const QString &target)
{
    TTransactionScope transaction;
    QSqlQuery made = FsExec(u"select lo_from_bytea(0, "_s + column + u") from "_s + table +
                                u" where file_id = :id and "_s + column + u" is not null"_s,
                            {{u"id"_s, fileId}});
    if (!made.next())
        return false;
    const qint64 oid = made.value(0).toLongLong();
    made.finish();
    QSaveFile file(target);
    fsOpenSaveFile(file);
    for (qint64 offset = 0;; offset += kBodyChunkSize) {
        QSqlQuery chunk = FsExec(u"select lo_get(:oid, :offset, :length)"_s,
                                 {{u"oid"_s, oid}, {u"offset"_s, offset},
                                  {u"length"_s, static_cast<int>(kBodyChunkSize)}});
        const QByteArray bytes = chunk.next() ? chunk.value(0).toByteArray() : QByteArray();
        fsWriteChunk(file, bytes);
        if (bytes.size() < kBodyChunkSize)
            break;
    }
    FsExec(u"select lo_unlink(:oid)"_s, {{u"oid"_s, oid}});
    fsCommitSaveFile(file);
    transaction.Commit();
    return true;
}

static bool fsSaveSqliteColumn(const QString &table, const QString &column, qint64 fileId,
                               const QString &target)
{
    QSqlQuery read = FsExec(u"select "_s + column + u" from "_s + table +
                                u" where file_id = :id"_s,
                            {{u"id"_s, fileId}});
    if (!read.next() || read.isNull(0))
        return false;
    QSaveFile file(target);
    fsOpenSaveFile(file);
    {
        // Only this copy of the body stays alive while the file is written.
        const QByteArray bytes = read.value(0).toByteArray();
        read.finish();
        fsWriteChunk(file, bytes);
    }
    fsCommitSaveFile(file);
    return true;
}

bool SaveColumnToFile(TBodyColumn column, qint64 fileId, const QString &target)
{
    if (fsIsPostgres())
        return fsSavePgColumn(fsTableOf(column), fsColumnOf(column), fileId, target);
    return fsSaveSqliteColumn(fsTableOf(column), fsColumnOf(column), fileId, target);
}

static void fsOpenSource(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл "_s + file.fileName() + u": "_s +
                         file.errorString());
}

static void fsCheckUpdated(const QSqlQuery &query, qint64 fileId)
{
    if (query.numRowsAffected() < 1)
        throw Exception(u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId));
}

static void fsLoadPgColumn(const QString &table, const QString &column, qint64 fileId,
                           QFile &source)
{
    TTransactionScope transaction;
    QSqlQuery made = FsExec(u"select lo_from_bytea(0, cast('' as bytea))"_s);
    made.next();
    const qint64 oid = made.value(0).toLongLong();
    made.finish();
    for (qint64 offset = 0; !source.atEnd(); offset += kBodyChunkSize) {
        const QByteArray bytes = source.read(kBodyChunkSize);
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

void LoadColumnFromFile(TBodyColumn column, qint64 fileId, const QString &source)
{
    QFile file(source);
    fsOpenSource(file);
    if (fsIsPostgres()) {
        fsLoadPgColumn(fsTableOf(column), fsColumnOf(column), fileId, file);
        return;
    }
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray("", 0); // an empty file is an empty body, not a missing one
    if (file.error() != QFileDevice::NoError)
        throw EFileError(u"Не удалось прочитать файл "_s + source + u": "_s + file.errorString());
    file.close();
    const QSqlQuery update = FsExec(u"update "_s + fsTableOf(column) + u" set "_s +
                                        fsColumnOf(column) + u" = :body where file_id = :id"_s,
                                    {{u"body"_s, bytes}, {u"id"_s, fileId}});
    fsCheckUpdated(update, fileId);
}

void CopyFileReplacing(const QString &source, const QString &target)
{
    QFile in(source);
    fsOpenSource(in);
    QSaveFile out(target);
    fsOpenSaveFile(out);
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(kBodyChunkSize);
        if (bytes.isEmpty())
            throw EFileError(u"Не удалось прочитать файл "_s + source + u": "_s + in.errorString());
        fsWriteChunk(out, bytes);
    }
    fsCommitSaveFile(out);
}

bool RenameFileReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
           0;
}

} // namespace tarn
