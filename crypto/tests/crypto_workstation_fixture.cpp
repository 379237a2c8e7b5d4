/*
 * Prepares a workstation for each test in dependent steps: the data module, the crypto environment
 * over it, the settings, and last the sessions.
 */
#include "crypto_workstation_fixture.h"

#include <foundation/dm/counters.h>
#include <foundation/settings/param_store.h>

#include <QDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

void SetWorkstationSettings(const QString &folder, const QString &computer)
{
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"UserID"_s, u"1"_s);
    settings.SetStr(u"ComputerName"_s, computer);
    settings.SetStr(u"TempDir"_s, folder + u"/Tmp"_s);
    settings.SetStr(u"ShowLogWindow"_s, u"no"_s);
    QDir().mkpath(folder + u"/Tmp"_s);
}

void CryptoWorkstationTest::SetUp()
{
    OnBothDatabasesWithDataModule::SetUp();
    // A skipped test has no environment, so m_env stays null and File and SetFolder must not be
    // called.
    if (IsSkipped())
        return;
    m_env = std::make_unique<TCryptoTestEnv>();
    ASSERT_EQ(m_env->Error(), QString());
    // Comes after the environment, whose constructor creates the settings store written to here.
    SetWorkstationSettings(m_env->Dir());
    m_env->Initialize();
}

void CryptoWorkstationTest::TearDown()
{
    FreeCounterList();
    m_env.reset();
    OnBothDatabasesWithDataModule::TearDown();
}

void CryptoWorkstationTest::SetFolder(const QString &setting, const QString &name) const
{
    SettingsStore()->SetStr(setting, File(name));
    QDir().mkpath(File(name));
}

} // namespace tarn::test
