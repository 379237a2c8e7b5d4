/*
 * Registers the functions that open the report windows in the shell's services, so callers need
 * not include them. RegisterReportViews must run before those entries are used.
 */
#include "report_view_hooks.h"

#include "reestr_report.h"
#include "report_view.h"
#include "report_view_is4a1.h"

#include <foundation/services/shell_services.h>

namespace tarn {

void RegisterReportViews()
{
    TShellServices &shell = ShellServices();
    shell.ShowReportView = [](int docId, const QString &folder, int kind) {
        ShowReportView(docId, folder, kind);
    };
    shell.ShowReportViewIS4A1 = [](int docId, const QString &folder) {
        ShowReportViewIS4A1(docId, folder);
    };
    shell.ShowReestrReport = [](int docId) { ShowReestrReport(docId); };
}

} // namespace tarn
