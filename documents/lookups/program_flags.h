#pragma once

#include <atomic>

namespace tarn {

// Program-wide flag: raised by the automatic export/import window while it is shown, read by
// the document manager's format upgrade, which does nothing meanwhile. Initially false. Any
// thread.
std::atomic<bool> &AutoExportImportShown();

} // namespace tarn
