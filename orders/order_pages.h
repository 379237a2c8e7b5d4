#pragma once

namespace tarn {

// Registers the program's page classes in OrderEditorFactory() and installs order editing for
// the rest of the program: the editor ruler and the quick view in OrderServices(), and the
// document manager's operations the editor uses. Called once by main before any window; GUI
// thread.
void RegisterOrderPages();

} // namespace tarn
