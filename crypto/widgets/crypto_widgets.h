#pragma once

namespace tarn {

// Installs the crypto subsystem's windows: the password dialog of the personal store
// (SetPsePasswordPrompt) and the pickers and questions of the crypto manager
// (SetCryptoDialogs). Called by the composition root; tests that drive those windows through
// the manager call it too. GUI thread.
void RegisterCryptoWidgets();

} // namespace tarn
