#include "online_monitor.h"

#include <documents/lookups/reference_lookups.h>
#include <documents/store/user_permissions.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_messages.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include "online_params.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- T404ErrorHandler

void T404ErrorHandler::Init(qint64 intervalMs, qint64 nowMs)
{
    m_intervalMs = intervalMs;
    m_startMs = nowMs;
    m_seriesMs = 0;
}

bool T404ErrorHandler::Check(qint64 nowMs)
{
    static constexpr qint64 kSeriesMs = 600000;
    static constexpr qint64 kToleratedMs = 300000;
    if (m_seriesMs == 0 || nowMs - m_seriesMs > kSeriesMs)
        m_seriesMs = nowMs;
    if (nowMs - m_startMs <= m_intervalMs * 3 / 2)
        return false;
    return nowMs - m_seriesMs < kToleratedMs;
}

// ---- TOnlineMonitor

TOnlineMonitor::TOnlineMonitor(TOperMode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_waiter(new TExchangerEventsWaiter(this))
{
    MakeReceiver = [](TExchangerEventsWaiter *window) {
        return std::make_unique<TOnlineReceiver>(window);
    };
    MakeSender = [](TExchangerEventsWaiter *window) {
        return std::make_unique<TOnlineSender>(window);
    };
    m_waiter->OnError = [this](const QString &exchanger, const QString &text, int errorCode) {
        if (exchanger != u"TOnlineThread"_s)
            m_runFailed = true;
        ExchangerError(exchanger, text, errorCode);
    };
    m_waiter->OnBegin = [this](const QString &) { m_runFailed = false; };
    // A run that went through ends an outage and every refusal: the next is said again.
    m_waiter->OnEnd = [this](const QString &) {
        if (!m_runFailed)
            m_postponed.clear();
    };
}

TOnlineMonitor::~TOnlineMonitor()
{
    // The program's close: a turn waiting on a server that does not answer is ended within
    // seconds, and nobody is told but the log.
    if (m_thread)
        m_thread->Join();
}

QString TOnlineMonitor::modeName() const
{
    return OperModeName(m_mode);
}

QDateTime TOnlineMonitor::now() const
{
    return Clock ? Clock() : QDateTime::currentDateTime();
}

void TOnlineMonitor::ConfigureExchanger(TCustomExchanger &exchanger, bool isReceiver)
{
    exchanger.SetActive(isReceiver ? ReceiverEnabled : SenderEnabled);
}

void TOnlineMonitor::Start()
{
    if (m_running) {
        LogInfoMsg(u"Режим \"%1\" уже запущен"_s.arg(modeName()));
        return;
    }
    m_thread.reset();
    SetLogViewerSilent(true);
    auto failed = qScopeGuard([this] {
        m_thread.reset();
        SetLogViewerSilent(false);
    });
    m_thread = std::make_unique<TOnlineThread>(Interval, m_waiter);
    const quint64 generation = ++m_generation;
    connect(m_thread.get(), &QThread::finished, this,
            [this, generation] { threadStopped(generation); }, Qt::QueuedConnection);
    std::unique_ptr<TCustomExchanger> receiver = MakeReceiver(m_waiter);
    ConfigureExchanger(*receiver, true);
    m_thread->SetReceiver(std::move(receiver));
    std::unique_ptr<TCustomExchanger> sender = MakeSender(m_waiter);
    ConfigureExchanger(*sender, false);
    m_thread->SetSender(std::move(sender));
    if (Clock)
        m_thread->SetClock(Clock);
    m_thread->SetRequest(Request);
    m_thread->SetTurnCheck(TurnCheck);
    // Cloned when there is no connection data module (tools and tests): read on this thread.
    m_thread->SetConnectionSource(DU() ? DU()->Connection() : QString());
    failed.dismiss();

    m_thread->start();
    WriteLog(u"online: start"_s);
    AddSystemMessage(u"Режим \"%1\" запущен"_s.arg(modeName()), SystemMessageKind::Message);
    m_404.Init(Interval.count(), now().toMSecsSinceEpoch());
    m_running = true;
    if (OnStart)
        OnStart(*this);
}

void TOnlineMonitor::Stop()
{
    SetLogViewerSilent(false);
    if (!m_running) {
        LogInfoMsg(u"Режим \"%1\" не запущен"_s.arg(modeName()));
        return;
    }
    // A turn waiting on a server that does not answer is ended within seconds, as a loss.
    const bool cut = m_thread->Join();
    // The thread's end is handled here, once; its queued finished signal then finds it done.
    threadStopped(m_generation, cut);
    m_thread.reset();
}

void TOnlineMonitor::threadStopped(quint64 generation, bool cut)
{
    if (generation != m_generation || !m_running)
        return;
    WriteLog(cut ? u"online: stop, the server's answer was not waited for"_s : u"online: stop"_s);
    AddSystemMessage(cut ? u"Режим \"%1\" остановлен. Сервер базы данных не ответил, ожидание "
                           "его ответа прервано."_s.arg(modeName())
                         : u"Режим \"%1\" остановлен"_s.arg(modeName()),
                     SystemMessageKind::Message);
    m_running = false;
    // A thread that ended by itself (the lock refused, a failed request) leaves no background
    // mode behind: the action log writes to its window again.
    SetLogViewerSilent(false);
    if (OnStop)
        OnStop(*this);
}

void TOnlineMonitor::ExchangerError(const QString &exchanger, const QString &text, int errorCode)
{
    if (!m_thread || m_thread->Terminated() || !m_running)
        return;
    if (errorCode == kExchangeConnectionLost) {
        // The thread's connection is opened again at its next statement. One outage is one
        // cause, whatever each step that met it says.
        postpone(u"connection"_s, text);
        return;
    }
    if (errorCode == kExchangeAccessLost) {
        // Nothing of the database can be done any more: the status bar says why, and a box
        // would come for work the clerk did not ask for at this moment. The journal is the
        // database's too: what it refuses goes to the program log.
        WriteLog(u"online: доступ к базе данных закрыт, режим остановлен: "_s + text);
        say(u"Режим \"%1\" остановлен: %2.\r%3"_s.arg(modeName(),
                                                     AccessLostStatusText().toLower(), text));
        Stop();
        return;
    }
    if (errorCode == kExchangeRightRefused) {
        // The server refused one table or the like: the access stands, and the mode goes on;
        // the refusal is told once, until a turn goes through.
        postpone(text, text);
        return;
    }
    if (errorCode == kExchangeLockRefused) {
        // The thread's own lock: another workstation runs a background mode, which is no fault.
        if (exchanger == u"TOnlineThread"_s) {
            Stop();
            LogInfoMsg(text);
            return;
        }
        // The receiver and the sender meet the same holder in one turn: one message.
        postpone(text, text);
        return;
    }
    // The service's own codes decide, never a number somewhere in a text.
    const bool tolerated = errorCode == 405 || errorCode == 13 ||
                           (errorCode == -404 && m_404.Check(now().toMSecsSinceEpoch()));
    if (tolerated) {
        say(text);
        return;
    }
    Stop();
    throw EOnlineException(u"Режим \"%1\" остановлен:\n%2"_s.arg(modeName(), text));
}

static const char16_t kNoSendReceiveRights[] =
    u"У пользователя %1 нет прав на получение/отправку документов.";

void TOnlineMonitor::postpone(const QString &cause, const QString &text)
{
    if (m_postponed.contains(cause)) {
        WriteLog(u"online: обмен отложен по той же причине: "_s + text);
        return;
    }
    m_postponed.insert(cause);
    say(u"Режим \"%1\": обмен отложен до следующего интервала. %2"_s.arg(modeName(), text));
}

void TOnlineMonitor::say(const QString &text)
{
    // The thread writes it: a server that does not answer holds that thread, never the window.
    if (m_thread)
        m_thread->PostSystemMessage(text, SystemMessageKind::Warning);
    else
        AddSystemMessage(text, SystemMessageKind::Warning);
}

QString OnlineModeStopReason()
{
    const QString stopped = u" Режим \"%1\" остановлен."_s.arg(OperModeName(TOperMode::ONLINE));
    const TOperMode mode = GetOperMode();
    if (mode != TOperMode::ONLINE)
        return u"Режим обмена изменен на \"%1\"."_s.arg(OperModeName(mode)) + stopped;
    if (!UserHasPermission(u"SENDRECIEVEDOCS"_s))
        return QString::fromUtf16(kNoSendReceiveRights)
                   .arg(SettingsStore()->GetStr(u"UserName"_s)) +
               stopped;
    return {};
}

TOnlineMonitor &GetOnlineMonitor()
{
    static QPointer<TOnlineMonitor> monitor;
    if (!monitor) {
        monitor = new TOnlineMonitor(TOperMode::ONLINE, QCoreApplication::instance());
        monitor->TurnCheck = OnlineModeStopReason;
    }
    return *monitor;
}

// ---- starting and stopping

bool StartOnlineMode()
{
    TOnlineMonitor &monitor = GetOnlineMonitor();
    if (monitor.Running()) {
        monitor.Start(); // shows that it runs
        return false;
    }
    TParamStore &settings = *SettingsStore();
    const QString userName = settings.GetStr(u"UserName"_s);
    if (!UserHasPermission(u"SENDRECIEVEDOCS"_s)) {
        LogWarningMsg(QString::fromUtf16(kNoSendReceiveRights).arg(userName) +
                      u" Запуск фонового режима невозможен."_s);
        return false;
    }
    const TOnlineParams &params = GetOnlineParams();
    const QString computerName = settings.GetStr(u"ComputerName"_s);
    if (params.GetAutoStart()) {
        const QString activeComp = params.GetActiveComp();
        const QString activeUser = params.GetUserCode();
        if (computerName.compare(activeComp, Qt::CaseInsensitive) != 0 ||
            userName.compare(activeUser, Qt::CaseInsensitive) != 0) {
            // The blanks after the quoted name and after "автоматически" are no-break spaces.
            const QString question =
                u"Режим \"%1\"\u00A0должен запускаться автоматически\u00A0на компьютере %2 "
                "пользователем %3.\rЗапустить режим на компьютере %4 под пользователем %5?"_s
                    .arg(OperModeName(monitor.Mode()), activeComp, activeUser, computerName,
                         userName);
            if (!LogYesNoMsg(question))
                return false;
        }
    }
    monitor.Interval = std::chrono::milliseconds(params.GetIntervalMs());
    monitor.Start();
    return monitor.Running();
}

void StopOnlineMode()
{
    GetOnlineMonitor().Stop();
}

void ToggleOnlineMode()
{
    if (GetOnlineMonitor().Running())
        StopOnlineMode();
    else
        StartOnlineMode();
}

void RunOnlineAutoStart()
{
    if (GetOperMode() != TOperMode::ONLINE)
        return;
    const TOnlineParams &params = GetOnlineParams();
    if (!params.GetAutoStart())
        return;
    TParamStore &settings = *SettingsStore();
    const QString userCode = params.GetUserCode();
    if (settings.GetStr(u"UserName"_s).compare(userCode, Qt::CaseInsensitive) != 0 ||
        settings.GetStr(u"ComputerName"_s).compare(params.GetActiveComp(), Qt::CaseInsensitive) !=
            0)
        return;
    TOnlineMonitor &monitor = GetOnlineMonitor();
    if (!LogYesNoMsg(u"Режим \"%1\" будет запущен автоматически.\nЗапускать?"_s.arg(
            OperModeName(monitor.Mode()))))
        return;
    if (!UserHasPermission(u"SENDRECIEVEDOCS"_s, GetUserIdByCode(userCode))) {
        ShowWarning(QString::fromUtf16(kNoSendReceiveRights).arg(userCode) +
                    u" Автоматический старт фонового режима невозможен."_s);
        return;
    }
    monitor.Interval = std::chrono::milliseconds(params.GetIntervalMs());
    monitor.Start();
}

} // namespace tarn
