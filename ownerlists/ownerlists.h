#pragma once

#include <documents/manager/doc_manager_parts.h>

namespace tarn {

class TUnloaderCollection;

// Installs what the owner lists give the rest of the program: their typed kind, the owner
// register, in the program's registry (DocUnloaders). Called by the composition root.
void RegisterOwnerLists();

// The owner lists' typed kind, the owner register (order 62), into registry.
void RegisterOwnerListUnloaders(TUnloaderCollection &registry);

// The owner lists' operations the document manager is made with.
TOwnerListOperations OwnerListOperations();

} // namespace tarn
