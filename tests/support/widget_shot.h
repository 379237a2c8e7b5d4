#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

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
