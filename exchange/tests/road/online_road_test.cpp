// The background mode on the road of orders, started and stopped with the main window's action:
// one turn on its own thread receives the depository's answer to an order sent before
// (ACCEPT), sends the order waiting in SEND and asks for order states at a pinned 10:00 Moscow
// time; the lock ONLINE is held while it runs and the journal tells of its start and stop.

#include "order_road_fixture.h"

#include <exchange/incoming/order_receiver.h>
#include <exchange/online/moscow_time.h>
#include <exchange/online/online_monitor.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/exchange_services.h>
#include <foundation/settings/param_store.h>
#include <shell/main_window.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class OnlineRoadTest : public OrderRoadTest
{
protected:
    void SetUp() override
    {
        OrderRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetOperMode(TOperMode::ONLINE);
        RegisterOnlineMode();
        MainWindowHooks().ToggleOnlineMode = [] { ToggleOnlineMode(); };
        TOnlineMonitor &monitor = GetOnlineMonitor();
        m_savedReceiver = monitor.MakeReceiver;
        // The fixture's receive registry (the exchange folder with the program's importers).
        monitor.MakeReceiver = [this](TExchangerEventsWaiter *window) {
            auto receiver = std::make_unique<TOnlineReceiver>(window);
            receiver->SetReceiver(GetActiveReceiver(m_receivers));
            return receiver;
        };
        monitor.Clock = [] {
            return MoscowToLocal(QDateTime(QDate(2026, 3, 2), QTime(10, 0), MoscowTimeZone()));
        };
        monitor.Request = [this] { ++m_requests; };
        monitor.Waiter().OnText = [this](const QString &, const QString &text) {
            m_texts << text;
        };
        m_window = std::make_unique<TfrmMain>(nullptr, RoadExchange());
        m_window->show();
    }
    void TearDown() override
    {
        TOnlineMonitor &monitor = GetOnlineMonitor();
        if (monitor.Running())
            monitor.Stop();
        if (m_savedReceiver)
            monitor.MakeReceiver = m_savedReceiver;
        monitor.Clock = nullptr;
        monitor.Request = nullptr;
        monitor.Waiter().OnText = nullptr;
        m_window.reset();
        MainWindowHooks() = {};
        ExchangeServices() = {};
        OrderRoadTest::TearDown();
    }

    // Runs the GUI thread's events until done says so or 60 s passed (a failure then).
    static bool SpinUntil(const std::function<bool()> &done)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.hasExpired(60000))
                return false;
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    qint64 OnlineLocks() const { return Count(u"locks where lock_type = 'ONLINE'"_s); }
    qint64 Journal(const QString &text) const
    {
        return Count(u"system_messages where sm_type = 'M' and description = :t"_s, {{u"t"_s, text}});
    }

    std::unique_ptr<TfrmMain> m_window;
    TOnlineMonitor::TExchangerFactory m_savedReceiver;
    std::atomic<int> m_requests = 0;
    QStringList m_texts;
};

TEST_P(OnlineRoadTest, OneTurnReceivesSendsAndAsksThenTheActionStopsIt)
{
    if (IsSkipped())
        return;
    // An order sent before and answered by the depository, and one waiting in SEND.
    const int answered = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(answered));
    SendWithDialog();
    ASSERT_EQ(Status(answered), u"WCONF"_s);
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    const int waiting = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(waiting));
    ASSERT_EQ(Status(waiting), u"SEND"_s);

    QAction *toggle = m_window->findChild<QAction *>(u"acStartStopOnlineMode"_s);
    ASSERT_NE(toggle, nullptr);
    m_window->UpdateActionAvailability(0, false);
    ASSERT_TRUE(toggle->isEnabled());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    toggle->trigger();
    ASSERT_TRUE(GetOnlineMonitor().Running()) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(Journal(u"Режим \"Фоновый\" запущен"_s), 1);

    ASSERT_TRUE(SpinUntil([this] { return m_requests == 1; }))
        << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(Status(answered), u"ACCEPT"_s) << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(Status(waiting), u"WCONF"_s) << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(QDir(File(u"out"_s)).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(SpinUntil([this] {
        return m_texts.contains(u"PrepareSenderAndSend: ProcessedPackagesCount=1"_s);
    })) << m_texts.join(u'\n').toStdString();
    EXPECT_TRUE(m_texts.contains(u"ReceiveDocs: ProcessedPackagesCount=1"_s))
        << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(OnlineLocks(), 1);
    EXPECT_GT(ticks, 0);

    toggle->trigger();
    EXPECT_FALSE(GetOnlineMonitor().Running());
    EXPECT_EQ(OnlineLocks(), 0);
    EXPECT_EQ(Journal(u"Режим \"Фоновый\" остановлен"_s), 1);
    EXPECT_EQ(m_requests, 1);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, OnlineRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
