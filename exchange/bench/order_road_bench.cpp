// A send run of 500 orders 10 on the road (SendDocuments and the folder transport, on the file
// database, the orders' signed XML stored) against a bare script over the same XML files:
// `openssl cms -sign` for each, `zip`, `openssl cms -encrypt`. Prints both figures; fails when
// the run takes more than twice as long.

#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/tests/road/road_orders.h>

#include "bench_world.h"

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

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOrders = 500;

struct BenchState
{
    tarn::test::TCryptoTestEnv *env = nullptr;
    std::unique_ptr<tarn::TDirOrderSender> sender;
};

BenchState &State()
{
    static BenchState state;
    return state;
}

void BareScript(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        QProcess script;
        script.start(u"/bin/sh"_s, {QStringLiteral(TARN_ORDER_ROAD_BARE_SCRIPT), s.env->Pki().Dir(),
                                    s.env->File(u"bare"_s), s.env->File(u"bare-work"_s)});
        if (!script.waitForFinished(-1) || script.exitStatus() != QProcess::NormalExit ||
            script.exitCode() != 0)
            state.SkipWithError(script.readAllStandardError().constData());
    }
}

void SendRun(benchmark::State &state)
{
    BenchState &s = State();
    for (auto _ : state) {
        state.PauseTiming();
        tarn::ExecSQL(u"update documents set doc_status = 'SEND'"_s);
        tarn::ExecSQL(u"delete from file_file"_s);
        tarn::ExecSQL(u"delete from files where file_type = 'PACKAGE'"_s);
        QDir(s.env->File(u"out"_s)).removeRecursively();
        tarn::TDocumentCollection docs;
        tarn::GetDocumentsToSend(docs);
        state.ResumeTiming();
        try {
            tarn::SendDocuments(s.sender.get(), docs, {}, false);
        } catch (const tarn::Exception &e) {
            state.SkipWithError(qPrintable(e.Message()));
        }
    }
}

// The orders in SEND with their signed files stored, and the same XML files for the script.
bool AddOrders(const QSqlDatabase &db, tarn::test::TCryptoTestEnv &env)
{
    const QString seeded = tarn::test::RunSchemaScript(db, u"201_transfer_order_types.sql"_s);
    if (!seeded.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(seeded));
        return false;
    }
    tarn::test::AddSignedOrders10(env.Manager(), env.File(u"src"_s), 1, kOrders);
    QDir().mkpath(env.File(u"bare"_s));
    for (int i = 1; i <= kOrders; ++i) {
        QFile file(env.File(u"bare/o%1.xml"_s.arg(i)));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(tarn::test::Order10Xml(u"B%1"_s.arg(i))) < 0)
            return false;
    }
    return true;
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
        BenchState &s = State();
        s.env = &env;
        tarn::TParamStore &settings = *tarn::SettingsStore();
        settings.SetStr(u"ExportReportDir"_s, env.File(u"Reports"_s));
        settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, env.File(u"out"_s));
        if (!AddOrders(world.Database().db(), env))
            return 2;
        s.sender = std::make_unique<tarn::TDirOrderSender>();
        s.sender->ShowResult = false;
        s.sender->SetCryptoManager(&env.Manager());
        std::printf("send run of %d orders 10: sign (attached), zip, encrypt\n", kOrders);
        tarn::bench::RegisterFastestOf("BareScript", BareScript, 2, 0, 1);
        tarn::bench::RegisterFastestOf("SendRun", SendRun, 2, 0, 1);
        code = tarn::bench::RunRatio(argc, argv,
                                     {"BareScript", "SendRun", "openssl cms + zip script",
                                      "SendDocuments", 2.0});
        s.sender.reset();
    }
    return code;
}
