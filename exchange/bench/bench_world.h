#pragma once

#include <crypto/tests/crypto_workstation_fixture.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <tests/support/test_databases.h>

#include <QApplication>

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
        test::SetWorkstationSettings(m_env->Dir(), QStringLiteral("BENCH"));
        m_env->Initialize();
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
