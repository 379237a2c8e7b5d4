#pragma once

#include "crypto_test_env.h"

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>

#include <QFileDialog>

#include <memory>

namespace tarn::test {

// A database of the parameter's kind with the thread's data module, scripted messages, and
// the crypto manager over the test PKI (TCryptoTestEnv with the store LocalStoreName()).
class CryptoManagerTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override;
    void TearDown() override;
    virtual QString LocalStoreName() const { return QStringLiteral("nocrl.gdbm"); }

    TCryptoManager &Manager() { return m_env->Manager(); }
    // openssl with the GOST engine; 0 on success.
    int Openssl(const QStringList &arguments) const { return m_env->Pki().Openssl(arguments); }
    QString Pki(const QString &name) const { return m_env->Pki().File(name); }
    QString WriteFile(const QString &name, const QByteArray &bytes) const
    {
        return m_env->WriteFile(name, bytes);
    }
    QString File(const QString &name) const { return m_env->File(name); }
    static QByteArray ReadFile(const QString &path) { return TCryptoTestEnv::ReadFile(path); }
    // Bytes that differ from position to position.
    static QByteArray SomeData(int size);
    // openssl cms signs data with the test PKI's key pair name (detached, DER) into sign.
    int OpensslSign(const QString &signer, const QString &data, const QString &sign,
                    bool withCertificate = true) const;
    // openssl cms verifies a detached (with data) or attached (content to out) signature
    // against the test PKI's root.
    int OpensslVerify(const QString &sign, const QString &data, const QString &out) const;
    // openssl cms decrypts for the key pair name into out.
    int OpensslDecrypt(const QString &envelope, const QString &recipient, const QString &out) const;
    // Whether any box shown so far contains text.
    bool Shown(const QString &text) const;

    ScopedScriptedMessages m_messages;
    std::unique_ptr<TCryptoTestEnv> m_env;
};

// Chooses file in the open or save dialog the next exec() shows; with detached set, the
// dialog's "separate signature" check box is checked first.
void ChooseInNextFileDialog(const QString &file, bool detached = false);

} // namespace tarn::test
