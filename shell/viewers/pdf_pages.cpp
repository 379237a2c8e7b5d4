#include "pdf_pages.h"

#include "pdf_page_part.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// What a printer gets at most: 300 dpi, and as many pixels as an A4 sheet has at 300 dpi
// (some 35 MB of picture, drawn in bands), however large the page says it is.
static constexpr double kPdfPrintDpi = 300;
static constexpr double kPdfPointsPerInch = 72;
static constexpr double kPdfPrintMaxPixels = 2480.0 * 3508.0;
static constexpr double kPdfPrintMaxSide = 65536;

TPdfPages::TPdfPages(const QString &pdfFile, const QString &title, const QString &desktopFile,
                     std::unique_ptr<QTemporaryDir> work)
    : m_work(std::move(work))
    , m_document(std::make_unique<QPdfDocument>())
    , m_pdfFile(pdfFile)
    , m_title(title)
    , m_desktopFile(desktopFile)
{
    const QPdfDocument::Error error = m_document->load(pdfFile);
    if (error != QPdfDocument::Error::None || m_document->pageCount() < 1)
        throw EFileError(u"Файл %1 не удалось прочитать как документ PDF."_s.arg(
            QFileInfo(desktopFile.isEmpty() ? pdfFile : desktopFile).fileName()));
}

TPdfPages::~TPdfPages() = default;

int TPdfPages::PageCount() const
{
    return m_document->pageCount();
}

QString TPdfPages::PageText(int page) const
{
    return m_document->getAllText(page).text();
}

QSizeF TPdfPages::firstPageSize() const
{
    return m_document->pagePointSize(0);
}

QPageLayout::Orientation TPdfPages::Orientation() const
{
    const QSizeF size = firstPageSize();
    return size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A printer writing a PDF file of every page, once.
static bool pdfPagesPrintsWholeFile(const QPagedPaintDevice &device)
{
    const auto *printer = dynamic_cast<const QPrinter *>(&device);
    return printer && printer->outputFormat() == QPrinter::PdfFormat &&
           !printer->outputFileName().isEmpty() && printer->printRange() == QPrinter::AllPages &&
           printer->copyCount() == 1;
}

void TPdfPages::Paint(QPagedPaintDevice &device) const
{
    PaintPages(device, {});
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
    return QSize(std::max(1, int(std::lround(pixels.width()))),
                 std::max(1, int(std::lround(pixels.height()))));
}

void TPdfPages::PaintPages(QPagedPaintDevice &device, const std::function<bool()> &cancelled) const
{
    if (pdfPagesPrintsWholeFile(device)) {
        ExportPdf(static_cast<const QPrinter &>(device).outputFileName());
        return;
    }
    const auto checkCancel = [&cancelled] {
        if (cancelled && cancelled())
            throw EAbort();
    };
    const QSizeF first = firstPageSize();
    const QSizeF portrait(std::min(first.width(), first.height()),
                          std::max(first.width(), first.height()));
    device.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Point), Orientation(), QMarginsF()));
    QPainter painter(&device);
    if (!painter.isActive())
        throw Exception(u"Не удалось начать печать документа %1."_s.arg(m_title));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF sheet(device.width(), device.height());
    for (int page = 0; page < m_document->pageCount(); ++page) {
        checkCancel();
        if (page > 0 && !device.newPage())
            throw Exception(
                u"Не удалось начать страницу %1 документа %2."_s.arg(page + 1).arg(m_title));
        const QSizeF points = m_document->pagePointSize(page);
        if (points.isEmpty())
            throw Exception(
                u"Страницу %1 документа %2 не удалось показать."_s.arg(page + 1).arg(m_title));
        const QSizeF shown = points.scaled(sheet, Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((sheet.width() - shown.width()) / 2, (sheet.height() - shown.height()) / 2),
            shown);
        const QSize picture = pdfPagesPicture(points, device.logicalDpiY(), shown);
        // Band by band, so no picture of the page is larger than a band.
        const int band = std::max(1, kPdfPartMaxPixels / picture.width());
        for (int top = 0; top < picture.height(); top += band) {
            checkCancel();
            const QRect part(0, top, picture.width(), std::min(band, picture.height() - top));
            const QImage image = RenderPdfPagePart(*m_document, page, picture, part);
            if (image.isNull())
                throw Exception(
                    u"Страницу %1 документа %2 не удалось показать."_s.arg(page + 1).arg(m_title));
            const double unit = target.height() / picture.height();
            painter.drawImage(QRectF(target.left(), target.top() + part.top() * unit,
                                     target.width(), part.height() * unit),
                              image);
        }
    }
}

void TPdfPages::ExportPdf(const QString &pdfFile) const
{
    if (QFileInfo(pdfFile).absoluteFilePath() == QFileInfo(m_pdfFile).absoluteFilePath())
        return;
    QFile::remove(pdfFile);
    if (!QFile::copy(m_pdfFile, pdfFile))
        throw EFileError(u"Не удалось записать файл %1"_s.arg(pdfFile));
}

} // namespace tarn
