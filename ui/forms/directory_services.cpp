/*
 * Holds the single hook table, created on the first call.
 */
#include "directory_services.h"

namespace tarn {

TDirectoryServices &DirectoryServices()
{
    static TDirectoryServices services;
    return services;
}

} // namespace tarn
