#pragma once

#include <shell/program_entry.h>

namespace tarn {

// The workstation's composition root: creates the services and installs every hook and registry
// entry that the program's windows, runs and automation call, one layer after another from the
// bottom up, so each layer's registration may rely on what the layers below installed.
// Registration is explicit, from here only; nothing registers itself. Hands back the main
// window's parts from the libraries above the shell (the directory windows).
//
// Handed to RunWorkstationGuarded, which calls it once the settings, the log, the temporary
// folder and the thread's data module exist; the run's end frees the crypto manager made here.
// A process that runs the workstation more than once (its tests) installs before each run:
// hooks are set again and registries keep one entry per key. GUI thread.
TWorkstationParts InstallWorkstationServices();

} // namespace tarn
