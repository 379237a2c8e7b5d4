#pragma once

namespace tarn {

// Installs the main window's printing and saving of documents (MainWindowHooks PrintDocs and
// SaveDocToFile, through the document manager), the about box (ShowAboutBox) and the report preview's operations
// (ShellServices PreviewReport, PrintReport, CreateReportPreview) and the picture window
// (ShowGraphicDocument). Called by the composition
// root.
void RegisterDocPrintingHooks();

} // namespace tarn
