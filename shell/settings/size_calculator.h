#pragma once

#include <foundation/db/statement_cancel.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace tarn {

// What the database frame shows of a measured size: "<n> MБ", the recommended maximum of the
// server kind ("Не ограничен" for a server without a limit) and whether the size has reached
// that maximum (then shown in red).
struct TDatabaseSizeTexts
{
    QString Size;
    QString Maximum;
    bool Reached = false;
};
TDatabaseSizeTexts DatabaseSizeTexts(int serverKind, qint64 sizeMB);
// "<n> MБ".
QString SizeMBText(qint64 sizeMB);

// Measures, once, the database of the workstation's connection and the disk store of file
// bodies on a thread of its own, so a slow server never holds the window: the database size in
// MB on an additional connection (freed before the folder walk), then the folder's files in
// units of 1,000,000 bytes, rounded. Each result is reported by a signal, queued to the
// receivers of the GUI thread; a failure is logged and ends the measurement.
//
// Made, started, terminated and freed on the GUI thread; the destructor terminates the
// measurement and waits for its thread.
class TSizeCalculator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSizeCalculator)

public:
    // source: the connection whose database is measured (cloned when there is no connection
    // data module); folder: the disk store.
    TSizeCalculator(QString source, QString folder);
    ~TSizeCalculator() override;

    void Start();
    // Stops before the next step and cancels the statement running now; returns at once.
    void Terminate();
    // Terminate, then waits for the thread to end.
    void Stop();

Q_SIGNALS:
    void DatabaseSizeMeasured(qint64 sizeMB);
    void FolderSizeMeasured(qint64 sizeMB);
    // The last signal of a measurement, also of a terminated or failed one.
    void Finished();

private:
    void execute();
    void measure();

    const QString m_source;
    const QString m_folder;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_terminated = false;
    TStatementCanceller m_canceller;
};

} // namespace tarn
