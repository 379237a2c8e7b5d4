#pragma once

#include "preview_pages.h"

#include <QString>

class QPrinter;

namespace tarn {

// Where a print goes: a printer of the printing system, or the PDF file the user chose in the
// print dialog.
struct TPrintTarget
{
    QString printer; // "name" or "name/instance"; empty when pdfFile is set
    QString pdfFile;
    int copies = 1;
    // The pages printed; every page by default.
    TPageRange pages;
};
// The target a printer object names (the print dialog's choice, the default printer). Throws
// ERefusal when it names neither a printer nor a file.
TPrintTarget PrintTargetOf(const QPrinter &printer);

// What a print on the default printer says when there is none, after saying so: where the
// document can still be printed or saved.
QString NoDefaultPrinterAdvice();

// The road of every print of the program: the pages of the target's range, and no other,
// drawn into a spool in the session's folder (TPrintSpool), then handed to the printing system,
// or, for a file, put in its place; a PDF printed whole into a file is the file itself. Nothing
// is handed over when a page cannot be drawn, the print was cancelled or the spool would not
// fit on its disk; the spool goes whatever the end. cancelled is heard between the pages' bands
// and the spool's parts; progress (may be empty) hears the stage and the pages drawn of those
// printed. Throws what drawing the pages throws (EPdfPageNotPrinted, ERefusal for a range past
// the end, Exception), EPrintSpoolFull when the job would not fit, EAbort when cancelled. Any
// thread.
void PrintPages(const IPreviewPages &pages, const TPrintTarget &target,
                const TPaintCancelled &cancelled, const TPrintProgress &progress = {});

// PrintPages on a worker behind the progress window "Печать документа", whose "Отмена" ends it
// within two seconds, and which shows the stage and the pages drawn of the whole; the window
// keeps answering meanwhile. A printer the system does not know
// is refused (ERefusal) before the window comes up. False when the user cancelled; throws on the
// GUI thread what PrintPages throws. GUI thread.
bool PrintPagesWithProgress(const IPreviewPages &pages, const TPrintTarget &target);

} // namespace tarn
