/*
 * Creates the crypto services and frees them in reverse: the order signer is built on the manager,
 * so it goes first. CryptoManager() gives null when a different implementation is installed.
 */
#include "crypto_registration.h"

#include "crypto_manager.h"
#include "crypto_services.h"
#include "order_signer.h"

namespace tarn {

void RegisterCryptoServices()
{
    TCryptoServices &services = CryptoServices();
    auto manager = std::make_unique<TCryptoManager>();
    services.OrderSigner = std::make_unique<TOrderSigner>(*manager);
    services.CryptoManager = std::move(manager);
}

void FreeCryptoServices()
{
    TCryptoServices &services = CryptoServices();
    services.OrderSigner.reset();
    services.CryptoManager.reset();
}

TCryptoManager *CryptoManager()
{
    return dynamic_cast<TCryptoManager *>(CryptoServices().CryptoManager.get());
}

} // namespace tarn
