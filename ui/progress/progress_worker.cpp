#include "progress_worker.h"

#include <foundation/connection/worker_data_module.h>

#include <cmath>

namespace tarn {

TProgressWorker::TProgressWorker(QString sourceConnection, QString text, int count,
                                 std::function<void(int)> item)
    : m_source(std::move(sourceConnection))
    , m_text(std::move(text))
    , m_count(count)
    , m_item(std::move(item))
{}

TProgressWorker::~TProgressWorker() = default;

void TProgressWorker::Run()
{
    // The thread's entry: whatever an item throws is carried to the GUI thread, which throws it
    // again to the caller of the run (and the program's handler logs it there).
    try {
        runItems();
    } catch (...) {
        m_failure = std::current_exception();
    }
    Q_EMIT Finished();
}

void TProgressWorker::runItems()
{
    const TWorkerDataModule dataModule(m_source);
    int shown = 0;
    for (int index = 0; index < m_count && !m_cancel.load(); ++index) {
        m_item(index);
        m_done = index + 1;
        const int percent = static_cast<int>(std::lround(100.0 * m_done / m_count));
        if (percent != shown) {
            shown = percent;
            Q_EMIT Progress(percent, m_text);
        }
    }
}

} // namespace tarn
