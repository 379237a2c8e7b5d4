#pragma once

#include <documents/manager/doc_manager_parts.h>

namespace tarn {

// The owner lists' operations the document manager is made with.
TOwnerListOperations OwnerListOperations();

} // namespace tarn
