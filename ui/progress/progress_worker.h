#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace tarn {

// The worker of RunWithProgress: runs the items on the thread it was moved to, inside a data
// module of that thread, and reports by queued signals. Made and destroyed by the runner on the
// GUI thread; Run only on the worker thread; the results are read after Finished.
class TProgressWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProgressWorker)

public:
    // sourceConnection: cloned for the worker when there is no connection data module; empty
    // for none.
    TProgressWorker(QString sourceConnection, QString text, int count,
                    std::function<void(int)> item);
    ~TProgressWorker() override;

    void Run();
    // Any thread: the worker stops before its next item.
    void Cancel() { m_cancel.store(true); }

    int Done() const { return m_done; }
    std::exception_ptr Failure() const { return m_failure; }

Q_SIGNALS:
    void Progress(int percent, const QString &text);
    void Finished();

private:
    void runItems();

    QString m_source;
    QString m_text;
    int m_count = 0;
    std::function<void(int)> m_item;
    std::atomic<bool> m_cancel = false;
    int m_done = 0;
    std::exception_ptr m_failure;
};

} // namespace tarn
