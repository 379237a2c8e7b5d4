#pragma once

namespace tarn {

// Installs the exchange's window the exchange's core reaches: the choice of a mail profile
// (SetMailProfilePrompt). Called by the composition root. GUI thread.
void RegisterExchangeWidgets();

} // namespace tarn
