#pragma once

#include <platform/report/page_range.h>

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace tarn {

struct TReport;
class TPdfProcess;

// Asked between the pages (or a page's bands) while pages are painted, from any thread of the
// painting: true ends the painting (EAbort).
using TPaintCancelled = std::function<bool()>;
// Told while pages are painted for a print: how many of how many are drawn.
using TPaintProgress = std::function<void(int drawn, int total)>;
// Told while a print runs, for its progress window: how far in percent (below 0 while that is
// not known) and the stage in words.
using TPrintProgress = std::function<void(int percent, const QString &stage)>;

// What the preview window shows: pages it paints on a printer (its own preview, or a print
// job) and saves as a PDF file. A report laid out by platform/report, or a file shown as its
// PDF. Shown on the GUI thread; painted for a print on a worker, while the window shows them.
class IPreviewPages
{
public:
    virtual ~IPreviewPages() = default;

    virtual QString Title() const = 0;
    // Shown before an export; empty: none.
    virtual QString ExportWarning() const = 0;
    virtual QPageLayout::Orientation Orientation() const = 0;
    // Paints the pages of range on device, one sheet each, and nothing of the others; progress
    // (may be empty) hears of the pages drawn of those of range, where they are counted.
    // Throws Exception when the pages cannot be laid out or drawn, ERefusal when range takes
    // none of them (before anything reaches device), EAbort when cancelled.
    virtual void PaintPages(QPagedPaintDevice &device, const TPageRange &range,
                            const TPaintCancelled &cancelled,
                            const TPaintProgress &progress) const = 0;
    void Paint(QPagedPaintDevice &device) const { PaintPages(device, {}, {}, {}); }
    // Writes the pages as the PDF file. Throws EFileError when it cannot be written.
    virtual void ExportPdf(const QString &pdfFile) const = 0;
    // The file the desktop's application may be given instead; empty: none (a report).
    virtual QString DesktopFile() const { return {}; }
    // The PDF file the pages are, when they are one; empty for a report.
    virtual QString PdfFile() const { return {}; }
    // The report behind the pages; null for a file.
    virtual const TReport *Report() const { return nullptr; }
    // The PDF helper the pages are read through, when they are a PDF: the preview then draws
    // only the pages in view, at the zoom shown, instead of painting them all. Null for a
    // report.
    virtual TPdfProcess *PdfProcess() const { return nullptr; }
};

} // namespace tarn
