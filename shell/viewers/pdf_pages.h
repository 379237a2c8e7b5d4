#pragma once

#include "preview_pages.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPdfDocument;
class QTemporaryDir;

namespace tarn {

// A PDF file as the preview window's pages, read by Qt's PDF module (pdfium). The preview
// draws it itself (PdfDocument), only what is in view. On a printer each page is drawn as a
// picture of itself at the printer's resolution (at most 300 dpi, and at most as many pixels
// as an A4 sheet at 300 dpi, whatever the page's size in points), one page at a time, in
// bands of at most kPdfPartMaxPixels, scaled to the sheet with its proportions kept; the sheet
// takes the first page's size and orientation, without margins: the document brings its own.
// A printer that writes a PDF file of the whole document gets the file itself, text and all.
// Saved as PDF, it is the file itself. The thread that makes it.
class TPdfPages final : public IPreviewPages
{
public:
    // desktopFile: what the desktop's application is offered (the file the PDF was made
    // from); work: a folder that goes with the pages (the conversion's), or null. Throws
    // EFileError when the file is no PDF the module reads.
    TPdfPages(const QString &pdfFile, const QString &title, const QString &desktopFile,
              std::unique_ptr<QTemporaryDir> work = {});
    ~TPdfPages() override;
    Q_DISABLE_COPY_MOVE(TPdfPages)

    QString Title() const override { return m_title; }
    QString ExportWarning() const override { return {}; }
    QPageLayout::Orientation Orientation() const override;
    void Paint(QPagedPaintDevice &device) const override;
    // Paint, asking cancelled between the bands of every page: a true answer ends the drawing
    // (EAbort) within one band.
    void PaintPages(QPagedPaintDevice &device, const std::function<bool()> &cancelled) const;
    void ExportPdf(const QString &pdfFile) const override;
    QString DesktopFile() const override { return m_desktopFile; }

    QPdfDocument *PdfDocument() const override { return m_document.get(); }

    int PageCount() const;
    // The text of the page (0-based), as the PDF holds it.
    QString PageText(int page) const;
    const QString &PdfFile() const { return m_pdfFile; }

private:
    QSizeF firstPageSize() const;

    std::unique_ptr<QTemporaryDir> m_work; // before the document: it holds the file
    std::unique_ptr<QPdfDocument> m_document;
    QString m_pdfFile;
    QString m_title;
    QString m_desktopFile;
};

} // namespace tarn
