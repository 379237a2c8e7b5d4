#include "online_thread.h"

#include "moscow_time.h"

#include <foundation/connection/worker_data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/system_messages.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool TRequestSchedule::Due(const QDateTime &moscowNow)
{
    const QDate day = moscowNow.date();
    if (!m_last.isValid() || m_last.date() < day)
        m_last = QDateTime(day, QTime(0, 0), moscowNow.timeZone());
    const QTime now = moscowNow.time();
    const bool due = now > QTime(9, 0) && now < QTime(23, 0) &&
                     m_last.time().secsTo(now) >= 15 * 60;
    if (due)
        m_last = moscowNow;
    return due;
}

TOnlineThread::TOnlineThread(std::chrono::milliseconds interval, TExchangerEventsWaiter *window,
                             QObject *parent)
    : QThread(parent)
    , m_interval(interval)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_events.SetWindow(window);
}

TOnlineThread::~TOnlineThread()
{
    Join();
}

bool TOnlineThread::Join()
{
    Terminate();
    return m_waits.EndAndJoin(*this);
}

void TOnlineThread::SetReceiver(std::unique_ptr<TCustomExchanger> receiver)
{
    m_receiver = std::move(receiver);
}

void TOnlineThread::SetSender(std::unique_ptr<TCustomExchanger> sender)
{
    m_sender = std::move(sender);
}

void TOnlineThread::Terminate()
{
    {
        const std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
}

bool TOnlineThread::Terminated() const
{
    const std::lock_guard lock(m_mutex);
    return m_terminated;
}

void TOnlineThread::run()
{
    if (Terminated())
        return;
    // First in and last out: every wait of the thread on the server is one Join may end.
    const TRunServerWaits::TScope waits(m_waits);
    try {
        const TWorkerDataModule dataModule(m_source);
        // The same kind in both background modes: one workstation runs one of them at a time.
        // Taken at the first turn that reaches the server.
        std::unique_ptr<TLock> lock;
        while (!Terminated()) {
            const bool goOn = turnOrLoss(lock);
            writePostedMessages();
            if (!goOn)
                break;
            waitInterval();
        }
        // Handed over before the stop: still the mode's to write.
        writePostedMessages();
    } catch (const std::exception &e) {
        m_events.DoError(u"TOnlineThread"_s, QString::fromUtf8(e.what()),
                         ExchangeErrorCode(std::current_exception()));
    }
}

bool TOnlineThread::turnOrLoss(std::unique_ptr<TLock> &lock)
{
    try {
        if (!lock)
            AcquireLock(lock, TLockType::ONLINE);
        if (const QString reason = turnStopReason(); !reason.isEmpty()) {
            WriteLog(u"online: "_s + reason);
            AddSystemMessage(reason, SystemMessageKind::Warning);
            return false;
        }
        turn();
    } catch (const std::exception &e) {
        // The server dropped the thread's connection in the middle of the turn, or refused it a
        // right (a table's, say) while its access stands: the turn ends here, and the next one
        // goes on, opening the connection again. Anything else, a lost access among it, ends
        // the mode.
        const int code = ExchangeErrorCode(std::current_exception());
        if (code != kExchangeConnectionLost && code != kExchangeRightRefused)
            throw;
        WriteLog(u"online: end turn: "_s + QString::fromUtf8(e.what()));
        m_events.DoError(u"TOnlineThread"_s, QString::fromUtf8(e.what()), code);
    }
    return true;
}

QString TOnlineThread::turnStopReason()
{
    if (!m_turnCheck)
        return {};
    try {
        return m_turnCheck();
    } catch (const EDatabaseError &e) {
        // The server dropped the thread's connection: the turn's first statement opens it
        // again, and the next turn asks again.
        if (!e.ConnectionLost() && !ThreadConnectionLost())
            throw;
        WriteLog(u"online: "_s + e.Message());
        return {};
    }
}

void TOnlineThread::turn()
{
    WriteLog(u"online: begin turn"_s);
    if (m_receiver && m_receiver->Active() && !Terminated())
        m_receiver->Execute();
    TParamStore *settings = SettingsStore();
    if (settings && settings->GetBool(u"RECEIVE_DICT_UPDATER"_s)) {
        AddSystemMessage(u"Получено обновление справочников."_s, SystemMessageKind::Message);
        settings->SetBool(u"RECEIVE_DICT_UPDATER"_s, false);
    }
    if (m_sender && m_sender->Active() && !Terminated())
        m_sender->Execute();
    requestStep();
    WriteLog(u"online: end turn"_s);
}

void TOnlineThread::requestStep()
{
    const auto timeText = [](const QDateTime &value) {
        return value.isValid() ? value.time().toString(u"HH:mm:ss"_s) : u"00:00:00"_s;
    };
    if (Terminated() || !m_schedule.Due(LocalToMoscow(m_clock()))) {
        WriteLog(u"Request: no time (previous start %1 msk)"_s.arg(timeText(m_schedule.Last())));
        return;
    }
    WriteLog(u"Request: start %1 msk"_s.arg(timeText(m_schedule.Last())));
    if (m_request)
        m_request();
    else
        WriteLog(u"Request: the order-state request is not installed"_s);
}

void TOnlineThread::PostSystemMessage(const QString &text, SystemMessageKind kind)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_terminated) {
            m_posted.emplace_back(text, kind);
            m_wake.notify_all();
            return;
        }
    }
    WriteLog(u"online: системное сообщение не записано, режим остановлен: "_s + text);
}

void TOnlineThread::writePostedMessages()
{
    std::vector<std::pair<QString, SystemMessageKind>> posted;
    {
        const std::lock_guard lock(m_mutex);
        posted = std::exchange(m_posted, {});
    }
    // Never throws: a message the server cannot take waits for the connection to come back.
    for (const auto &[text, kind] : posted)
        AddSystemMessage(text, kind);
}

void TOnlineThread::waitInterval()
{
    std::unique_lock lock(m_mutex);
    if (m_terminated)
        return;
    WriteLog(u"online: sleep %1"_s.arg(m_interval.count()));
    // A monotonic deadline: a change of the wall clock or midnight changes nothing.
    const auto deadline = std::chrono::steady_clock::now() + m_interval;
    const auto woken = [this] { return m_terminated || !m_posted.empty(); };
    while (m_wake.wait_until(lock, deadline, woken) && !m_terminated) {
        lock.unlock();
        writePostedMessages();
        lock.lock();
    }
}

} // namespace tarn
