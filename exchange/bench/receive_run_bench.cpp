// One package of a single 100 MB file received through ReceiveDocuments from the exchange
// folder on the file database (hash, journal, decryption, unpacking, storing, the depository's
// signature, an importer that takes it), against the outside tools doing the core of that
// work: openssl cms -decrypt, unzip, openssl cms -verify and a prepared insert of the
// zlib-compressed body. Prints both figures; fails when the run takes more than twice as long.

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_run.h>

#include "bench_world.h"
#include "receive_bench.h"

#include <crypto/tests/crypto_test_env.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kFileSize = 100LL * 1024 * 1024;

class TBenchImporter final : public tarn::TDocImporter
{
public:
    bool CanImport(const tarn::TFileList &) override { return true; }
    QString GetCaption() override { return u"Тест"_s; }
};

bool Tool(const QString &program, const QStringList &arguments)
{
    const tarn::test::TestPki &pki = tarn::bench::ReceiveState().env->Pki();
    if (program == u"openssl"_s)
        return pki.Openssl(arguments) == 0;
    return QProcess::execute(program, arguments) == 0;
}

bool ToolsRound()
{
    tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
    const tarn::test::TestPki &pki = s.env->Pki();
    const QString dir = s.env->File(u"tools"_s);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString zip = dir + u"/package.zip"_s;
    if (!Tool(u"openssl"_s, {u"cms"_s, u"-decrypt"_s, u"-binary"_s, u"-inform"_s, u"DER"_s,
                            u"-in"_s, s.package, u"-recip"_s, pki.File(u"own.pem"_s),
                            u"-inkey"_s, pki.File(u"own.key"_s), u"-out"_s, zip})
        || !Tool(u"unzip"_s, {u"-q"_s, u"-o"_s, zip, u"-d"_s, dir + u"/out"_s})
        || !Tool(u"openssl"_s, {u"cms"_s, u"-verify"_s, u"-binary"_s, u"-inform"_s, u"DER"_s,
                               u"-in"_s, dir + u"/out/big.SGN"_s, u"-content"_s,
                               dir + u"/out/big.dat"_s, u"-CAfile"_s, pki.File(u"root.pem"_s),
                               u"-out"_s, u"/dev/null"_s}))
        return false;
    QFile body(dir + u"/out/big.dat"_s);
    if (!body.open(QIODevice::ReadOnly))
        return false;
    const QByteArray compressed = qCompress(body.readAll());
    QSqlQuery insert(QSqlDatabase::database(s.connection));
    return insert.prepare(u"insert into files (file_type, file_name, file_body) "
                          "values (?, ?, ?)"_s)
        && (insert.addBindValue(u"BENCH"_s), insert.addBindValue(u"big.dat"_s),
            insert.addBindValue(compressed), insert.exec());
}

// A 100 MB file that compresses about as documents do, signed by the depository, zipped and
// encrypted for the own certificate.
bool MakePackage(tarn::test::TCryptoTestEnv &env)
{
    const QString dir = env.File(u"kit"_s);
    QDir().mkpath(dir);
    QFile file(dir + u"/big.dat"_s);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < 1024 * 1024; ++i)
        block += "<ROW n=\"" + QByteArray::number(i * 7919 % 100003) + "\">Поручение</ROW>\n";
    for (qint64 written = 0; written < kFileSize; written += block.size())
        file.write(block.left(int(qMin<qint64>(block.size(), kFileSize - written))));
    file.close();
    const tarn::test::TestPki &pki = env.Pki();
    tarn::bench::ReceiveState().package = dir + u"/package.cry"_s;
    return pki.Openssl({u"cms"_s, u"-sign"_s, u"-binary"_s, u"-in"_s, file.fileName(),
                        u"-signer"_s, pki.File(u"depo.pem"_s), u"-inkey"_s,
                        pki.File(u"depo.key"_s), u"-outform"_s, u"DER"_s, u"-out"_s,
                        dir + u"/big.SGN"_s})
            == 0
        && QProcess::execute(u"zip"_s, {u"-q"_s, u"-j"_s, dir + u"/package.zip"_s,
                                        file.fileName(), dir + u"/big.SGN"_s})
            == 0
        && pki.Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s,
                        dir + u"/package.zip"_s, u"-outform"_s, u"DER"_s, u"-out"_s,
                        tarn::bench::ReceiveState().package, pki.File(u"own.pem"_s)})
            == 0;
}

} // namespace

int main(int argc, char **argv)
{
    tarn::bench::TExchangeBenchWorld world(argc, argv);
    if (!world.Ready())
        return 2;
    int code = 2;
    {
        tarn::test::TCryptoTestEnv &env = world.Env();
        tarn::bench::TReceiveBenchState &s = tarn::bench::ReceiveState();
        s.env = &env;
        s.connection = world.Database().connectionName();
        tarn::bench::SetReceiveFolders(env);
        if (!MakePackage(env)) {
            std::fprintf(stderr, "cannot make the package\n");
            return 2;
        }
        s.importers.AddImporter(std::make_unique<TBenchImporter>());
        tarn::bench::MakeReceiver(s);
        std::printf("receive run of one package of a 100 MB file: decrypt, unzip, verify, store\n");
        tarn::bench::RegisterFastestOf("Tools", tarn::bench::ToolsRounds<ToolsRound>, 2, 0, 1);
        tarn::bench::RegisterFastestOf("ReceiveRun", tarn::bench::ReceiveRun, 2, 0, 1);
        code = tarn::bench::RunRatio(
            argc, argv,
            {"Tools", "ReceiveRun", "openssl + unzip + insert", "ReceiveDocuments", 2.0});
        s.receiver.reset();
    }
    return code;
}
