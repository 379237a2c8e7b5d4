// Uploads a 10 MB package through TWebService::SendPackage to the test peer over HTTPS (100
// parts, each signed by the crypto manager, plus opening and closing the transfer), against a
// bare libcurl loop that reads, Base64-encodes and signs each part and posts its PutPackage
// envelope to the same peer, as the client must (a transfer the bare side opened beforehand). Each side's figure is its fastest of ten uploads:
// the peer is a Python process whose speed moves with the machine's load. Prints both figures;
// fails when the client takes more than 1.5 times as long.

#include <exchange/webservice/soap_envelope.h>
#include <exchange/webservice/web_service.h>
#include <exchange/webservice/wst_service.h>

#include <crypto/tests/crypto_test_env.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/codec/text_codec.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/soap_peer.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>

#include <curl/curl.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kPackageSize = 10'000'000;
const QString kPerson = u"ДЕП01"_s;

struct BenchState
{
    tarn::test::SoapPeer *peer = nullptr;
    tarn::TWebService *ws = nullptr;
    tarn::TCryptoManager *manager = nullptr;
    QString package;
    QString packageId; // of the bare side's transfer
};

BenchState &State()
{
    static BenchState state;
    return state;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

QString signedValues(const QStringList &values)
{
    return QString::fromLatin1(
        State().manager->SignText(tarn::ToWin1251(values.join(u','))).toBase64());
}

// The PutPackage envelopes of the package's parts under the bare side's transfer, each made
// when it is posted.
class TBareEnvelopes
{
public:
    TBareEnvelopes()
        : m_file(State().package)
    {
        if (m_file.open(QIODevice::ReadOnly))
            m_lengths = tarn::WsPartLengths(m_file.size());
    }
    bool Next(QByteArray &envelope)
    {
        if (m_part >= m_lengths.size())
            return false;
        const QString number = QString::number(++m_part);
        const QString count = QString::number(m_lengths.size());
        const QByteArray body = m_file.read(m_lengths[m_part - 1]).toBase64();
        const QString &id = State().packageId;
        envelope = tarn::BuildSoapRequest(
            u"PutPackage"_s, {{u"PersonCode"_s, kPerson},
                              {u"PackageId"_s, id},
                              {u"PartNumber"_s, number},
                              {u"PartsQuantity"_s, count},
                              {u"Sign"_s, signedValues({kPerson, id, number, count})},
                              {u"PackageBody"_s, QString::fromLatin1(body)}});
        return true;
    }

private:
    QFile m_file;
    QList<qint64> m_lengths;
    qsizetype m_part = 0;
};

bool BareRound()
{
    BenchState &s = State();
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray url = s.peer->Url().toUtf8();
    const QByteArray ca = QFile::encodeName(s.peer->CaFile());
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"\"");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    bool ok = true;
    TBareEnvelopes envelopes;
    QByteArray envelope;
    while (envelopes.Next(envelope)) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            ok = false;
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

void Bare(benchmark::State &state)
{
    for (auto _ : state) {
        if (!BareRound())
            state.SkipWithError("a bare post failed");
    }
}

void SendPackage(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            State().ws->SendPackage(State().package);
        } catch (const tarn::Exception &e) {
            state.SkipWithError(qPrintable(e.Message()));
        }
    }
}

// Opens the bare side's transfer on the peer.
bool OpenBareTransfer()
{
    BenchState &s = State();
    const std::shared_ptr<tarn::Wst> wst = tarn::GetWst(false, s.peer->Url());
    const tarn::wst::transferIn transfer =
        wst->InitTransferIn(kPerson, u"BARE.CRY"_s, signedValues({kPerson, u"BARE.CRY"_s}));
    s.packageId = transfer.packageId;
    return transfer.errorCode == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const QString skip = tarn::test::SoapPeer::SkipReason(); !skip.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(skip));
        return 2;
    }
    tarn::test::TempSqliteDatabase database;
    tarn::InitThreadDU(database.connectionName());
    int code = 2;
    {
        tarn::test::TCryptoTestEnv env;
        if (!env.Error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(env.Error()));
            return 2;
        }
        env.Initialize();
        // The peer checks no signature here: that cost would fall on both sides alike.
        tarn::test::SoapPeer peer;
        if (!peer.Error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(peer.Error()));
            return 2;
        }
        tarn::SettingsStore()->SetStr(u"TLS_CAFILE"_s, peer.CaFile());
        tarn::TWebService ws;
        ws.SetPersonCode(kPerson);
        ws.SetOnSign([&](const QByteArray &text) { return env.Manager().SignText(text); });
        ws.Initialize(peer.Url());

        BenchState &s = State();
        s.peer = &peer;
        s.ws = &ws;
        s.manager = &env.Manager();
        s.package = env.File(u"PACKAGE.CRY"_s);
        QFile file(s.package);
        file.open(QIODevice::WriteOnly);
        QByteArray bytes(kPackageSize, Qt::Uninitialized);
        for (qint64 i = 0; i < kPackageSize; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        file.write(bytes);
        file.close();
        if (!OpenBareTransfer()) {
            std::fprintf(stderr, "cannot open the bare side's transfer\n");
            return 2;
        }
        std::printf("upload of a 10 MB package in %lld parts over HTTPS\n",
                    static_cast<long long>(tarn::WsPartLengths(kPackageSize).size()));
        tarn::bench::RegisterFastestOf("Bare", Bare, 10, 0, 1);
        tarn::bench::RegisterFastestOf("SendPackage", SendPackage, 10, 0, 1);
        code = tarn::bench::RunRatio(
            argc, argv, {"Bare", "SendPackage", "libcurl loop", "SendPackage", 1.5});
        s = {};
    }
    tarn::FreeThreadDU();
    return code;
}
