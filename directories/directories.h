#pragma once

namespace tarn {

// Installs the reference directories' frames into DirectoryServices(): the list frame of child
// rows and the rouble and currency bank requisites frames, which order pages embed. Called by
// the composition root; calling it again sets the same factories.
void RegisterDirectories();

} // namespace tarn
