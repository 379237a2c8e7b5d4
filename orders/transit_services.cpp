/*
 * Keeps the one hook table, built empty at first call.
 */
#include "transit_services.h"

namespace tarn {

TTransitServices &TransitServices()
{
    static TTransitServices services;
    return services;
}

} // namespace tarn
