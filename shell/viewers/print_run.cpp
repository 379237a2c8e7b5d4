/*
 * Turns a printer object's settings into a print target and carries a document's pages to it. The
 * pages are painted into a spool that lives for one call, and one stop callback joins the user's
 * cancel with the spool's lack of disk room. The painter cannot tell these two apart, so the spool
 * is asked for the reason afterwards.
 */
#include "print_run.h"

#include "print_spool.h"

#include <foundation/core/work_control.h>
#include <platform/core/exceptions.h>
#include <ui/progress/progress_runner.h>

#include <QFileInfo>
#include <QPrinter>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A range is taken only when its first page is above 0, and an end before the start shrinks it to
// one page: 5 to 3 becomes 5 to 5. Otherwise the target keeps its default range.
TPrintTarget PrintTargetOf(const QPrinter &printer)
{
    TPrintTarget target;
    target.copies = std::max(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        target.pages = {printer.fromPage(), std::max(printer.fromPage(), printer.toPage())};
    // PDF output without a file name falls to the printer branch, so one destination at most is
    // filled in.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        target.pdfFile = QFileInfo(printer.outputFileName()).absoluteFilePath();
    else
        target.printer = printer.printerName();
    if (target.printer.isEmpty() && target.pdfFile.isEmpty())
        throw ERefusal(u"Не выбран принтер: печатать некуда."_s);
    return target;
}

QString NoDefaultPrinterAdvice()
{
    return u"Откройте его в окне просмотра («Предварительный просмотр»): там его можно "
           u"напечатать на выбранном принтере или сохранить в PDF («Экспорт»)."_s;
}

static QString printRunStageDrawing(int drawn, int total)
{
    return u"Рисование страниц: %1 из %2"_s.arg(drawn).arg(total);
}

void PrintPages(const IPreviewPages &pages, const TPrintTarget &target,
                const TPaintCancelled &cancelled, const TPrintProgress &progress)
{
    const auto report = [&progress](int percent, const QString &stage) {
        if (progress)
            progress(percent, stage);
    };
    // A PDF printed whole into a file: the file itself, its text kept.
    if (!target.pdfFile.isEmpty() && !pages.PdfFile().isEmpty() && target.copies == 1 &&
        target.pages.IsAll()) {
        pages.ExportPdf(target.pdfFile);
        return;
    }
    TPrintSpool spool(target.printer, pages.Title());
    report(-1, u"Подготовка документа к печати"_s);
    // A spool that would not fit stops the drawing as a cancel does, and says why.
    const TPaintCancelled stop = [&cancelled, &spool] {
        return (cancelled && cancelled()) || spool.OutOfRoom();
    };
    try {
        pages.PaintPages(spool.Device(), target.pages, stop,
                         [&report, &spool](int drawn, int total) {
                             spool.NotePagesDrawn(drawn, total);
                             // Multiplied in 64 bits, since a large page count times 100 can pass
                             // the range of int; a total of 0 is divided as 1. 7 of 20 gives 35.
                             report(int(qint64(drawn) * 100 / std::max(1, total)),
                                    printRunStageDrawing(drawn, total));
                         });
    } catch (const EAbort &) {
        // Replaces the EAbort with EPrintSpoolFull when lack of room was the cause; a plain cancel
        // goes on.
        spool.RequireRoom();
        throw;
    }
    // The painting can finish although a reason to stop arose during its last page, so both are
    // tested again before the handover.
    spool.RequireRoom();
    if (cancelled && cancelled())
        throw EAbort();
    if (target.pdfFile.isEmpty()) {
        report(-1, u"Передача задания на принтер"_s);
        spool.Submit(cancelled, target.copies);
    } else {
        spool.KeepAs(target.pdfFile);
    }
}

bool PrintPagesWithProgress(const IPreviewPages &pages, const TPrintTarget &target)
{
    // Said before the progress window comes up: nothing would be printed behind it.
    if (!target.printer.isEmpty())
        PrintSystem()->RequirePrinter(target.printer);
    const QString title = u"Печать документа"_s;
    return RunWithProgress(title, [&](TWorkControl &control) {
        try {
            PrintPages(
                pages, target, [&control] { return control.CancelPending(); },
                [&control, &title](int percent, const QString &stage) {
                    control.Report(percent, title + u'\n' + stage);
                });
        } catch (const EAbort &) {
            // An EAbort raised while no cancel is pending is passed on as a failure.
            if (!control.CancelPending())
                throw;
        }
    });
}

} // namespace tarn
