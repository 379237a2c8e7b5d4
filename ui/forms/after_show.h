#pragma once

#include <functional>

class QShowEvent;
class QWidget;

namespace tarn {

// The after-show step shared by the form and dialog bases, called from their showEvent: once
// the show being handled is over and control is back in the event loop, afterShow runs if form
// is still visible, and then the tab order of form is recomputed (AdjustTabOrder), visible or
// not, from the positions its layouts gave the controls. Only the form's own showing counts:
// a window coming back from the task bar (a spontaneous show) changes nothing. Nothing runs
// when form is destroyed first. GUI thread.
void QueueAfterShow(QWidget *form, const QShowEvent *event, std::function<void()> afterShow);

} // namespace tarn
