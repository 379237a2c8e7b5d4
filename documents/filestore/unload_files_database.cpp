/*
 * Brings bodies from the disk archive back into files_arh, one file per transaction.
 * LoadFilesIntoDatabase checks the server, fixes the list of ids and hands each row still marked
 * as on disk to loadOne, which reports through optional callbacks. A callback that sets stop ends
 * the run, but files already loaded stay loaded. Since rows are chosen by move_hdd, a later run
 * continues with those that remain.
 */
#include "unload_files_database.h"

#include "file_archive_paths.h"
#include "file_body_io.h"

#include <foundation/db/server_facts.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The connection name serves only the space check; the statements go through FsExec on the calling
// thread's connection.
TUnloadFilesDataBase::TUnloadFilesDataBase(QString connectionName, QString archiveFolder)
    : m_connection(std::move(connectionName))
    , m_archiveFolder(std::move(archiveFolder))
{
}

int TUnloadFilesDataBase::GetArchiveSizeMB()
{
    // The folder is measured once and the result kept for later calls. Rounding is to the nearest
    // megabyte: 1572864 bytes are 1.5 MB and give 2.
    if (!m_archiveSizeMB) {
        const double mb = static_cast<double>(GetFolderSize(m_archiveFolder)) / 1024.0 / 1024.0;
        m_archiveSizeMB = static_cast<int>(std::lround(mb));
    }
    return *m_archiveSizeMB;
}

// Only a size-limited server edition is checked; PostgreSQL never is one.
bool TUnloadFilesDataBase::checkServerSpace()
{
    // The false keeps Qt from opening the connection if it is closed.
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.driverName() != u"QPSQL"_s || !IsSQLServerExpress(db))
        return true;
    const qint64 dataMB = GetSQLServerDataSizeMB(db);
    const qint64 freeMB = GetDataDriveFreeMB(db).value_or(0);
    const int archiveMB = GetArchiveSizeMB();
    WriteLog(u"Размер файлов БД - [%1] ; Архива файлов - [%2] ; Свободное место на диске - [%3]"_s
                 .arg(dataMB)
                 .arg(archiveMB)
                 .arg(freeMB));
    if (dataMB + archiveMB > 3584 &&
        !AskYes(u"SQL Express не поддерживает базы данных размером более 4 Гб. После загрузки "
                "файлов в БД она достигнет критического размера. Продолжить загрузку файлов?"_s))
        return false;
    const double needed = archiveMB * 1.3;
    WriteLog(u"Расчетное место для переноса файлов БД - [%1] "_s.arg(needed, 0, 'f', 6));
    if (needed > static_cast<double>(freeMB)) {
        throw Exception(u"Недостаточно дискового пространства для копирования файлов в базу "
                        "данных. Файлы не будут перемещены. \n\rРекомендуется создать базу данных "
                        "на другом диске и повторить процесс миграции сначала"_s);
    }
    return true;
}

void TUnloadFilesDataBase::loadOne(qint64 fileId, bool &stop)
{
    QString fileName = GetArchiveFilePath(m_archiveFolder, fileId);
    // Called before the existence check, so a path set by the handler is the one checked and
    // loaded.
    if (OnGetFileName)
        OnGetFileName(fileId, fileName);
    try {
        // A missing file is not an exception: the row keeps its mark, and the run goes on unless
        // the handler sets stop.
        if (!QFileInfo::exists(fileName)) {
            if (OnFileNotFound)
                OnFileNotFound(fileId, stop);
            else
                WriteLog(u"Файл дискового архива "_s + QDir::toNativeSeparators(fileName) +
                         u" не найден (file_id = %1)"_s.arg(fileId));
            return;
        }
        // Body and mode change together: either the row holds the body and says so, or
        // neither happened.
        TTransactionScope transaction;
        LoadColumnFromFile(TBodyColumn::ArhBody, fileId, fileName);
        FsExec(u"update files_arh set move_hdd = 'N' where file_id = :id"_s, {{u"id"_s, fileId}});
        transaction.Commit();
    } catch (const Exception &e) {
        // Without a handler the first failure ends the whole run; with one, the run continues
        // unless it sets stop.
        if (!OnError)
            throw;
        OnError(fileId, e, stop);
    }
}

bool TUnloadFilesDataBase::LoadFilesIntoDatabase()
{
    if (!checkServerSpace())
        return false;
    // The ids are collected and the query closed before loading, so no open select runs over rows
    // being updated.
    QList<qint64> ids;
    {
        QSqlQuery list =
            FsExec(u"select file_id from files_arh where move_hdd = 'Y' order by file_id"_s);
        while (list.next())
            ids.append(list.value(0).toLongLong());
    }
    for (qsizetype position = 0; position < ids.size(); ++position) {
        bool stop = false;
        // With 25 ids, progress is reported at 0, 10 and 20, so there is no closing call with 25.
        if (position % 10 == 0 && OnProgress)
            OnProgress(static_cast<int>(position), static_cast<int>(ids.size()), stop);
        const qint64 id = ids.at(position);
        // The mark is read again because it may have changed since the list was made; such a row
        // is skipped.
        QSqlQuery row =
            FsExec(u"select move_hdd from files_arh where file_id = :id"_s, {{u"id"_s, id}});
        if (!stop && row.next() && row.value(0).toString().trimmed() == u"Y"_s)
            loadOne(id, stop);
        if (stop)
            return false;
    }
    // Counted afresh, because missing or failed files still carry the mark. The setting is
    // switched off only when none is left.
    QSqlQuery left = FsExec(u"select count(*) from files_arh where move_hdd = 'Y'"_s);
    if (left.next() && left.value(0).toInt() == 0)
        SetControlVar(u"SYS"_s, ArhiveHDDVarName(), u"NO"_s);
    // True means the list was worked through, not that every file was loaded.
    return true;
}

} // namespace tarn
