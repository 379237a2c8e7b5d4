// The order-state request through the web service against the SOAP peer: unknown orders of an
// earlier day become not executed only over a verified connection, known states are stored
// for the order, and an unexpected error of the service ends the request.

#include "../transport_test_fixture.h"

#include <exchange/online/requests.h>
#include <exchange/outgoing/ws_order_sender.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/ws_errors.h>
#include <foundation/services/oper_mode.h>

#include <tests/support/soap_peer.h>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class OrderStateRequestTest : public TransportFixture
{
protected:
    void SetUp() override
    {
        if (const QString reason = SoapPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        TransportFixture::SetUp();
        if (IsSkipped())
            return;
        TCryptoTestEnv::SetSysParam(u"OWN_CODE"_s, u"ДЕП01"_s);
        // The background mode asks nothing.
        SetOperMode(TOperMode::ONLINE);
        SettingsStore()->SetStr(u"ExchangeMethod"_s, u"web"_s);
        m_senders.Add(MakeSender<TWSOrderSender>());
    }

    void usePeer(SoapPeer::TScheme scheme)
    {
        m_peer = std::make_unique<SoapPeer>(QString(), QString(), scheme);
        ASSERT_EQ(m_peer->Error(), QString());
        SettingsStore()->SetStr(u"WS_URL"_s, m_peer->Url());
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, m_peer->CaFile());
    }

    // An accepted order of the day with its registration.
    int addAccepted(const QString &regNo, const QDate &day)
    {
        const int docId = InsertDocument(TDocType::dtOrder, u"N-"_s + regNo, TDocStatus::dsAccept,
                                         QDateTime(day, QTime(11, 0)));
        ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, reg_n, reg_dt, deposit_c) "
                   "values (:d, 7, :r, :dt, 'ДЕП01')"_s,
                   {{u"d"_s, docId}, {u"r"_s, regNo}, {u"dt"_s, QDateTime(day, QTime(12, 0))}});
        return docId;
    }

    void request()
    {
        TTarnRequest(int(TRequestKind::OrderState), {}, m_senders).Execute();
    }

    // The document's states stored by the request.
    QStringList coe(int docId) const
    {
        QStringList texts;
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(
            u"select info_text from docs_info where doc_id = :d and info_type = 'COE'"_s,
            {{u"d"_s, docId}});
        PreScan(&rows);
        while (Scan(rows))
            texts << rows.GetValue(u"info_text"_s).toString();
        return texts;
    }

    TSenderCollection m_senders;
    std::unique_ptr<SoapPeer> m_peer;
};

TEST_P(OrderStateRequestTest, UnknownOrdersOfEarlierDaysAreNotExecutedKnownStatesAreKept)
{
    usePeer(SoapPeer::TScheme::Https);
    const QDate today = QDate::currentDate();
    const int yesterday = addAccepted(u"R-1"_s, today.addDays(-1));
    const int ofToday = addAccepted(u"R-2"_s, today);
    const int known = addAccepted(u"R-3"_s, today.addDays(-3));
    const int emptyState = addAccepted(u"R-4"_s, today.addDays(-3));
    m_peer->SetOrderState(u"R-3"_s, u"Исполнено 12.03"_s);
    m_peer->SetOrderState(u"R-4"_s, QString());
    ExecSQL(u"update documents set doc_read = 'Y'"_s);

    request();

    EXPECT_EQ(Status(yesterday), u"NEXECUTE"_s);
    EXPECT_EQ(Count(u"select count(*) from s_change_log where doc_id = %1 "
                    "and event_id = 'CHANGESTATUS' and p2 = 'NEXECUTE'"_s.arg(yesterday)),
              1);
    EXPECT_EQ(Status(ofToday), u"ACCEPT"_s);
    EXPECT_EQ(Status(known), u"ACCEPT"_s);
    EXPECT_EQ(coe(known), QStringList{u"Исполнено 12.03"_s});
    EXPECT_EQ(value(u"select doc_read from documents where doc_id = %1"_s.arg(known)).toString(),
              u"N"_s);
    // An empty state changes nothing.
    EXPECT_EQ(coe(emptyState), QStringList());
    EXPECT_EQ(
        value(u"select doc_read from documents where doc_id = %1"_s.arg(emptyState)).toString(),
        u"Y"_s);
    EXPECT_EQ(m_peer->Calls(u"GetOrderState"_s).size(), 4);
    // The order marked not executed is asked no more.
    m_peer->ClearJournal();
    request();
    EXPECT_EQ(m_peer->Calls(u"GetOrderState"_s).size(), 3);
}

// Over plain http anyone on the way could answer: the unknown order keeps its status.
TEST_P(OrderStateRequestTest, AnUnverifiedServiceMovesNoOrder)
{
    usePeer(SoapPeer::TScheme::PlainHttp);
    const int yesterday = addAccepted(u"R-1"_s, QDate::currentDate().addDays(-1));
    request();
    EXPECT_EQ(m_peer->Calls(u"GetOrderState"_s).size(), 1);
    EXPECT_EQ(Status(yesterday), u"ACCEPT"_s);
}

// Any other code of the service ends the request: the orders after it are not asked.
TEST_P(OrderStateRequestTest, AnotherServiceErrorEndsTheRequest)
{
    usePeer(SoapPeer::TScheme::Https);
    const int first = addAccepted(u"R-1"_s, QDate::currentDate().addDays(-2));
    addAccepted(u"R-2"_s, QDate::currentDate().addDays(-2));
    m_peer->SetFailure({u"error"_s, u"GetOrderState"_s, 0, 7, u"Сбой базы"_s});
    try {
        request();
        ADD_FAILURE() << "no exception";
    } catch (const WSException &e) {
        EXPECT_EQ(e.ErrorCode(), 7);
    }
    // The failure was met once: the second order was not asked.
    EXPECT_EQ(m_peer->Journal().size(), 1);
    EXPECT_EQ(Status(first), u"ACCEPT"_s);
    FreeTarnLogFile();
    const QByteArray log = TCryptoTestEnv::ReadFile(File(u"tarn.log"_s));
    const QString line = u"Неожиданная ошибка веб-сервиса."_s;
    EXPECT_TRUE(log.contains(line.toUtf8()) || log.contains(ToWin1251(line)));
}

INSTANTIATE_TEST_SUITE_P(Db, OrderStateRequestTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
