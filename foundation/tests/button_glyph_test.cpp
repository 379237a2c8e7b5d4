/*
 * Checks that LoadButtonGlyph either gives a button both pictures of a named strip, normal and
 * disabled, or leaves its icon and icon size untouched. Success is judged by sampling one pixel of
 * each picture, failure by the identity of the icon set beforehand.
 */
#include <foundation/widgets/ui_support/button_glyph.h>

#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

TEST(ButtonGlyph, GivesTheButtonTheNormalAndTheDisabledGlyph)
{
    // The glyph is found whatever the case of its name.
    for (const QString &name : {u"OKBTN"_s, u"okbtn"_s}) {
        SCOPED_TRACE(name.toStdString());
        QPushButton button;
        LoadButtonGlyph(&button, name);
        ASSERT_FALSE(button.icon().isNull());
        EXPECT_EQ(button.iconSize(), QSize(16, 16));
        // The strip holds the green tick, then its grey twin for the disabled button.
        const QImage normal = button.icon().pixmap(16, QIcon::Normal).toImage();
        const QImage disabled = button.icon().pixmap(16, QIcon::Disabled).toImage();
        // The point has to lie on the stroke of the tick: the alpha check fails first if the
        // drawing moves.
        const QColor tick = normal.pixelColor(6, 12);
        EXPECT_GT(tick.alpha(), 200);
        EXPECT_GT(tick.green(), 100);
        EXPECT_LT(tick.red(), 50);
        const QColor grey = disabled.pixelColor(6, 12);
        EXPECT_EQ(grey.red(), grey.green());
    }
}

TEST(ButtonGlyph, LeavesTheButtonAsItWasWithoutAUsablePicture)
{
    QPixmap own(8, 8);
    own.fill(Qt::yellow);
    const QIcon ownIcon(own);
    // A missing glyph, a name with a path and an empty name all end alike, without an exception.
    const QString names[] = {u"NOSUCHBTN"_s, u"WIDEBTN"_s, u"../glyphs/OKBTN"_s, QString()};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QPushButton button;
        button.setIcon(ownIcon);
        button.setIconSize(QSize(8, 8));
        EXPECT_NO_THROW(LoadButtonGlyph(&button, name));
        // The cache key identifies the icon itself, so even a replacement that looks the same
        // would be noticed.
        EXPECT_EQ(button.icon().cacheKey(), ownIcon.cacheKey());
        EXPECT_EQ(button.iconSize(), QSize(8, 8));
    }
    EXPECT_NO_THROW(LoadButtonGlyph(nullptr, u"OKBTN"_s));
}

} // namespace
} // namespace tarn
