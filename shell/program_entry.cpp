#include "program_entry.h"

#include "main_window.h"
#include "shutdown.h"

#include <foundation/cmdline/command_line.h>
#include <foundation/core/program_dir.h>
#include <foundation/data/qvt_query.h>
#include <ui/ale_query_log.h>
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

int RunWorkstation()
{
    SetApplicationTitle(u"ПО «Тивер» ЖВТ"_s);
    SetStartedForAutomation(false);
    RegisterShellServices();
    OpenSettingsAndLog();

    int exitCode = 0;
    {
        TfrmMain mainWindow;
        mainWindow.show();
        exitCode = QApplication::exec();
    }
    ShellServices().ShutdownCleanup();
    return exitCode;
}

} // namespace tarn
