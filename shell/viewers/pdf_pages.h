#pragma once

#include "preview_pages.h"

#include <QSizeF>
#include <QString>

#include <memory>

class QPdfDocument;
class QTemporaryDir;

namespace tarn {

// A PDF file as the preview window's pages, read by Qt's PDF module (pdfium). Each page is
// drawn as a picture of itself, scaled to the sheet with its proportions kept: on the
// preview's pages at up to 150 dpi, fewer for a long document so that the pictures the
// preview keeps stay within a fixed budget, and on a printer at its resolution (at most 300
// dpi), one page at a time. The sheet takes the first page's size and orientation, without
// margins: the document brings its own. Saved as PDF, it is the file itself. GUI thread.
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
    void ExportPdf(const QString &pdfFile) const override;
    QString DesktopFile() const override { return m_desktopFile; }

    int PageCount() const;
    // The text of the page (0-based), as the PDF holds it.
    QString PageText(int page) const;
    const QString &PdfFile() const { return m_pdfFile; }

private:
    QSizeF firstPageSize() const;
    int screenDpi() const;

    std::unique_ptr<QTemporaryDir> m_work; // before the document: it holds the file
    std::unique_ptr<QPdfDocument> m_document;
    QString m_pdfFile;
    QString m_title;
    QString m_desktopFile;
};

} // namespace tarn
