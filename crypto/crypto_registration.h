#pragma once

namespace tarn {

class TCryptoManager;

// Installs the crypto manager, the order signer and the second library's error reporting into
// CryptoServices(); called once by the program entry on the GUI thread.
void RegisterCryptoServices();
// Frees what RegisterCryptoServices installed (the manager closes its sessions first); the
// program entry calls it at the end, before the library binding goes with the process.
void FreeCryptoServices();
// The installed manager; null before RegisterCryptoServices and after FreeCryptoServices.
TCryptoManager *CryptoManager();

} // namespace tarn
