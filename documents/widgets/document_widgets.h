#pragma once

namespace tarn {

// Installs the document manager's widgets (SetDocWidgets): the quick view's panes and the file
// question of the order's text to sign. Called by the composition root; tests of the viewers
// call it too. GUI thread.
void RegisterDocumentWidgets();

} // namespace tarn
