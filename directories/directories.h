#pragma once

namespace tarn {

// Installs the reference directories' frames into DirectoryServices(): the list frame of child
// rows and the rouble and currency bank requisites frames, which order pages embed, and the
// settings page's editing of the own depositor; and the directory window into the main
// window's hooks (ShowDirectory, DirectoryAvailable). The editors of the directory kinds
// register in DirectoryRegistry() (window/directory_registry.h). Called by the composition
// root; calling it again sets the same hooks.
void RegisterDirectories();

} // namespace tarn
