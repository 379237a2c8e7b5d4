#pragma once

class QWidget;

namespace tarn {

// A window's title whole in its title bar. The window manager draws the bar, so the width is
// an estimate on the generous side: the title in bold in the title bar's font beside the
// window's icon, three buttons and the text's margins, within the window's frame. GUI thread.
int WindowTitleWidth(const QWidget &window);

// Keeps window at least WindowTitleWidth wide from now on, also when its layout fixes its size
// and when its title changes; call it once the window has its layout (a window without one
// gets a minimum width for its present title).
void KeepTitleWidth(QWidget &window);

} // namespace tarn
