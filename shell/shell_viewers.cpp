/*
 * Connects the document manager and the HTML preview to the shell's windows through tables of
 * callables. ShellDocPresenter fills the manager's table, partly with plain functions and partly
 * with small lambdas that adapt the arguments. The main window is looked up when a callable runs,
 * not when the table is made, so the tables can be built before that window exists.
 */
#include "shell_viewers.h"

#include "main_window.h"
#include "new_doc/import_rts_form.h"
#include "reports/reestr_report.h"
#include "reports/report_view.h"
#include "reports/report_view_is4a1.h"
#include "viewers/html_preview.h"
#include "viewers/picture_view.h"
#include "viewers/report_preview.h"
#include "viewers/file_viewer.h"
#include "viewers/word_documents.h"

#include <foundation/system/desktop_hand_over.h>
#include <foundation/system/office_file_kind.h>
#include <platform/core/exceptions.h>
#include <xml/print/html_preview_services.h>

#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool OpenFileOnDesktop(const QString &fileName, bool print)
{
    // Word-processor documents print through the headless office suite; the desktop has no
    // print command for anything else.
    if (print && OfficeFileKindOf(fileName) != TOfficeFileKind::None) {
        PrintFileInProgram(fileName);
        return true;
    }
    // Reached with print only for files whose kind is None, so the hand-over below never receives
    // a print request.
    if (print)
        throw EInfoException(u"Файл %1 невозможно напечатать отсюда: рабочий стол не дает "
                             u"программам команды печати. Откройте файл и напечатайте его "
                             u"из его приложения."_s.arg(QFileInfo(fileName).fileName()));
    return HandFileToDesktop(fileName);
}

void RegisterDealerReportToolbar()
{
    HTMLPreviewServices().DealerReportToolbar = []() -> QToolBar * {
        const TfrmMain *form = MainForm();
        // Null while there is no main window, so the caller must be ready to get no toolbar.
        return form ? form->DealerReportToolbar() : nullptr;
    };
}

TDocPresenter ShellDocPresenter()
{
    // Designated initialisers must keep the order in which TDocPresenter declares its members, or
    // this does not compile.
    return {
        .ShowDocumentInMainView = &ShowDocumentInMainView,
        .CloseDealerReportView =
            [] {
                // Without a main window there is no toolbar, hence no view to close.
                if (const TfrmMain *form = MainForm())
                    CloseViewHoldingToolbar(*form->DealerReportToolbar());
            },
        .ShowHTMLPreview = &ShowFetchedHTMLPreview,
        .PreviewReport = &PreviewReport,
        .PrintReport =
            [](const QString &file, const QString &title) {
                PrintReportAndFree(PrepareReport(file, title, {}));
            },
        .ShowGraphicDocument = &ShowFetchedGraphicDocument,
        .ShowReestrReport = &ShowReestrReport,
        .ShowReportView = &ShowReportView,
        .ShowReportViewIS4A1 = &ShowReportViewIS4A1,
        .ShowFile =
            [](const TDocFileFetch &fetch, bool print) {
                // Both branches work on the fetch itself; print only chooses between printing and
                // showing.
                return print ? PrintFetchedFileInProgram(fetch) : ShowFetchedFileInProgram(fetch);
            },
        .OpenFetched = &OpenFetchedFile,
        .ShowXMLDocument = {},
        .ShowOrderPreview = {},
        .ShowImportFromRTSDialog = [] { ShowImportFromRTSDialog(); },
    };
}

} // namespace tarn
