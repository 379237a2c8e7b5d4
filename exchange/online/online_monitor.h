#pragma once

#include "exchanger.h"
#include "online_thread.h"

#include <foundation/services/oper_mode.h>

#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>

namespace tarn {

// The series rule for the web service's "-404" (no package list yet): within the first one and
// a half intervals of a mode it stops the mode; later one is tolerated, another 5 to 10 minutes
// after the first of its series stops the mode, one more than 10 minutes after opens a new
// series. Times in milliseconds of the monitor's clock.
class T404ErrorHandler
{
public:
    void Init(qint64 intervalMs, qint64 nowMs);
    // True when the error at nowMs is tolerated.
    bool Check(qint64 nowMs);

private:
    qint64 m_intervalMs = 0;
    qint64 m_startMs = 0;
    qint64 m_seriesMs = 0; // 0: no series open
};

// Starts and stops one background mode and decides which errors of its thread stop it. Lives
// on the GUI thread; its waiter turns the thread's events into calls there. The online mode's
// monitor is the program's one (GetOnlineMonitor); the automatic mode makes its own.
class TOnlineMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOnlineMonitor)

public:
    using TExchangerFactory =
        std::function<std::unique_ptr<TCustomExchanger>(TExchangerEventsWaiter *window)>;

    explicit TOnlineMonitor(TOperMode mode = TOperMode::ONLINE, QObject *parent = nullptr);
    ~TOnlineMonitor() override;

    // Starts the mode (a running one only shows that it runs). Activating the exchangers runs
    // here, so a crypto session that does not open stops the start with its exception.
    void Start();
    // Stops a running mode and waits for its thread (a wait for the interval ends at once, a
    // wait of its turn on a server that does not answer within seconds: TOnlineThread::Join,
    // and the journal's stop message then says so); a stopped one only shows that it is not
    // running.
    void Stop();
    bool Running() const { return m_running; }

    // The error policy, bound to the waiter's errors (GUI thread): with no thread, or one told
    // to stop, nothing. Codes 405 and 13 of the web service, and -404 as its series rule
    // allows, are only written as system messages of kind W (by the mode's thread, so that the
    // window never waits for the server for them), and so is a turn's step refused by
    // another workstation's lock or cut by a lost connection (the next turn tries again): one
    // message per lock refusal and one per outage, however many turns and exchangers meet it,
    // until an exchanger's run goes through. The thread's own lock refused stops the mode and
    // shows the refusal; a login whose access to the database was taken stops the mode quietly
    // (logged; the status bar says why); anything else stops the mode and throws
    // EOnlineException "Режим \"<name>\" остановлен:\n<text>" to the application's handler.
    void ExchangerError(const QString &exchanger, const QString &text, int errorCode);

    TExchangerEventsWaiter &Waiter() { return *m_waiter; }
    // The running thread, or null.
    TOnlineThread *Thread() const { return m_thread.get(); }
    TOperMode Mode() const { return m_mode; }

    std::function<void(TOnlineMonitor &)> OnStart;
    std::function<void(TOnlineMonitor &)> OnStop;
    bool ReceiverEnabled = true;
    bool SenderEnabled = true;
    std::chrono::milliseconds Interval{300000};
    // What the next Start makes: by default a TOnlineReceiver and a TOnlineSender.
    TExchangerFactory MakeReceiver;
    TExchangerFactory MakeSender;
    // The clock of the thread's request times and of the 404 rule (default: now).
    TOnlineThread::TClock Clock;
    // The thread's order-state request (default: none).
    TOnlineThread::TRequest Request;
    // Asked by the thread before each turn; a reason stops the mode (default: none).
    TOnlineThread::TTurnCheck TurnCheck;

protected:
    // Activates the receiver as ReceiverEnabled and the sender as SenderEnabled says.
    virtual void ConfigureExchanger(TCustomExchanger &exchanger, bool isReceiver);

private:
    // The end of the thread, once per started thread: logged, the system message (saying that
    // a wait of the turn on the server was ended: cut), not running.
    void threadStopped(quint64 generation, bool cut = false);
    // A turn's step put off to the next interval: the system message, unless cause was said
    // since the background work last went through.
    void postpone(const QString &cause, const QString &text);
    // A warning of the running mode as a system message, written by the mode's thread.
    void say(const QString &text);
    QString modeName() const;
    QDateTime now() const;

    TOperMode m_mode;
    TExchangerEventsWaiter *m_waiter; // child
    std::unique_ptr<TOnlineThread> m_thread;
    T404ErrorHandler m_404;
    quint64 m_generation = 0;
    bool m_running = false;
    // The causes of postponements said since an exchanger's run last went through, and whether
    // the run under way met an error.
    QSet<QString> m_postponed;
    bool m_runFailed = false;
};

// Why a running online mode stops before its next turn: the exchange mode is no longer
// "ONLINE", or the user of the settings lost the right SENDRECIEVEDOCS; empty otherwise. On the
// thread's own data module.
QString OnlineModeStopReason();
// The program's monitor of the online mode, made on first use (GUI thread) as a child of the
// application object; its turns ask OnlineModeStopReason.
TOnlineMonitor &GetOnlineMonitor();

// Starts the online mode: refused without the right SENDRECIEVEDOCS; asks first when it is to
// start by itself on another computer or as another user. True when it runs.
bool StartOnlineMode();
void StopOnlineMode();
// Stops a running online mode, starts a stopped one.
void ToggleOnlineMode();
// At the main window's first showing: in mode ONLINE with ONLINE_AUTOSTART for this user and
// computer, asks and starts the mode when the configured user has the right SENDRECIEVEDOCS.
// The main window runs it through the shell's background modes.
void RunOnlineAutoStart();

} // namespace tarn
