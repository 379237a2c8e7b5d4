/*
 * Holds one atomic flag that callers read and write by reference.
 */
#include "program_flags.h"

namespace tarn {

std::atomic<bool> &AutoExportImportShown()
{
    static std::atomic<bool> shown{false};
    return shown;
}

} // namespace tarn
