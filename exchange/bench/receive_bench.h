#pragma once

// What the receive benchmarks share: the state of one run (the package, the importers, the
// receiver on the folder transport), the folders every receive run writes to, and the two sides
// of the ratio. Each benchmark brings its own package and its own round of outside tools.

#include <exchange/importers/doc_importers.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/receive_run.h>

#include <crypto/tests/crypto_test_env.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace tarn::bench {

struct TReceiveBenchState
{
    test::TCryptoTestEnv *env = nullptr;
    QString connection;
    QString package;
    TDocImporters importers;
    std::unique_ptr<TDirOrderReceiver> receiver;
};

inline TReceiveBenchState &ReceiveState()
{
    static TReceiveBenchState state;
    return state;
}

// The folders a receive run files bad, unknown and incoming files in, made and set.
inline void SetReceiveFolders(test::TCryptoTestEnv &env)
{
    TParamStore &settings = *SettingsStore();
    for (const QString &folder : {QStringLiteral("Bad"), QStringLiteral("Unknown"),
                                  QStringLiteral("in")})
        QDir().mkpath(env.File(folder));
    settings.SetStr(QStringLiteral("BadDocumentsDir"), env.File(QStringLiteral("Bad")));
    settings.SetStr(QStringLiteral("UnknownFilesDir"), env.File(QStringLiteral("Unknown")));
    settings.SetStr(QStringLiteral("COMMFOLDERS_IMPORTDIR"), env.File(QStringLiteral("in")));
    settings.SetStr(QStringLiteral("PROCCES_FILES_ONLY_ONCE"), QStringLiteral("no"));
}

// The receiver of the state, on its importers and the environment's crypto manager.
inline void MakeReceiver(TReceiveBenchState &s)
{
    s.receiver = std::make_unique<TDirOrderReceiver>();
    s.receiver->SetCryptoManager(&s.env->Manager());
    s.receiver->SetImporters(&s.importers);
    s.receiver->ShowResults = false;
}

// The baseline: one round of the outside tools per iteration.
template <bool (*Round)()>
void ToolsRounds(benchmark::State &state)
{
    for (auto _ : state) {
        if (!Round())
            state.SkipWithError("a tool failed");
    }
}

// The measured side: the package copied into the incoming folder (not timed) and received.
inline void ReceiveRun(benchmark::State &state)
{
    TReceiveBenchState &s = ReceiveState();
    for (auto _ : state) {
        state.PauseTiming();
        ExecSQL(QStringLiteral("delete from files"));
        const QString source = s.env->File(QStringLiteral("in/package.cry"));
        QFile::remove(source);
        QFile::copy(s.package, source);
        state.ResumeTiming();
        try {
            if (ReceiveDocuments(*s.receiver).ImportedPackages != 1)
                state.SkipWithError("the package was not imported");
        } catch (const Exception &e) {
            state.SkipWithError(qPrintable(e.Message()));
        }
    }
}

} // namespace tarn::bench
