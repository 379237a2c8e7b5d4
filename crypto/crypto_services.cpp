/*
 * Holds the process's single service set, created on first use.
 */
#include "crypto_services.h"

namespace tarn {

TCryptoServices &CryptoServices()
{
    static TCryptoServices services;
    return services;
}

} // namespace tarn
