#pragma once

#include <QIcon>

class QAbstractButton;
class QString;

namespace tarn {

// Pictures of buttons and menu items, kept in the program's resources by name ("OKBTN",
// "CANCELBTN"). A picture is a strip of one to four square glyphs side by side: the normal
// one, the one shown while disabled, the pressed one and the one shown while checked. GUI
// thread only.

// The icon of the named strip (names compare without regard to case); a null icon when there
// is no such picture or the strip's width is not one to four times its height.
QIcon ProgramGlyph(const QString &name);

// Gives button the named picture, sized to one glyph. A missing or malformed picture leaves
// the button as it was; nothing is raised.
void LoadButtonGlyph(QAbstractButton *button, const QString &name);

} // namespace tarn
