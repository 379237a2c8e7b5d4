/*
 * Applies a stored dictionary update and records the outcome in its s_update_log row. A run has
 * two steps: Prepare extracts the file to a temporary folder, loads it and does the updater's
 * preparation, and Apply executes it in a transaction that also marks the row as applied.
 * Exceptions caught in either step go through one failure path that writes the error to the row
 * and rethrows. The end of the code fills the schema check's hooks, one of which runs an updater
 * directly on a given file without a log row.
 */
#include "dictionary_apply.h"

#include "dictionary_updater.h"

#include <documents/codes/doc_codes.h>
#include <documents/filestore/database_compress.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>

#include <foundation/connection/schema_version_check.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <schema/schema.h>

#include <QDir>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A folder of its own below TempDir: two workstations (or two runs) never share the file.
static std::unique_ptr<QTemporaryDir> applyWorkDir()
{
    // The base folder is created first because QTemporaryDir makes only the last level of its path
    // and fails when the parent is missing.
    const QString base = ProgramTempDir();
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + u"/update-XXXXXX"_s);
    if (!dir->isValid())
        throw EFileError(
            u"Не удалось создать временную папку в %1: %2"_s.arg(base, dir->errorString()));
    return dir;
}

// Without exactly one row the result is a text saying the centre is undetermined; a row with a
// blank dc gives the fixed default code instead.
static QString applyDistrCenter(int updateId)
{
    TQuerySlot slot;
    slot.Open(u"select dc from s_update_log where update_id = :id"_s, {{u"id"_s, updateId}});
    if (slot->RecordCount() != 1)
        return u"Не определен"_s;
    const QString dc = slot->GetStr(u"dc"_s).trimmed();
    return dc.isEmpty() ? u"QVT"_s : dc;
}

// Reads the file and asks the user's questions, before any transaction opens; false when the
// update needs a newer schema (the user was warned).
static bool prepareUpdateFile(int updateId, const QString &fileName, TUpdater &updater)
{
    // Loading comes first: the release date, schema version and description used below are read
    // from the updater afterwards.
    updater.LoadFromFile(fileName);
    updater.SetDistrCenter(applyDistrCenter(updateId));
    updater.LogFmt(u"Обновление справочников от %1[%2]"_s, -2,
                   updater.ReleaseDate().toString(u"dd.MM.yyyy HH:mm:ss"_s), updater.DistrCenter());
    // This leaves before Prepare is called on the updater, so no user questions are asked for an
    // update that cannot be applied.
    if (updater.SchemaVersion() > kRequiredSchemaVersion) {
        updater.LogFmt(u"Необходмо обновление базы данных до версии %1"_s, -1,
                       updater.SchemaVersion());
        LogWarningMsgFmt(u"Для корректного выполнения обновления необходимо \rобновить базу "
                         u"данных до версии %1 или выше.\rОбновление можно загрузить с сайта "
                         u"НКО ЗАО ЖВТ "_s,
                         nullptr, updater.SchemaVersion());
        return false;
    }
    if (!updater.Description().isEmpty())
        updater.Log(u"\t"_s + updater.Description());
    updater.Log(QString());
    updater.SetUpdateId(updateId);
    updater.Prepare();
    return true;
}

// The tables and the update's row, in one transaction.
static void applyPreparedUpdate(int updateId, TUpdater &updater)
{
    // The row is marked 'Y' in the same transaction as the table changes, so the mark and the data
    // are committed together. An exception from either statement skips the Commit.
    TTransactionScope transaction;
    updater.Execute();
    // The current date is an SQL expression and has to be part of the statement text; the user and
    // the id are bound as values. A null error_str clears the message of an earlier failed
    // attempt.
    ExecSQLFmt(u"update s_update_log set user_id = :user, applied = 'Y', apply_date = "_s +
                   GetCurrentDateForSQLStatement() + u", error_str = null where update_id = :id"_s,
               {{u"user"_s, SettingsStore() ? SettingsStore()->GetStr(u"UserID"_s) : QString()},
                {u"id"_s, updateId}});
    transaction.Commit();
}

TDictionaryUpdateRun::TDictionaryUpdateRun(int updateId, TLogViewerLines *log)
    : m_updateId(updateId)
    , m_log(log)
{}

TDictionaryUpdateRun::~TDictionaryUpdateRun() = default;

// False means the update needs a newer schema; other failures leave as exceptions. The folder is a
// member because the file has to outlast this call.
bool TDictionaryUpdateRun::Prepare()
{
    m_dir = applyWorkDir();
    const QString fileName = m_dir->filePath(u"update.xml"_s);
    const QVariant fileId = GetSQLValueFmt(
        u"select f.file_id from files f, imp_files imf, s_update_log ul where imf.file_id = "
        u"f.file_id and ul.imp_file_id = imf.imp_file_id and ul.update_id = :id"_s,
        {{u"id"_s, m_updateId}});
    ExtractStoredFile(fileId.toLongLong(), fileName, true, true);
    // The updater must exist before the try block, since fail writes its messages through it.
    m_updater = std::make_unique<TUpdater>();
    m_updater->SetLog(m_log);
    try {
        m_prepared = prepareUpdateFile(m_updateId, fileName, *m_updater);
    } catch (const Exception &error) {
        fail(error);
    }
    return m_prepared;
}

void TDictionaryUpdateRun::Apply()
{
    // Apply may be called only after Prepare has returned true. The assertion checks this in debug
    // builds only.
    Q_ASSERT(m_prepared);
    try {
        applyPreparedUpdate(m_updateId, *m_updater);
    } catch (const Exception &error) {
        fail(error);
    }
    m_dir.reset();
}

// Call this only from inside a catch block: it ends with a bare throw, which needs an exception
// being handled and would otherwise terminate the program.
void TDictionaryUpdateRun::fail(const Exception &error)
{
    m_dir.reset();
    QString message = error.Message();
    // Puts the message on one line: "a\r\nb" becomes "a b".
    message.replace(u'\r', u' ').remove(u'\n');
    // By the time a handler runs, unwinding has already destroyed the transaction scope of
    // applyPreparedUpdate, so this statement is not part of the transaction that failed.
    ExecSQLFmt(u"update s_update_log set applied = 'E', error_str = :e where update_id = :id"_s,
               {{u"e"_s, message}, {u"id"_s, m_updateId}});
    m_updater->Log(u"Обновление не выполнено:"_s);
    m_updater->Log(message);
    // The caller's handler gets the exception itself, of its own class.
    throw;
}

void ApplyDictionaryUpdate(int updateId, TLogViewerLines *log)
{
    TDictionaryUpdateRun run(updateId, log);
    // When Prepare returns false the run ends quietly, with the log row unchanged.
    if (run.Prepare())
        run.Apply();
}

// Unlike a run, this takes the file and the centre from its caller, calls Execute without the
// updater's Prepare and opens no transaction of its own.
static void hookUpdateDictionaries(const QString &fileName, const QString &distrCenter)
{
    TUpdater updater;
    updater.SetLog(GetLogViewerLines());
    updater.LoadFromFile(fileName);
    updater.SetDistrCenter(distrCenter);
    updater.Execute();
}

void RegisterSchemaCheckHooks()
{
    TSchemaCheckHooks hooks;
    hooks.UpdateDictionaries = &hookUpdateDictionaries;
    // The participant code is looked up on each call of the hook, not when the hooks are
    // registered.
    hooks.IsOwnCodeDepository = [] { return IsDepositoryCode(GetOwnCode()); };
    hooks.DepositoryCode = [] { return QString::fromUtf16(kDepositoryParticipantCode); };
    hooks.UpdateCatalog = &UpdateShippedCatalog;
    hooks.CompactDatabase = [] { CompressDatabase(); };
    SetSchemaCheckHooks(std::move(hooks));
}

} // namespace tarn
