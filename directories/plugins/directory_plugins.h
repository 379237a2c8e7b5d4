#pragma once

namespace tarn {

// Registers the directory window's editors and plug-ins written in this library: the
// securities' editor and the owner directory's plug-in. Called by RegisterDirectories.
void RegisterDirectoryEditors();

} // namespace tarn
