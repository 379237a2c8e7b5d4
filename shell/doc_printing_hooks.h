#pragma once

namespace tarn {

// Installs the report preview's operations (ShellServices PreviewReport, CreateReportPreview)
// and the HTML preview (ShowHTMLPreview, CreateHTMLPreviewPane). Called by the composition root.
void RegisterDocPrintingHooks();

} // namespace tarn
