#pragma once

namespace tarn {

// Registers the order types' records (orders/order_types): their pages in OrderEditorFactory(),
// their list fillers, DBF body rules and typed XML kinds in the registries of documents and
// xml. Installs order editing for the rest of the program: the editor ruler and the quick view in
// OrderServices(), and the document manager's operations the editor uses. Called by the composition
// root before any window; a second call registers nothing twice. GUI thread.
void RegisterOrderPages();

} // namespace tarn
