/*
 * Process entry: a service registration start is handled first and ends the process with its
 * result; any other start runs the workstation with the composition as its installer.
 */
#include "composition.h"

#include <shell/program_entry.h>
#include <shell/tarn_application.h>

#include <foundation/cmdline/command_line.h>
#include <foundation/system/file_version.h>
#include <foundation/widgets/ui_support/qt_translations.h>

#include <QCoreApplication>

TARN_EMBED_FILE_VERSION(TARN_VERSION_MAJOR, TARN_VERSION_MINOR, TARN_VERSION_PATCH, 0);

int main(int argc, char **argv)
{
    tarn::UseRussianDatesInQtWindows();
    {
        // Registering the automation service shows nothing and may run without a display.
        QCoreApplication registration(argc, argv);
        if (tarn::IsServiceRegistrationStart(tarn::TTARNCommandLine(registration.arguments())))
            return tarn::RunServiceRegistration();
    }
    // The block above has already destroyed its QCoreApplication, as Qt allows only one
    // application object at a time.
    tarn::TTarnApplication app(argc, argv);
    return tarn::RunWorkstationGuarded(&tarn::InstallWorkstationServices);
}
