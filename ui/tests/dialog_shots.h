#pragma once

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace tarn::test {

// A folder for pictures of windows, kept when TARN_KEEP_SHOTS is set so they can be looked at.
class ShotFolder
{
public:
    ShotFolder() { m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("TARN_KEEP_SHOTS")); }

    // Saves a picture of widget as name.png, prints its path and expects it is not blank.
    void Take(QWidget *widget, const QString &name) const
    {
        const QImage shot = widget->grab().toImage();
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        std::cout << "picture: " << path.toStdString() << std::endl;
        EXPECT_TRUE(hasContent(shot)) << path.toStdString();
    }

private:
    // More than one colour: something was drawn.
    static bool hasContent(const QImage &image)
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

    QTemporaryDir m_dir;
};

// Runs act on the modal dialog that the next exec() shows, from inside its event loop.
inline void WhenModalShown(std::function<void(QDialog *)> act)
{
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no modal dialog is shown";
        act(dialog);
    });
}

} // namespace tarn::test
