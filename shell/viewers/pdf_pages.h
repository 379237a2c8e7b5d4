#pragma once

#include "pdf_process.h"
#include "preview_pages.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace tarn {

// A page of the document could not be drawn for the printer, so nothing of the print went out.
// The received file's doing, not a fault of the program: said in words.
class EPdfPageNotPrinted final : public Exception
{
public:
    EPdfPageNotPrinted(const QString &documentName, int page, TPdfPageFailure failure,
                       QSizeF points, std::source_location where = std::source_location::current());
    // "Страницу N не удалось нарисовать: <why>.": what the box under the file's name says.
    const QString &Reason() const { return m_reason; }
    TPdfPageFailure Failure() const { return m_failure; }
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }

private:
    TPdfPageFailure m_failure;
    QString m_reason;
};

// A PDF file as the preview window's pages, read and drawn by the PDF helper (TPdfProcess): the
// program itself never reads what the file holds. The preview draws it itself (PdfProcess),
// only what is in view. On a printer each page is drawn as a picture of itself at the
// printer's resolution (at most 300 dpi, and at most as many pixels as an A4 sheet at 300 dpi,
// whatever the page's size in points), one page at a time, read once and handed over in bands
// of at most pdfproc::kMaxPiecePixels, scaled to the sheet with its proportions kept; the sheet
// takes the first page's size and orientation, without margins: the document brings its own.
// A print draws the pages of its range in a helper of its own, so what the view's helper holds
// of the pages it drew never counts against a printed page; the view's helper is ended and held
// back while the print draws, so that one helper runs at a time. A page that cannot be drawn
// (the module fails, a limit of the helper, larger than the format allows) ends the print
// before anything is handed over (EPdfPageNotPrinted). A printer that writes a PDF file of the
// whole document gets the file itself, text and all. Saved as PDF, it is the file itself. Made on a
// worker (the helper's opening may take long); any thread draws it; the helper answers one question
// at a time.
class TPdfPages final : public IPreviewPages
{
public:
    // desktopFile: what the desktop's application is offered (the file the PDF was made
    // from); work: a folder that goes with the pages (the conversion's), or null. Throws
    // EPdfReadError when the file cannot be read (no PDF the module reads, a limit of the
    // helper met), EAbort when cancelled.
    TPdfPages(const QString &pdfFile, const QString &title, const QString &desktopFile,
              std::unique_ptr<QTemporaryDir> work = {}, const TPaintCancelled &cancelled = {});
    ~TPdfPages() override;
    Q_DISABLE_COPY_MOVE(TPdfPages)

    QString Title() const override { return m_title; }
    QString ExportWarning() const override { return {}; }
    QPageLayout::Orientation Orientation() const override;
    void PaintPages(QPagedPaintDevice &device, const TPageRange &range,
                    const TPaintCancelled &cancelled,
                    const TPaintProgress &progress) const override;
    void ExportPdf(const QString &pdfFile) const override;
    QString DesktopFile() const override { return m_desktopFile; }
    QString PdfFile() const override { return m_pdfFile; }

    TPdfProcess *PdfProcess() const override { return m_process.get(); }
    // work goes with the pages from now on (the folder the file and its source lie in).
    void KeepFolder(std::unique_ptr<QTemporaryDir> work);

    int PageCount() const;
    // The text of the page (0-based), as the PDF holds it. Not on the GUI thread.
    QString PageText(int page) const;

private:
    std::unique_ptr<QTemporaryDir> m_work; // before the helper: it holds the file
    std::unique_ptr<TPdfProcess> m_process;
    QString m_pdfFile;
    QString m_title;
    QString m_desktopFile;
    QSizeF m_firstPage;
};

} // namespace tarn
