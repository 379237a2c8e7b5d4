#include "after_show.h"

#include "tab_order.h"

#include <QShowEvent>
#include <QTimer>
#include <QWidget>

namespace tarn {

void QueueAfterShow(QWidget *form, const QShowEvent *event, std::function<void()> afterShow)
{
    if (event->spontaneous())
        return;
    // The show event comes before the window is on screen: the form's handlers expect to run
    // in a visible window, so they wait for the event loop.
    QTimer::singleShot(0, form, [form, afterShow = std::move(afterShow)] {
        if (form->isVisible() && afterShow)
            afterShow();
        AdjustTabOrder(form);
    });
}

} // namespace tarn
