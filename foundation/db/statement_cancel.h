#pragma once

#include <QMutex>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlDriver;
class QThread;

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

// The waits on the server of one long run on a worker thread (a send, a receive, an import
// behind the progress window), which the user's "Отмена" ends when the run cannot end by itself.
// A run looks for the cancel between its packages or documents, but a statement the server never
// answers (its process stopped, a row another session holds) never comes back to look. So after
// the press, a wait of the run that goes on for CancelRequestAfter() gets the server's cancel
// request (sent off the calling thread: the request is a connection of its own, which a stopped
// server would hold too); when that wait still goes on CutAfter() later, its connection's socket
// is shut (a descriptor of the run's own, taken on the run's thread, so no other connection's
// socket is ever touched). From the request on, every wait of the run that begins is cut at
// once: nothing more of the run goes to the server, which may hold the run's rows in a session
// that does not end. A wait so ended fails as a lost connection (FailedByRunCancel): the run's
// transaction ends as a whole, nothing of it tolerated, and the words of the loss have
// RunCancelCutText() for their cause; what the run could not free (its claims) is freed on a
// connection that works, as after any loss.
//
// Owned by the run's owner (the window's thread), which presses and ticks it, or ends the run
// and waits for its thread through it (EndAndJoin: a thread the window's thread waits for never
// holds it longer than a few seconds, whatever the server does); the run's thread installs it
// for itself (TScope) for the length of the run, and each of its waits on the server announces
// itself (TWait, made by TServerWaitBound).
class TRunServerWaits final
{
public:
    TRunServerWaits();
    ~TRunServerWaits();
    Q_DISABLE_COPY_MOVE(TRunServerWaits)

    // The user's cancel: from now on a wait that goes on is ended. Any thread.
    void CancelPressed();
    // After the press, every so often (TickEvery()) while the run lasts, on the owner's thread:
    // sends the cancel request, or cuts, when the wait under way has gone on long enough. Never
    // waits.
    void Tick();

    static std::chrono::milliseconds CancelRequestAfter();
    static std::chrono::milliseconds CutAfter();
    static std::chrono::milliseconds TickEvery();

    // The owner's end of the run: the cancel pressed, then the run's thread waited for while a
    // wait of it on the server that goes on is ended (Tick), so that the call returns within
    // about CancelRequestAfter() + CutAfter() of a wait that does not end by itself, whatever
    // the server does, and the run's own end after it. eachTick runs between the ticks (the
    // job's own cancel sent again, say). Whether a wait of the run had to be ended so.
    bool EndAndJoin(QThread &thread, const std::function<void()> &eachTick = {});

    // The run's waits on the calling thread belong to waits while the scope lasts. Made first
    // and left last on the run's thread; scopes do not nest.
    class TScope final
    {
    public:
        explicit TScope(TRunServerWaits &waits);
        ~TScope();
        Q_DISABLE_COPY_MOVE(TScope)
    };

    // One wait of the calling thread on driver's connection: for the run installed on the
    // thread, a server connection's wait it may end; otherwise nothing.
    class TWait final
    {
    public:
        explicit TWait(const QSqlDriver *driver);
        ~TWait();
        Q_DISABLE_COPY_MOVE(TWait)

    private:
        TRunServerWaits *m_run = nullptr; // not owned: the thread's run, when this wait is its
    };

private:
    struct TState;
    friend bool FailedByRunCancel();
    friend bool RunWaitEndedByCancel();

    // False when driver's is no server connection: nothing to end.
    bool waitBegins(const QSqlDriver *driver);
    void waitEnds();
    // Forgets the session (its own socket closed): the run is over.
    void release();

    std::unique_ptr<TState> m_state;
};

// For a statement of the calling thread that has just failed: whether its run's cancel ended its
// wait (the cancel request, or the cut). Such a failure is a loss, whatever the server answered.
bool FailedByRunCancel();
// Whether the cancel of the calling thread's run has ended one of its waits: the run's losses
// are then told with RunCancelCutText() for their cause.
bool RunWaitEndedByCancel();
// The cause of such a loss, a sentence.
QString RunCancelCutText();

} // namespace tarn
