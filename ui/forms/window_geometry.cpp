#include "window_geometry.h"

#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tarn {

bool ApplyStoredGeometry(QWidget &window, const TWindowPositionStore &store)
{
    if (!store.HasPosition())
        return false;
    const TWindowRect rect = store.GetPosition();
    window.setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void StoreGeometry(const QWidget &window, TWindowPositionStore &store)
{
    // A maximised window keeps the rectangle it returns to.
    const QRect place = window.normalGeometry().isValid() ? window.normalGeometry()
                                                          : window.geometry();
    store.SetPosition(
        {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()});
}

bool RestoreWindowGeometry(QWidget &window, const QString &section)
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(section);
        store->Load();
        return ApplyStoredGeometry(window, *store);
    } catch (const Exception &) {
        return false;
    }
}

void KeepInsideScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The frame's origin is what move() takes; the far edges first, so that a window larger
    // than the area keeps its near edges (caption, first columns) on the screen.
    QPoint at = frame.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        window.move(at);
}

void SaveWindowGeometry(const QWidget &window, const QString &section)
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(section);
        store->Load();
        StoreGeometry(window, *store);
        store->Save();
    } catch (const Exception &) {
    }
}

} // namespace tarn
