#include "program_entry.h"

#include "main_window.h"
#include "shutdown.h"

#include <foundation/cmdline/command_line.h>
#include <foundation/core/program_dir.h>
#include <foundation/connection/dm.h>
#include <foundation/connection/login.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dialogs/db_login_form.h>
#include <foundation/dm/data_module.h>
#include <ui/ale_query_log.h>
#include <xml/dictionary/dictionary_apply.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>

#include <QApplication>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void RegisterShellServices()
{
    ShellServices().ShutdownCleanup = &ShutdownCleanup;
}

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

// The login asks through the login dialog, naming the file database it opens.
static void installLoginDialog()
{
    SetLoginPrompt([](const QString &proposedName, bool rememberName) {
        const TTARNParamStore *settings = SettingsStore();
        const bool fileDatabase = !settings || settings->GetStr(u"CurrentDB"_s) != u"SQLSERVER";
        const QString database = fileDatabase && settings ? settings->GetStr(u"DatabaseFile"_s)
                                                          : QString();
        return ShowDBLoginDialog(database, TLoginAnswer{proposedName, QString(), rememberName});
    });
}

int RunWorkstation()
{
    SetApplicationTitle(u"ПО «Тивер» ЖВТ"_s);
    SetStartedForAutomation(false);
    RegisterShellServices();
    OpenSettingsAndLog();
    InitThreadDU();
    RegisterSchemaCheckHooks();
    installLoginDialog();

    int exitCode = 1;
    {
        // The connection data module logs the user in; its end logs out and cleans up.
        TDm dm;
        if (dm.DataModuleCreate()) {
            TfrmMain mainWindow;
            mainWindow.show();
            exitCode = QApplication::exec();
        }
    }
    FreeThreadDU();
    return exitCode;
}

} // namespace tarn
