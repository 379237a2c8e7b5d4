#pragma once

#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace tarn::test {

// A PDF of A4 pages, a line of text on each, as another program writes one.
inline void WriteTextPdf(const QString &fileName, const QStringList &pages)
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(300, 400), pages[i]);
    }
}

// How much of a picture is ink: the share of its pixels darker than light grey, laid on white.
inline double InkShare(const QImage &picture)
{
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += line[x] < 160 ? 1 : 0;
    }
    const qint64 all = qint64(grey.width()) * grey.height();
    return all > 0 ? double(dark) / double(all) : 0;
}

} // namespace tarn::test
