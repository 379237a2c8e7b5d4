#pragma once

namespace tarn {

// Registers the program's page classes in OrderEditorFactory() and installs order editing for
// the rest of the program: the editor ruler and the quick view in OrderServices(), and the
// document manager's operations the editor uses. Called by the composition root before any
// window; a second call registers no page twice. GUI thread.
void RegisterOrderPages();

} // namespace tarn
