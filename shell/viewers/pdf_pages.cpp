#include "pdf_pages.h"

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

namespace tarn {

using namespace Qt::Literals::StringLiterals;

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
    if (pdfPagesPrintsWholeFile(device)) {
        ExportPdf(static_cast<const QPrinter &>(device).outputFileName());
        return;
    }
    const QSizeF first = firstPageSize();
    const QSizeF portrait(std::min(first.width(), first.height()),
                          std::max(first.width(), first.height()));
    device.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Point), Orientation(), QMarginsF()));
    const double dpi = std::min<double>(device.logicalDpiY(), kPdfPrintDpi);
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
