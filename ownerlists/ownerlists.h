#pragma once

#include <documents/manager/doc_manager_parts.h>

namespace tarn {

// Installs what the owner lists give the rest of the program: the owner-list hooks of the
// order editor (OwnerListServices). Called by the composition root.
void RegisterOwnerLists();

// The owner lists' operations the document manager is made with.
TOwnerListOperations OwnerListOperations();

} // namespace tarn
