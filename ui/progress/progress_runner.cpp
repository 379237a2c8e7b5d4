#include "progress_runner.h"

#include "gauge_form.h"
#include "progress.h"
#include "worker_run.h"

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QEventLoop>

#include <cmath>

namespace tarn {

bool RunWithProgress(const QString &text, const std::function<void(TWorkControl &)> &job)
{
    Q_ASSERT(IsGuiThread());
    TWorkerRun run(job);
    QEventLoop loop;
    QObject::connect(&run, &TWorkerRun::Progress, &loop, [text](int value, const QString &line) {
        ShowProgress(value, line.isEmpty() ? text : line);
    });
    QObject::connect(&run, &TWorkerRun::Finished, &loop, &QEventLoop::quit);

    ShowProgress(0, text);
    TfrmGauge *window = ProgressWindow();
    window->SetCancellable(true);
    // Direct: the flag the job reads is atomic, and the worker serves no events.
    QObject::connect(window, &TfrmGauge::Cancelled, &run, &TWorkerRun::Cancel,
                     Qt::DirectConnection);

    run.Start();
    // The loop of the application-modal progress window: the user reaches only its "Отмена"
    // while the rest of the program keeps painting.
    loop.exec(QEventLoop::DialogExec);

    HideProgress();
    if (run.Failure())
        std::rethrow_exception(run.Failure());
    return run.CancelRequested();
}

void RunWithProgress(const QString &text, int count, const std::function<void(int index)> &item)
{
    int done = 0;
    RunWithProgress(text, [&](TWorkControl &control) {
        int shown = 0;
        for (int index = 0; index < count && !control.CancelRequested(); ++index) {
            item(index);
            done = index + 1;
            const int percent = static_cast<int>(std::lround(100.0 * done / count));
            if (percent != shown) {
                shown = percent;
                control.Report(percent, text);
            }
        }
    });
    if (done < count)
        throw EAbort();
}

} // namespace tarn
