#pragma once

namespace tarn {

// Installs the main window's printing and saving of documents (MainWindowHooks PrintDocs and
// SaveDocToFile, through the document manager), the about box (ShowAboutBox), the report
// preview's operations (ShellServices PreviewReport, CreateReportPreview) and the HTML preview
// (ShowHTMLPreview, CreateHTMLPreviewPane). Called by the composition root.
void RegisterDocPrintingHooks();

} // namespace tarn
