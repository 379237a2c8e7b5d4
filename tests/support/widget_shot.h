#pragma once

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStyle>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace tarn::test {

// A folder for the pictures of a test's windows: removed afterwards unless TARN_KEEP_SHOTS is
// set, so the pictures can be looked at.
class TShotFolder
{
public:
    TShotFolder() { m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS")); }

    // Renders widget into name.png in the folder and prints the path; the picture.
    QImage Save(QWidget &widget, const QString &name) const
    {
        const QImage shot = widget.grab().toImage();
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        if (shot.save(path))
            std::printf("shot: %s\n", qPrintable(path));
        return shot;
    }

    // As Save, under a title bar drawn as a window manager draws one: the window's title in
    // bold in the title bar's font after the icon's place, three buttons at the right end. An
    // offscreen window has no frame; this shows whether its title would fit.
    QImage SaveWithTitleBar(QWidget &widget, const QString &name) const
    {
        const QImage content = widget.grab().toImage();
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const int bar = std::max(widget.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget),
                                 QFontMetrics(font).height() * 3 / 2);
        QImage shot(content.width(), content.height() + bar, QImage::Format_RGB32);
        shot.fill(QColor(0xd8, 0xd8, 0xd8));
        QPainter painter(&shot);
        painter.drawImage(0, bar, content);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // Drawn whole: a title longer than its place runs under the buttons.
        painter.drawText(QRect(bar, 0, content.width() * 4, bar), Qt::AlignLeft | Qt::AlignVCenter,
                         widget.windowTitle());
        painter.setBrush(QColor(0xa0, 0xa0, 0xa0));
        for (int i = 1; i <= 3; ++i)
            painter.drawRect(content.width() - i * bar + 2, 2, bar - 4, bar - 4);
        painter.end();
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        if (shot.save(path))
            std::printf("shot: %s\n", qPrintable(path));
        return shot;
    }

    // True when image shows more than one colour (a blank rendering has one).
    static bool HasContent(const QImage &image)
    {
        if (image.isNull())
            return false;
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tarn::test
