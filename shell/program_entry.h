#pragma once

namespace tarn {

// Runs the workstation on an existing QApplication: sets the application's title, opens the
// settings and the program log, shows the main window, runs the event loop and cleans up.
// Returns the process's exit code. GUI thread.
int RunWorkstation();

// Creates the settings store over section "Params" and names the program log after the program,
// at the level the command line asks for. Until the connection data module exists this is
// the program entry's job.
void OpenSettingsAndLog();

// Sets the hooks of the shell that lower layers call (shutdown clean-up).
void RegisterShellServices();

} // namespace tarn
