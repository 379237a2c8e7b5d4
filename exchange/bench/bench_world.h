#pragma once

#include <crypto/tests/crypto_test_env.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <tests/support/test_databases.h>

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace tarn::bench {

// What an exchange benchmark runs in: an offscreen application, a file database as the
// thread's data module, the test PKI's crypto manager (initialised) and the settings every
// run reads (user, computer, temporary folder, no log window). Torn down in the order the
// counters and the data module need.
class TExchangeBenchWorld final
{
public:
    TExchangeBenchWorld(int &argc, char **argv)
        : m_app(Offscreen(argc), argv)
    {
        InitThreadDU(m_database.connectionName());
        m_env = std::make_unique<test::TCryptoTestEnv>();
        if (!m_env->Error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(m_env->Error()));
            return;
        }
        m_env->Initialize();
        TParamStore &settings = *SettingsStore();
        settings.SetStr(QStringLiteral("UserID"), QStringLiteral("1"));
        settings.SetStr(QStringLiteral("ComputerName"), QStringLiteral("BENCH"));
        settings.SetStr(QStringLiteral("TempDir"), m_env->File(QStringLiteral("Tmp")));
        settings.SetStr(QStringLiteral("ShowLogWindow"), QStringLiteral("no"));
        QDir().mkpath(m_env->File(QStringLiteral("Tmp")));
        m_ready = true;
    }
    ~TExchangeBenchWorld()
    {
        FreeCounterList();
        m_env.reset();
        FreeThreadDU();
    }
    Q_DISABLE_COPY_MOVE(TExchangeBenchWorld)

    // False when the PKI could not be made (the reason printed).
    bool Ready() const { return m_ready; }
    test::TCryptoTestEnv &Env() const { return *m_env; }
    test::TempSqliteDatabase &Database() { return m_database; }

private:
    // The platform is chosen before the application exists.
    static int &Offscreen(int &argc)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication m_app;
    test::TempSqliteDatabase m_database;
    std::unique_ptr<test::TCryptoTestEnv> m_env;
    bool m_ready = false;
};

} // namespace tarn::bench
