#include "dm.h"

#include "connection_collection.h"
#include "file_database_share.h"
#include "login.h"
#include "sql_trace.h"

#include <foundation/cmdline/command_line.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/db_kind.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/pg_connection_params.h>
#include <foundation/db/server_liveness.h>
#include <foundation/db/server_wait_bound.h>
#include <foundation/db/statement.h>
#include <foundation/db/udl_file.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TDm *&dmInstance()
{
    static TDm *instance = nullptr;
    return instance;
}

TDm *Dm()
{
    return dmInstance();
}

QString GetUDLFileName()
{
    return ProgramFileWithExt(u".udl"_s);
}

static TTARNParamStore &dmSettings()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        throw Exception(u"Настройки программы не загружены"_s);
    return *settings;
}

// The two prefixes of an open failure: the source cannot be reached, or it refused the login.
static QString dmNoAccessText()
{
    return u"Отсутствует доступ к источнику данных. Обратитесь к администратору\r"_s;
}

static QString dmNoRightsText()
{
    return u"Отсутствуют права доступа к источнику данных. Обратитесь к администратору\r"_s;
}

// The server's refusal of the login, told from its other failures (not reached, no such
// database) by the message: the driver gives no error code for a failed connection. English
// and Russian servers.
static bool dmIsLoginRefusal(const QString &driverText)
{
    static const char16_t *const kMarks[] = {
        u"authentication failed", u"password", u"role \"",
        u"проверку подлинности",  u"пароль",   u"роль \"",
    };
    for (const char16_t *mark : kMarks) {
        if (driverText.contains(QString::fromUtf16(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The driver's reason, in words where it has none of its own: the client library says only
// "timeout expired" when the server did not answer within the connect time-out, and the system's
// "Connection timed out" when the user time-out ended the connect before that; waited: how long
// the attempt took, in seconds.
static QString dmOpenFailureText(const QString &driverText, int connectTimeout, qint64 waited)
{
    if (driverText.contains(u"timeout expired"_s, Qt::CaseInsensitive))
        return u"Сервер базы данных не ответил за %1 с."_s.arg(connectTimeout);
    if (driverText.contains(u"Connection timed out"_s, Qt::CaseInsensitive))
        return u"Сервер базы данных не ответил за %1 с."_s.arg(
            std::clamp<qint64>(waited, 1, connectTimeout));
    return driverText;
}

// The server's version number as a login without the session's settings reads it (0 when it
// cannot be read), for a server that refused them.
static int dmServerVersionWithoutSettings(const QSqlDatabase &db)
{
    const QString name = u"server-version-probe"_s;
    int version = 0;
    {
        QSqlDatabase probe = QSqlDatabase::cloneDatabase(db, name);
        QStringList options = db.connectOptions().split(u';', Qt::SkipEmptyParts);
        options.removeIf([](const QString &option) { return option.trimmed().startsWith(u"options="_s); });
        probe.setConnectOptions(options.join(u';'));
        if (probe.open()) {
            QSqlQuery query(probe);
            if (query.exec(u"show server_version_num"_s) && query.next())
                version = query.value(0).toInt();
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

// "12.5" of 120005; "9.6.24" of 90624.
static QString dmServerVersionText(int version)
{
    if (version >= 100000)
        return u"%1.%2"_s.arg(version / 10000).arg(version % 10000);
    return u"%1.%2.%3"_s.arg(version / 10000).arg(version / 100 % 100).arg(version % 100);
}

// A server older than the program needs refuses the session's settings with its own words:
// the clerk reads which version the program needs and which the server is.
static std::optional<QString> dmTooOldServerText(const QSqlDatabase &db, const QString &driverText)
{
    if (!driverText.contains(u"client_connection_check_interval"_s))
        return std::nullopt;
    const int version = dmServerVersionWithoutSettings(db);
    if (version >= kMinimumPgServerVersion)
        return std::nullopt;
    const QString server = version > 0 ? u"PostgreSQL "_s + dmServerVersionText(version)
                                       : u"более старой версии"_s;
    return u"Сервер базы данных — %1, а программе нужен PostgreSQL %2 или новее. Обратитесь к "
           "администратору сервера."_s.arg(server, dmServerVersionText(kMinimumPgServerVersion));
}

static QString dmShareModeText(int mode)
{
    return mode == 1 ? u"Share Exclusive"_s : u"Share Deny None"_s;
}

// The named connection with the driver, replacing one made for the other kind.
static QSqlDatabase dmConnection(const QString &name, const QString &driver)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
        if (db.driverName() == driver)
            return db;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return QSqlDatabase::addDatabase(driver, name);
}

// The file database holds its exclusive lock from the first write to the end of the connection
// once its locking mode is exclusive: no other connection can then read or write.
static void dmHoldExclusive(QSqlDatabase &db)
{
    QSqlQuery query(db);
    for (const QString &statement :
         {u"pragma locking_mode = exclusive"_s, u"begin exclusive"_s, u"commit"_s})
        RunStatement(query, statement);
}

// SQLite reads a file only when asked: a file that is no database opens without complaint.
static void dmProbeFileDatabase(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    RunStatement(query, u"select count(*) from sqlite_master"_s);
}

// Opens the configured connection; throws EDatabaseError with the driver's text. A connection
// that failed half-way is closed again.
static void dmOpen(QSqlDatabase &db, int mode)
{
    if (!db.open())
        throw EDatabaseError(db.lastError().text());
    if (DbKindOf(db) != TDBKind::SQLite)
        return;
    try {
        dmProbeFileDatabase(db);
        RegisterSqliteFunctions(db);
        if (mode == 1)
            dmHoldExclusive(db);
    } catch (const Exception &) {
        db.close();
        throw;
    }
}

TDm::TDm(QObject *parent)
    : QObject(parent)
    , m_additionalConnections(std::make_unique<TConnectionCollection>(PriorConnectionName()))
{
    dmInstance() = this;
}

// For the destructor: even the log may fail (a folder that cannot be written).
static void dmLogQuietly(const QString &text) noexcept
{
    try {
        WriteLog(text);
    } catch (...) {
        // Nothing is left to tell.
    }
}

// Closes this run's session row, if any; for the destructor and a start-up that failed after
// the login.
static void dmLogoutQuietly() noexcept
{
    try {
        LogoutUser();
    } catch (const Exception &e) {
        dmLogQuietly(u"Не удалось записать окончание сеанса: "_s + e.Message());
    } catch (...) {
        dmLogQuietly(u"Не удалось записать окончание сеанса"_s);
    }
}

// The end never waits long for the server: the main connection is asked a round trip, bounded,
// before its last statements; a server that does not answer gets none of them (each fails at
// once), and what they would have tidied is left to the server's own keep-alives and to the
// next login.
static void dmAskServerQuietly() noexcept
{
    try {
        if (QSqlDatabase::contains(TDm::PriorConnectionName()))
            ConnectionRegistry().Of(TDm::PriorConnectionName())->BeforeWork(true);
    } catch (const Exception &e) {
        dmLogQuietly(u"Сервер не ответил при завершении: "_s + e.Message());
    } catch (...) {
        dmLogQuietly(u"Сервер не ответил при завершении"_s);
    }
}

TDm::~TDm()
{
    dmAskServerQuietly();
    dmLogoutQuietly();
    try {
        FreeCounterList();
        CloseConnections();
        m_additionalConnections.reset();
    } catch (...) {
        dmLogQuietly(u"Ошибка при закрытии соединений с базой данных"_s);
    }
    UnbindSqlTrace(PriorConnectionName());
    if (QSqlDatabase::contains(PriorConnectionName()))
        ConnectionRegistry().Remove(PriorConnectionName());
    if (dmInstance() == this)
        dmInstance() = nullptr;
}

QString TDm::PriorConnectionName()
{
    return u"Prior"_s;
}

bool TDm::DataModuleCreate()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        settings = CreateSettingsStore();
    if (const QString tempDir = settings->GetStr(u"TempDir"_s); !tempDir.isEmpty())
        QDir().mkpath(tempDir);
    TTarnLogFile &log = GetTarnLogFile();
    log.SetFileName(GetLogFileName());
    log.SetLogLevel(GetTarnCommandLine().GetLogLevel());

    if (TDU *du = DU()) {
        du->SetConnection(PriorConnectionName());
        du->RebindDatasets();
    } else {
        InitThreadDU(PriorConnectionName());
    }
    if (!OpenConnection(PriorConnectionName(), true))
        return false;
    BindSqlTrace(PriorConnectionName(), QString());
    return finishStartup();
}

bool TDm::finishStartup()
{
    try {
        if (LoginToDatabase() && TakeSessionLock()) {
            initCounterList();
            return true;
        }
    } catch (const Exception &e) {
        GetTarnLogFile().LogException(u"DataModuleCreate"_s, e);
        ShowWarning(e.Message());
    }
    // A session row the login wrote before a later step failed (the schema check, a switch of
    // the command line, the session lock) must not stay open.
    dmLogoutQuietly();
    CloseConnections();
    return false;
}

void TDm::initCounterList()
{
    GetCounterList(PriorConnectionName());
}

// ---- opening ---------------------------------------------------------------------------------

bool TDm::OpenConnection(const QString &connectionName, bool askLogin)
{
    try {
        TTARNParamStore &settings = dmSettings();
        settings.SetBool(u"NTAuthentication"_s, false);
        if (connectionName == PriorConnectionName()) {
            if (const auto kind = DBKindFromSetting(settings.GetStr(u"CurrentDB"_s)))
                SetCurrentDBKind(*kind);
        }
        ConnectionRegistry().Close(connectionName);
        const bool opened = CurrentDBKind() == TDBKind::PostgreSQL
                                ? openServerDatabase(connectionName, askLogin)
                                : openFileDatabase(connectionName, askLogin);
        if (opened)
            ConnectionRegistry().Opened(connectionName, connectionName == PriorConnectionName()
                                                            ? TConnectionPurpose::Main
                                                            : TConnectionPurpose::Additional);
        return opened;
    } catch (const Exception &e) {
        LogWarningMsg(e.Message());
        return false;
    }
}

bool TDm::loginGoesOn(bool askLogin, const QString &databaseName)
{
    TTARNParamStore &settings = dmSettings();
    bool goesOn = true;
    if (settings.GetBool(u"NTAuthentication"_s))
        settings.SetStr(u"UserName"_s, GetWindowsUserName());
    else if (askLogin)
        goesOn = ShowLoginDialog(databaseName);
    settings.SetBool(u"TryLogin"_s, goesOn);
    return goesOn;
}

bool TDm::openFileDatabase(const QString &connectionName, bool askLogin)
{
    const QString file = dmSettings().DatabaseFile();
    if (connectionName == PriorConnectionName())
        m_connectString =
            u"Data Source="_s + file + u";Mode="_s + dmShareModeText(m_shareMode) + u';';
    if (!loginGoesOn(askLogin, file))
        return false;
    // Opening a missing file would create an empty database in its place.
    if (!QFileInfo(file).isFile()) {
        LogWarningMsg(dmNoAccessText() + u"Файл базы данных \"%1\" не найден."_s.arg(file));
        return false;
    }
    QSqlDatabase db = dmConnection(connectionName, u"QSQLITE"_s);
    db.setDatabaseName(file);
    try {
        // The program's other connections share the main one's lock.
        if (connectionName == PriorConnectionName()) {
            if (m_shareMode != 0)
                holdFileShare(file, m_shareMode);
            else if (!shareFileAfterCompaction(file))
                return false;
        }
        dmOpen(db, connectionName == PriorConnectionName() ? m_shareMode : 0);
    } catch (const EDatabaseError &e) {
        if (connectionName == PriorConnectionName())
            m_fileShare.reset();
        LogWarningMsg(dmNoAccessText() + e.Message());
        return false;
    }
    return true;
}

bool TDm::openServerDatabase(const QString &connectionName, bool askLogin)
{
    TTARNParamStore &settings = dmSettings();
    const QString udlFile = GetUDLFileName();
    if (connectionName == PriorConnectionName())
        m_connectString = u"FILE NAME="_s + udlFile;
    if (!QFileInfo::exists(udlFile)) {
        LogWarningMsg(u"Неизвестны параметры подключения к PostgreSQL"_s);
        settings.SetBool(u"TryLogin"_s, true);
        return false;
    }
    TPgConnectionParams params = PgConnectionParamsFromUDL(TUDLFile(udlFile));
    settings.SetBool(u"NTAuthentication"_s, params.osAuthentication);
    const QString server = PgServerDescription(params);
    if (!loginGoesOn(askLogin, server))
        return false;
    if (!params.osAuthentication) {
        // The user codes of s_users are the login names in lower case, as the server folds
        // unquoted role names.
        params.user = settings.GetStr(u"UserName"_s).toLower();
        params.password = settings.GetStr(u"Password"_s);
    }
    QSqlDatabase db = dmConnection(connectionName, u"QPSQL"_s);
    ApplyPgConnectionParams(db, params);
    // A server that takes the connection and never answers, or a network that went silent,
    // would otherwise hold the program without a word for as long as it lasts: every wait on
    // the server has a bound, and the server watches its end of the session as well.
    const TServerLiveness liveness = settings.ServerLiveness();
    db.setConnectOptions(ServerConnectOptions(liveness));
    TDbConnection::SetAnswerTimeout(std::chrono::seconds(liveness.AnswerTimeout));
    TServerWaitBound::SetLimit(std::chrono::seconds(liveness.StatementTimeout));
    const auto started = std::chrono::steady_clock::now();
    try {
        dmOpen(db, 0);
    } catch (const EDatabaseError &e) {
        if (const std::optional<QString> tooOld = dmTooOldServerText(db, e.Message())) {
            LogWarningMsg(dmNoAccessText() + u"База данных "_s + server + u".\r"_s + *tooOld);
            return false;
        }
        const qint64 waited = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::steady_clock::now() - started + std::chrono::milliseconds(500))
                                  .count();
        LogWarningMsg((dmIsLoginRefusal(e.Message()) ? dmNoRightsText() : dmNoAccessText()) +
                      u"База данных "_s + server + u".\r"_s +
                      dmOpenFailureText(e.Message(), liveness.ConnectTimeout, waited));
        return false;
    }
    return true;
}

bool TDm::Connected() const
{
    return QSqlDatabase::contains(PriorConnectionName()) &&
           QSqlDatabase::database(PriorConnectionName(), false).isOpen();
}

QString TDm::ConnectionString() const
{
    return m_connectString;
}

QString TDm::ConnectionTag(const QString &connectionName) const
{
    if (connectionName == PriorConnectionName())
        return {};
    return u"$"_s + QString::number(m_additionalConnections->NumberOf(connectionName));
}

// ---- reopening and closing -------------------------------------------------------------------

void TDm::holdFileShare(const QString &databaseFile, int mode)
{
    m_fileShare.reset();
    m_fileShare =
        TFileDatabaseShare::Take(databaseFile, mode == 1 ? TFileDatabaseShare::TMode::Exclusive
                                                         : TFileDatabaseShare::TMode::Shared);
    if (!m_fileShare)
        throw EDatabaseError(
            mode == 1 ? u"Файл базы данных \"%1\" открыт другой программой."_s.arg(databaseFile)
                      : u"Файл базы данных \"%1\" открыт другой программой в монопольном "
                        u"режиме."_s.arg(databaseFile));
}

// Only "Сжать БД" holds the file alone, for moments or minutes: a start meanwhile waits for
// it at the user's word, as an access fault would send him to the administrator for nothing.
bool TDm::shareFileAfterCompaction(const QString &databaseFile)
{
    m_fileShare.reset();
    while (!(m_fileShare =
                 TFileDatabaseShare::Take(databaseFile, TFileDatabaseShare::TMode::Shared))) {
        if (!LogYesNoMsg(
                u"Файл базы данных \"%1\" сейчас сжимает другая копия программы.\r"
                u"Дождитесь окончания сжатия и повторите попытку.\rПовторить?"_s.arg(databaseFile)))
            return false;
    }
    return true;
}

void TDm::openSharedOrExclusive(int mode)
{
    QSqlDatabase db = QSqlDatabase::database(PriorConnectionName(), false);
    if (DbKindOf(db) == TDBKind::SQLite) {
        holdFileShare(db.databaseName(), mode);
        try {
            dmOpen(db, mode);
        } catch (const Exception &) {
            m_fileShare.reset();
            throw;
        }
    } else {
        dmOpen(db, mode);
    }
    ConnectionRegistry().Reopened(PriorConnectionName());
    if (DbKindOf(db) == TDBKind::SQLite)
        m_connectString =
            u"Data Source="_s + db.databaseName() + u";Mode="_s + dmShareModeText(mode) + u';';
}

bool TDm::ReopenDatabase(int mode)
{
    WriteLogFmt(u"ReopenDatabase(%1): begin"_s, mode);
    if (ShellServices().StopUpdateDocReadThread)
        ShellServices().StopUpdateDocReadThread();
    // No other connection of the program may touch the file while it is held exclusively: the
    // refusal comes before anything is closed, and the main connection stays open until its
    // lock rows are gone.
    if (mode == 1 && CurrentDBKind() == TDBKind::SQLite)
        ConnectionRegistry().CloseAll(PriorConnectionName());
    CloseConnections();
    WriteLog(u"  Close connections"_s);

    bool result = true;
    const int oldMode = m_shareMode;
    // Only the file database has share modes; the server is simply opened again.
    if (CurrentDBKind() == TDBKind::SQLite)
        m_shareMode = mode;
    try {
        openSharedOrExclusive(m_shareMode);
    } catch (const Exception &e) {
        WriteLog(u"ReopenDatabase: "_s + e.Message());
        m_shareMode = oldMode;
        openSharedOrExclusive(m_shareMode);
        result = false;
    }
    if (!TakeSessionLock()) {
        ConnectionRegistry().Close(PriorConnectionName());
        result = false;
    }
    WriteLog(u"ReopenDatabase: end"_s);
    return result;
}

void TDm::CloseConnections()
{
    if (m_sessionLock) {
        try {
            ReleaseAllLocks();
        } catch (const Exception &e) {
            WriteLog(u"Не удалось снять блокировки сеанса: "_s + e.Message());
        }
        m_sessionLock.reset();
    }
    ConnectionRegistry().Close(PriorConnectionName());
    m_fileShare.reset();
    m_additionalConnections->CloseAll();
}

bool TDm::TakeSessionLock()
{
    if (m_sessionLock)
        return true;
    // The rows of this workstation are removed as left behind by a run that ended abnormally:
    // only once no other copy of the program runs for the same user on this computer.
    if (RefuseRunningCopy())
        return false;
    // Before the first lock row: the rows carry the mark of the session that inserts them, and
    // from now on the server knows this run's sessions, this one's and those cloned from it.
    MarkServerSession(PriorConnectionName());
    ReleaseAllLocks();
    return AcquireLock(m_sessionLock, TLockType::CONNECT);
}

// ---- user properties ---------------------------------------------------------------------------

static QString dmUserPropWhere()
{
    return u" where group_id is null and user_id = :user_id"
           u" and upper(prop_name) = upper(:prop_name)"_s;
}

QString TDm::GetUserProp(const QString &name)
{
    TQuerySlot prop;
    prop.Open(u"select prop_value from user_props"_s + dmUserPropWhere(),
              {{u"user_id"_s, dmSettings().GetInt(u"UserID"_s)}, {u"prop_name"_s, name}});
    return IsEmptyDS(prop.Query()) ? QString() : prop->GetStr(u"prop_value"_s);
}

void TDm::SetUserProp(const QString &name, const QString &value)
{
    const int userId = dmSettings().GetInt(u"UserID"_s);
    const int updated =
        ExecSQLFmt(u"update user_props set prop_value = :prop_value"_s + dmUserPropWhere(),
                   {{u"user_id"_s, userId}, {u"prop_name"_s, name}, {u"prop_value"_s, value}});
    if (updated > 0)
        return;
    ExecSQLFmt(
        u"insert into user_props (group_id, user_id, prop_name, prop_value) "
        u"values (null, :user_id, :prop_name, :prop_value)"_s,
        {{u"user_id"_s, userId}, {u"prop_name"_s, name.toUpper()}, {u"prop_value"_s, value}});
}

} // namespace tarn
