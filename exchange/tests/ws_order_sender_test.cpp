/*
 * Runs the web order sender against a peer in two stages: first through a series of failing
 * services, then through a working one. The fixture puts the address, the CA file and the own code
 * into the settings and builds the sender on them. The test changes the settings between runs
 * while keeping the same sender and the same two orders. After a failed run it looks at order
 * status, stored packages and leftovers; after the good run it compares the stored packages with
 * what the peer received.
 */
#include "transport_test_fixture.h"

#include <exchange/outgoing/ws_order_sender.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/ws_errors.h>

#include <tests/support/soap_peer.h>

#include <QJsonObject>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The web sender through the send run against the test peer over HTTPS, which checks every
// signature against the test PKI.
class WSOrderSenderTest : public TransportFixture
{
protected:
    void SetUp() override
    {
        if (const QString reason = SoapPeer::SkipReason(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        TransportFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before m_env is used.
        if (IsSkipped())
            return;
        const TestPki &pki = m_env->Pki();
        m_peer = std::make_unique<SoapPeer>(pki.File(u"gost.cnf"_s), pki.File(u"root.pem"_s));
        ASSERT_EQ(m_peer->Error(), QString());
        // This code must turn up as the first value of each call in the journal.
        TCryptoTestEnv::SetSysParam(u"OWN_CODE"_s, u"ДЕП01"_s);
        SettingsStore()->SetStr(u"WS_URL"_s, m_peer->Url());
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, m_peer->CaFile());
        m_sender = MakeSender<TWSOrderSender>();
        // Short enough for a stalled peer to fail the test quickly.
        m_sender->WebService().SetTimeouts({2000, 1});
    }

    void TearDown() override
    {
        // Reverse order of creation: the sender goes before the peer it talks to, and both go
        // before the base fixture takes down its environment.
        m_sender.reset();
        m_peer.reset();
        TransportFixture::TearDown();
    }

    std::unique_ptr<SoapPeer> m_peer;
    std::unique_ptr<TWSOrderSender> m_sender;
};

// Every way a call can fail leaves the orders to be sent again with nothing stored; the next
// run to a working service delivers them, byte-exact and signed by the test PKI.
TEST_P(WSOrderSenderTest, FailedUploadsLoseNothingAndALaterRunDelivers)
{
    const int a = AddOrder(u"a.xml"_s, 7);
    const int advice = AddOrder(u"c.xml"_s, 202);
    const QString deadUrl = u"https://127.0.0.1:%1/WsTiver/WstService"_s.arg(FreeLoopbackPort());
    // The failures strike at different stages: at the opening call, at a part once the transfer is
    // open, and at the final result when the parts are already up. Even in that last case the
    // orders must remain unsent.
    const struct
    {
        const char *name;
        SoapPeer::Failure failure;
        QString url;
        bool trusted = true;
    } cases[] = {
        {"dead peer", {}, deadUrl},
        {"stall", {u"stall"_s, u"PutPackage"_s, 0, 0, {}, 60}, {}},
        {"HTTP 500", {u"http500"_s, u"GetTransferResult"_s}, {}},
        {"SOAP Fault", {u"fault"_s, {}, 0, 0, u"Сервис перегружен"_s}, {}},
        {"malformed XML", {u"malformed"_s}, {}},
        {"untrusted certificate", {}, {}, false},
        {"error code", {u"error"_s, u"InitTransferIn"_s, 0, 405, u"Нет доступа"_s}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure.Mode.isEmpty())
            m_peer->ClearFailure();
        else
            m_peer->SetFailure(c.failure);
        const QString url = c.url.isEmpty() ? m_peer->Url() : c.url;
        // The sender is not rebuilt, so the address checked in the handler below shows that a run
        // uses the current setting.
        SettingsStore()->SetStr(u"WS_URL"_s, url);
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, c.trusted ? m_peer->CaFile() : QString());
        try {
            SendAll(*m_sender);
            ADD_FAILURE() << "sent";
        } catch (const WSException &e) {
            EXPECT_EQ(e.Message(), u"Нет доступа (код ошибки: 405)"_s);
        } catch (const EWSTransportError &e) {
            EXPECT_EQ(e.Url(), url);
        }
        // Checked after each case, because the next one needs both orders still waiting.
        EXPECT_EQ(Status(a), u"SEND"_s);
        EXPECT_EQ(Status(advice), u"SEND"_s);
        EXPECT_TRUE(StoredPackages().isEmpty());
        EXPECT_EQ(LeftOvers(), QStringList());
    }

    m_peer->ClearFailure();
    // Some failed runs got as far as making calls; without this they would be counted among those
    // of the good run.
    m_peer->ClearJournal();
    SettingsStore()->SetStr(u"WS_URL"_s, m_peer->Url());
    SettingsStore()->SetStr(u"TLS_CAFILE"_s, m_peer->CaFile());
    SendAll(*m_sender);
    EXPECT_EQ(Status(a), u"DELIVEREDQVT"_s);
    EXPECT_EQ(Status(advice), u"DELIVEREDQVT"_s);
    const QMap<QString, QByteArray> stored = StoredPackages();
    // The two orders travel in two packages, hence also two GetTransferResult calls below.
    ASSERT_EQ(stored.size(), 2);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(TCryptoTestEnv::ReadFile(m_peer->InDir() + u'/' + it.key()), it.value())
            << it.key().toStdString();
    const QList<QJsonObject> calls = m_peer->Journal();
    EXPECT_EQ(m_peer->Calls(u"GetTransferResult"_s).size(), 2);
    for (const QJsonObject &call : calls) {
        EXPECT_TRUE(call[u"sign_ok"_s].toBool()) << call[u"op"_s].toString().toStdString();
        EXPECT_EQ(call[u"values"_s].toArray().first().toString(), u"ДЕП01"_s);
    }
}

// Runs the test once per database kind, since status and stored packages live in the database.
INSTANTIATE_TEST_SUITE_P(Db, WSOrderSenderTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
