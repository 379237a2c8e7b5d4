/*
 * Brings the database up to the required schema version at start-up and then runs the follow-up
 * jobs. Constructing the updater reads the command line and the stored version into its members,
 * and CheckAndUpdate works from these in a fixed order. The schema comes first, and if it is
 * refused or fails, no later job runs. Work belonging to other subsystems is reached through a
 * process-wide hook table, which must be filled beforehand.
 */
#include "schema_version_check.h"

#include "schema_update_library.h"
#include "script_file.h"

#include <foundation/cmdline/command_line.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/column_info.h>
#include <foundation/data/db_kind.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TSchemaCheckHooks &schemaCheckHooksStore()
{
    // Being local, the table is built on first use, so hooks can be set at any point of start-up.
    // Nothing here locks it.
    static TSchemaCheckHooks hooks;
    return hooks;
}

void SetSchemaCheckHooks(TSchemaCheckHooks hooks)
{
    // The whole table is replaced: a member left unset in the new one is unset afterwards, even if
    // it was set before.
    schemaCheckHooksStore() = std::move(hooks);
}

const TSchemaCheckHooks &SchemaCheckHooks()
{
    return schemaCheckHooksStore();
}

static QString svcProgramFile(const QString &name)
{
    // TSchemaUpdateLibrary refuses relative paths, so ProgramDir() has to be absolute for the
    // updates to run.
    return ProgramDir() + u'/' + name;
}

static QString svcProduct()
{
    return u"ПО \"Тивер\""_s;
}

TBaseSchemaUpdater::TBaseSchemaUpdater()
    : TBaseSchemaUpdater(GetTarnCommandLine())
{}

TBaseSchemaUpdater::TBaseSchemaUpdater(const TTARNCommandLine &line)
{
    ReadStartParams(line);
}

void TBaseSchemaUpdater::ReadStartParams(const TTARNCommandLine &line)
{
    m_lastUpdate = line.HasLastUpdate();
    m_depositoryUpdate = line.HasDepositoryUpdate();
    line.GetScriptFile(m_scriptFile);
    if (TTARNParamStore *settings = SettingsStore()) {
        // The flag travels to RunUpdateLibrary through the settings store. It is written when
        // false as well, so that an earlier true does not linger; without a store the flag is
        // dropped and counts as false.
        settings->SetBool(u"UPDATE_LOCK_IGNORE"_s, line.HasLockIgnore());
        settings->SetSaveToIni(u"UPDATE_LOCK_IGNORE"_s, false);
    }
    m_dictUpdateFile.clear();
    TComplexParamRec dict;
    line.GetDictUpdate(dict);
    if (dict.Given) {
        m_dictUpdateFile = dict.FileName;
        // The centre is set only together with a file, and is read only when the file name is not
        // empty.
        m_dictDistrCenter = dict.DistrCenter.isEmpty() ? u"QVT"_s : dict.DistrCenter;
    }
    const QString stored =
        GetControlVar(u"SYS"_s, u"SCHEMA_VERSION"_s, u"Версия схемы базы данных"_s, u"1"_s, true);
    bool ok = false;
    // A failed conversion yields 0, so text that is not a number is set to version 1 below and
    // leads to a full update. Surrounding blanks are allowed: " 85 " reads as 85.
    m_schemaVersion = stored.trimmed().toInt(&ok);
    if (!ok)
        m_schemaVersion = 1;
    // Stepping back one version repeats the latest update: a stored 86 becomes 85, which is below
    // the required 86, and the library is told to start from 85.
    if (m_lastUpdate)
        --m_schemaVersion;
}

bool TBaseSchemaUpdater::CheckAndUpdate()
{
    // A database at or above the required version, say 86 or 87, skips the update without a
    // question. The jobs below run at every start that gets past this point, whether or not
    // anything was updated.
    if (m_schemaVersion < kRequiredSchemaVersion && !UpdateSchema())
        return false;
    if (!m_dictUpdateFile.isEmpty())
        UpdateDictionariesFromFile();
    if (!m_scriptFile.isEmpty())
        RunScriptFile();
    UpdateShippedCatalog();
    SwitchOrderFormats();
    FixDataAfterUpdate();
    return true;
}

bool TBaseSchemaUpdater::UpdateSchema()
{
    if (!LogYesNoMsgFmt(u"Для корректной работы необходимо обновить\rбазу данных с версии %1 до "
                        u"версии %2\rОбновить?"_s,
                        nullptr, MB_YESNO | MB_ICONQUESTION, m_schemaVersion,
                        kRequiredSchemaVersion))
        return false;
    // Checked ahead of the run so that a missing file gets its own message; RunUpdateLibrary
    // answers only true or false.
    if (!QFileInfo(svcProgramFile(u"updateDll.dll"_s)).isFile()) {
        LogWarningMsgFmt(u"Не нaйден файл \"updateDll.dll\", необходимый для обновления базы "
                         u"данных.\rПовторите процедуру обновления %1 и запустите программу "
                         u"снова."_s,
                         nullptr, svcProduct());
        return false;
    }
    if (!RunUpdateLibrary()) {
        LogWarningMsgFmt(u"Обновление прошло неудачно.\rЗакройте все запущенные экземпляры "
                         u"%1\rи перезапустите программу"_s,
                         nullptr, svcProduct());
        return false;
    }
    // The second library runs only after the first has succeeded. If it fails, the login ends, but
    // what the first one changed is not undone here.
    if (m_depositoryUpdate) {
        if (!QFileInfo(svcProgramFile(u"updateQVT.dll"_s)).isFile()) {
            LogWarningMsg(u"Не нaйден файл \"updateQVT.dll\", необходимый для обновления базы "
                          u"данных."_s);
            return false;
        }
        if (!RunDepositoryUpdateLibrary()) {
            LogWarningMsg(u"Обновление прошло неудачно."_s);
            return false;
        }
    }
    // Passing false keeps Qt from opening the connection if it is closed; only its kind is wanted.
    if (DbKindOf(QSqlDatabase::database(DU()->Connection(), false)) == TDBKind::SQLite)
        OfferCompaction();
    LogInfoMsg(u"База данных успешно обновлена."_s);
    return true;
}

// An update leaves the file database with the free pages of what it rewrote. The compaction
// needs the file to itself; whatever becomes of it, the update stands.
void TBaseSchemaUpdater::OfferCompaction()
{
    if (!LogYesNoMsg(u"Для окончания обновления необходимо сжать базу данных.\r(Предварительно "
                     u"убедившись, что с базой никто больше не работает)\rСжать базу сейчас или "
                     u"вы это сделаете позже ?"_s))
        return;
    ShowLogLine(u"Сжатие базы данных ... "_s);
    // The guard closes the log window on each way out, including an exception the catch below does
    // not take.
    const auto close = qScopeGuard([] { CloseLogViewer(); });
    // The user asked for it: what stops it is said, never passed over in silence.
    const TSchemaCheckHooks &hooks = SchemaCheckHooks();
    if (!hooks.CompactDatabase) {
        LogWarningMsg(u"База данных не сжата: сжатие в этой программе недоступно. Сожмите базу "
                      u"данных позже (\"Администрирование\" > \"Оптимизация базы данных\")."_s);
        return;
    }
    try {
        hooks.CompactDatabase();
    } catch (const Exception &e) {
        LogWarningMsg(u"База данных не сжата: "_s + e.Message());
    }
}

// Runs one library under the update lock; the schema it leaves is read afresh.
static bool svcRunLibrary(const QString &name, bool takeLock, int version)
{
    // Declared ahead of the library object, the lock is released after it, so it is held through
    // the call and the clearing of the cache. If it cannot be had, the library is not run and the
    // caller sees a plain failure.
    std::unique_ptr<TLock> lock;
    if (takeLock && !AcquireLock(lock, TLockType::TARN_UPDATE))
        return false;
    TSchemaUpdateLibrary library(svcProgramFile(name));
    const bool result = library.UpdateVersion(kRequiredSchemaVersion, version, DU()->Connection());
    // Cleared after a failure too, since the library may have altered some tables before giving
    // up.
    ClearColumnInfoCache();
    return result;
}

bool TBaseSchemaUpdater::RunUpdateLibrary()
{
    const bool ignore = SettingsStore() && SettingsStore()->GetBool(u"UPDATE_LOCK_IGNORE"_s);
    // The lock needs its tables, so a database without them is updated unlocked. With the ignore
    // flag set, the tables are not even looked for.
    return svcRunLibrary(u"updateDll.dll"_s, !ignore && LockTablesExist(), m_schemaVersion);
}

bool TBaseSchemaUpdater::RunDepositoryUpdateLibrary()
{
    // The lock is required here regardless of the ignore flag. The version passed is the one read
    // at construction, as m_schemaVersion is not refreshed after the first library.
    return svcRunLibrary(u"updateQVT.dll"_s, true, m_schemaVersion);
}

void TBaseSchemaUpdater::UpdateDictionariesFromFile()
{
    ShowLogLineFmt(u"Обновление справочников Zozada из файла %1"_s, m_dictUpdateFile);
    try {
        const TSchemaCheckHooks &hooks = SchemaCheckHooks();
        // Throwing for an unset hook sends it down the same path as a failed update: a warning,
        // then the exception leaves CheckAndUpdate and the script and later jobs do not run.
        if (!hooks.UpdateDictionaries)
            throw Exception(u"Обновление справочников из файла недоступно"_s);
        hooks.UpdateDictionaries(m_dictUpdateFile, m_dictDistrCenter);
    } catch (const Exception &error) {
        ShowWarning(error.Message());
        throw;
    }
}

void TBaseSchemaUpdater::RunScriptFile()
{
    if (!QFileInfo(m_scriptFile).isFile()) {
        LogWarningMsgFmt(u"Не найден файл <%1> исполняемого скрипта"_s, nullptr, m_scriptFile);
        return;
    }
    TScriptFile script;
    try {
        script.LoadFromFile(m_scriptFile);
    } catch (const EFileError &error) {
        // A script that cannot be read runs no statement; the program starts as without it.
        LogWarningMsg(error.Message());
        return;
    }
    // Kept outside the try block, which covers only reading. Execute logs a failing statement and
    // goes on to the next, so one bad statement does not end the login.
    script.Execute();
}

bool CheckSchemaVersion()
{
    // A new updater for each call means the command line and the stored version are read afresh.
    TBaseSchemaUpdater updater;
    return updater.CheckAndUpdate();
}

} // namespace tarn
