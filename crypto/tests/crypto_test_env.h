#pragma once

#include <crypto/crypto_manager.h>
#include <crypto/pse_password_prompt.h>
#include <platform/crypto/vcert.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_pki.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarn::test {

// The certificate library's wrapper whose revocation-list update can be made to fail, as a
// distribution point out of reach makes it.
class TTestVcertWrapper final : public TVcertWrapper
{
public:
    bool FailCrlUpdate = false;

    bool UpdateCRLs(bool extended, QString *errorText) override;
};

// What the crypto manager needs to run over the test PKI, on the calling thread's data module
// (which must exist, over a database made from the schema): a program folder (TARN_HOME) with
// the crypto library, the settings, a crypto profile "Основной" whose personal store holds
// "Own Participant" and whose local store is a copy of one of the test PKI's, the depository's
// certificate in table certificates and its owner in sig_keys, and a scripted password prompt
// that answers the test PKI's password. One per test, on the test's thread.
class TCryptoTestEnv
{
public:
    // localStore: a store of the test PKI ("nocrl.gdbm", "local.gdbm"), or empty for a store
    // holding the trusted root alone; personalStore: the test PKI's personal store the profile
    // signs and decrypts with ("participant.pse" for the other participant's workstation).
    explicit TCryptoTestEnv(const QString &localStore = QStringLiteral("nocrl.gdbm"),
                            const QString &personalStore = QStringLiteral("own.pse"));
    ~TCryptoTestEnv();
    Q_DISABLE_COPY_MOVE(TCryptoTestEnv)

    // Empty when everything was set up; otherwise what failed.
    const QString &Error() const { return m_error; }
    const TestPki &Pki() const { return m_pki; }
    TCryptoManager &Manager() { return *m_current; }
    // Hands the manager over to the program's crypto services, where the windows find it
    // (CryptoManager()); the environment takes it back and frees it with itself.
    void InstallInProgram();
    TTestVcertWrapper &Wrapper() { return *m_wrapper; }
    QString Dir() const { return m_dir.path(); }
    QString File(const QString &name) const { return m_dir.filePath(name); }
    QString WriteFile(const QString &name, const QByteArray &bytes) const;
    static QByteArray ReadFile(const QString &path);
    QString LocalStore() const { return File(QStringLiteral("profile/local.gdbm")); }

    // What the prompt answers next: the password, or a cancel (nothing).
    void SetPassword(std::optional<QByteArray> password) { m_password = std::move(password); }
    int Prompts() const { return m_prompts; }
    // Opens the sessions as a user does.
    void Initialize() { m_current->Initialize(true, false); }

    // A system parameter of group SYS.
    static void SetSysParam(const QString &name, const QString &value);
    // A row of certificates with the test PKI's certificate file name (zipped); dates as
    // "yyyy-MM-dd HH:mm:ss" texts.
    void AddCertificateRow(const QString &keyId, const QString &personCode, const QString &subj,
                           const QString &certFile, const QString &effective,
                           const QString &keyFrom, const QString &keyTo) const;
    // The test PKI's revocation list as the active row of table crl.
    void AddCrlRow() const;

private:
    bool Make(const QString &localStore, const QString &personalStore);

    const TestPki &m_pki = TestPki::Instance();
    TempProgramDir m_dir;
    QString m_error;
    std::unique_ptr<TCryptoManager> m_manager; // empty while installed in the program
    TCryptoManager *m_current = nullptr;
    bool m_installed = false;
    TTestVcertWrapper *m_wrapper = nullptr; // owned by the manager
    TPsePasswordPrompt m_previousPrompt;
    std::optional<QByteArray> m_password = TestPki::Password();
    int m_prompts = 0;
};

// A date-time text this many days from now.
QString DaysFromNow(int days);

// A session of the certificate library opened straight through the binding over the
// environment's profile stores, with the own certificate's id: the side the benchmarks compare
// the manager with. Closed by Close or with the object.
class TDirectVcertSession
{
public:
    TDirectVcertSession() = default;
    ~TDirectVcertSession();
    Q_DISABLE_COPY_MOVE(TDirectVcertSession)

    // False when the session or the own certificate cannot be had.
    bool Open(const TCryptoTestEnv &env);
    void Close();
    // Encrypts in for the depository's certificate of the local store into out, as a package
    // is encrypted; false on any failure.
    bool EncryptForDepository(const QString &in, const QString &out) const;

    VCERT_CONTEXT context = nullptr;
    VCERT_CERT_ID own = {};

private:
    QByteArray m_ownIssuer;
    QByteArray m_ownSerial;
};

} // namespace tarn::test
