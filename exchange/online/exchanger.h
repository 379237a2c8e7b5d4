#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tarn {

class TExchangerEventsWaiter;
class TOrderReceiver;
class TOrderSender;

// The codes of a failure refused by a database lock another workstation holds (ELockException),
// of one whose connection the server dropped, of one whose login lost its access to the
// database (its user deleted), and of one the server refused a right for (a table's, say): no
// codes the web service gives.
inline constexpr int kExchangeLockRefused = -1001;
inline constexpr int kExchangeConnectionLost = -1002;
inline constexpr int kExchangeAccessLost = -1003;
inline constexpr int kExchangeRightRefused = -1004;

// The error code of a failure as the web service gave it (WSException::ErrorCode),
// kExchangeLockRefused for a lock's refusal, kExchangeConnectionLost for a connection the
// server dropped (the calling thread's), kExchangeAccessLost for a lost access (IsAccessLost,
// asked on the calling thread's connection), kExchangeRightRefused for any other refusal of the
// server (IsAccessRefusal); 0 for any other failure.
int ExchangeErrorCode(const std::exception_ptr &error);

// What a unit of background work reports: its begin, end, errors, a count and log lines. Each
// event calls its handler on the reporting thread and, with a window set, reaches that window
// on the GUI thread as a queued call with copied values: the reporting thread never waits for
// the GUI thread, whose Stop waits for it (a blocking hand-over there would deadlock).
class TExchangerEvents
{
public:
    using TNotify = std::function<void(const QString &exchanger)>;
    using TTextEvent = std::function<void(const QString &exchanger, const QString &text)>;
    using TErrorEvent =
        std::function<void(const QString &exchanger, const QString &text, int errorCode)>;
    using TCountEvent = std::function<void(const QString &exchanger, int count)>;

    virtual ~TExchangerEvents() = default;

    TErrorEvent OnError;
    TTextEvent OnText;
    TNotify OnBegin;
    TNotify OnEnd;
    TCountEvent OnCount;

    // The GUI-thread object the events are handed to; null: none.
    void SetWindow(TExchangerEventsWaiter *window) { m_window = window; }
    TExchangerEventsWaiter *Window() const { return m_window; }

    void DoBegin(const QString &exchanger);
    virtual void DoEnd(const QString &exchanger);
    // DoText with the same text first, then OnError, then the window.
    virtual void DoError(const QString &exchanger, const QString &text, int errorCode = 0);
    virtual void DoCount(const QString &exchanger, int count);
    virtual void DoText(const QString &exchanger, const QString &text);

private:
    QPointer<TExchangerEventsWaiter> m_window;
};

// The GUI thread's end of the events: made on the GUI thread, it runs its handlers there for
// whatever any thread's events handed to it. Its own window stays unset.
class TExchangerEventsWaiter final : public QObject, public TExchangerEvents
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TExchangerEventsWaiter)

public:
    explicit TExchangerEventsWaiter(QObject *parent = nullptr);
    ~TExchangerEventsWaiter() override;
};

// One unit of background work: ExecuteEx is one run; Activate prepares it on the GUI thread.
class TCustomExchanger
{
public:
    TCustomExchanger();
    // window: where the events go (null: nowhere).
    explicit TCustomExchanger(TExchangerEventsWaiter *window);
    virtual ~TCustomExchanger();
    Q_DISABLE_COPY_MOVE(TCustomExchanger)

    TExchangerEvents &Events() { return *m_events; }
    bool Active() const { return m_active; }
    // Activate or Deactivate when the value changes; their failure leaves it unchanged.
    void SetActive(bool value);
    // Nothing when not active; else begin, one run (its failure becomes DoError), end.
    void Execute();
    // The name the events carry.
    virtual QString Name() const = 0;

protected:
    virtual void ExecuteEx() = 0;
    // Opens the crypto sessions and checks the depository's keys (the crypto manager's
    // CheckKeys with checking), so that a password is asked here, on the GUI thread, and not
    // by the run on its thread. Throws when there is no crypto manager.
    virtual void Activate();
    virtual void Deactivate() {}

private:
    std::unique_ptr<TExchangerEvents> m_events;
    bool m_active = false;
};

// A background exchanger's memory of the lock refusal that last stopped its run: the same
// holder in the way turn after turn is one cause, told once (the run's ELockException passed
// on), later ones only logged, until a run gets past it. Owned by its exchanger; its thread.
class TRepeatedRefusal final
{
public:
    // Runs run; an ELockException saying what the last one said is swallowed (logged).
    void Run(const std::function<void()> &run);

private:
    QString m_last;
};

// The background send: every document in SEND kept in work, by the active transport.
class TOnlineSender : public TCustomExchanger
{
public:
    using TCustomExchanger::TCustomExchanger;
    QString Name() const override;
    // The transport to use; null: the program's active sender at each run.
    void SetSender(TOrderSender *sender) { m_sender = sender; }

protected:
    // Reports "PrepareSenderAndSend: ProcessedPackagesCount=%d" and the count event with the
    // number of documents handed over.
    void ExecuteEx() override;
    // The transport set, else the program's active sender (null when none matches).
    TOrderSender *ActiveSender() const;

private:
    void send();

    TOrderSender *m_sender = nullptr; // not owned
    // What the last turn left out while sending nothing.
    QString m_lastLeftOut;
    TRepeatedRefusal m_refusal;
};

// The background receive: one run of the active receiver.
class TOnlineReceiver : public TCustomExchanger
{
public:
    using TCustomExchanger::TCustomExchanger;
    QString Name() const override;
    // The transport to use; null: the program's active receiver at each run.
    void SetReceiver(TOrderReceiver *receiver) { m_receiver = receiver; }

protected:
    // Reports "ReceiveDocs: ProcessedPackagesCount=%d" and the count event with the packages
    // imported.
    void ExecuteEx() override;
    // The transport set, else the program's active receiver; throws ERefusal naming the
    // setting ExchangeMethod when there is none.
    TOrderReceiver &ActiveReceiver() const;
    // The runs queue what they import for the automatic export (pg_exports).
    bool AutoExport = false;

private:
    void receive();

    TOrderReceiver *m_receiver = nullptr; // not owned
    TRepeatedRefusal m_refusal;
};

} // namespace tarn
