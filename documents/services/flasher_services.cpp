/*
 * Hands callers one shared hook table by reference, made on first use.
 */
#include "flasher_services.h"

namespace tarn {

TFlasherServices &FlasherServices()
{
    static TFlasherServices services;
    return services;
}

} // namespace tarn
