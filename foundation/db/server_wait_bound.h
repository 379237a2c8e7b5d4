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
// Only the GUI thread's server connections are bound: a worker's long run has its progress
// window and "Отмена", which ends the wait it announces to the run (TRunServerWaits). Made on the
// stack around the wait, on the connection's own thread.
class TServerWaitBound final
{
public:
    // Arms the bound for driver's connection when the calling thread is the GUI thread and the
    // connection a server's; otherwise nothing.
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

private:
    TRunServerWaits::TWait m_runWait;
    std::uint64_t m_ticket = 0; // 0: not armed
};

} // namespace tarn
