#include "database_compress.h"

#include "file_archive_paths.h"
#include "file_body_io.h"

#include <foundation/connection/dm.h>
#include <foundation/data/column_info.h>
#include <foundation/data/db_kind.h>
#include <foundation/db/statement.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The hourglass while maintenance runs; nothing without a GUI application.
class TFsBusyCursor final
{
public:
    TFsBusyCursor()
        : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TFsBusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    Q_DISABLE_COPY_MOVE(TFsBusyCursor)

private:
    bool m_set;
};

void DeleteOrphanAccounts()
{
    // The directories' tables may not be installed yet: nothing to clean then.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    for (const QString &table : {u"accounts"_s, u"persons"_s, u"sections"_s}) {
        if (!TableExists(db, table))
            return;
    }
    // Set-wise forms of the row-by-row clean-up: the same rows go, without quoting values.
    const QString orphanAccounts = u"select account_code from accounts where person_code is null "
                                   "or person_code not in (select person_code from persons)"_s;
    ExecSQL(u"delete from sections where account_code in ("_s + orphanAccounts + u')');
    ExecSQL(u"delete from accounts where account_code in ("_s + orphanAccounts + u')');
    ExecSQL(u"delete from sections where account_code is null or person_code is null"_s);
    ExecSQL(u"delete from sections where not exists (select 1 from accounts a "
            "where a.account_code = sections.account_code "
            "and a.person_code = sections.person_code)"_s);
}

void VacuumIntoPrivateFile(const QSqlDatabase &db, const QString &target)
{
    {
        // SQLite writes into an empty file as it finds it: its permissions are kept.
        QFile empty(target);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EFileError(u"Не удалось создать файл "_s + QDir::toNativeSeparators(target) +
                             u": "_s + empty.errorString());
    }
    QSqlQuery vacuum(db);
    try {
        RunStatement(vacuum, u"vacuum into :target"_s, {{u"target"_s, target}});
    } catch (const EDatabaseError &) {
        QFile::remove(target);
        throw;
    }
}

void CompactSqliteDatabase(const QString &connectionName, const TReplaceFile &replace)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (DbKindOf(db) != TDBKind::SQLite)
        return;
    // A connection left open on the old file would go on writing into it once the copy has
    // replaced it, and what it wrote would be lost: every other connection of the program is
    // closed first (the counter list's opens again on its next draw), or the compaction is
    // refused while another thread holds one.
    TConnectionRegistry &registry = ConnectionRegistry();
    registry.CloseAll(connectionName);
    const QString file = db.databaseName();
    // Beside the database, so the rename stays on one file system and is atomic.
    const QString copy = GetUniqueFileName(file + u".compact"_s);
    VacuumIntoPrivateFile(db, copy);
    registry.Close(connectionName);
    const bool replaced = replace ? replace(copy, file) : RenameFileReplacing(copy, file);
    if (!replaced)
        QFile::remove(copy);
    if (!db.open())
        throw EDatabaseError(db.lastError().text());
    registry.Reopened(connectionName);
    RegisterSqliteFunctions(db);
    if (!replaced)
        throw EFileError(u"Не удалось заменить файл базы данных "_s +
                         QDir::toNativeSeparators(file) + u" сжатой копией"_s);
}

bool CompactAccessDatabase()
{
    if (CurrentDBKind() != TDBKind::SQLite)
        return true;
    TDm *dm = Dm();
    try {
        if (dm && !dm->ReopenDatabase(1)) {
            ShowWarning(u"Не удалось открыть базу данных в монопольном режиме.\rУбедитесь, что "
                        "с базой никто больше не работает и повторите попытку"_s);
            return false;
        }
    } catch (const Exception &e) {
        // Another thread of the program still works with the database.
        WriteLog(u"CompactAccessDatabase: "_s + e.Message());
        ShowWarning(e.Message());
        return false;
    }
    TFsBusyCursor cursor;
    bool compacted = true;
    try {
        CompactSqliteDatabase(dm ? TDm::PriorConnectionName() : DU()->Connection());
    } catch (const Exception &e) {
        WriteLog(u"CompactAccessDatabase: "_s + e.Message());
        ShowWarning(u"Ошибка при сжатии базы данных:\r"_s + e.Message());
        compacted = false;
    }
    if (dm)
        dm->ReopenDatabase(0);
    return compacted;
}

bool CompressDatabase(const TFileStoreProgress &progress)
{
    std::unique_ptr<TLock> lock;
    if (!AcquireLock(lock, TLockType::TARN_UPDATE))
        return false;
    TFsBusyCursor cursor;
    {
        TTransactionScope transaction;
        DeleteOrphanAccounts();
        transaction.Commit();
    }
    if (GetArhiveHDDMode() == 2)
        MoveArchivedFilesToDisk(progress);
    return CompactAccessDatabase();
}

} // namespace tarn
