#pragma once

#include "sign_check.h"
#include "vcert_wrapper.h"

#include <foundation/services/crypto_services.h>

#include <QDate>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <optional>

namespace tarn {

class TabFileDialog;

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
    const QString &AllowedKeys() const { return m_allowedKeys; }
    const QString &MissingDepositoryKeys() const { return m_missingDepositoryKeys; }
    void LoadDepositoryCertificates();
    void LoadCRLsFromTable();

    int CrlUpdateMode() const { return m_crlUpdateMode; }
    bool Gost2001Mode() const { return m_gost2001Mode; }
    const QString &DepositoryKeys() const { return m_depositoryKeys; }
    const QString &DepositoryEKUList() const { return m_depositoryEKUList; }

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
    void CheckGost2001Mode(bool interactive);
    void InitCrypto(bool interactive, bool force);
    void InitCryptoLocal(bool interactive);
    void InitCryptoServer();
    void KeepOneOwner();
    void ChooseCurrentContext();
    bool CheckCurrentCertEKU(bool show);
    bool CheckLdapAvailable();
    // The network directory of a local session: setting ldap_path, else the first directory
    // registered with the certificate library, else none.
    QString NetworkDirectory() const;
    void CheckAttachDetachVersion(bool interactive);
    void ReadDepositoryKeys();
    void FillSignChecks(TSignCheckArray &checks);
    bool ReportSignChecks(const TSignCheckArray &checks, bool show);
    void VerifyFileLocked(const QString &fileName, TSignCheckArray &checks, bool attached);
    void EncryptForRecipientsLocked(const QString &recipients, const QString &fileName,
                                    bool useLdap, const QString &outFile, bool strict);
    // The open dialog: the chosen file, or nothing when cancelled; detached receives whether the
    // signature is to stand apart (the check box shown and checked, or not shown).
    std::optional<QString> AskOpenFile(const QString &preset, const QString &filter,
                                       bool showSignCheck, bool *detached);
    void PrepareOpenDialog(TabFileDialog &dialog);
    void RememberFolder(const QString &fileName);

    std::unique_ptr<TVcertWrapper> m_wrapper;
    QString m_depositoryEKUList;
    mutable std::optional<QDate> m_attachedSignsDate; // read once from the system parameter
    int m_crlUpdateMode = 0;
    bool m_gost2001Mode = false;
    QString m_initProgram;
    QString m_doneProgram;
    QString m_openKeyDir;
    QString m_secretKeyDir;
    QString m_missingDepositoryKeys;
    QString m_allowedKeys;
    bool m_validataMode = false;
    QString m_depositoryKeys;
    mutable QRecursiveMutex m_mutex;
};

} // namespace tarn
