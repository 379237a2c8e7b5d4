#pragma once

#include <QLayout>
#include <QWidget>

#include <functional>

namespace tarn {

// What a page of the RZQ bank's documents is told after one of its frames opened or closed:
// the frame and the change of its height.
using TRZQHeightChanged = std::function<void(QWidget *frame, int delta)>;

// Tells heightChanged (when set) how far frame's height moved from before since it opened or
// closed; the layouts give the new height.
inline void ReportHeightChange(QWidget *frame, int before, const TRZQHeightChanged &heightChanged)
{
    if (frame->layout())
        frame->layout()->activate();
    if (heightChanged)
        heightChanged(frame, frame->sizeHint().height() - before);
}

} // namespace tarn
