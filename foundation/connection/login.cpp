/*
 * Turns a name and password into a recorded session, with the settings store carrying the state
 * from step to step. ShowLoginDialog stores the user's answer there and LoginToDatabase later
 * reads it. CheckUser must come first because it sets UserID, by which RefuseRunningCopy and
 * RecordLogin find the user's session rows. RecordLogin leaves ActivityID behind, and LogoutUser
 * closes the row with that id.
 */
#include "login.h"

#include "dm.h"
#include "password.h"
#include "schema_version_check.h"

#include <foundation/data/db_kind.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlDatabase>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static TLoginPrompt &lgPrompt()
{
    // Built on first use and empty until SetLoginPrompt fills it; ShowLoginDialog tests for the
    // empty case.
    static TLoginPrompt prompt;
    return prompt;
}

TLoginPrompt SetLoginPrompt(TLoginPrompt prompt)
{
    return std::exchange(lgPrompt(), std::move(prompt));
}

static TTARNParamStore &lgSettings()
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        throw Exception(u"Настройки программы не загружены"_s);
    return *settings;
}

static TDU &lgDU()
{
    TDU *du = DU();
    if (!du)
        throw Exception(u"Модуль данных потока не создан"_s);
    return *du;
}

// The second argument false keeps Qt from opening a closed connection here, so isOpen() on the
// result tells the present state.
static QSqlDatabase lgDatabase()
{
    return QSqlDatabase::database(lgDU().Connection(), false);
}

static void lgSetSessionValue(TTARNParamStore &settings, const QString &name, const QString &value)
{
    settings.SetStr(name, value);
    settings.SetSaveToIni(name, false);
}

bool ShowLoginDialog(const QString &databaseName)
{
    TTARNParamStore &settings = lgSettings();
    // Examples for the flag below: an empty name gives false, "ivanov" gives true, and "admin"
    // gives true only if it is a saved setting.
    const QString proposedName = settings.GetStr(u"UserName"_s);
    // "admin" is the stand-in name of a fresh installation (see the settings' defaults): it
    // counts as remembered only when the user chose to keep it.
    const bool rememberName =
        !proposedName.isEmpty() && (proposedName != u"admin" || settings.IsSaved(u"UserName"_s));
    // Must follow the IsSaved test above, which reads the saved state. From here the name is not
    // saved unless a confirmed answer asks for it, so a cancelled dialog leaves saving off.
    settings.SetSaveToIni(u"UserName"_s, false);
    // UserName and Password keep their values here; LoginToDatabase takes the name from
    // AutomationUserName instead.
    if (StartedForAutomation())
        return true;
    const TLoginPrompt &prompt = lgPrompt();
    if (!prompt) {
        WriteLog(u"Окно входа в систему не установлено"_s);
        return false;
    }
    const std::optional<TLoginAnswer> answer = prompt(databaseName, proposedName, rememberName);
    if (!answer)
        return false;
    settings.SetStr(u"UserName"_s, answer->UserName);
    settings.SetSaveToIni(u"UserName"_s, answer->RememberName);
    lgSetSessionValue(settings, u"Password"_s, answer->Password);
    return true;
}

QString AutomationUserName()
{
    const QString name = lgSettings().GetStr(u"AutomationUser"_s);
    return name.isEmpty() ? u"admin"_s : name;
}

bool CheckUser(const QString &userName, const QString &password)
{
    // The codes were compared without regard to case by the databases the program was first
    // written for; both sides are upper-cased to keep that on both kinds.
    static constexpr auto sql =
        u"select user_id, user_password from s_users "
        u"where upper(user_code) = upper(:user_code) and user_status = 'A' order by user_id";
    // A reference to the thread's shared query slot, which OpenSQLFmt fills; another statement run
    // through that slot would replace the row being read.
    TQVTQuery &query = lgDU().GetSQL();
    OpenSQLFmt(QString::fromUtf16(sql), {{u"user_code"_s, userName}}, {}, 0);
    // The row holds the password hash: it does not stay in the shared slot.
    const auto closeQuery = qScopeGuard([&query] { query.Close(); });
    // Codes that differ only in case can give several rows. Only the first is looked at: with
    // "ivanov" as user 3 and "IVANOV" as user 7, user 3 is taken and only that password is tried.
    if (IsEmptyDS(query))
        return false;
    // Evaluated left to right, so the stored hash is read and verified only for the file database
    // outside automation.
    const bool passed = StartedForAutomation() ||
                        DbKindOf(query.Database()) == TDBKind::PostgreSQL ||
                        VerifyUserPassword(password, query.GetStr(u"user_password"_s));
    // A refused user leaves UserID as it was, so the session steps must not run after a false
    // answer.
    if (passed)
        lgSettings().SetInt(u"UserID"_s, query.GetInt(u"user_id"_s));
    return passed;
}

static QString lgCannotOpenText()
{
    return u"Не удалось открыть базу данных.\rВозможно файл поврежден или недоступен.\r"
           u"Укажите другую базу данных"_s;
}

static void lgShowRefusal(const TTARNParamStore &settings)
{
    // CheckUser also fails when the connection is closed, and blaming the password would then
    // mislead the user.
    if (!lgDatabase().isOpen()) {
        ShowWarning(lgCannotOpenText());
        return;
    }
    QString text = u"Неправильно указано имя пользователя или пароль."_s;
    if (settings.GetBool(u"NTAuthentication"_s))
        text += u"\r"_s + LogFormat(u"Пользователь \"%1\" отсутствует в базе данных Zozada."_s,
                                    settings.GetStr(u"UserName"_s));
    ShowWarning(text);
}

bool LoginToDatabase()
{
    try {
        TTARNParamStore &settings = lgSettings();
        if (const TDm *dm = Dm())
            WriteLog(dm->ConnectionString());
        // The password is deliberately left out of this line.
        WriteLogFmt(u"NTAuthentication = %1: UserName = %2"_s,
                    settings.GetStr(u"NTAuthentication"_s), settings.GetStr(u"UserName"_s));
        // Under automation nobody can be asked: the configured user logs in, never simply
        // whichever user the table lists first.
        const QString userName =
            StartedForAutomation() ? AutomationUserName() : settings.GetStr(u"UserName"_s);
        if (!CheckUser(userName, settings.GetStr(u"Password"_s))) {
            lgShowRefusal(settings);
            return false;
        }
        // Must precede RecordLogin, which closes every other open session row of this user on this
        // computer: the running copy's row would be closed too and could no longer be found.
        if (RefuseRunningCopy())
            return false;
        RecordLogin();
        return CheckSchemaVersion();
    } catch (const Exception &e) {
        // Missing settings or a missing data module end up here too, as the helpers throw inside
        // the try; the detail goes to the log and the user sees the general text.
        GetTarnLogFile().LogException(u"LoginToDatabase"_s, e);
        ShowWarning(lgCannotOpenText());
        return false;
    }
}

bool RefuseRunningCopy()
{
    TTARNParamStore &settings = lgSettings();
    const QString computerName = GetComputerNameStr();
    const qint64 ownProcess = QCoreApplication::applicationPid();
    TQuerySlot open;
    // Rows without a process id cannot be tied to a process, so they do not block the login;
    // RecordLogin closes them later.
    open.Open(u"select process_id from user_activity where user_id = :user_id"
              u" and mashine_name = :mashine_name and logout_time is null"
              u" and process_id is not null"_s,
              {{u"user_id"_s, settings.GetInt(u"UserID"_s)}, {u"mashine_name"_s, computerName}});
    for (TQVTQuery &rows = open.Query(); !rows.Eof(); rows.Next()) {
        const qint64 process = rows.FieldByName(u"process_id"_s).AsLargeInt();
        // With open rows for processes 410 (ended), 777 (this one) and 905 (a running copy), the
        // first two are skipped and 905 causes the refusal.
        if (process == ownProcess || !IsRunningCopyOfThisProgram(process))
            continue;
        LogWarningMsg(LogFormat(u"Программа уже запущена на этом компьютере пользователем "
                                u"\"%1\" (процесс %2).\rЗавершите её работу или продолжайте "
                                u"работу в ней."_s,
                                settings.GetStr(u"UserName"_s), process));
        return true;
    }
    return false;
}

void RecordLogin()
{
    TTARNParamStore &settings = lgSettings();
    const QString computerName = GetComputerNameStr();
    lgSetSessionValue(settings, u"ComputerName"_s, computerName);
    const int userId = settings.GetInt(u"UserID"_s);
    // This is SQL text, not a value, so it is concatenated into both statements while the other
    // values are bound.
    const QString now = GetCurrentDateForSQLStatement();

    TTransactionScope transaction;
    TQuerySlot inserted;
    inserted.Open(u"insert into user_activity (user_id, mashine_name, login_time, process_id) "
                  u"values (:user_id, :mashine_name, "_s +
                      now + u", :process_id) returning activity_id"_s,
                  {{u"user_id"_s, userId},
                   {u"mashine_name"_s, computerName},
                   {u"process_id"_s, QCoreApplication::applicationPid()}});
    if (IsEmptyDS(inserted.Query()))
        throw Exception(u"Не удалось записать начало сеанса работы"_s);
    // The update below needs this id to spare the new row, which also matches the user, the
    // computer and the empty logout_time. If the insert returned 57, rows 41 and 52 are closed and
    // 57 stays open.
    const int activityId = inserted->GetInt(u"activity_id"_s);
    // Sessions of this user on this computer that an earlier run left open end now.
    ExecSQLFmt(u"update user_activity set logout_time = "_s + now +
                   u" where activity_id <> :activity_id and user_id = :user_id"
                   u" and mashine_name = :mashine_name and logout_time is null"_s,
               {{u"activity_id"_s, activityId},
                {u"user_id"_s, userId},
                {u"mashine_name"_s, computerName}});
    transaction.Commit();
    // Set only after the commit, so a rolled-back login leaves no id of a row that does not exist.
    lgSetSessionValue(settings, u"ActivityID"_s, QString::number(activityId));
}

void LogoutUser()
{
    const TTARNParamStore *settings = SettingsStore();
    // An empty ActivityID means no session was recorded. DU() is tested before lgDatabase(), which
    // would throw without a data module; during shutdown that is simply nothing to do.
    if (!settings || settings->GetStr(u"ActivityID"_s).isEmpty() || !DU() || !lgDatabase().isOpen())
        return;
    ExecSQLFmt(u"update user_activity set logout_time = "_s + GetCurrentDateForSQLStatement() +
                   u" where activity_id = :activity_id"_s,
               {{u"activity_id"_s, settings->GetInt(u"ActivityID"_s)}});
}

} // namespace tarn
