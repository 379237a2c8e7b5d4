#pragma once

#include "exchanger.h"

#include <foundation/db/statement_cancel.h>
#include <foundation/dm/system_messages.h>

#include <QDateTime>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarn {

class TLock;

// When the background mode asks for the state of accepted orders, in Moscow wall time: the
// first turn of a day after 09:00 asks, later turns at most every 15 minutes, nothing from
// 23:00 to 09:00.
class TRequestSchedule
{
public:
    // Whether a turn at moscowNow asks; when it does, it becomes the last request.
    bool Due(const QDateTime &moscowNow);
    // The last request, or the midnight a new day set it to; invalid before the first turn.
    const QDateTime &Last() const { return m_last; }

private:
    QDateTime m_last;
};

// The background mode's thread: turn after turn it receives, tells of a directory update,
// sends and asks for the state of accepted orders, then waits the interval, until told to
// stop. It works on a data module and connection of its own and holds the lock ONLINE while it
// runs; it reports through its events (handed to the GUI thread's waiter) and through those of
// its exchangers. A turn the server's loss cuts short ends alone: the mode goes on at the next
// interval, taking its lock then if the loss came before it. Made, started, stopped and freed
// on the GUI thread.
class TOnlineThread final : public QThread
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOnlineThread)

public:
    using TClock = std::function<QDateTime()>;
    using TRequest = std::function<void()>;
    // Why the mode may not go on (empty: it goes on); asked on the thread before each turn.
    using TTurnCheck = std::function<QString()>;

    // window: the GUI thread's waiter for the thread's own events (null: none).
    TOnlineThread(std::chrono::milliseconds interval, TExchangerEventsWaiter *window,
                  QObject *parent = nullptr);
    ~TOnlineThread() override;

    // Set before the start: the exchangers (either may be null), the clock (default: now), the
    // order-state request (default: none, then only logged), and the connection a worker
    // clones when the program has no connection data module (tests).
    void SetReceiver(std::unique_ptr<TCustomExchanger> receiver);
    void SetSender(std::unique_ptr<TCustomExchanger> sender);
    void SetClock(TClock clock) { m_clock = std::move(clock); }
    void SetRequest(TRequest request) { m_request = std::move(request); }
    void SetConnectionSource(const QString &source) { m_source = source; }
    // A reason given before a turn ends the thread: written as a system message of kind W.
    void SetTurnCheck(TTurnCheck check) { m_turnCheck = std::move(check); }

    // Tells the thread to stop: a wait under way ends at once, a turn ends after the step under
    // way. Any thread.
    void Terminate();
    // Tells the thread to stop and waits for its end, a wait of its turn on a server that does
    // not answer ended meanwhile (the cancel request, then the cut: TRunServerWaits), so the
    // caller (the window's thread) waits a few seconds at most, whatever the server does; the
    // turn then ends as after any loss. Whether such a wait had to be ended. The thread that
    // owns the object.
    bool Join();
    // A system message of the mode, written by the thread on its own connection between its
    // steps (a wait under way goes on afterwards) and before it ends, so that the thread that
    // hands it over never waits for the server for it. Any thread; one handed over to a thread
    // already told to stop is only logged.
    void PostSystemMessage(const QString &text, SystemMessageKind kind);
    bool Terminated() const;
    TExchangerEvents &Events() { return m_events; }
    const TRequestSchedule &Schedule() const { return m_schedule; }

protected:
    void run() override;

private:
    // One turn, the lock taken first when it is not held yet; false when the turn check stops
    // the mode. A loss of the connection ends the turn alone (reported as such); any other
    // failure is thrown and ends the mode.
    bool turnOrLoss(std::unique_ptr<TLock> &lock);
    // The turn check's reason; a check that met a connection the server dropped gives none.
    QString turnStopReason();
    void turn();
    void requestStep();
    // Waits the interval on a monotonic clock, or less when told to stop; writes the system
    // messages handed over meanwhile.
    void waitInterval();
    void writePostedMessages();

    std::unique_ptr<TCustomExchanger> m_receiver;
    std::unique_ptr<TCustomExchanger> m_sender;
    std::chrono::milliseconds m_interval;
    TExchangerEvents m_events;
    TRequestSchedule m_schedule;
    TClock m_clock;
    TRequest m_request;
    TTurnCheck m_turnCheck;
    QString m_source;
    TRunServerWaits m_waits; // every wait of the thread on the server
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::vector<std::pair<QString, SystemMessageKind>> m_posted; // guarded by m_mutex
};

} // namespace tarn
