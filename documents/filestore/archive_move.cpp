/*
 * Moves file bodies from the database to the disk archive in batches, the rows of files first and
 * then those of files_arh. Each file is written to disk and its row changed within one
 * transaction. A moved row no longer meets the condition that selected it, which both advances the
 * loop and lets a later run continue where an earlier one stopped.
 */
#include "archive_move.h"

#include "file_archive_paths.h"
#include "file_body_io.h"
#include "file_store.h"

#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr int kMoveBatchSize = 100;

static int fsCount(const QString &sql)
{
    QSqlQuery query = FsExec(sql);
    return query.next() ? query.value(0).toInt() : 0;
}

// The ids are collected in full before a move starts, so no select is still being read while the
// rows it covers are updated.
static QList<qint64> fsBatch(const QString &sql)
{
    QList<qint64> ids;
    QSqlQuery query = FsExec(sql, {{u"limit"_s, kMoveBatchSize}});
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}

static void fsMoveOneToDisk(qint64 fileId, bool live, const QString &root, QString &lastFolder)
{
    const QString path = GetArchiveFilePath(root, fileId);
    const QString folder = QFileInfo(path).absolutePath();
    // Ids arrive in ascending order and a hundred neighbours share a folder, so remembering the
    // last one saves repeated mkpath calls: 12300 to 12399 need a single call.
    if (folder != lastFolder) {
        if (!QDir().mkpath(folder))
            throw EFileError(u"Не удалось создать папку "_s + QDir::toNativeSeparators(folder));
        lastFolder = folder;
    }
    TTransactionScope transaction;
    ExtractStoredFile(fileId, path, false, false);
    const QVariantMap id{{u"id"_s, fileId}};
    if (live) {
        // The insert must come before the update, which clears the file_sign copied here. It sets
        // no file_body, so the new row is not meant for the files_arh stage.
        FsExec(u"insert into files_arh (file_id, file_sign, move_hdd) "
               "select file_id, file_sign, 'Y' from files where file_id = :id"_s,
               id);
        FsExec(u"update files set file_body = null, file_sign = null, archived = 'Y' "
               "where file_id = :id"_s,
               id);
    } else {
        FsExec(u"update files_arh set file_body = null, move_hdd = 'Y' where file_id = :id"_s, id);
    }
    transaction.Commit();
}

void MoveArchivedFilesToDisk(const TFileStoreProgress &progress)
{
    const QString root = GetArchiveRootFolder();
    if (!QDir().mkpath(root))
        throw EFileError(u"Не удалось создать папку "_s + QDir::toNativeSeparators(root));
    const int total =
        fsCount(u"select count(*) from files where archived = 'N' or archived is null"_s) +
        fsCount(u"select count(*) from files_arh where file_body is not null"_s);
    int done = 0;
    QString lastFolder;
    bool cancel = false;
    // There is no offset: each pass selects from the start, as moved rows have dropped out. With
    // 250 live files the batches are 100, 100 and 50, then files_arh follows.
    while (!cancel) {
        bool live = true;
        QList<qint64> ids = fsBatch(u"select file_id from files where archived = 'N' "
                                    "or archived is null order by file_id limit :limit"_s);
        if (ids.isEmpty()) {
            live = false;
            ids = fsBatch(u"select file_id from files_arh where file_body is not null "
                          "order by file_id limit :limit"_s);
        }
        if (ids.isEmpty())
            break;
        for (const qint64 id : std::as_const(ids)) {
            ++done;
            fsMoveOneToDisk(id, live, root, lastFolder);
        }
        if (progress) {
            progress(done, total, cancel,
                     live ? u"Перенос файлов в файловый архив"_s
                          : u" Перенос архива файлов в файловый архив"_s);
        }
    }
    SetControlVar(u"SYS"_s, ArhiveHDDVarName(), u"YES"_s);
}

} // namespace tarn
