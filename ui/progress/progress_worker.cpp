#include "progress_worker.h"

#include <foundation/connection/connection_collection.h>
#include <foundation/connection/dm.h>
#include <foundation/dm/connection_registry.h>
#include <foundation/dm/data_module.h>

#include <QUuid>

#include <cmath>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The worker thread's own connection and data module for the length of a run: an additional
// connection of the connection data module, or a clone of the caller's connection when there
// is no such module. Made and destroyed on the worker thread.
class TProgressWorkerDataModule final
{
public:
    explicit TProgressWorkerDataModule(const QString &source)
    {
        if (Dm()) {
            m_connection = Dm()->GetAdditionalConnections().GetConnection();
            m_fromDm = true;
        } else if (!source.isEmpty()) {
            m_connection =
                source + u"-progress-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
            ConnectionRegistry().OpenClone(source, m_connection, TConnectionPurpose::Additional);
        } else {
            return;
        }
        try {
            InitThreadDU(m_connection);
        } catch (...) {
            releaseConnection();
            throw;
        }
    }
    ~TProgressWorkerDataModule()
    {
        if (m_connection.isEmpty())
            return;
        FreeThreadDU();
        releaseConnection();
    }
    Q_DISABLE_COPY_MOVE(TProgressWorkerDataModule)

private:
    void releaseConnection()
    {
        if (m_fromDm)
            Dm()->GetAdditionalConnections().FreeConnection(m_connection);
        else
            ConnectionRegistry().Remove(m_connection);
    }

    QString m_connection;
    bool m_fromDm = false;
};

} // namespace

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
    const TProgressWorkerDataModule dataModule(m_source);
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
