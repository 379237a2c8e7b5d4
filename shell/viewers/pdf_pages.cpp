#include "pdf_pages.h"

#include "pdf_print_reader.h"
#include "pdf_process_protocol.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What a printer gets at most: 300 dpi, and as many pixels as an A4 sheet has at 300 dpi
// (some 35 MB of picture, drawn once and handed over in bands), however large the page says it
// is.
static constexpr double kPdfPrintDpi = 300;
static constexpr double kPdfPointsPerInch = 72;
static constexpr double kPdfPrintMaxPixels = double(pdfproc::kMaxRenderPixels);
static constexpr double kPdfPrintMaxSide = 65536;
// The sheet of a document whose first page cannot be read: A4.
static constexpr QSizeF kPdfDefaultPage(595, 842);

EPdfPageNotPrinted::EPdfPageNotPrinted(const QString &documentName, int page,
                                       TPdfPageFailure failure, QSizeF points,
                                       std::source_location where)
    : Exception(
          u"Документ «%1» не напечатан. Страницу %2 не удалось нарисовать: %3."_s.arg(documentName)
              .arg(page + 1)
              .arg(PdfPageFailureReason(failure, points)),
          where)
    , m_failure(failure)
    , m_reason(u"Страницу %1 не удалось нарисовать: %2."_s.arg(page + 1).arg(
          PdfPageFailureReason(failure, points)))
{}

QString EPdfPageNotPrinted::ClassName() const
{
    return u"EPdfPageNotPrinted"_s;
}

TPdfPages::TPdfPages(const QString &pdfFile, const QString &title, const QString &desktopFile,
                     std::unique_ptr<QTemporaryDir> work, const TPaintCancelled &cancelled)
    : m_work(std::move(work))
    , m_pdfFile(pdfFile)
    , m_title(title)
    , m_desktopFile(desktopFile)
{
    const QString name = QFileInfo(desktopFile.isEmpty() ? pdfFile : desktopFile).fileName();
    m_process = std::make_unique<TPdfProcess>(pdfFile, name, cancelled);
    m_firstPage = m_process->FirstPageSize();
    if (m_firstPage.isEmpty() || PdfPageSizeFailure(m_firstPage) != TPdfPageFailure::None)
        m_firstPage = kPdfDefaultPage;
}

TPdfPages::~TPdfPages() = default;

void TPdfPages::KeepFolder(std::unique_ptr<QTemporaryDir> work)
{
    // Another folder would go while the helper reads the file in it.
    Q_ASSERT(!m_work);
    m_work = std::move(work);
}

int TPdfPages::PageCount() const
{
    return m_process->PageCount();
}

QString TPdfPages::PageText(int page) const
{
    return m_process->PageText(page);
}

QPageLayout::Orientation TPdfPages::Orientation() const
{
    return m_firstPage.width() > m_firstPage.height() ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait;
}

// A printer writing a PDF file of every page, once.
static bool pdfPagesPrintsWholeFile(const QPagedPaintDevice &device)
{
    const auto *printer = dynamic_cast<const QPrinter *>(&device);
    return printer && printer->outputFormat() == QPrinter::PdfFormat &&
           !printer->outputFileName().isEmpty() && printer->printRange() == QPrinter::AllPages &&
           printer->copyCount() == 1;
}

// The picture a page is printed from: at most the printer's resolution and 300 dpi, no finer
// than the place it fills on the sheet, and within the pixel bound.
static QSize pdfPagesPicture(QSizeF points, double deviceDpi, QSizeF place)
{
    QSizeF pixels = points * std::min(deviceDpi, kPdfPrintDpi) / kPdfPointsPerInch;
    if (pixels.width() > place.width() || pixels.height() > place.height())
        pixels = place;
    const double area = pixels.width() * pixels.height();
    if (area > kPdfPrintMaxPixels)
        pixels *= std::sqrt(kPdfPrintMaxPixels / area);
    pixels = pixels.boundedTo(QSizeF(kPdfPrintMaxSide, kPdfPrintMaxSide));
    return QSize(std::clamp(int(std::floor(pixels.width())), 1, int(kPdfPrintMaxSide)),
                 std::clamp(int(std::floor(pixels.height())), 1, int(kPdfPrintMaxSide)));
}

// Paints the page whose start is start, as the reader brings its bands, centred on the sheet
// with its proportions kept.
static void pdfPagesPaintPage(TPdfPrintReader &reader, const TPdfPrintReader::TItem &start,
                              QPainter &painter, QSizeF sheet, const TPaintCancelled &cancelled,
                              const QString &title)
{
    using TKind = TPdfPrintReader::TItem::TKind;
    if (start.kind != TKind::PageStart)
        throw EPdfPageNotPrinted(title, start.page, start.failure, start.points);
    const QSizeF shown = start.points.scaled(sheet, Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((sheet.width() - shown.width()) / 2, (sheet.height() - shown.height()) / 2), shown);
    const double unit = target.height() / start.picture.height();
    for (TPdfPrintReader::TItem item = reader.Next(); item.kind != TKind::PageEnd;
         item = reader.Next()) {
        if (item.kind != TKind::Band)
            throw EPdfPageNotPrinted(title, item.page, item.failure, item.points);
        if (cancelled && cancelled())
            throw EAbort();
        painter.drawImage(QRectF(target.left(), target.top() + item.part.top() * unit,
                                 target.width(), item.part.height() * unit),
                          item.band);
    }
}

void TPdfPages::PaintPages(QPagedPaintDevice &device, const TPageRange &range,
                           const TPaintCancelled &cancelled, const TPaintProgress &progress) const
{
    if (range.IsAll() && pdfPagesPrintsWholeFile(device)) {
        ExportPdf(static_cast<const QPrinter &>(device).outputFileName());
        return;
    }
    const TPageSpan span = PagesToPrint(range, m_process->PageCount());
    // A helper of its own: one that drew pages in the view still holds some of them. The
    // view's gives its memory back meanwhile, so that only one helper runs.
    const std::unique_lock<QMutex> viewHeld = m_process->Hold(cancelled);
    TPdfProcess print(m_pdfFile, m_process->DocumentName(), cancelled);
    const QSizeF portrait(std::min(m_firstPage.width(), m_firstPage.height()),
                          std::max(m_firstPage.width(), m_firstPage.height()));
    device.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Point), Orientation(), QMarginsF()));
    QPainter painter(&device);
    if (!painter.isActive())
        throw Exception(u"Не удалось начать печать документа %1."_s.arg(m_title));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF sheet(device.width(), device.height());
    const double dpi = device.logicalDpiY();
    TPdfPrintReader reader(
        print, span,
        [sheet, dpi](QSizeF points) {
            return pdfPagesPicture(points, dpi, points.scaled(sheet, Qt::KeepAspectRatio));
        },
        cancelled);
    const int pages = span.Count();
    for (int drawn = 0; drawn < pages; ++drawn) {
        if (progress)
            progress(drawn, pages);
        if (cancelled && cancelled())
            throw EAbort();
        if (drawn > 0 && !device.newPage())
            throw Exception(
                u"Не удалось начать страницу %1 документа %2."_s.arg(span.begin + drawn + 1)
                    .arg(m_title));
        pdfPagesPaintPage(reader, reader.Next(), painter, sheet, cancelled, m_title);
    }
    if (progress)
        progress(pages, pages);
}

void TPdfPages::ExportPdf(const QString &pdfFile) const
{
    if (QFileInfo(pdfFile).absoluteFilePath() == QFileInfo(m_pdfFile).absoluteFilePath())
        return;
    QFile::remove(pdfFile);
    if (!QFile::copy(m_pdfFile, pdfFile))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(pdfFile));
    // Its user's alone, as every file the program writes for viewing: a received document.
    QFile::setPermissions(pdfFile, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace tarn
