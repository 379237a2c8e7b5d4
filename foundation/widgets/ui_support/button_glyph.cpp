#include "button_glyph.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QRegularExpression>

// The pictures live in a static library's resources, which must be registered by hand;
// Q_INIT_RESOURCE works only outside a namespace.
static void initButtonGlyphResources()
{
    Q_INIT_RESOURCE(button_glyphs);
}

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static void registerButtonGlyphsOnce()
{
    static const bool registered = [] {
        initButtonGlyphResources();
        return true;
    }();
    Q_UNUSED(registered);
}

// A name is a resource identifier, never a path: anything else cannot name a picture.
static bool isGlyphName(const QString &name)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_]+$"_s);
    return pattern.match(name).hasMatch();
}

QIcon ProgramGlyph(const QString &name)
{
    if (!isGlyphName(name))
        return {};
    registerButtonGlyphsOnce();
    const QPixmap strip(u":/glyphs/%1.png"_s.arg(name.toUpper()));
    if (strip.isNull() || strip.height() <= 0)
        return {};
    const int side = strip.height();
    const int count = strip.width() / side;
    if (count < 1 || count > 4)
        return {};
    const auto glyph = [&](int index) { return strip.copy(index * side, 0, side, side); };
    QIcon icon;
    icon.addPixmap(glyph(0), QIcon::Normal, QIcon::Off);
    if (count >= 2)
        icon.addPixmap(glyph(1), QIcon::Disabled, QIcon::Off);
    // The pressed glyph has no icon mode of its own: a pushed button shows the normal one.
    if (count >= 4)
        icon.addPixmap(glyph(3), QIcon::Normal, QIcon::On);
    return icon;
}

void LoadButtonGlyph(QAbstractButton *button, const QString &name)
{
    if (!button)
        return;
    const QIcon icon = ProgramGlyph(name);
    if (icon.isNull())
        return;
    const QList<QSize> sizes = icon.availableSizes();
    button->setIcon(icon);
    if (!sizes.isEmpty())
        button->setIconSize(sizes.front());
}

} // namespace tarn
