#pragma once

#include "statement_cancel.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdint>

class QSqlDriver;

namespace tarn {

// The bound on one wait of the window's thread for the server: a statement, a begin, a commit or
// a rollback. The client library waits for an answer without end, and a server that took the
// statement and answers nothing (its process stopped, hung on a disk) is heard neither by the
// TCP keep-alives nor by the user time-out, which see a network that works. When the bound
// passes, a watch thread shuts the connection's socket: the wait ends at once as a lost
// connection, the server ends that session (and undoes its transaction) when it runs again,
// and the next action opens a new one.
//
// Bound are the server connections of the GUI thread and of the threads whose jobs it waits for
// (the counters'): a worker's long run has its progress window and "Отмена", which ends the wait
// it announces to the run (TRunServerWaits). The watch shuts a duplicate of the socket taken when
// the wait is armed, never the connection's own descriptor: libpq may close that one at any
// moment, and the kernel give its number to another socket. Made on the stack around the wait,
// on the connection's own thread.
class TServerWaitBound final
{
public:
    // Arms the bound for driver's connection when the calling thread is bound (AppliesHere) and
    // the connection a server's; otherwise nothing.
    explicit TServerWaitBound(const QSqlDriver *driver);
    // Disarms: once it returns, the socket is not touched any more.
    ~TServerWaitBound();
    Q_DISABLE_COPY_MOVE(TServerWaitBound)

    // Whether the bound passed and the connection was cut.
    bool Expired() const;

    // The bound (setting ServerStatementTimeout, 30 s; tests set less).
    static std::chrono::milliseconds Limit();
    static void SetLimit(std::chrono::milliseconds limit);

    // The words of a wait cut by the bound: the server did not answer within it.
    static QString CutText();

    // How long a statement of a bound thread waits for a row another session holds before the
    // server gives up on it (its lock_timeout): half the bound, so that the wait is said as what
    // it is and the connection stays.
    static std::chrono::milliseconds RowWaitLimit();
    // The same in whole seconds, rounded up, as the words say it.
    static qint64 RowWaitSeconds();

    // Whether waits of the calling thread are bound: the GUI thread's, and those of a thread
    // that called BindThisThread.
    static bool AppliesHere();
    // Binds the calling thread's waits as the GUI thread's are: for a thread whose jobs the GUI
    // thread waits for. For the rest of the thread's life.
    static void BindThisThread();

private:
    TRunServerWaits::TWait m_runWait;
    std::uint64_t m_ticket = 0; // 0: not armed
    int m_socket = -1;          // the duplicate the watch may shut; closed at the disarm
};

} // namespace tarn
