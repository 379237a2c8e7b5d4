// The background mode on the road of orders, started and stopped with the main window's action:
// one turn on its own thread receives the depository's answer to an order sent before
// (ACCEPT), sends the order waiting in SEND and asks for order states at a pinned 10:00 Moscow
// time; the lock ONLINE is held while it runs and the journal tells of its start and stop.

#include "order_road_fixture.h"

#include <exchange/incoming/order_receiver.h>
#include <exchange/incoming/ws_receiver.h>
#include <exchange/online/auto_import.h>
#include <exchange/online/moscow_time.h>
#include <exchange/online/online_monitor.h>
#include <exchange/online/requests.h>
#include <exchange/outgoing/ws_order_sender.h>
#include <exchange/tests/online/test_exchanger.h>
#include <exchange/webservice/web_service.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/settings/param_store.h>
#include <shell/background_modes.h>
#include <shell/main_window.h>
#include <tests/support/soap_peer.h>
#include <tests/support/test_databases.h>
#include <tests/support/build_paths.h>

#include <QAction>
#include <QDir>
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
        monitor.Request = [this] {
        if (m_orderStateRequest)
            m_orderStateRequest();
        ++m_requests;
    };
        monitor.Waiter().OnText = [this](const QString &, const QString &text) {
            m_texts << text;
        };
        m_window = std::make_unique<TfrmMain>(nullptr, RoadExchange(), nullptr,
                                              MakeWorkstationBackgroundModes({}));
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
        OrderRoadTest::TearDown();
    }

    // Runs the GUI thread's events until done says so or 60 s passed (a failure then).
    static bool SpinUntil(const std::function<bool()> &done)
    {
        return test::SpinUntil(done, 60000);
    }
    qint64 OnlineLocks() const { return Count(u"locks where lock_type = 'ONLINE'"_s); }
    qint64 Journal(const QString &text) const
    {
        return Count(u"system_messages where sm_type = 'M' and description = :t"_s, {{u"t"_s, text}});
    }

    std::unique_ptr<TfrmMain> m_window;
    TOnlineMonitor::TExchangerFactory m_savedReceiver;
    std::atomic<int> m_requests = 0;
    // What the turn's order-state request does besides counting; none by default.
    std::function<void()> m_orderStateRequest;
    QStringList m_texts;
};

TEST_P(OnlineRoadTest, OneTurnReceivesSendsAndAsksThenTheActionStopsIt)
{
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

// A turn cut by the server (a restart, here every session ended from the first turn's order-state
// request, whose next statement meets it inside its transaction) ends alone: the mode goes on
// under its lock, says that the exchange was put off to the next interval, and the next turn
// sends the order that waits.
TEST_P(OnlineRoadTest, ATurnCutByTheServerEndsAloneAndTheNextTurnSends)
{
    if (!m_db->isPostgres())
        GTEST_SKIP() << "the file database has no server to lose";
    const int waiting = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(waiting));
    ASSERT_EQ(Status(waiting), u"SEND"_s);
    // Kept out of the first turn's send; its request hands it over to the next turn.
    ExecSQLFmt(u"update documents set keep_status = 'ARCHIVE' where doc_id = :id"_s,
               {{u"id"_s, waiting}});
    SetControlVar(u"SYS"_s, u"ONLINE_INTERVAL"_s, u"1"_s);
    std::atomic<int> asked = 0;
    m_orderStateRequest = [&asked, waiting] {
        if (asked++ > 0)
            return;
        ExecSQLFmt(u"update documents set keep_status = 'WORK' where doc_id = :id"_s,
                   {{u"id"_s, waiting}});
        TTransactionScope cut;
        const auto touch = [waiting] {
            ExecSQLFmt(u"update documents set doc_num = doc_num where doc_id = :id"_s,
                       {{u"id"_s, waiting}});
        };
        touch();
        if (const QString error = EndEverySession(DU()->Connection()); !error.isEmpty())
            throw Exception(error);
        touch();
        cut.Commit();
    };
    QAction *toggle = m_window->findChild<QAction *>(u"acStartStopOnlineMode"_s);
    ASSERT_NE(toggle, nullptr);
    m_window->UpdateActionAvailability(0, false);
    toggle->trigger();
    ASSERT_TRUE(GetOnlineMonitor().Running()) << m_messages->Shown().join(u'\n').toStdString();

    ASSERT_TRUE(SpinUntil([this, waiting] { return Status(waiting) == u"WCONF"_s; }))
        << m_texts.join(u'\n').toStdString();
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(GetOnlineMonitor().Running());
    EXPECT_EQ(OnlineLocks(), 1);
    EXPECT_EQ(Count(u"system_messages where sm_type = 'W' and description like :t"_s,
                    {{u"t"_s, u"Режим \"Фоновый\": обмен отложен до следующего интервала.%"_s}}),
              1);
    EXPECT_EQ(Journal(u"Режим \"Фоновый\" остановлен"_s), 0);

    toggle->trigger();
    EXPECT_FALSE(GetOnlineMonitor().Running());
    EXPECT_EQ(OnlineLocks(), 0);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, OnlineRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// The same turn with the web transport: the depository's service over HTTPS (the SOAP peer,
// checking every signature), the depository peer answering the packages uploaded to it; the
// turn's order-state request asks the service and stores the state of the accepted order.
class OnlineWebRoadTest : public OnlineRoadTest
{
protected:
    void SetUp() override
    {
        if (const QString reason = SoapPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        OnlineRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const TestPki &pki = m_env->Pki();
        m_soap = std::make_unique<SoapPeer>(pki.File(u"gost.cnf"_s), pki.File(u"root.pem"_s));
        ASSERT_EQ(m_soap->Error(), QString());
        SettingsStore()->SetStr(u"WS_URL"_s, m_soap->Url());
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, m_soap->CaFile());
        SettingsStore()->SetStr(u"ExchangeMethod"_s, u"web"_s);
        // The program's registry gets the web transport once; the setting makes it active.
        static TOrderSender *webSender =
            &SenderCollection().Add(std::make_unique<TWSOrderSender>());
        m_webSender = webSender;
        m_webSender->SetCryptoManager(&m_env->Manager());
        m_webSender->ShowResult = false;
        TOrderReceiver &receiver = m_webReceivers.Add(std::make_unique<TWSReceiver>());
        receiver.SetCryptoManager(&m_env->Manager());
        receiver.SetImporters(&m_importers);
        receiver.ShowResults = false;
        m_peer = std::make_unique<TDepositoryPeer>(pki, m_soap->InDir(), m_soap->OutDir());
        m_peer->Xsd = SourcePath(u"exchange/tests/road/order10.xsd");
        GetOnlineMonitor().MakeReceiver = [this](TExchangerEventsWaiter *window) {
            auto online = std::make_unique<TOnlineReceiver>(window);
            online->SetReceiver(GetActiveReceiver(m_webReceivers));
            return online;
        };
        m_orderStateRequest = [] {
            TTarnRequest(int(TRequestKind::OrderState), {}, SenderCollection()).Execute();
        };
    }
    void TearDown() override
    {
        if (m_webSender)
            m_webSender->SetCryptoManager(nullptr);
        OnlineRoadTest::TearDown();
        m_soap.reset();
    }

    std::unique_ptr<SoapPeer> m_soap;
    TOrderSender *m_webSender = nullptr; // owned by SenderCollection()
    TReceiverCollection m_webReceivers;
};

TEST_P(OnlineWebRoadTest, OneTurnOverTheWebServiceReceivesSendsAndStoresTheOrderState)
{
    const int answered = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(answered));
    SendWithDialog();
    ASSERT_EQ(Status(answered), u"DELIVEREDQVT"_s) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_TRUE(m_peer->Answer()) << m_peer->Error().toStdString();
    ASSERT_EQ(m_peer->Lines().size(), 1);
    const QString regNo = m_peer->Lines().first().section(u' ', 2);
    m_soap->SetOrderState(regNo, u"Исполнено"_s);
    const int waiting = NewFilledOrder();
    ASSERT_TRUE(FinishAndSign(waiting));

    QAction *toggle = m_window->findChild<QAction *>(u"acStartStopOnlineMode"_s);
    ASSERT_NE(toggle, nullptr);
    m_window->UpdateActionAvailability(0, false);
    toggle->trigger();
    ASSERT_TRUE(GetOnlineMonitor().Running()) << m_messages->Shown().join(u'\n').toStdString();
    ASSERT_TRUE(SpinUntil([this] { return m_requests == 1; }))
        << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(Status(answered), u"ACCEPT"_s) << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(Status(waiting), u"DELIVEREDQVT"_s) << m_texts.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"docs_info where doc_id = :d and info_type = 'COE' and info_text = :t"_s,
                    {{u"d"_s, answered}, {u"t"_s, u"Исполнено"_s}}),
              1);
    EXPECT_EQ(m_soap->Calls(u"GetOrderState"_s).size(), 1);
    for (const QJsonObject &call : m_soap->Journal())
        EXPECT_TRUE(call[u"sign_ok"_s].toBool()) << call[u"op"_s].toString().toStdString();
    toggle->trigger();
    EXPECT_FALSE(GetOnlineMonitor().Running());
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, OnlineWebRoadTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
