// The web-service client against the test peer over HTTPS, signing through the crypto manager
// over the test PKI: uploads and downloads byte-exact in their parts, order state and rests,
// the service's error codes, and every way a call can fail to get an answer.

#include <exchange/webservice/package_list.h>
#include <exchange/webservice/rests_parser.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/ws_errors.h>

#include <crypto/tests/crypto_test_env.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/soap_peer.h>
#include <tests/support/test_databases.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// What the whole suite shares: a database for the crypto environment, the crypto manager with
// an open session, and the peer checking signatures against the test PKI.
struct TWsSuiteState
{
    // Members are destroyed in reverse order, so the database outlives the crypto environment that
    // was set up on its connection.
    TempSqliteDatabase database;
    std::unique_ptr<TCryptoTestEnv> env;
    std::unique_ptr<SoapPeer> peer;
    // Empty while the suite can run; otherwise the reason SetUp gives when it skips a test.
    QString skip;
};

TWsSuiteState *g_state = nullptr;

// googletest builds a new fixture object for each test, so the client, the log and the work
// directory start fresh, while the peer and the crypto session in g_state carry over and must be
// reset in SetUp.
class WebServiceTest : public ::testing::Test
{
protected:
    // The order matters: InitThreadDU gets the connection before the crypto environment is built,
    // and the peer needs the PKI files of that environment. Each early return leaves its reason in
    // skip and the later members null, which the teardown relies on.
    static void SetUpTestSuite()
    {
        g_state = new TWsSuiteState;
        g_state->skip = SoapPeer::SkipReason();
        if (!g_state->skip.isEmpty())
            return;
        InitThreadDU(g_state->database.connectionName());
        g_state->env = std::make_unique<TCryptoTestEnv>();
        if (!g_state->env->Error().isEmpty()) {
            g_state->skip = g_state->env->Error();
            return;
        }
        g_state->env->Initialize();
        const TestPki &pki = g_state->env->Pki();
        g_state->peer = std::make_unique<SoapPeer>(pki.File(u"gost.cnf"_s), pki.File(u"root.pem"_s));
    }

    static void TearDownTestSuite()
    {
        // env is created right after InitThreadDU, so it also tells whether FreeThreadDU is due.
        // The peer goes first because it was given files of the environment's PKI; if the
        // environment reported an error, the peer is still null and its reset does nothing.
        if (g_state->env) {
            g_state->peer.reset();
            g_state->env.reset();
            FreeThreadDU();
        }
        delete g_state;
        g_state = nullptr;
    }

    void SetUp() override
    {
        // Must come first, because peer() dereferences a pointer that is null whenever skip is
        // set. GTEST_SKIP returns from SetUp, and the test body is then left out.
        if (!g_state->skip.isEmpty())
            GTEST_SKIP() << g_state->skip.toStdString();
        ASSERT_EQ(peer().Error(), QString());
        // The peer is shared, so a failure or journal entry left by the previous test would
        // otherwise show up in this one.
        peer().ClearFailure();
        peer().ClearJournal();
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, peer().CaFile());
        m_ws.SetPersonCode(u"ДЕП01"_s);
        m_ws.SetOnSign([](const QByteArray &text) { return manager().SignText(text); });
        // Set before Initialize, whose line with the address is the first entry the log test
        // expects.
        m_ws.SetOnLog([this](const QString &line) { m_log << line; });
        m_ws.Initialize(peer().Url());
    }

    static SoapPeer &peer() { return *g_state->peer; }
    static TCryptoManager &manager() { return g_state->env->Manager(); }
    QString work(const QString &name) const { return m_work.filePath(name); }

    static QByteArray randomBytes(qint64 size)
    {
        // The buffer may start uninitialized because the loop writes all of it. bounded(256)
        // excludes its upper end, so the values run from 0 to 255.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }
    // ASSERT macros need a void function and return from this helper only, so the calling test
    // goes on with the failure recorded. The QFile destructor closes the file, so a client called
    // next reads the full content.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as an empty array, so a test that cares whether an empty
    // file exists has to ask separately.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TWebService m_ws;
    QStringList m_log;
    QTemporaryDir m_work;
};

TEST_F(WebServiceTest, UploadsArriveByteExactInTheirPartsAndEverySignatureVerifies)
{
    // The sizes sit around the part limit: 0 gives no part, 100000 one, 100001 two, 250000 three
    // and 999999 ten.
    for (const qint64 size : {0, 100000, 100001, 250000, 999999}) {
        SCOPED_TRACE(size);
        // Cleared in each round because the call count below covers a single upload.
        peer().ClearJournal();
        const QString name = u"PKG%1.CRY"_s.arg(size);
        const QByteArray body = randomBytes(size);
        writeFile(work(name), body);

        m_ws.SendPackage(work(name));

        EXPECT_EQ(readFile(peer().InDir() + u'/' + name), body);
        QList<qint64> lengths;
        const QList<QJsonObject> parts = peer().Calls(u"PutPackage"_s);
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i][u"part"_s].toInt(), i + 1);
            EXPECT_EQ(parts[i][u"parts"_s].toInt(), parts.size());
            lengths << parts[i][u"length"_s].toInteger();
        }
        // The lengths that arrived must match the pure function, for 250000 bytes 83333, 83333 and
        // 83334.
        EXPECT_EQ(lengths, WsPartLengths(size));
        const QList<QJsonObject> calls = peer().Journal();
        // The two extra calls are InitTransferIn before the parts and GetTransferResult after
        // them, so an empty file makes exactly two calls.
        ASSERT_EQ(calls.size(), parts.size() + 2);
        // The call carries the bare file name although SendPackage was given a full path.
        EXPECT_EQ(calls.first()[u"values"_s].toArray(), QJsonArray({u"ДЕП01"_s, name}));
        for (const QJsonObject &call : calls)
            EXPECT_TRUE(call[u"sign_ok"_s].toBool()) << call[u"op"_s].toString().toStdString();
    }
}

TEST_F(WebServiceTest, AnUploadLogsEveryStepInOrder)
{
    writeFile(work(u"TWO.CRY"_s), randomBytes(100001));
    m_ws.SendPackage(work(u"TWO.CRY"_s));
    const QList<QJsonObject> parts = peer().Calls(u"PutPackage"_s);
    ASSERT_EQ(parts.size(), 2);
    // The id is known only after the upload has run, so the expected log takes it from the first
    // part's values, where it follows the person code.
    const QString id = parts[0][u"values"_s].toArray()[1].toString();
    // One line for the address, then three for each of the four calls: operation, signed string,
    // outcome, 13 in all. The content of a part is not in its signed string, which for the first
    // part holds the person code, the id, 1 and 2.
    EXPECT_EQ(m_log, QStringList({u"WS: initialize, url: "_s + peer().Url(),
                                  u"WS: InitTransferIn"_s,
                                  u"WS: sign string: ДЕП01,TWO.CRY"_s,
                                  u"WS: ok"_s,
                                  u"WS: PutPackage"_s,
                                  u"WS: sign string: ДЕП01,%1,1,2"_s.arg(id),
                                  u"WS: ok"_s,
                                  u"WS: PutPackage"_s,
                                  u"WS: sign string: ДЕП01,%1,2,2"_s.arg(id),
                                  u"WS: ok"_s,
                                  u"WS: GetTransferResult"_s,
                                  u"WS: sign string: ДЕП01,%1"_s.arg(id),
                                  u"WS: ok"_s}));
}

TEST_F(WebServiceTest, APackageOfTheListDownloadsByteExactWithTheHashOfTheCryptoManager)
{
    // 450001 bytes are more than four parts of 100000 can hold, so a fifth call is needed.
    const QByteArray body = randomBytes(450001);
    writeFile(peer().OutDir() + u"/ANSWER.CRY"_s, body);
    writeFile(peer().OutDir() + u"/EMPTY.CRY"_s, {});

    // The date goes into the signed string with the day first, 7 March 2026 as 07.03.2026.
    const auto list = ParsePackageList(m_ws.GetPackageList(QDate(2026, 3, 7)));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_TRUE(m_log.contains(u"WS: sign string: ДЕП01,07.03.2026"_s));
    const TPackageItem &answer = (*list)[0];
    EXPECT_EQ(answer.FileName, u"ANSWER.CRY"_s);
    EXPECT_EQ(answer.Size, body.size());

    m_log.clear();
    // The caller passes on the size announced in the list. With 450001 bytes the second call signs
    // "2,5", part two of five.
    m_ws.GetPackage(answer.PackageId, work(answer.FileName), answer.Size);
    EXPECT_EQ(readFile(work(answer.FileName)), body);
    EXPECT_EQ(answer.Hash, manager().HashFile(work(answer.FileName)));
    // Unlike an upload, which logs PutPackage for each part, a download logs its operation once
    // although five calls go out.
    EXPECT_EQ(m_log.count(u"WS: GetPackage"_s), 1);
    EXPECT_TRUE(m_log.contains(u"WS: sign string: ДЕП01,ANSWER.CRY,2,5"_s));
    EXPECT_EQ(peer().Calls(u"GetPackage"_s).size(), 5);

    // Nothing announced: an empty file, no call.
    peer().ClearJournal();
    const TPackageItem &empty = (*list)[1];
    m_ws.GetPackage(empty.PackageId, work(empty.FileName), empty.Size);
    EXPECT_TRUE(QFile::exists(work(empty.FileName)));
    EXPECT_EQ(QFileInfo(work(empty.FileName)).size(), 0);
    EXPECT_TRUE(peer().Journal().isEmpty());
    for (const QJsonObject &call : peer().Journal())
        EXPECT_TRUE(call[u"sign_ok"_s].toBool());
}

TEST_F(WebServiceTest, AFailedDownloadLeavesNoFileBehind)
{
    writeFile(peer().OutDir() + u"/ANSWER.CRY"_s, randomBytes(300000));
    // 300000 bytes need more than one part, and the failure is set for the second, so the download
    // breaks off after data has already arrived.
    peer().SetFailure({u"error"_s, u"GetPackage"_s, 2, 7, u"Часть недоступна"_s});
    EXPECT_THROW(m_ws.GetPackage(u"ANSWER.CRY"_s, work(u"ANSWER.CRY"_s), 300000), WSException);
    // Listing the directory catches a partial file left under another name as well as the target
    // itself.
    EXPECT_EQ(QDir(m_work.path()).entryList(QDir::Files), QStringList());
}

TEST_F(WebServiceTest, OrderStateAndRestsAreRead)
{
    peer().SetOrderState(u"R-17"_s, u"EXECUTE"_s);
    EXPECT_EQ(m_ws.GetOrderState(u"DEP"_s, u"R-17"_s), u"EXECUTE"_s);
    // The signed string joins the arguments with commas in the order of the call, with the person
    // code in front.
    EXPECT_TRUE(m_log.contains(u"WS: sign string: ДЕП01,DEP,R-17"_s));

    peer().SetRests(u"<rests><rest><section_code>S1</section_code><section_type>T</section_type>"
                    "<section_state>A</section_state><section_status>O</section_status>"
                    "<security_code>SEC</security_code><security_name>Облигация</security_name>"
                    "<security_reg_num>4-02</security_reg_num><value>7</value></rest></rests>"_s);
    // ParseRests reports a faulty answer as a message, so the scripted messages have to be in
    // place before it runs.
    ScopedScriptedMessages messages;
    const auto rests =
        ParseRests(m_ws.GetRests(u"DEP"_s, u"P2"_s, u"ACC"_s, u"SEC1"_s, u"SEC"_s));
    ASSERT_TRUE(rests);
    ASSERT_EQ(rests->RecordCount(), 1);
    EXPECT_EQ(rests->FieldByName(u"security_name"_s).AsString(), u"Облигация"_s);
    EXPECT_TRUE(m_log.contains(u"WS: sign string: ДЕП01,DEP,P2,ACC,SEC1,SEC"_s));
    for (const QJsonObject &call : peer().Journal())
        EXPECT_TRUE(call[u"sign_ok"_s].toBool());
}

TEST_F(WebServiceTest, ANonZeroErrorCodeRaisesWSExceptionAfterItIsLogged)
{
    // 250000 bytes make three parts and the second is refused, which is why the journal below
    // holds a single PutPackage.
    peer().SetFailure({u"error"_s, u"PutPackage"_s, 2, 405, u"Нет доступа"_s});
    writeFile(work(u"PKG.CRY"_s), randomBytes(250000));
    try {
        m_ws.SendPackage(work(u"PKG.CRY"_s));
        ADD_FAILURE() << "no exception";
    } catch (const WSException &e) {
        EXPECT_EQ(e.ErrorCode(), 405);
        EXPECT_EQ(e.ErrorText(), u"Нет доступа"_s);
        EXPECT_EQ(e.Message(), u"Нет доступа (код ошибки: 405)"_s);
    }
    EXPECT_EQ(m_log.last(), u"WS: Нет доступа (код ошибки: 405)"_s);
    // The failed part ends the transfer: no further part, no result asked.
    EXPECT_EQ(peer().Calls(u"PutPackage"_s).size(), 1);
    EXPECT_TRUE(peer().Calls(u"GetTransferResult"_s).isEmpty());

    // Code 0 is success whatever the text says.
    peer().SetFailure({u"error"_s, u"GetOrderState"_s, 0, 0, u"Предупреждение"_s});
    EXPECT_NO_THROW(m_ws.GetOrderState(u"DEP"_s, u"R-1"_s));
    EXPECT_EQ(m_log.last(), u"WS: ok"_s);

    // With the injected failure gone, the peer gives its own answer for an order it does not know.
    // The 200 is the service's error code, not an HTTP status.
    peer().ClearFailure();
    try {
        m_ws.GetOrderState(u"DEP"_s, u"UNKNOWN"_s);
        ADD_FAILURE() << "no exception";
    } catch (const WSException &e) {
        EXPECT_EQ(e.ErrorCode(), 200);
    }
}

TEST_F(WebServiceTest, NothingIsSentBeforeTheCryptoLayerIsBound)
{
    // An empty function unbinds the signing hook that SetUp installed. The call must then stop
    // before anything reaches the peer.
    m_ws.SetOnSign({});
    try {
        m_ws.GetOrderState(u"DEP"_s, u"R-1"_s);
        ADD_FAILURE() << "no exception";
    } catch (const WSException &) {
        // Handlers are tried in order, so a service error is caught here first and cannot pass for
        // the expected exception below.
        ADD_FAILURE() << "the call went out";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Crypto not initialized"_s);
    }
    EXPECT_TRUE(peer().Journal().isEmpty());
}

TEST_F(WebServiceTest, ASignatureOverAnotherTextIsRefusedByTheService)
{
    // The signature is genuine but covers the text with ",1" appended, so it does not match the
    // values of the call.
    m_ws.SetOnSign([](const QByteArray &text) { return manager().SignText(text + ",1"); });
    try {
        m_ws.GetOrderState(u"DEP"_s, u"R-1"_s);
        ADD_FAILURE() << "no exception";
    } catch (const WSException &e) {
        EXPECT_EQ(e.ErrorCode(), 13);
    }
    // The refused call did arrive, so it is in the journal with its failed check.
    ASSERT_EQ(peer().Journal().size(), 1);
    EXPECT_FALSE(peer().Journal()[0][u"sign_ok"_s].toBool());
}

TEST_F(WebServiceTest, EveryCallWithoutAUsableAnswerRaisesATransportErrorNamingTheUrl)
{
    struct Case
    {
        const char *name;
        SoapPeer::Failure failure;
        // Empty means the peer's own address.
        QString url;
        bool trustPeer = true;
    };
    // The port was free when asked for, so nothing is expected to listen there and the connection
    // is refused.
    const QString deadUrl = u"https://127.0.0.1:%1/WsTiver/WstService"_s.arg(FreeLoopbackPort());
    const Case cases[] = {
        {"dead peer", {}, deadUrl},
        {"stall", {u"stall"_s, {}, 0, 0, {}, 60}, {}},
        {"HTTP 500", {u"http500"_s}, {}},
        {"SOAP Fault", {u"fault"_s, {}, 0, 0, u"Сервис перегружен"_s}, {}},
        {"malformed XML", {u"malformed"_s}, {}},
        {"untrusted certificate", {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failure.Mode.isEmpty())
            peer().ClearFailure();
        else
            peer().SetFailure(c.failure);
        SettingsStore()->SetStr(u"TLS_CAFILE"_s, c.trustPeer ? peer().CaFile() : QString());
        // A client made afresh for each case carries over no address or connection state from the
        // case before.
        TWebService ws;
        // Kept short so that the stalled peer makes the call give up soon.
        ws.SetTimeouts({2000, 1});
        ws.SetPersonCode(u"ДЕП01"_s);
        ws.SetOnSign([](const QByteArray &text) { return manager().SignText(text); });
        const QString url = c.url.isEmpty() ? peer().Url() : c.url;
        ws.Initialize(url);
        try {
            ws.GetOrderState(u"DEP"_s, u"R-1"_s);
            ADD_FAILURE() << "no exception";
        } catch (const EWSTransportError &e) {
            EXPECT_EQ(e.Url(), url);
            EXPECT_FALSE(e.Cause().isEmpty());
            EXPECT_TRUE(e.Message().contains(url));
            if (c.failure.Mode == u"fault"_s) {
                EXPECT_TRUE(e.Cause().contains(u"Сервис перегружен"_s)) << e.Cause().toStdString();
            }
            if (c.failure.Mode == u"http500"_s) {
                EXPECT_TRUE(e.Cause().contains(u"500"_s)) << e.Cause().toStdString();
            }
        }
    }
    // The last case also leaves TLS_CAFILE empty; the next SetUp puts the peer's file back.
    peer().ClearFailure();
}

TEST_F(WebServiceTest, TwoThreadsUploadThroughOneInstanceAtOnce)
{
    // 350000 bytes make four parts and 420000 five, so nine PutPackage lines are expected in the
    // shared log.
    const QByteArray first = randomBytes(350000);
    const QByteArray second = randomBytes(420000);
    writeFile(work(u"FIRST.CRY"_s), first);
    writeFile(work(u"SECOND.CRY"_s), second);
    QString failure;
    // An exception leaving a thread function ends the process, so the message is kept in failure
    // and checked on the main thread.
    std::thread other([&] {
        try {
            m_ws.SendPackage(work(u"SECOND.CRY"_s));
        } catch (const Exception &e) {
            failure = e.Message();
        }
    });
    m_ws.SendPackage(work(u"FIRST.CRY"_s));
    // Must precede the checks: failure and m_log may be read here only once the other thread has
    // finished.
    other.join();
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(readFile(peer().InDir() + u"/FIRST.CRY"_s), first);
    EXPECT_EQ(readFile(peer().InDir() + u"/SECOND.CRY"_s), second);
    // Both calls logged into one plain list: every part's line is there.
    EXPECT_EQ(m_log.count(u"WS: PutPackage"_s),
              WsPartCount(first.size()) + WsPartCount(second.size()));
}

} // namespace
} // namespace tarn::test
