#include "program_entry.h"

#include "admin/first_password.h"
#include "automation/automation_login.h"
#include "automation/automation_server.h"
#include "automation/service_file.h"
#include "main_window.h"
#include "shutdown.h"

#include <crypto/crypto_registration.h>
#include <exchange/incoming/receive_run.h>
#include <foundation/cmdline/command_line.h>
#include <foundation/connection/dm.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/widgets/ui_support/qt_translations.h>
#include <ui/ale_query_log.h>
#include <workflow/tranzit_operations.h>

#include <platform/core/exceptions.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void OpenSettingsAndLog()
{
    if (!SettingsStore())
        CreateSettingsStore();
    // Until the database is connected, failed statements of this thread are noted beside the
    // program.
    SetQueryLogName(ProgramDir() + u"/QVTADOQuerylog.txt"_s);
    SetAleQueryLogName(QString::fromUtf16(kAleQueryLogFileName));
    TTarnLogFile &log = GetTarnLogFile();
    log.SetFileName(GetLogFileName());
    log.SetLogLevel(GetTarnCommandLine().GetLogLevel());
}

// The file database holds every stored file, decrypted: its owner's alone, whatever made it (a
// copy the build left, an older program, another tool), before anything opens it. Its journal
// left by a killed session holds the same. A file of another user is left to its owner.
static void keepFileDatabasePrivate()
{
    const TTARNParamStore &settings = *SettingsStore();
    if (settings.GetStr(u"CurrentDB"_s).trimmed().compare(u"SQLSERVER"_s, Qt::CaseInsensitive) == 0)
        return;
    const QString database = settings.DatabaseFile();
    static constexpr QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &file : {database, QString(database + u"-journal"_s)}) {
        const QFileInfo info(file);
        if (!info.isFile() || info.isSymLink() || (info.permissions() & others).toInt() == 0)
            continue;
        if (NarrowToOwnerOnly(file))
            WriteLog(u"Доступ к файлу «%1» оставлен только его владельцу"_s.arg(file));
        else
            WriteLog(u"Не удалось закрыть доступ других пользователей к файлу «%1»"_s.arg(file));
    }
}

// What follows the end of the connection data module, on every way out.
static void endWorkstation()
{
    FreeCryptoServices();
    FreeThreadDU();
    // The connections are closed: what the server never said of a lost COMMIT stays in the log.
    LogUnsettledCommits();
    ShutdownCleanup();
}

bool IsServiceRegistrationStart(const TTARNCommandLine &commandLine)
{
    return commandLine.HasRegServer() || commandLine.HasUnregServer();
}

// Nobody sits at this run: a failure goes to the error output.
int RunServiceRegistration()
{
    try {
        if (GetTarnCommandLine().HasRegServer())
            WriteAutomationServiceFile(QCoreApplication::applicationFilePath());
        else
            RemoveAutomationServiceFile();
        return 0;
    } catch (const Exception &e) {
        std::fputs(qPrintable(e.Message() + u'\n'), stderr);
        return 1;
    }
}

// The start-up under automation: the login runs without boxes and a refusal ends nothing (the
// calls try again); the main window exists but is never shown; the program serves the bus
// until its last caller has left.
static int serveAutomation(TDm &dm, TWorkstationParts &parts)
{
    try {
        LoginForAutomation(dm);
    } catch (const Exception &e) {
        WriteLog(e.Message());
    }
    TfrmMain mainWindow(nullptr, nullptr, std::move(parts.DirectoryWindows),
                        std::move(parts.BackgroundModes));
    TAutomationServer server;
    QObject::connect(&server, &TAutomationServer::LastCallerLeft, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!server.Register(QDBusConnection::sessionBus()))
        return 1;
    return QApplication::exec();
}

void RemoveKilledSessionsFolders()
{
    try {
        RemoveStaleProgramTempDirs({ReceiveRunFolderPrefix()});
    } catch (const std::exception &e) {
        WriteLog(u"Ошибка при удалении временных папок завершенных сеансов: %1"_s.arg(
            QString::fromLocal8Bit(e.what())));
    }
}

int RunWorkstation(const std::function<TWorkstationParts()> &installServices)
{
    InstallQtTranslations();
    FitQtFileDialogColumns();
    const TTARNCommandLine &commandLine = GetTarnCommandLine();
    SetStartedForAutomation(commandLine.HasAutomation());
    if (IsServiceRegistrationStart(commandLine))
        return RunServiceRegistration();
    SetApplicationTitle(u"ПО «Тивер» ЖВТ"_s);
    OpenSettingsAndLog();
    keepFileDatabasePrivate();
    RemoveKilledSessionsFolders();
    CreateProgramTempDir(SettingsStore()->GetStr(u"TempDir"_s));
    InitThreadDU();
    // The services log and read settings as they are made: installed once both are open, before
    // the login needs its prompt.
    if (!installServices)
        throw Exception(u"Службы программы не установлены: запуск невозможен"_s);
    TWorkstationParts parts = installServices();

    int exitCode = 1;
    {
        // The connection data module logs the user in; its end logs out.
        TDm dm;
        if (StartedForAutomation()) {
            exitCode = serveAutomation(dm, parts);
        } else if (dm.DataModuleCreate() && AskPasswordIfEmpty()) {
            // What a receive run killed with the program left is put right; no reason to stop.
            try {
                RemoveStaleReceiveFolders();
            } catch (const std::exception &e) {
                WriteLog(u"Ошибка при разборе папок прерванных приемов: %1"_s.arg(
                    QString::fromLocal8Bit(e.what())));
            }
            // So is an answer to a transit document a killed run left half prepared.
            try {
                if (HasTranzitOperations())
                    TranzitOperations().TakeBackUnfinishedAnswers();
            } catch (const Exception &e) {
                WriteLog(
                    u"Ошибка при удалении прерванных ответов на транзитные документы: %1"_s.arg(
                        e.Message()));
            }
            TfrmMain mainWindow(nullptr, nullptr, std::move(parts.DirectoryWindows),
                                std::move(parts.BackgroundModes));
            mainWindow.show();
            // The start-up may have ended the program (database too large, no connection).
            exitCode = mainWindow.EndRequested() ? 0 : QApplication::exec();
        }
    }
    endWorkstation();
    return exitCode;
}

// The last resort: the failure goes to the log and a box, neither of which may throw again.
static void reportEntryFailure(const QString &text) noexcept
{
    try {
        WriteLog(u"Аварийное завершение программы: "_s + text);
        ShowWarning(u"Работа программы прервана из-за ошибки:\r"_s + text);
    } catch (...) {
        qCritical("Работа программы прервана из-за ошибки");
    }
}

int RunWorkstationGuarded(const std::function<TWorkstationParts()> &installServices) noexcept
{
    try {
        return RunWorkstation(installServices);
    } catch (const EAbort &) {
        // The user has been told already.
    } catch (const Exception &e) {
        reportEntryFailure(e.Message());
    } catch (const std::exception &e) {
        reportEntryFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        reportEntryFailure(u"неизвестная ошибка"_s);
    }
    try {
        endWorkstation();
    } catch (...) {
        qCritical("Не удалось завершить работу программы");
    }
    return 1;
}

} // namespace tarn
