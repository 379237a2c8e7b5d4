#pragma once

#include <QString>

class QWidget;

namespace tarn {

class TWindowPositionStore;

// A top-level window's place kept in the layout file: one section per window, the rectangle
// of its normal (not maximised) state. A damaged or unwritable layout file is ignored: the
// window only stays where it was designed. GUI thread.

// Moves window to the stored rectangle; false when the section holds none.
bool RestoreWindowGeometry(QWidget &window, const QString &section);
// Writes the window's normal rectangle into the section (other keys of the section stay).
void SaveWindowGeometry(const QWidget &window, const QString &section);
// Moves a shown window (frame included) back inside the available area of its screen, as far
// as its size allows: the left and top edges stay visible when it is larger. Nothing without
// a screen.
void KeepInsideScreen(QWidget &window);
// The same on a store the caller keeps open for keys of its own; the caller saves it.
bool ApplyStoredGeometry(QWidget &window, const TWindowPositionStore &store);
void StoreGeometry(const QWidget &window, TWindowPositionStore &store);

} // namespace tarn
