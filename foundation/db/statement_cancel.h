#pragma once

#include <QMutex>

#include <memory>

class QSqlDatabase;

namespace tarn {

// Interrupts the statement that runs on a connection of another thread: SQLite's interrupt on
// the file database, a cancel request on the server. The running statement then fails with
// the driver's error; a connection idle at that moment is not affected (SQLite's interrupt
// may still stop a statement that starts at once after it).
//
// The thread that owns the connection attaches it while the connection is open and detaches
// it before closing it; Cancel may come from any thread at any time. Owned by whoever owns the
// work on that connection.
class TStatementCanceller final
{
public:
    TStatementCanceller();
    ~TStatementCanceller();
    Q_DISABLE_COPY_MOVE(TStatementCanceller)

    // On the connection's own thread, with db open. A connection of another driver is not
    // cancellable: Cancel then does nothing.
    void Attach(const QSqlDatabase &db);
    // On the connection's own thread, before it closes.
    void Detach();
    // Any thread. True when a cancel was sent to an attached connection.
    bool Cancel();

private:
    struct TTarget;

    QMutex m_lock;
    std::unique_ptr<TTarget> m_target; // guarded by m_lock
};

// Detaches the canceller when it goes out of scope: the connection's thread attaches on
// creation, and the detach happens before the connection closes on every path.
class TStatementCancelScope final
{
public:
    TStatementCancelScope(TStatementCanceller &canceller, const QSqlDatabase &db);
    ~TStatementCancelScope();
    Q_DISABLE_COPY_MOVE(TStatementCancelScope)

private:
    TStatementCanceller &m_canceller;
};

} // namespace tarn
