#pragma once

namespace tarn {

// Installs the report preview's pane (CreateReportPreview) and the HTML preview (ShowHTMLPreview,
// CreateHTMLPreviewPane). Called by the composition root.
void RegisterDocPrintingHooks();

} // namespace tarn
