// Signs (detached) and encrypts a 10 MB file to two recipients (GOST 2012 and GOST 2001 keys)
// through the crypto layer and through the openssl command line with the GOST engine; the
// layer may take at most 1.2 times as long. Prints both figures; exit code 1 when slower.

#include <platform/crypto/tests/vcert_session.h>
#include <tests/bench/ratio_line.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

static constexpr int kBenchRounds = 7;

// One signing and encryption through an open session: opening the personal store (its key
// derivation) is the session's start, not part of signing, and openssl reads a plain key.
static bool BenchLayerRound(const test::VcertSession &own, const QString &data, const QString &dir)
{
    VCERT_SIGN_PARAMS sign = {};
    sign.flags = VCERT_SIGN_CERT | VCERT_DETACHED;
    const QByteArray in = QFile::encodeName(data);
    const QByteArray sig = QFile::encodeName(dir + u"/layer.SGN"_s);
    const QByteArray cry = QFile::encodeName(dir + u"/layer.CRY"_s);
    if (VCERT_SignFile(own.Context(), &sign, in.constData(), nullptr, sig.constData()) != VCERT_OK)
        return false;
    VCERT_CERT *recipients[2] = {};
    const char *names[2] = {"Own Participant", "Other Participant"};
    for (int i = 0; i < 2; ++i) {
        VCERT_FIND_PARAMS find = {};
        find.owner = names[i];
        find.mask = VCERT_F_ALL;
        VCERT_FIND_RESULT *found = nullptr;
        if (VCERT_FindCert(own.Context(), &find, &found) != VCERT_OK)
            return false;
        std::swap(recipients[i], found->certs[0]);
        VCERT_FreeFindResult(own.Context(), found);
    }
    VCERT_ENCRYPT_PARAMS encrypt = {};
    encrypt.count = 2;
    encrypt.recipients = recipients;
    const uint32_t rc = VCERT_EncryptFile(own.Context(), &encrypt, in.constData(), cry.constData());
    for (VCERT_CERT *r : recipients)
        VCERT_FreeCert(own.Context(), r);
    return rc == VCERT_OK;
}

static bool BenchOpensslRound(const test::TestPki &pki, const QString &data, const QString &dir)
{
    return pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, data, u"-signer"_s,
                        pki.File(u"own.pem"_s), u"-inkey"_s, pki.File(u"own.key"_s), u"-outform"_s,
                        u"DER"_s, u"-out"_s, dir + u"/cli.SGN"_s}) == 0 &&
           pki.Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data,
                        u"-outform"_s, u"DER"_s, u"-out"_s, dir + u"/cli.CRY"_s,
                        pki.File(u"own.pem"_s), pki.File(u"participant.pem"_s)}) == 0;
}

static qint64 BenchElapsedMs(const std::function<bool()> &round)
{
    QElapsedTimer timer;
    timer.start();
    return round() ? timer.elapsed() : -1;
}

static int BenchMain()
{
    const test::TestPki &pki = test::TestPki::Instance();
    if (!pki.Ready()) {
        std::fprintf(stderr, "test PKI: %s\n", qPrintable(pki.Error()));
        return 2;
    }
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data.bin"_s);
    {
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < 10; ++i) {
            for (qsizetype j = 0; j < block.size(); ++j)
                block[j] = static_cast<char>((j * 31 + i * 7) >> 2);
            file.write(block);
        }
    }
    const test::VcertSession own(pki.File(u"own.pse"_s), pki.File(u"local.gdbm"_s));
    if (own.Result() != VCERT_OK) {
        std::fprintf(stderr, "cannot open the personal store\n");
        return 2;
    }
    // The two sides take turns, so both meet the same load on the machine; the best of each.
    qint64 layer = -1;
    qint64 cli = -1;
    for (int i = 0; i < kBenchRounds; ++i) {
        const qint64 layerMs = BenchElapsedMs([&] { return BenchLayerRound(own, data, dir.path()); });
        const qint64 cliMs = BenchElapsedMs([&] { return BenchOpensslRound(pki, data, dir.path()); });
        if (layerMs < 0 || cliMs < 0) {
            std::fprintf(stderr, "a round failed\n");
            return 2;
        }
        layer = layer < 0 ? layerMs : std::min(layer, layerMs);
        cli = cli < 0 ? cliMs : std::min(cli, cliMs);
    }
    std::printf("sign (detached) + encrypt to two recipients, 10 MB, best of %d\n", kBenchRounds);
    return bench::PrintRatioLine("openssl cms", double(std::max<qint64>(cli, 1)), "crypto layer",
                                 double(layer), 1.20);
}

} // namespace tarn

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return tarn::BenchMain();
}
