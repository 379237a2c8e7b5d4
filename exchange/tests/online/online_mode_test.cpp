// The background mode's machinery: when it asks for order states, Moscow time, the "-404"
// series rule, and on both databases the monitor with exchangers of the test: its turns on a
// thread of its own under the lock ONLINE, its stop during a wait, its boxes and its error
// policy.

#include <exchange/online/moscow_time.h>
#include <exchange/online/online_monitor.h>
#include <exchange/online/online_params.h>
#include <exchange/online/online_thread.h>
#include <exchange/outgoing/order_sender.h>

#include "test_exchanger.h"

#include <crypto/tests/crypto_workstation_fixture.h>
#include <foundation/db/db_connection.h>
#include <foundation/db/statement_cancel.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/locks.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/log_viewer.h>
#include <foundation/services/oper_mode.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/loop_stall.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/stopped_process.h>
#include <tests/support/test_databases.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <sys/types.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

QDateTime moscow(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), MoscowTimeZone());
}

// The turns of one day and the next, in order, each with whether it asks.
TEST(OnlineRequestSchedule, AsksAfterNineEveryFifteenMinutesAndNotFromEleven)
{
    struct TTurn
    {
        QDateTime At;
        bool Asks;
    };
    const TTurn turns[] = {
        {moscow(2, 8, 59), false},  {moscow(2, 9, 0), false},   {moscow(2, 9, 5), true},
        {moscow(2, 9, 15), false},  {moscow(2, 9, 20), true},   {moscow(2, 9, 34), false},
        {moscow(2, 9, 35), true},   {moscow(2, 22, 59), true},  {moscow(2, 23, 0), false},
        {moscow(2, 23, 30), false}, {moscow(3, 8, 0), false},   {moscow(3, 9, 1), true},
    };
    TRequestSchedule schedule;
    for (const TTurn &turn : turns)
        EXPECT_EQ(schedule.Due(turn.At), turn.Asks) << turn.At.toString().toStdString();
    EXPECT_EQ(schedule.Last(), moscow(3, 9, 1));
}

TEST(OnlineMoscowTime, OffsetFollowsBothZonesAtTheInstant)
{
    const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    struct TCase
    {
        const char *Zone;
        QDateTime At;
        int Minutes;
    };
    const TCase cases[] = {
        {"Europe/Moscow", summer, 0},   {"Europe/Moscow", winter, 0},
        {"Europe/Helsinki", summer, 0}, {"Europe/Helsinki", winter, 60},
        {"UTC", summer, 180},           {"UTC", winter, 180},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(GetMoscowOffset(c.At, QTimeZone(c.Zone)), c.Minutes)
            << c.Zone << ' ' << c.At.toString(Qt::ISODate).toStdString();

    // The two ways round give back the instant and Moscow's wall time.
    const QDateTime local = QDateTime(QDate(2026, 7, 1), QTime(10, 0));
    const QDateTime inMoscow = LocalToMoscow(local);
    EXPECT_EQ(inMoscow.toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
    EXPECT_EQ(inMoscow.offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(MoscowToLocal(QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC)),
              QDateTime(QDate(2026, 7, 1), QTime(7, 0), Qt::UTC).toLocalTime());
}

TEST(Online404Rule, EarlyStopsLaterOneIsToleratedASecondOfItsSeriesStops)
{
    constexpr qint64 kMinute = 60000;
    struct TCase
    {
        const char *What;
        QList<qint64> Minutes; // after the start, in order
        QList<bool> Tolerated;
    };
    const TCase cases[] = {
        {"2 minutes after the start", {2}, {false}},
        {"20 minutes after the start", {20}, {true}},
        {"a second 6 minutes after", {20, 26}, {true, false}},
        {"a second 4 minutes after", {20, 24}, {true, true}},
        {"one 11 minutes after opens a new series", {20, 31}, {true, true}},
        {"at 1.5 intervals exactly", {7, 8}, {false, true}},
    };
    for (const TCase &c : cases) {
        T404ErrorHandler handler;
        handler.Init(5 * kMinute, 1000 * kMinute);
        for (int i = 0; i < c.Minutes.size(); ++i)
            EXPECT_EQ(handler.Check(1000 * kMinute + c.Minutes[i] * kMinute), c.Tolerated[i])
                << c.What << " #" << i;
    }
}

class OnlineMonitorTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        SetCurrentDBKind(m_db->isPostgres() ? TDBKind::PostgreSQL : TDBKind::SQLite);
        CreateSettingsStore();
        SetWorkstationSettings(m_dir.path());
        SettingsStore()->SetStr(u"UserName"_s, u"admin"_s);
        m_monitor.emplace();
        m_monitor->MakeReceiver = [this](TExchangerEventsWaiter *window) {
            return std::make_unique<TTestExchanger>(window, u"receiver"_s, m_receives);
        };
        m_monitor->MakeSender = [this](TExchangerEventsWaiter *window) {
            return std::make_unique<TTestExchanger>(window, u"sender"_s, m_sends);
        };
        m_monitor->Waiter().OnEnd = [this](const QString &exchanger) {
            if (exchanger == u"sender"_s)
                ++m_turnsSeen;
        };
        m_monitor->Waiter().OnText = [this](const QString &, const QString &text) {
            m_texts << text;
        };
        m_monitor->Request = [this] { ++m_requests; };
        m_monitor->Clock = [this] { return m_now; };
    }
    void TearDown() override
    {
        m_monitor.reset();
        SetLogViewerSilent(false);
        OnBothDatabasesWithDataModule::TearDown();
    }

    qint64 Count(const QString &sql) const { return GetSQLValue(u"select count(*) as id from "_s + sql).toLongLong(); }
    qint64 OnlineLocks() const { return Count(u"locks where lock_type = 'ONLINE'"_s); }
    qint64 Messages(const QString &kind, const QString &text) const
    {
        return GetSQLValueFmt(u"select count(*) as id from system_messages where sm_type = :k "
                              "and description = :t"_s,
                              {{u"k"_s, kind}, {u"t"_s, text}})
            .toLongLong();
    }

    QTemporaryDir m_dir;
    ScopedScriptedMessages m_messages;
    std::optional<TOnlineMonitor> m_monitor;
    std::atomic<int> m_receives = 0;
    std::atomic<int> m_sends = 0;
    std::atomic<int> m_requests = 0;
    int m_turnsSeen = 0;
    QStringList m_texts;
    QDateTime m_now = moscow(2, 10, 0);
};

// One turn runs receive, send and the request at 10:00 Moscow time, then the thread waits its
// interval of five minutes; the GUI thread keeps serving its timer, and Stop ends the wait at
// once. The lock ONLINE is held exactly while the mode runs.
TEST_P(OnlineMonitorTest, TurnsUnderTheLockAndStopEndsTheWait)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);

    m_monitor->Start();
    ASSERT_TRUE(m_monitor->Running());
    EXPECT_TRUE(LogViewerSilent());
    ASSERT_TRUE(SpinUntil([this] { return m_turnsSeen == 1 && m_requests == 1; }));
    EXPECT_EQ(m_receives, 1);
    EXPECT_EQ(m_sends, 1);
    EXPECT_EQ(m_requests, 1);
    EXPECT_EQ(m_texts, (QStringList{u"turn 1"_s, u"turn 1"_s}));
    EXPECT_EQ(OnlineLocks(), 1);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" запущен"_s), 1);
    const int ticksBefore = ticks;
    ASSERT_TRUE(SpinUntil([&ticks, ticksBefore] { return ticks > ticksBefore + 3; }));
    EXPECT_EQ(m_receives, 1); // waiting its five minutes

    QElapsedTimer stopping;
    stopping.start();
    m_monitor->Stop();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(m_monitor->Running());
    EXPECT_EQ(m_monitor->Thread(), nullptr);
    EXPECT_FALSE(LogViewerSilent());
    EXPECT_EQ(OnlineLocks(), 0);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен"_s), 1);
    // The thread's queued end finds the stop done and adds nothing.
    SpinUntil([] { return true; });
    QEventLoop settle;
    QTimer::singleShot(50, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен"_s), 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// A running mode started again, or a stopped one stopped, only shows its box.
TEST_P(OnlineMonitorTest, StartingARunningOrStoppingAStoppedModeOnlyTells)
{
    m_monitor->Stop();
    EXPECT_EQ(m_messages->Shown(), QStringList{u"Режим \"Фоновый\" не запущен"_s});
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([this] { return m_turnsSeen == 1; }));
    m_monitor->Start();
    EXPECT_EQ(m_messages->Shown().constLast(), u"Режим \"Фоновый\" уже запущен"_s);
    EXPECT_TRUE(m_monitor->Running());
    EXPECT_EQ(m_receives, 1);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" запущен"_s), 1);
    m_monitor->Stop();
}

// The service's codes 13 and 405 are only written down; -404 by its series rule; anything else
// stops the mode with the exact text, also a text that merely holds "13".
TEST_P(OnlineMonitorTest, ErrorPolicyActsOnTheServiceCodes)
{
    struct TCase
    {
        const char *What;
        int Code;
        QString Text;
        int MinutesAfterStart;
        bool Tolerated;
    };
    const QList<TCase> cases = {
        {"code 13", 13, u"Пакет не найден (код ошибки: 13)"_s, 1, true},
        {"code 405", 405, u"Метод не разрешен (код ошибки: 405)"_s, 1, true},
        {"code 7", 7, u"Неверная подпись (код ошибки: 7)"_s, 1, false},
        {"13.05 in another error", 0, u"Нет связи с 10.13.05.1"_s, 1, false},
        {"код ошибки: 113", 113, u"Ошибка (код ошибки: 113)"_s, 1, false},
        {"-404 at 2 minutes", -404, u"Нет пакетов (код ошибки: -404)"_s, 2, false},
        {"-404 at 20 minutes", -404, u"Нет пакетов (код ошибки: -404)"_s, 20, true},
    };
    for (const TCase &c : cases) {
        m_now = moscow(2, 10, 0);
        m_monitor->Start();
        ASSERT_TRUE(m_monitor->Running()) << c.What;
        m_now = moscow(2, 10, c.MinutesAfterStart);
        std::optional<QString> thrown;
        try {
            m_monitor->ExchangerError(u"receiver"_s, c.Text, c.Code);
        } catch (const EOnlineException &e) {
            thrown = e.Message();
        }
        if (c.Tolerated) {
            EXPECT_FALSE(thrown) << c.What;
            EXPECT_TRUE(m_monitor->Running()) << c.What;
            // Written by the mode's thread.
            EXPECT_TRUE(SpinUntil([&] { return Messages(u"W"_s, c.Text) == 1; })) << c.What;
            m_monitor->Stop();
        } else {
            EXPECT_EQ(thrown.value_or(QString()), u"Режим \"Фоновый\" остановлен:\n"_s + c.Text)
                << c.What;
            EXPECT_FALSE(m_monitor->Running()) << c.What;
            EXPECT_EQ(Messages(u"W"_s, c.Text), 0) << c.What;
        }
        EXPECT_EQ(OnlineLocks(), 0) << c.What;
    }
    // A second -404 six minutes after a tolerated one stops the mode.
    m_now = moscow(2, 10, 0);
    m_monitor->Start();
    m_now = moscow(2, 10, 20);
    EXPECT_NO_THROW(m_monitor->ExchangerError(u"receiver"_s, u"-404"_s, -404));
    m_now = moscow(2, 10, 26);
    EXPECT_THROW(m_monitor->ExchangerError(u"receiver"_s, u"-404"_s, -404), EOnlineException);
    EXPECT_FALSE(m_monitor->Running());
    // Errors that arrive after the stop change nothing.
    EXPECT_NO_THROW(m_monitor->ExchangerError(u"receiver"_s, u"late"_s, 7));
}

// An outage cuts turn after turn, and each step of each turn: the journal gets one message for
// it; the receiver and the sender refused by one holder in one turn: one message for that. The
// mode's thread writes them, on its own connection: on the server, the window's session stopped
// meanwhile (SIGSTOP) holds the window for none of them.
TEST_P(OnlineMonitorTest, OneSystemMessagePerOutageAndPerRefusal)
{
    m_monitor->Start();
    const QString lost = ConnectionLostText(u"Действие не выполнено."_s);
    pid_t window = 0;
    if (m_db->isPostgres()) {
        window = pid_t(GetSQLValue(u"select pg_backend_pid()"_s).toLongLong());
        if (::kill(window, SIGSTOP) != 0)
            window = 0;
    }
    const auto resume = [&window] {
        if (window > 0)
            ::kill(std::exchange(window, 0), SIGCONT);
    };
    const auto resumeAtEnd = qScopeGuard(resume);
    QElapsedTimer took;
    took.start();
    for (int turn = 0; turn < 3; ++turn) {
        for (const QString &exchanger : {u"receiver"_s, u"sender"_s, u"TOnlineThread"_s})
            m_monitor->ExchangerError(exchanger, lost, kExchangeConnectionLost);
    }
    EXPECT_LT(took.elapsed(), 500) << "the window waited for the server";
    resume();
    const auto postponed = [this] {
        return Count(u"system_messages where sm_type = 'W' and description like "
                     "'Режим \"Фоновый\": обмен отложен до следующего интервала. %'"_s);
    };
    ASSERT_TRUE(SpinUntil([&] { return postponed() >= 1; }));
    EXPECT_EQ(postponed(), 1);
    const QString refusal =
        u"Нельзя отправлять или получать документы пока идет отправка или получение документов "
        "у пользователя \r \"Петров\" на компьютере \"WS2\""_s;
    for (const QString &exchanger : {u"receiver"_s, u"sender"_s})
        m_monitor->ExchangerError(exchanger, refusal, kExchangeLockRefused);
    ASSERT_TRUE(SpinUntil([&] { return postponed() >= 2; }));
    EXPECT_EQ(postponed(), 2);
    EXPECT_TRUE(m_monitor->Running());
    m_monitor->Stop();
}

// A right the server refuses (one table's) while the access stands is told once in the journal,
// however many turns meet it, and the mode runs on; a lost access stops the mode, without a box,
// and the journal says why where it can still be written.
TEST_P(OnlineMonitorTest, ARefusedRightIsToldOnceAndALostAccessStopsTheMode)
{
    m_monitor->Start();
    const QString refused = u"Ошибка базы данных: permission denied for table locks"_s;
    for (int turn = 0; turn < 3; ++turn) {
        for (const QString &exchanger : {u"receiver"_s, u"TOnlineThread"_s})
            m_monitor->ExchangerError(exchanger, refused, kExchangeRightRefused);
    }
    // The mode's thread writes it.
    const auto told = [&] {
        return Messages(u"W"_s,
                        u"Режим \"Фоновый\": обмен отложен до следующего интервала. "_s + refused);
    };
    ASSERT_TRUE(SpinUntil([&] { return told() >= 1; }));
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(m_monitor->Running());

    m_monitor->ExchangerError(u"sender"_s, u"permission denied for table documents"_s,
                              kExchangeAccessLost);
    EXPECT_FALSE(m_monitor->Running());
    EXPECT_EQ(Count(u"system_messages where sm_type = 'W' and description like 'Режим "
                    "\"Фоновый\" остановлен: доступ к базе данных закрыт.%documents'"_s),
              1);
    EXPECT_EQ(OnlineLocks(), 0);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// The lock ONLINE held by another workstation ends the thread: the mode stops and the clerk
// reads the refusal, which names the holder, as the refusal it is.
TEST_P(OnlineMonitorTest, ARefusedLockEndsTheModeAndIsShownAsTheRefusal)
{
    TLock other(TLockType::ONLINE, {}, TLockIdentity{1, u"WS2"_s});
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([this] { return !m_monitor->Running(); }));
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().constFirst().startsWith(u"Нельзя"_s))
        << m_messages->Shown().constFirst().toStdString();
    EXPECT_TRUE(m_messages->Shown().constFirst().contains(u"\"WS2\""_s));
    EXPECT_EQ(m_receives, 0);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен"_s), 1);
    EXPECT_FALSE(LogViewerSilent());
}

// A sender that runs under RECEIVE_SEND as the send run does: refused while another
// workstation holds it.
class TLockedSender final : public TCustomExchanger
{
public:
    TLockedSender(TExchangerEventsWaiter *window, std::atomic<int> &runs)
        : TCustomExchanger(window)
        , m_runs(runs)
    {}
    QString Name() const override { return u"sender"_s; }

protected:
    void ExecuteEx() override
    {
        std::unique_ptr<TLock> lock;
        AcquireLock(lock, TLockType::RECEIVE_SEND);
        ++m_runs;
    }
    void Activate() override {}

private:
    std::atomic<int> &m_runs;
};

// A turn that meets another workstation's send is put off to the next interval with a word
// naming the holder, said once however many turns meet it; the mode runs on, and the next turn
// sends.
TEST_P(OnlineMonitorTest, ATurnRefusedByAnotherWorkstationsLockWaitsForTheNextInterval)
{
    m_monitor->MakeSender = [this](TExchangerEventsWaiter *window) {
        return std::make_unique<TLockedSender>(window, m_sends);
    };
    m_monitor->Interval = std::chrono::milliseconds(300);
    auto other = std::make_unique<TLock>(TLockType::RECEIVE_SEND, QString(),
                                         TLockIdentity{1, u"WS2"_s});
    const auto putOff = [this] {
        return Count(u"system_messages where sm_type = 'W' and description like "
                     "'Режим \"Фоновый\": обмен отложен до следующего интервала. Нельзя%WS2%'"_s);
    };
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([&] { return putOff() >= 1; }));
    QElapsedTimer turns;
    turns.start();
    SpinUntil([&] { return turns.hasExpired(1000); });
    EXPECT_EQ(putOff(), 1);
    EXPECT_TRUE(m_monitor->Running());
    EXPECT_EQ(m_sends, 0);
    other.reset();
    ASSERT_TRUE(SpinUntil([this] { return m_sends >= 1; }));
    EXPECT_TRUE(m_monitor->Running());
    m_monitor->Stop();
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// The program's background send over a transport that is never reached here: its activation
// (the crypto session) is the test's.
class TStubTransport final : public TOrderSender
{
public:
    TStubTransport()
        : TOrderSender(TTransportType::CommFolders)
    {}
    void SaveParams() override {}
};

class TProgramsOnlineSender final : public TOnlineSender
{
public:
    TProgramsOnlineSender(TExchangerEventsWaiter *window, TOrderSender *transport)
        : TOnlineSender(window)
    {
        SetSender(transport);
    }
    QString Name() const override { return u"sender"_s; }

protected:
    void Activate() override {}
};

// Another workstation's send in the way of turn after turn is one cause: the background send
// tells it once, not every turn; another holder in the way is another cause, told again.
TEST_P(OnlineMonitorTest, TheSameHolderInTheWayOfEveryTurnIsToldOnce)
{
    ExecSQL(u"insert into documents (doc_type, doc_status, keep_status, doc_num) "
            "values ('ORDER', 'SEND', 'WORK', '1')"_s);
    TStubTransport transport;
    m_monitor->MakeSender = [&transport](TExchangerEventsWaiter *window) {
        return std::make_unique<TProgramsOnlineSender>(window, &transport);
    };
    m_monitor->Interval = std::chrono::milliseconds(100);
    const TLock other(TLockType::RECEIVE_SEND, QString(), TLockIdentity{1, u"WS2"_s});
    const auto toldOf = [this](const QString &computer) {
        return Count(u"system_messages where sm_type = 'W' and description like "
                     "'Режим \"Фоновый\": обмен отложен до следующего интервала. Нельзя%\""_s +
                     computer + u"\"'"_s);
    };
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([this] { return m_turnsSeen >= 3; }));
    EXPECT_EQ(toldOf(u"WS2"_s), 1);
    // The same lock, now another workstation's: in one step, so no turn finds the way free.
    ExecSQLFmt(u"update locks set pc_name = 'WS3' where lock_id = :id"_s,
               {{u"id"_s, other.LockId()}});
    const int turns = m_turnsSeen;
    ASSERT_TRUE(SpinUntil([&] { return m_turnsSeen >= turns + 3; }));
    EXPECT_EQ(toldOf(u"WS3"_s), 1);
    EXPECT_EQ(toldOf(u"WS2"_s), 1);
    EXPECT_TRUE(m_monitor->Running());
    m_monitor->Stop();
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// Each turn asks first whether the mode may go on: switched to another exchange mode, or its
// user without the right to send and receive, it stops by itself and says why.
TEST_P(OnlineMonitorTest, ATurnStopsTheModeWithoutItsExchangeModeOrItsUsersRight)
{
    m_monitor->TurnCheck = OnlineModeStopReason;
    m_monitor->Interval = std::chrono::milliseconds(200);
    struct TCase
    {
        const char *What;
        std::function<void()> Take;
        QString Said;
    };
    const QList<TCase> cases = {
        {"the exchange mode switched back", [] { SetOperMode(TOperMode::USER); },
         u"Режим обмена изменен на \"Пользовательский\". Режим \"Фоновый\" остановлен."_s},
        {"the right taken away",
         [] { ExecSQL(u"delete from s_perm_items where permission_id = 'SENDRECIEVEDOCS'"_s); },
         u"У пользователя admin нет прав на получение/отправку документов. "
         "Режим \"Фоновый\" остановлен."_s},
    };
    for (const TCase &c : cases) {
        SetOperMode(TOperMode::ONLINE);
        m_monitor->Start();
        const int turns = m_turnsSeen;
        ASSERT_TRUE(SpinUntil([&] { return m_turnsSeen > turns; })) << c.What;
        c.Take();
        ASSERT_TRUE(SpinUntil([this] { return !m_monitor->Running(); })) << c.What;
        EXPECT_EQ(Messages(u"W"_s, c.Said), 1) << c.What;
        EXPECT_EQ(OnlineLocks(), 0) << c.What;
    }
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

// A receiver whose first turn stops at its server: it tells its session's server process, waits
// until the test has stopped that process (SIGSTOP: the network works, so nothing else hears
// it), then sends a statement that is never answered. Later turns run at once.
class TStalledReceiver final : public TCustomExchanger
{
public:
    TStalledReceiver(TExchangerEventsWaiter *window, std::atomic<int> &runs,
                     std::atomic<qint64> &backend, std::atomic<bool> &stopped)
        : TCustomExchanger(window)
        , m_runs(runs)
        , m_backend(backend)
        , m_stopped(stopped)
    {}
    QString Name() const override { return u"receiver"_s; }

protected:
    void ExecuteEx() override
    {
        if (++m_runs > 1)
            return;
        m_backend = GetSQLValue(u"select pg_backend_pid()"_s).toLongLong();
        QElapsedTimer waited;
        waited.start();
        while (!m_stopped && !waited.hasExpired(10000))
            QThread::msleep(10);
        GetSQLValue(u"select 1 as id"_s);
    }
    void Activate() override {}

private:
    std::atomic<int> &m_runs;
    std::atomic<qint64> &m_backend;
    std::atomic<bool> &m_stopped;
};

// The clerk stops the mode while its turn waits on a server process that does not answer: the
// stop ends that wait (the cancel request, then the cut) and returns within seconds, the window
// held no longer, and the journal says the server's answer was not waited for. Once the process
// runs again, the mode starts and turns as before.
TEST_P(OnlineMonitorTest, AStopEndsATurnsWaitOnAServerThatDoesNotAnswer)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to wait for";
    std::atomic<qint64> backend = 0;
    std::atomic<bool> stopped = false;
    m_monitor->MakeReceiver = [&](TExchangerEventsWaiter *window) {
        return std::make_unique<TStalledReceiver>(window, m_receives, backend, stopped);
    };
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([&] { return backend != 0; }));
    TStoppedProcess held(pid_t(backend.load()));
    ASSERT_EQ(held.Error(), QString());
    stopped = true;
    SpinUntil([] { return false; }, 300); // the turn's statement goes out meanwhile

    TLoopStall stall;
    qint64 stopMs = -1;
    QTimer::singleShot(20, [this, &stopMs] {
        QElapsedTimer stopping;
        stopping.start();
        m_monitor->Stop();
        stopMs = stopping.elapsed();
    });
    SpinUntil([&stopMs] { return stopMs >= 0; });
    SpinUntil([] { return false; }, 50); // the loop's beat after the stop
    stall.Stop();
    const qint64 boundMs =
        (TRunServerWaits::CancelRequestAfter() + TRunServerWaits::CutAfter()).count() + 1000;
    EXPECT_LT(stopMs, boundMs);
    EXPECT_LT(stall.Longest(), boundMs);
    RecordProperty("StopMs", int(stopMs));
    RecordProperty("LongestStallMs", int(stall.Longest()));
    EXPECT_EQ(m_monitor->Thread(), nullptr);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен. Сервер базы данных не ответил, "
                               "ожидание его ответа прервано."_s),
              1);
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен"_s), 0);

    held.Resume();
    const int turns = m_turnsSeen;
    m_monitor->Start();
    ASSERT_TRUE(SpinUntil([&] { return m_turnsSeen > turns; }));
    EXPECT_EQ(m_receives, 2);
    EXPECT_EQ(OnlineLocks(), 1);
    m_monitor->Stop();
    EXPECT_EQ(Messages(u"M"_s, u"Режим \"Фоновый\" остановлен"_s), 1);
    EXPECT_EQ(OnlineLocks(), 0);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, OnlineMonitorTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The program's starts: without the right the mode is refused; configured for another
// computer, the clerk is asked first and No starts nothing; the automatic start asks and runs.
class OnlineStartTest : public OnlineMonitorTest
{
protected:
    void SetUp() override
    {
        OnlineMonitorTest::SetUp();
        if (IsSkipped())
            return;
        // The program's monitor runs the test's exchangers while this test lasts.
        TOnlineMonitor &program = GetOnlineMonitor();
        m_saved = {program.MakeReceiver, program.MakeSender};
        program.MakeReceiver = m_monitor->MakeReceiver;
        program.MakeSender = m_monitor->MakeSender;
    }
    void TearDown() override
    {
        TOnlineMonitor &program = GetOnlineMonitor();
        if (program.Running())
            program.Stop();
        if (m_saved.first) {
            program.MakeReceiver = m_saved.first;
            program.MakeSender = m_saved.second;
        }
        OnlineMonitorTest::TearDown();
    }

    std::pair<TOnlineMonitor::TExchangerFactory, TOnlineMonitor::TExchangerFactory> m_saved;
};

TEST_P(OnlineStartTest, StartChecksTheRightAndAsksOnAnotherComputer)
{
    ExecSQL(u"delete from s_perm_items where permission_id = 'SENDRECIEVEDOCS'"_s);
    EXPECT_FALSE(StartOnlineMode());
    EXPECT_EQ(m_messages->Shown(),
              QStringList{u"У пользователя admin нет прав на получение/отправку документов. "
                          "Запуск фонового режима невозможен."_s});
    EXPECT_FALSE(GetOnlineMonitor().Running());

    ExecSQL(u"insert into s_perm_items (object_id, permission_id, relation_kind) "
            "values (1, 'SENDRECIEVEDOCS', 1)"_s);
    GetOnlineParams().SetAutoStart(true);
    GetOnlineParams().SetActiveComp(u"WS9"_s);
    GetOnlineParams().SetUserCode(u"admin"_s);
    m_messages->QueueAnswer(IDNO);
    EXPECT_FALSE(StartOnlineMode());
    EXPECT_EQ(m_messages->Shown().constLast(),
              u"Режим \"Фоновый\"\u00A0должен запускаться автоматически\u00A0на компьютере WS9 "
              "пользователем admin.\rЗапустить режим на компьютере WS1 под пользователем admin?"_s);
    EXPECT_FALSE(GetOnlineMonitor().Running());

    // Configured for this computer: the automatic start asks and starts.
    SetOperMode(TOperMode::ONLINE);
    GetOnlineParams().SetActiveComp(u"ws1"_s);
    m_messages->QueueAnswer(IDYES);
    RunOnlineAutoStart();
    EXPECT_EQ(m_messages->Shown().constLast(),
              u"Режим \"Фоновый\" будет запущен автоматически.\nЗапускать?"_s);
    EXPECT_TRUE(GetOnlineMonitor().Running());
    EXPECT_EQ(GetOnlineMonitor().Interval.count(), 300000);
    ToggleOnlineMode();
    EXPECT_FALSE(GetOnlineMonitor().Running());
}

INSTANTIATE_TEST_SUITE_P(Db, OnlineStartTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
