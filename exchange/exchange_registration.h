#pragma once

namespace tarn {

class TSenderCollection;

// Installs what the exchange offers the lower subsystems through ExchangeServices(): the typed
// output file names (GetTypedFileName), the active sender, the send run and the exporters'
// file names. Called once by the program entry on the GUI thread, before any window.
void RegisterExchangeServices();

// Adds the transports of outgoing packages to senders in their fixed order: mail store, folder,
// SMTP, web service, unless senders holds some already. The program entry fills
// SenderCollection(); tests a registry of their own.
void RegisterOrderSenders(TSenderCollection &senders);
// Fills the program's receivers in their order (mail store, folder, POP3, web service) and
// the importers (RegisterDocImporters) with the report importer's corporate-action steps; a
// registry filled before is left as it is. Called by the program entry, before any window.
void RegisterReceivers();

} // namespace tarn
