#include "progress_runner.h"

#include "gauge_form.h"
#include "progress.h"
#include "progress_worker.h"

#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QEventLoop>
#include <QThread>

namespace tarn {

void RunWithProgress(const QString &text, int count, const std::function<void(int index)> &item)
{
    Q_ASSERT(IsGuiThread());
    TProgressWorker worker(DU() ? DU()->Connection() : QString(), text, count, item);
    QThread thread;
    worker.moveToThread(&thread);
    QEventLoop loop;
    QObject::connect(&thread, &QThread::started, &worker, &TProgressWorker::Run);
    QObject::connect(&worker, &TProgressWorker::Progress, &loop, &ShowProgress);
    QObject::connect(&worker, &TProgressWorker::Finished, &loop, &QEventLoop::quit);

    ShowProgress(0, text);
    TfrmGauge *window = ProgressWindow();
    window->SetCancellable(true);
    // Direct: the worker thread is busy in its items and serves no events; the flag it reads
    // between them is atomic.
    QObject::connect(window, &TfrmGauge::Cancelled, &worker, &TProgressWorker::Cancel,
                     Qt::DirectConnection);

    thread.start();
    loop.exec();
    thread.quit();
    thread.wait();

    HideProgress();
    if (worker.Failure())
        std::rethrow_exception(worker.Failure());
    if (worker.Done() < count)
        throw EAbort();
}

} // namespace tarn
