#pragma once

#include <foundation/core/work_control.h>
#include <foundation/db/statement_cancel.h>

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

namespace tarn {

// One job of long work on a thread of its own, inside a data module of that thread on an
// additional connection (TWorkerDataModule: from the connection data module when there is one,
// otherwise a clone of the starting thread's connection; with neither, none). The job gets the
// run's TWorkControl: it looks there for the user's cancel between its packages or documents and
// reports its progress through it; the reports come back by the queued signal Progress, the end
// by Finished. A wait of the job on the server that goes on after the cancel is ended, within
// seconds, as a lost connection (TRunServerWaits). Made, started, cancelled and freed on the
// thread that owns the window (the GUI thread); the job runs only on the worker. The destructor
// asks the job to stop and waits for it.
class TWorkerRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWorkerRun)

public:
    using TJob = std::function<void(TWorkControl &control)>;

    explicit TWorkerRun(TJob job, QObject *parent = nullptr);
    ~TWorkerRun() override;

    void Start(QThread::Priority priority = QThread::InheritPriority);
    // Any thread: the job sees the cancel at its next look, and a wait of it on the server that
    // goes on is ended.
    void Cancel();
    bool CancelRequested() const;
    bool Running() const { return m_running; }
    // After Finished: what the job threw, null when it ended normally.
    std::exception_ptr Failure() const { return m_failure; }

Q_SIGNALS:
    // Queued from the worker: the job's progress (see TWorkControl::Report).
    void Progress(int value, const QString &text);
    // The job ended, normally or by an exception; the thread is gone.
    void Finished();

private:
    void execute();

    TJob m_job;
    QString m_source;
    TWorkControl m_control;
    TRunServerWaits m_waits;
    QTimer m_endWaits; // after the cancel, while the job runs: ticks m_waits
    std::unique_ptr<QThread> m_thread;
    std::exception_ptr m_failure;
    bool m_running = false;
};

} // namespace tarn
