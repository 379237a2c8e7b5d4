#include "pdf_pages.h"

#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Sharp enough at the page's width on a wide screen.
static constexpr double kPdfPreviewDpi = 150;
// The preview keeps every page's picture: together at most this many pixels (4 bytes each).
static constexpr double kPdfPreviewPixels = 64.0 * 1024 * 1024;
// Below this a page cannot be read on screen any more.
static constexpr double kPdfPreviewMinDpi = 48;
// What a printer gets at most: a page's picture at 300 dpi is some 35 MB.
static constexpr double kPdfPrintDpi = 300;
static constexpr double kPdfPointsPerInch = 72;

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

// The preview's resolution for the whole document within the budget.
int TPdfPages::screenDpi() const
{
    double area = 0;
    for (int page = 0; page < m_document->pageCount(); ++page) {
        const QSizeF size = m_document->pagePointSize(page);
        area += size.width() * size.height();
    }
    const double fitting =
        area > 0 ? kPdfPointsPerInch * std::sqrt(kPdfPreviewPixels / area) : kPdfPreviewDpi;
    return int(std::clamp(fitting, kPdfPreviewMinDpi, kPdfPreviewDpi));
}

void TPdfPages::Paint(QPagedPaintDevice &device) const
{
    const QSizeF first = firstPageSize();
    const QSizeF portrait(std::min(first.width(), first.height()),
                          std::max(first.width(), first.height()));
    device.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Point), Orientation(), QMarginsF()));
    // The preview's sheet is at the screen's resolution, a printer's at its own.
    const int deviceDpi = device.logicalDpiY();
    const double dpi =
        deviceDpi < kPdfPreviewDpi ? screenDpi() : std::min<double>(deviceDpi, kPdfPrintDpi);
    QPainter painter(&device);
    if (!painter.isActive())
        throw Exception(u"Не удалось начать печать документа %1."_s.arg(m_title));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QSizeF sheet(device.width(), device.height());
    for (int page = 0; page < m_document->pageCount(); ++page) {
        if (page > 0 && !device.newPage())
            throw Exception(
                u"Не удалось начать страницу %1 документа %2."_s.arg(page + 1).arg(m_title));
        const QSizeF points = m_document->pagePointSize(page);
        const QImage picture =
            m_document->render(page, (points * dpi / kPdfPointsPerInch).toSize(), options);
        if (picture.isNull())
            throw Exception(
                u"Страницу %1 документа %2 не удалось показать."_s.arg(page + 1).arg(m_title));
        const QSizeF shown = points.scaled(sheet, Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((sheet.width() - shown.width()) / 2, (sheet.height() - shown.height()) / 2),
            shown);
        painter.drawImage(target, picture);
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
