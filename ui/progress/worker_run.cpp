#include "worker_run.h"

#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/data_module.h>

namespace tarn {

TWorkerRun::TWorkerRun(TJob job, QObject *parent)
    : QObject(parent)
    , m_job(std::move(job))
    // The starting thread's connection is the one cloned when there is no connection data
    // module: read here, on that thread.
    , m_source(DU() ? DU()->Connection() : QString())
    // Emitted on the worker; the receivers of the owning thread get it queued.
    , m_control([this](int value, const QString &text) { Q_EMIT Progress(value, text); })
{
    m_endWaits.setInterval(TRunServerWaits::TickEvery());
    connect(&m_endWaits, &QTimer::timeout, this, [this] { m_waits.Tick(); });
}

TWorkerRun::~TWorkerRun()
{
    if (!m_thread)
        return;
    Cancel();
    // The job may wait on a server that does not answer: that wait is ended meanwhile.
    m_waits.EndAndJoin(*m_thread);
}

void TWorkerRun::Cancel()
{
    m_control.RequestCancel();
    m_waits.CancelPressed();
    // The timer belongs to this object's thread.
    QMetaObject::invokeMethod(&m_endWaits, qOverload<>(&QTimer::start));
}

bool TWorkerRun::CancelRequested() const
{
    return m_control.CancelPending();
}

void TWorkerRun::Start(QThread::Priority priority)
{
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { execute(); }));
    // Queued to this object's thread: Finished comes when the worker has left the job.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_running = false;
        m_endWaits.stop();
        Q_EMIT Finished();
    });
    m_running = true;
    m_thread->start(priority);
}

// The thread's entry: whatever the job throws is kept for the owner, who throws it again
// where it can be shown.
void TWorkerRun::execute()
{
    // First in and last out: every wait of the job on the server is the run's.
    const TRunServerWaits::TScope waits(m_waits);
    try {
        const TWorkerDataModule dataModule(m_source);
        m_job(m_control);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

} // namespace tarn
