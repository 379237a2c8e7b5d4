#include "doc_printing_hooks.h"

#include "viewers/html_preview.h"
#include "viewers/report_preview.h"

namespace tarn {

void RegisterDocPrintingHooks()
{
    RegisterReportPreview();
    RegisterHTMLPreview();
}

} // namespace tarn
