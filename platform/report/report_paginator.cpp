#include "report_paginator.h"

#include <platform/core/exceptions.h>

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TPageCodeParts ExpandPageCodes(const QString &codes, int page, int pageCount, const QDate &date)
{
    QStringList parts{QString()};
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QChar c = codes[i];
        if (c != u'&' || i + 1 == codes.size()) {
            parts.last() += c;
            continue;
        }
        const QChar code = codes[++i];
        if (code == u'p')
            parts.last() += QString::number(page);
        else if (code == u'P')
            parts.last() += QString::number(pageCount);
        else if (code == u'd')
            parts.last() += date.toString(u"dd.MM.yyyy"_s);
        else if (code == u'b')
            parts << QString();
        else if (code == u'&')
            parts.last() += u'&';
        else
            parts.last() += QString(c) + code;
    }
    // One part is centred text; two are left and right; three are left, centre and right.
    if (parts.size() == 1)
        return {{}, parts[0], {}};
    if (parts.size() == 2)
        return {parts[0], {}, parts[1]};
    return {parts[0], parts[1], parts.mid(2).join(QString())};
}

static void paintPageCodes(QPainter &painter, const QRectF &band, const QString &codes, int page,
                           int pageCount)
{
    if (codes.isEmpty())
        return;
    const TPageCodeParts parts = ExpandPageCodes(codes, page, pageCount, QDate::currentDate());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, parts.left);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, parts.centre);
    painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, parts.right);
}

// Lays the document out on pages of the body's size. A document wider than that (a table
// whose words do not fit, as words are never broken) is laid out on a page as much wider as it
// needs, and is to be painted shrunk by the answer so that the page shows it whole.
static qreal fitDocumentWidth(QTextDocument &document, const QSizeF &body)
{
    document.setPageSize(body);
    qreal scale = 1;
    // The wider page may lay a table out wider again (a width given in per cent): a few rounds.
    for (int round = 0; round < 3 && document.size().width() > body.width() / scale + 0.5;
         ++round) {
        scale = body.width() / document.size().width();
        document.setPageSize(body / scale);
    }
    return scale;
}

int PrintTextDocument(QTextDocument &document, QPagedPaintDevice &device,
                      const TReportPageSetup &setup, const std::function<bool()> &cancelled,
                      const TPageRange &range)
{
    QPageLayout layout = device.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    layout.setOrientation(setup.orientation);
    layout.setMinimumMargins({});
    layout.setMargins(setup.marginsMm);
    device.setPageLayout(layout);

    const QRectF page = device.pageLayout().paintRectPixels(device.logicalDpiX()).toRectF();
    const QRectF area(0, 0, page.width(), page.height());

    QFont bandFont = document.defaultFont();
    bandFont.setPointSizeF(8);
    const qreal bandHeight = std::ceil(QFontMetrics(bandFont, &device).height() * 1.5);
    const qreal headerHeight = setup.header.isEmpty() ? 0 : bandHeight;
    const qreal footerHeight = setup.footer.isEmpty() ? 0 : bandHeight;
    const QRectF body(0, headerHeight, area.width(), area.height() - headerHeight - footerHeight);
    // Checked before the device starts: a printer would put out a blank sheet.
    if (body.width() < 1 || body.height() < 1)
        throw Exception(u"Поля страницы не оставляют места для текста отчета."_s);

    // Laid out on the device before it starts: a range past the end is said, not printed blank.
    document.documentLayout()->setPaintDevice(&device);
    const qreal scale = fitDocumentWidth(document, body.size());
    const QSizeF sheet = document.pageSize();
    const int pageCount = std::max(1, document.pageCount());
    const TPageSpan pages = PagesToPrint(range, pageCount);

    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(u"Не удалось начать печать: устройство печати недоступно."_s);
    painter.setFont(bandFont);

    for (int i = pages.begin; i < pages.end; ++i) {
        if (cancelled && cancelled())
            throw EAbort();
        if (i > pages.begin && !device.newPage())
            throw Exception(u"Не удалось перейти к следующей странице печати."_s);
        painter.save();
        painter.translate(body.left(), body.top());
        painter.scale(scale, scale);
        painter.translate(0, -i * sheet.height());
        const QRectF shown(0, i * sheet.height(), sheet.width(), sheet.height());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(bandFont);
        paintPageCodes(painter, QRectF(0, 0, area.width(), headerHeight), setup.header, i + 1,
                       pageCount);
        paintPageCodes(painter, QRectF(0, area.height() - footerHeight, area.width(), footerHeight),
                       setup.footer, i + 1, pageCount);
    }
    painter.end();
    return pageCount;
}

} // namespace tarn
