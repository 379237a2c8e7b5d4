/*
 * Starts GMime behind a once flag; concurrent callers wait until it is ready.
 */
#include "mime_library.h"

#include <mutex>

#include <gmime/gmime.h>

namespace tarn {

void EnsureMimeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

} // namespace tarn
