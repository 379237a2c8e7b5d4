// The crypto manager's signing (detached) and encryption for the depository (container form)
// of a 10 MB file, against the same binding calls made directly on a session of the same
// profile. Prints both figures; fails when the manager takes more than 1.2 times as long.

#include <crypto/tests/crypto_test_env.h>
#include <crypto/vcert_library.h>

#include <foundation/dm/data_module.h>

#include <tests/bench/bench_ratio.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both benchmark functions receive nothing but benchmark::State, so what they share is kept here.
// env points at a local of main and is valid only inside main's inner block.
struct BenchState
{
    tarn::test::TCryptoTestEnv *env = nullptr;
    QString data;
    tarn::test::TDirectVcertSession direct;
};

BenchState &State()
{
    // Built on the first call and destroyed after main returns, later than the environment, so
    // main has to close direct itself while the environment still stands.
    static BenchState state;
    return state;
}

QByteArray BenchPath(const QString &path)
{
    return QFile::encodeName(path);
}

// One detached signature, then one container for the depository; a failed signature ends the round
// before the encryption.
bool DirectRound()
{
    BenchState &s = State();
    const QString sign = s.env->File(u"direct.SGN"_s);
    QFile::remove(sign);
    VCERT_SIGN_PARAMS params = {};
    params.flags = VCERT_SIGN_CERT | VCERT_DETACHED;
    params.own = s.direct.own;
    if (tarn::VcertSignFile(s.direct.context, &params, BenchPath(s.data).constData(), nullptr,
                            BenchPath(sign).constData()) != VCERT_OK)
        return false;
    return s.direct.EncryptForDepository(s.data, s.env->File(u"direct.CRY"_s));
}

void Direct(benchmark::State &state)
{
    for (auto _ : state) {
        if (!DirectRound())
            state.SkipWithError("a direct round failed");
    }
}

// The same data file goes through the manager. The signature removed here is data.SGN, not
// direct.SGN, so the two rounds keep separate signature files.
void Manager(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        QFile::remove(s.env->File(u"data.SGN"_s));
        s.env->Manager().SignFile(s.data, false);
        s.env->Manager().EncryptFileForDepository(s.data);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when QApplication is built, so this must come first; otherwise a
    // machine without a display could not run the bench.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarn::test::TempSqliteDatabase database;
    tarn::InitThreadDU(database.connectionName());
    int code = 2;
    {
        // The block ends the environment before FreeThreadDU runs and before the database goes.
        tarn::test::TCryptoTestEnv env;
        if (!env.Error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(env.Error()));
            return 2;
        }
        env.Initialize();
        BenchState &s = State();
        s.env = &env;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        QByteArray bytes;
        for (int i = 0; i < 10; ++i) {
            // The bytes are the same on each run: j = 4 gives 124 >> 2 = 31 in the first block and
            // 131 >> 2 = 32 in the second. Ten blocks make 10,485,760 bytes.
            for (qsizetype j = 0; j < block.size(); ++j)
                block[j] = static_cast<char>((j * 31 + i * 7) >> 2);
            bytes += block;
        }
        s.data = env.WriteFile(u"data.bin"_s, bytes);
        if (!s.direct.Open(env)) {
            std::fprintf(stderr, "cannot open the direct session\n");
            return 2;
        }
        std::printf("sign (detached) + encrypt for the depository (container), 10 MB\n");
        tarn::bench::RegisterFastestOf("Direct", Direct, 5, 0, 1);
        tarn::bench::RegisterFastestOf("Manager", Manager, 5, 0, 1);
        code = tarn::bench::RunRatio(argc, argv,
                                     {"Direct", "Manager", "binding calls", "crypto manager", 1.2});
        s.direct.Close();
    }
    tarn::FreeThreadDU();
    return code;
}
