#pragma once

#include <foundation/db/statement_cancel.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tarn {

class TWorkControl;
class TWorkerRun;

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

// Measures, on the calling thread's data module (a worker's), the database of the workstation
// in MB, then the disk store's files in folder in units of 1,000,000 bytes, rounded; each result
// goes to its callback as soon as it is known. Stops at control's cancel; canceller (may be
// null) lets another thread cancel the size statement. Throws Exception without a connection
// and the database's errors.
void MeasureSizes(const QString &folder, const TWorkControl &control,
                  TStatementCanceller *canceller, const std::function<void(qint64)> &database,
                  const std::function<void(qint64)> &files);

// Measures, once, the database and the disk store of file bodies on a worker of its own
// (TWorkerRun: an additional connection of its own), so a slow server never holds the window.
// Each result is reported by a signal, queued to the receivers of the GUI thread; a failure is
// logged and ends the measurement.
//
// Made, started, terminated and freed on the GUI thread; the destructor terminates the
// measurement and waits for its thread.
class TSizeCalculator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSizeCalculator)

public:
    // folder: the disk store; the database is the GUI thread's connection's.
    explicit TSizeCalculator(QString folder);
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
    void finished();

    const QString m_folder;
    TStatementCanceller m_canceller;
    // Last: freed first, it waits for the worker that uses the canceller.
    std::unique_ptr<TWorkerRun> m_run;
};

} // namespace tarn
