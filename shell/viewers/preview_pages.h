#pragma once

#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QPdfDocument;

namespace tarn {

struct TReport;

// What the preview window shows: pages it paints on a printer (its own preview, or a real one
// when printed) and saves as a PDF file. A report laid out by platform/report, or a file
// shown as its PDF. GUI thread.
class IPreviewPages
{
public:
    virtual ~IPreviewPages() = default;

    virtual QString Title() const = 0;
    // Shown before an export; empty: none.
    virtual QString ExportWarning() const = 0;
    virtual QPageLayout::Orientation Orientation() const = 0;
    // Paints every page on device, one sheet each. Throws Exception when the pages cannot be
    // laid out.
    virtual void Paint(QPagedPaintDevice &device) const = 0;
    // Writes the pages as the PDF file. Throws EFileError when it cannot be written.
    virtual void ExportPdf(const QString &pdfFile) const = 0;
    // The file the desktop's application may be given instead; empty: none (a report).
    virtual QString DesktopFile() const { return {}; }
    // The report behind the pages; null for a file.
    virtual const TReport *Report() const { return nullptr; }
    // The PDF document the pages are, when they are one: the preview then draws only the
    // pages in view, at the zoom shown, instead of painting them all. Null for a report.
    virtual QPdfDocument *PdfDocument() const { return nullptr; }
};

} // namespace tarn
