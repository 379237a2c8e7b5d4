#pragma once

namespace tarn {

// Installs what the owner lists give the rest of the program: the owner-list hooks of the
// document store and the order editor (OwnerListServices). Called by the composition root.
void RegisterOwnerLists();

} // namespace tarn
