#include "doc_printing_hooks.h"

#include "about/about_form.h"
#include "main_window.h"
#include "viewers/html_preview.h"
#include "viewers/report_preview.h"

#include <documents/manager/document_manager.h>

namespace tarn {

void RegisterDocPrintingHooks()
{
    RegisterReportPreview();
    RegisterHTMLPreview();
    TMainWindowHooks &hooks = MainWindowHooks();
    hooks.PrintDocs = [](const QList<int> &docIds) { DocumentManager().PrintDocs(docIds); };
    hooks.SaveDocToFile = [](int docId) { return DocumentManager().SaveToFile(docId); };
    hooks.ShowAboutBox = [] { ShowAbout(); };
}

} // namespace tarn
