#pragma once

#include <shell/directory_windows.h>

#include <memory>

namespace tarn {

// Installs the reference directories' frames into DirectoryServices(): the list frame of child
// rows and the rouble and currency bank requisites frames, which order pages embed, and the
// settings page's editing of the own depositor. The editors of the directory kinds register in
// DirectoryRegistry() (window/directory_registry.h). Called by the composition root; calling
// it again sets the same hooks.
void RegisterDirectories();

// The directory window (ShowDirectory, DirectoryAvailable) as the main window's directory
// actions open it; the composition root hands it to the main window.
std::unique_ptr<IDirectoryWindows> MakeDirectoryWindows();

} // namespace tarn
