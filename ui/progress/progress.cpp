#include "progress.h"

#include "gauge_form.h"

#include <documents/services/progress_services.h>
#include <foundation/services/message_service.h>

#include <QApplication>
#include <QPointer>

namespace tarn {

static QPointer<TfrmGauge> &progressWindowInstance()
{
    static QPointer<TfrmGauge> window;
    return window;
}

TfrmGauge *ProgressWindow()
{
    return progressWindowInstance().data();
}

void ShowProgress(int value, const QString &text)
{
    if (!IsGuiThread()) {
        QMetaObject::invokeMethod(
            qApp, [value, text] { ShowProgress(value, text); }, Qt::QueuedConnection);
        return;
    }
    QPointer<TfrmGauge> &window = progressWindowInstance();
    if (!window) {
        window = new TfrmGauge();
        // A top-level window has no parent to free it: the application's end does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { HideProgress(); });
    }
    window->SetProgress(value, text);
    window->raise();
    // Inside a run the GUI thread's event loop paints; outside one the caller holds the thread.
    if (!window->isModal())
        window->repaint();
}

void HideProgress()
{
    if (!IsGuiThread()) {
        QMetaObject::invokeMethod(
            qApp, [] { HideProgress(); }, Qt::QueuedConnection);
        return;
    }
    delete progressWindowInstance().data();
}

void RegisterProgressServices()
{
    ProgressServices().ShowProgress = [](int value, const QString &text) {
        ShowProgress(value, text);
    };
    ProgressServices().HideProgress = [] { HideProgress(); };
}

} // namespace tarn
