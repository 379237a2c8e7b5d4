#pragma once

#include <shell/editor_host.h>

#include <functional>

namespace tarn {

// Registers the order types' records (orders/order_types): their pages in OrderEditorFactory(),
// their list fillers, DBF body rules and typed XML kinds in the registries of documents and
// xml. Installs order editing for the rest of the program: the editor ruler and the quick view in
// OrderServices(), and the document manager's operations the editor uses. editorHost: what each
// editor the ruler makes takes from the main window (the program's MainWindowEditorHost);
// unset, the editors show none of the main window's actions. Called by the composition root
// before any window; a second call registers nothing twice. GUI thread.
void RegisterOrderPages(std::function<TOrderEditorHost()> editorHost);

} // namespace tarn
