#include "param_store.h"

#include "ini_file.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QFileInfo>
#include <QMutexLocker>

#include <exception>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- TParamStore ----

TParamStore::~TParamStore() = default;

qsizetype TParamStore::IndexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TParamStore::GetStr(const QString &name) const
{
    const QMutexLocker lock(&m_mutex);
    const qsizetype i = IndexOfName(name);
    return i < 0 ? QString() : m_entries[i].value;
}

int TParamStore::GetInt(const QString &name) const
{
    const QString value = GetStr(name);
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(value));
    return number;
}

bool TParamStore::GetBool(const QString &name) const
{
    return GetStr(name).compare(u"yes"_s, Qt::CaseInsensitive) == 0;
}

void TParamStore::SetStr(const QString &name, const QString &value)
{
    const QMutexLocker lock(&m_mutex);
    const qsizetype i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) {
            m_entries.removeAt(i);
            Changed();
        }
        return;
    }
    if (i < 0) {
        m_entries.append(TEntry{name, value});
    } else {
        // The line takes the caller's spelling of the name, as the file's lines always did.
        m_entries[i].name = name;
        m_entries[i].value = value;
    }
    Changed();
}

void TParamStore::SetInt(const QString &name, int value)
{
    SetStr(name, QString::number(value));
}

void TParamStore::SetBool(const QString &name, bool value)
{
    SetStr(name, value ? u"yes"_s : u"no"_s);
}

void TParamStore::SetDate(const QString &name, const QDate &value)
{
    SetStr(name, value.toString(u"dd.MM.yyyy"_s));
}

bool TParamStore::HasName(const QString &name) const
{
    const QMutexLocker lock(&m_mutex);
    return IndexOfName(name) >= 0;
}

void TParamStore::AppendEntry(const QString &name, const QString &value)
{
    const QMutexLocker lock(&m_mutex);
    m_entries.append(TEntry{name, value});
    Changed();
}

std::optional<bool> TParamStore::SaveFlag(const QString &name) const
{
    const QMutexLocker lock(&m_mutex);
    const qsizetype i = IndexOfName(name);
    return i < 0 ? std::nullopt : std::optional<bool>(m_entries[i].save);
}

void TParamStore::SetSaveFlag(const QString &name, bool save)
{
    const QMutexLocker lock(&m_mutex);
    const qsizetype i = IndexOfName(name);
    if (i >= 0 && m_entries[i].save != save) {
        m_entries[i].save = save;
        Changed();
    }
}

QList<TParamStore::TEntry> TParamStore::Snapshot(quint64 *changeCount) const
{
    const QMutexLocker lock(&m_mutex);
    if (changeCount)
        *changeCount = m_changeCount;
    return m_entries;
}

QList<TParamStore::TEntry> TParamStore::Entries() const
{
    return Snapshot(nullptr);
}

void TParamStore::RestoreEntries(QList<TEntry> entries)
{
    const QMutexLocker lock(&m_mutex);
    m_entries = std::move(entries);
    Changed();
}

quint64 TParamStore::ChangeCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_changeCount;
}

// ---- TINIParamStore ----

TINIParamStore::TINIParamStore(TCreateKey, QString section)
    : m_section(std::move(section))
{}

TINIParamStore::~TINIParamStore()
{
    // A store whose reading failed half-way must not overwrite the section with what it got.
    if (!m_loaded || m_writeAttempt == ChangeCount())
        return;
    try {
        WriteBack();
    } catch (...) {
        // A destructor has no way to report; owners that must see a failed write (the
        // process-wide settings) call WriteBack() themselves before freeing the store.
    }
}

void TINIParamStore::ReadFromFile()
{
    m_fileName = GetIniFileName();
    const TIniFile ini(m_fileName);
    const QList<TIniFile::TKeyValue> pairs = ini.ReadSection(m_section);
    for (const TIniFile::TKeyValue &pair : pairs)
        AppendEntry(pair.key, pair.value);
    SetDefaults();
    m_loaded = true;
}

void TINIParamStore::SetDefaults() {}

QString TINIParamStore::GetIniFileName() const
{
    return ProgramFileWithExt(u".ini"_s);
}

bool TINIParamStore::IsSaved(const QString &name) const
{
    const std::optional<bool> save = SaveFlag(name);
    if (!save)
        throw EArgumentError(u"List index out of bounds"_s);
    return *save;
}

void TINIParamStore::SetSaveToIni(const QString &name, bool save)
{
    SetSaveFlag(name, save);
}

void TINIParamStore::WriteBack()
{
    quint64 changeCount = 0;
    const QList<TEntry> entries = Snapshot(&changeCount);
    m_writeAttempt = changeCount;

    // Read afresh: other sections of the file may have been written since this store was read.
    TIniFile ini(m_fileName);
    ini.EraseSection(m_section);
    for (const TEntry &entry : entries) {
        if (entry.save)
            ini.WriteString(m_section, entry.name, entry.value);
    }
    ini.UpdateFile();
}

// ---- TParamStoreRollback ----

TParamStoreRollback::TParamStoreRollback(TINIParamStore &store)
    : m_store(store)
    , m_entries(store.Entries())
{}

TParamStoreRollback::~TParamStoreRollback()
{
    if (m_kept)
        return;
    m_store.RestoreEntries(std::move(m_entries));
    if (!m_written)
        return;
    try {
        m_store.WriteBack();
    } catch (const Exception &e) {
        WriteLog(u"Прежние настройки не записаны в файл: "_s + e.Message());
    } catch (...) {
        WriteLog(u"Прежние настройки не записаны в файл"_s);
    }
}

void TParamStoreRollback::WriteBack()
{
    m_written = true;
    m_store.WriteBack();
}

// ---- TTARNParamStore ----

TTARNParamStore::TTARNParamStore(TCreateKey key, QString section)
    : TINIParamStore(key, std::move(section))
{}

static constexpr int kDefaultConnectTimeout = TServerLiveness().ConnectTimeout;

static QString defaultDatabaseFile()
{
    return ProgramDir() + u"/DataQvt.db"_s;
}

QString TTARNParamStore::DatabaseFile() const
{
    const QString file = GetStr(u"DatabaseFile"_s);
    return file.isEmpty() ? defaultDatabaseFile() : file;
}

// A liveness setting: its name, its member and the values it may take.
struct TPsLivenessSetting
{
    const char16_t *Name;
    int TServerLiveness::*Member;
    int Min;
    int Max;
};

// The ranges keep every value within what the kernel's socket options, libpq and the server take
// (a keep-alive idle time past 32,767 s, or a user time-out past what fits in milliseconds, makes
// every connection fail) and within what a clerk can wait for.
static constexpr TPsLivenessSetting kPsLivenessSettings[] = {
    {u"ConnectTimeout", &TServerLiveness::ConnectTimeout, 1, 600},
    {u"KeepAlivesIdle", &TServerLiveness::KeepAlivesIdle, 1, 3600},
    {u"KeepAlivesInterval", &TServerLiveness::KeepAlivesInterval, 1, 600},
    {u"KeepAlivesCount", &TServerLiveness::KeepAlivesCount, 1, 100},
    {u"TcpUserTimeout", &TServerLiveness::TcpUserTimeout, 1, 3600},
    {u"ServerAnswerTimeout", &TServerLiveness::AnswerTimeout, 1, 300},
    {u"ServerStatementTimeout", &TServerLiveness::StatementTimeout, 5, 3600},
};

// The setting as a number within its range; empty gives fallback quietly, anything else that is
// no such number is written to the log and gives fallback too.
static int psLivenessValue(const TParamStore &store, const TPsLivenessSetting &setting,
                           int fallback)
{
    const QString name = QString::fromUtf16(setting.Name);
    const QString text = store.GetStr(name).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= setting.Min && value <= setting.Max)
        return value;
    WriteLog(u"Параметр %1 = \"%2\" не принят: допустимы целые числа от %3 до %4; "
             "используется %5"_s.arg(name, text)
                 .arg(setting.Min)
                 .arg(setting.Max)
                 .arg(fallback));
    return fallback;
}

int TTARNParamStore::ConnectTimeout() const
{
    return psLivenessValue(*this, kPsLivenessSettings[0], kDefaultConnectTimeout);
}

TServerLiveness TTARNParamStore::ServerLiveness() const
{
    TServerLiveness liveness;
    for (const TPsLivenessSetting &setting : kPsLivenessSettings)
        liveness.*setting.Member = psLivenessValue(*this, setting, liveness.*setting.Member);
    return liveness;
}

// The order of the defaults is the order new keys take in the file.
void TTARNParamStore::SetDefaults()
{
    const QString dir = ProgramDir() + u'/';
    const auto setMissing = [this](const QString &name, const QString &value) {
        if (GetStr(name).isEmpty())
            SetStr(name, value);
    };

    setMissing(u"TempDir"_s, dir + u"Tmp"_s);
    setMissing(u"UnknownFilesDir"_s, dir + u"Import/Неизвестные файлы"_s);
    setMissing(u"BadDocumentsDir"_s, dir + u"Import/Ошибочные файлы"_s);
    setMissing(u"NoticesDir"_s, dir + u"Import/Уведомления"_s);
    setMissing(u"OwnersDir"_s, dir + u"Import/Списки владельцев"_s);
    setMissing(u"InfoLettersDir"_s, dir + u"Import/Информационные письма"_s);
    setMissing(u"report_templates"_s, dir + u"reports"_s);
    setMissing(u"ConfirmationDir"_s, dir + u"Import/Уведомления о доставке"_s);
    setMissing(u"SIMPLE_PROCESS"_s, u"yes"_s);
    setMissing(u"CRDDL_AUTO_PROCESS"_s, u"no"_s);
    setMissing(u"ShowLogWindow"_s, u"yes"_s);
    setMissing(u"ExchangeMethod"_s, u"MAPI"_s);

    // With no database chosen yet, "admin" stands in as the user name for this run only: it is
    // never written to the file.
    if (GetStr(u"DatabaseFile"_s).isEmpty()) {
        const QString databaseFile = defaultDatabaseFile();
        if (QFileInfo(databaseFile).isFile())
            SetStr(u"DatabaseFile"_s, databaseFile);
        if (GetStr(u"UserName"_s).isEmpty()) {
            SetStr(u"UserName"_s, u"admin"_s);
            SetSaveToIni(u"UserName"_s, false);
        } else {
            SetSaveToIni(u"UserName"_s, true);
        }
    }
    SetSaveToIni(u"DatabaseFile"_s, true);

    setMissing(u"HighlightStatuses"_s, u"yes"_s);
    setMissing(u"PROCCES_FILES_ONLY_ONCE"_s, u"yes"_s);
    setMissing(u"RefreshList"_s, u"0"_s);
    setMissing(u"OrdersImportDir"_s, dir + u"Import/Уведомления о регистрации"_s);
    setMissing(u"ArchiveDocumentsDir"_s, dir + u"Import/Архивные документы"_s);
    // Unlike the others, a line "OpenReportOnGrid=" in the file counts as the user's choice.
    if (!HasName(u"OpenReportOnGrid"_s))
        SetStr(u"OpenReportOnGrid"_s, u"yes"_s);
    setMissing(u"CurrentDB"_s, u"ACCESS"_s);
    setMissing(u"CrediDealPmnOrderDir"_s, dir + u"Платежные поручения по расчетному РЕПО"_s);
    const TServerLiveness liveness;
    for (const TPsLivenessSetting &setting : kPsLivenessSettings)
        setMissing(QString::fromUtf16(setting.Name), QString::number(liveness.*setting.Member));
}

// ---- the process-wide store ----

static QMutex &settingsStoreMutex()
{
    static QMutex mutex;
    return mutex;
}

static std::unique_ptr<TTARNParamStore> &settingsStoreHolder()
{
    static std::unique_ptr<TTARNParamStore> store;
    return store;
}

TTARNParamStore *SettingsStore()
{
    const QMutexLocker lock(&settingsStoreMutex());
    return settingsStoreHolder().get();
}

TTARNParamStore *CreateSettingsStore()
{
    const QMutexLocker lock(&settingsStoreMutex());
    std::unique_ptr<TTARNParamStore> &store = settingsStoreHolder();
    if (!store)
        store = TINIParamStore::Create<TTARNParamStore>(u"Params"_s);
    return store.get();
}

std::unique_ptr<TTARNParamStore> ReplaceSettingsStore(std::unique_ptr<TTARNParamStore> store)
{
    const QMutexLocker lock(&settingsStoreMutex());
    std::swap(settingsStoreHolder(), store);
    return store;
}

void FreeSettingsStore()
{
    std::unique_ptr<TTARNParamStore> store = ReplaceSettingsStore(nullptr);
    if (!store)
        return;
    std::exception_ptr failure;
    try {
        store->WriteBack();
    } catch (const Exception &) {
        failure = std::current_exception();
    }
    store.reset(); // the write was attempted, so the destructor does not repeat it
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tarn
