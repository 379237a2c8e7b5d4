#pragma once

#include "background_modes.h"
#include "directory_windows.h"

#include <functional>
#include <memory>

namespace tarn {

class TTARNCommandLine;

// What the composition root hands back once it has installed the program's services: the main
// window's parts from the libraries above the shell, and those made over them.
struct TWorkstationParts
{
    // What the main window's directory actions open; null: they stand disabled.
    std::unique_ptr<IDirectoryWindows> DirectoryWindows;
    // The online mode and the automatic export/import window over the workflow; null: the
    // automatic window's action and the settings' start buttons stand disabled.
    std::unique_ptr<IBackgroundModes> BackgroundModes;
};

// Runs the workstation on an existing QApplication: sets the application's title, opens the
// settings and the program log, makes the file database (and a journal a killed session left
// beside it) its owner's alone, opens this run's temporary folder, has installServices install the
// program's services and hand back the main window's parts (the composition root's
// InstallWorkstationServices; none refuses the start), logs in (a user of the file database
// without a password sets one first; cancelling ends the run), shows the main window, runs the
// event loop, ends the connection data module and then runs the shutdown clean-up, which frees
// the crypto manager the installation made.
// With "-automation" the login shows nothing and the main window stays hidden: the program
// serves the automation service on the session bus until its last caller has left. With
// "-regserver" / "-unregserver" it only writes or removes the service's activation file.
// Returns the process's exit code. Throws what escapes the start-up or the event loop. GUI
// thread.
int RunWorkstation(const std::function<TWorkstationParts()> &installServices);

// RunWorkstation for main: nothing escapes. A failure that reaches it is logged, shown in a
// box and answered with exit code 1, after the clean-up still owed.
int RunWorkstationGuarded(const std::function<TWorkstationParts()> &installServices) noexcept;

// Creates the settings store over section "Params" and names the program log after the program,
// at the level the command line asks for. Until the connection data module exists this is
// the program entry's job.
void OpenSettingsAndLog();

// The start-up clean-up of the temporary folders that sessions killed with their process left
// in the folder of setting TempDir (decrypted and extracted files among them); the receive
// runs' folders are left to RemoveStaleReceiveFolders, which needs the database. Nothing it
// meets stops the start: failures are written to the program log.
void RemoveKilledSessionsFolders();

// "-regserver" / "-unregserver": the run only writes or removes the activation file of the
// automation service and ends; it needs no windows, so main runs it on a QCoreApplication.
bool IsServiceRegistrationStart(const TTARNCommandLine &commandLine);
// Writes or removes the activation file; the exit code (1 with the reason on the error output).
int RunServiceRegistration();

} // namespace tarn
