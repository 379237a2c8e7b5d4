#pragma once

namespace tarn {

// Installs what the exchange offers the lower subsystems through ExchangeServices(): for now
// the typed output file names (GetTypedFileName). Called once by the program entry on the GUI
// thread, before any window.
void RegisterExchangeServices();

} // namespace tarn
