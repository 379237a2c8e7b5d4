#pragma once

namespace tarn {

// Installs what the exchange offers the lower subsystems through ExchangeServices(): the typed
// output file names (GetTypedFileName), the active sender, the send run and the exporters'
// file names. Called once by the program entry on the GUI thread, before any window.
void RegisterExchangeServices();

// Fills the program's receivers in their order (mail store, folder, POP3, web service) and
// the importers (RegisterDocImporters). Called once by the program entry, before any window.
void RegisterReceivers();

} // namespace tarn
