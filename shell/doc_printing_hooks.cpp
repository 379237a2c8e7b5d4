#include "doc_printing_hooks.h"

#include "main_window.h"
#include "about/about_form.h"
#include "viewers/html_preview.h"
#include "viewers/picture_view.h"
#include "viewers/report_preview.h"

#include <documents/manager/document_manager.h>

namespace tarn {

void RegisterDocPrintingHooks()
{
    RegisterReportPreview();
    RegisterPictureViewer();
    RegisterHTMLPreview();
    TMainWindowHooks &hooks = MainWindowHooks();
    hooks.PrintDocs = [](const QList<int> &docIds) { DocumentManager().PrintDocs(docIds); };
    hooks.SaveDocToFile = [](int docId) { return DocumentManager().SaveToFile(docId); };
    hooks.ShowAboutBox = [] { ShowAbout(); };
}

} // namespace tarn
