#pragma once

namespace tarn {

class TOrderEditorFactory;

// Registers the pages of the registrar orders 35 to 38 and the report requests 40 to 48 and 4C
// under their UIDs.
void RegisterRegistrarReportPages(TOrderEditorFactory &factory);

} // namespace tarn
