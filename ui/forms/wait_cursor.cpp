/*
 * Pushes a wait cursor onto Qt's override cursor stack and pops it on destruction.
 */
#include "wait_cursor.h"

#include <QGuiApplication>

namespace tarn {

TWaitCursor::TWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace tarn
