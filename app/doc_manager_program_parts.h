#pragma once

#include <documents/manager/doc_manager_parts.h>

namespace tarn {

// The document manager's parts over the program's own libraries: the shell's windows and
// viewers, the order editor's quick view, the XML formats, the exchange's DBF writer and the
// owner lists. Every part is set.
TDocManagerParts MakeProgramDocManagerParts();

} // namespace tarn
