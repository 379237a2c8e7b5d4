#pragma once

namespace tarn {

// Installs the main window's printing and saving of documents (MainWindowHooks PrintDocs and
// SaveDocToFile, through the document manager), the about box (ShowAboutBox) and the report preview's operations
// (ShellServices PreviewReport, PrintReport, CreateReportPreview), the picture window
// (ShowGraphicDocument) and the HTML preview (ShowHTMLPreview, CreateHTMLPreviewPane). Called
// by the composition root.
void RegisterDocPrintingHooks();

} // namespace tarn
