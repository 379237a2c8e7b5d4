#pragma once

#include "crypto_test_env.h"

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QString>

#include <memory>

namespace tarn::test {

// The settings every send and receive run reads, for a workstation whose program folder is
// folder: user 1, the computer's name, the temporary folder folder/Tmp (made) and no log
// window. Also for the child processes of the kill tests, which work in their parent's folder.
void SetWorkstationSettings(const QString &folder, const QString &computer = QStringLiteral("WS1"));

// A workstation that signs, encrypts, sends and receives over the test PKI, on a database of
// the parameter's kind: the thread's data module, scripted messages, the crypto manager
// (TCryptoTestEnv) with its sessions open, and SetWorkstationSettings under the environment's
// program folder. Fixtures of the runs add their folders, descriptors and transports in their
// own SetUp after this one (return there when IsSkipped() or HasFatalFailure()).
class CryptoWorkstationTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override;
    // Frees the program's counter list (it holds a clone of this test's connection), then
    // the environment and the data module.
    void TearDown() override;

    QString File(const QString &name) const { return m_env->File(name); }
    // Points setting at the program folder's subfolder name and makes that folder.
    void SetFolder(const QString &setting, const QString &name) const;

    ScopedScriptedMessages m_messages;
    std::unique_ptr<TCryptoTestEnv> m_env;
};

} // namespace tarn::test
