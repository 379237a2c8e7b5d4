#pragma once

namespace tarn {

// Installs the exchange's windows where the exchange's core and the document manager reach
// them: the send dialog (ExchangeServices().ShowSendDocsForm) and the choice of a mail profile
// (SetMailProfilePrompt). Called by the composition root. GUI thread.
void RegisterExchangeWidgets();

} // namespace tarn
