/*
 * Keeps the process's single hook table, built on the first call.
 */
#include "exchange_services.h"

namespace tarn {

TExchangeServices &ExchangeServices()
{
    static TExchangeServices services;
    return services;
}

} // namespace tarn
