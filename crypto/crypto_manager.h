#pragma once

#include "crypto_cipher.h"
#include "crypto_depository_keys.h"
#include "crypto_file_chooser.h"
#include "crypto_params.h"
#include "crypto_services.h"
#include "crypto_session.h"
#include "crypto_signer.h"
#include "sign_check.h"
#include "vcert_wrapper.h"

#include <QDate>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <optional>

namespace tarn {

// The one front through which the program signs, verifies, encrypts, decrypts and hashes: the
// sessions of the user's crypto profile (through the certificate library's wrapper), the
// depository's certificates, key list and revocation lists kept in step with the database, a
// verdict per signature, and the small questions the rest of the program asks (is a session
// open, whose key is loaded, is a key the depository's).
//
// Owned by the crypto services (CryptoServices, installed by RegisterCryptoServices). The GUI
// thread and the exchange thread share it: every public operation holds the manager's lock
// for its whole run, so the wrapper's sessions and kept verification result are never used by
// two threads at once. Boxes and dialogs appear only on the GUI thread; elsewhere the message
// is logged and thrown. Database work runs on the calling thread's data module.
//
// The older second library is absent (crypto/verba_library.h): Initialize refuses to open a
// session without the certificate library and its GOST engine, so the other branches only
// answer that library's error.
//
// The work is done by parts with one job each, all on the one wrapper and under the one lock:
// TCryptoParams (settings and modes), TCryptoSession (opening and closing the sessions),
// TDepositoryKeys (keys, certificates and revocation lists against the database), TCryptoSigner
// (signatures), TCryptoCipher (envelopes and hashes) and TCryptoFileChooser (the menu forms'
// open dialog). The manager holds the lock and composes them into the program's operations.
class TCryptoManager final : public ICryptoManager
{
public:
    explicit TCryptoManager(std::unique_ptr<TVcertWrapper> wrapper = nullptr);
    ~TCryptoManager() override;
    TCryptoManager(const TCryptoManager &) = delete;
    TCryptoManager &operator=(const TCryptoManager &) = delete;

    // The wrapper, for the certificate windows and the crypto sessions window; callers hold
    // Lock() while they use it.
    TVcertWrapper &Wrapper() { return *m_wrapper; }
    QRecursiveMutex &Lock() { return m_mutex; }

    // Sessions and state.
    bool ValidataMode() const override;
    // Opens the sessions unless one is open and force is not set. A cancel or refusal throws
    // EAbort (after its message); failures of the library throw their own exceptions.
    void Initialize(bool interactive, bool force) override;
    bool IsInitialized();
    void Uninitialize();
    void ReadParams();
    // Initialises when no session is open; with check the depository's keys and the loaded key
    // must pass, else ECryptoManagerException.
    void CheckKeys(bool check);
    bool UseCryptoServer() const;
    bool UseAttachedSigns() const;
    QDate GetAttachedSignsDate() const;
    bool CanAttachSigns() const override;
    // The settings dialog's crypto page (a hook of the shell); false when the shell has none.
    bool EditCryptoParams();
    // With showError a failure is shown and answered false; without it, thrown.
    bool UpdateCRLs(bool showError);
    QString GetKeyListDelimiter() const;
    // The second library's key folders (settings crypto_secretkeydir, crypto_openkeydir) as the
    // manager last took them; SetKeyDirs replaces both.
    QString SecretKeyDir() const;
    QString OpenKeyDir() const;
    void SetKeyDirs(const QString &secretKeyDir, const QString &openKeyDir);

    // Keys and certificates.
    QString GetCurrentKeyName() override;
    bool IsDepositoryKey(const QString &keyName) const;
    // The one test a receiver makes of a signature: valid (status 0, which only the library
    // gives after the chain to a trust anchor and the revocation check) and by a key of
    // DepositoryKeys. A name alone never makes a signature the depository's.
    bool IsDepositorySignature(const TSignCheck &check) const;
    bool IsOwnKey(const QString &signerName);
    // The key pickers: certificates (crypto/certlist), or in the second library's mode its
    // public key directory (crypto/verbakeys, keys joined by ";"); false when cancelled.
    bool SelectOwnKeys(const QString &caption, QString &keys, bool showLdap, bool multiSelect);
    bool SelectDepositoryKeys(QString &keys);
    bool CertificateManagerInstalled();
    bool RunCertificateManager();
    bool CheckDepositoryKeys();
    // Whether the loaded key may sign for this participant (sig_keys of the own code; none
    // listed: any key). AllowedKeys then lists them for the message.
    bool CheckLoadedKey();
    const QString &AllowedKeys() const { return m_keys.AllowedKeys(); }
    const QString &MissingDepositoryKeys() const { return m_keys.MissingKeys(); }
    void LoadDepositoryCertificates();
    void LoadCRLsFromTable();

    int CrlUpdateMode() const { return m_params.CrlUpdateMode(); }
    bool Gost2001Mode() const { return m_params.Gost2001Mode(); }
    const QString &DepositoryKeys() const { return m_keys.Keys(); }
    const QString &DepositoryEKUList() const { return m_params.DepositoryEKUList(); }

    // Signing.
    // Detached into fileName with ".SGN" (an existing signature file gains this signature),
    // or inside the file when the user leaves the dialog's check box unchecked. Not
    // interactive: a failure throws.
    void SignFile(const QString &fileName, bool interactive) override;
    // The detached signature of text (its length is the array's). Throws "СКЗИ не
    // инициализирована!" without a session.
    QByteArray SignString(const QByteArray &text);
    // The same through files of unique names in the temporary folder.
    QByteArray SignText(const QByteArray &text);

    // Verification. VerifyFile: no dialogs, no initialisation; with CrlUpdateMode 3 the
    // revocation lists are updated first and a failed update throws (checks left empty): an
    // unverified file is never valid.
    void VerifyFile(const QString &fileName, TSignCheckArray &checks, bool attached);
    bool CheckFileSign(const QString &fileName, bool interactive);
    void VerifyMem(const QByteArray &text, const QByteArray &signature, TSignCheckArray &checks);
    bool CheckStringSign(const QByteArray &text, const QByteArray &signature, bool show) override;
    // The report CheckFileSign and CheckStringSign show.
    static QString SignCheckReport(const TSignCheckArray &checks);
    TSignInfo GetSignInfo(int index);
    bool IsFileSigned(const QString &fileName);

    // Encryption and decryption. Output fileName with ".CRY".
    void EncryptFileForDepository(const QString &fileName);
    void EncryptFileForRecipients(const QString &recipients, const QString &fileName, bool useLdap,
                                  const QString &outFile);
    void EncryptFile(const QString &fileName, bool interactive);
    void DecryptFileTo(const QString &inFile, const QString &outFile);
    void DecryptFile(const QString &fileName, bool interactive);
    // The library's own text for one of its result codes (EVCertError::Code()): the certificate
    // library's, or the second library's in its mode.
    QString ResultCodeText(uint32_t code);

    // Joining and splitting signatures.
    void AttachSignFile(const QString &fileName, const QString &signFileName,
                        const QString &outFileName);
    void DetachSignFile(const QString &fileName, const QString &signFileName,
                        const QString &outFileName);
    void AttachSign(const QString &fileName);
    void DetachSign(const QString &fileName);

    // Upper-case hexadecimal, two digits per byte.
    QString HashFile(const QString &fileName);

private:
    // What each operation that may open a session does first: the parameters, the session
    // (asked of the user when none is open); whether a session is open then.
    bool EnsureSession();
    // The menu forms' file: a session, then the open dialog over every file; nothing when
    // either is missing.
    std::optional<QString> AskMenuFile(const QString &fileName);
    // With CrlUpdateMode 3 the revocation lists are updated before a verification.
    bool UpdatesCRLsBeforeVerifying() const;

    std::unique_ptr<TVcertWrapper> m_wrapper;
    TCryptoParams m_params;
    TDepositoryKeys m_keys;
    TCryptoSession m_session;
    TCryptoSigner m_signer;
    TCryptoCipher m_cipher;
    TCryptoFileChooser m_files;
    mutable QRecursiveMutex m_mutex;
};

} // namespace tarn
