#pragma once

#include "cert_info.h"
#include "crypto_profiles.h"
#include "ldap_dictionaries.h"
#include "secret_bytes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tarn {

// One signature of the last verification: the library's verdict, its signing time (seconds
// since 1970, UTC; 0 when the signature names none) and the signer's certificate when the
// library found it.
struct TSignInfo
{
    uint32_t Status = 0;
    qint64 SigningTime = 0;
    std::optional<TCertInfo> Cert;
};

// The program's layer over the certificate library (crypto/vcert_library.h): the library's
// sessions ("contexts", at most four, one current), the own certificate of each, and the
// library's operations in the form the program needs: file and memory signatures,
// verification with a kept result, encryption for named recipients, decryption, certificate
// searches, validity and key-usage tests, revocation lists, and the library's profiles and
// named object identifiers. Every failing library call raises EVCertError with the library's
// text (CheckVcert); nothing here shows a box except the missing-profile warning.
//
// Owned by the crypto manager, which serialises every use: the contexts, the current index and
// the kept verification result are shared state without a lock of their own.
class TVcertWrapper
{
public:
    static constexpr int kMaxContexts = 4;

    TVcertWrapper();
    virtual ~TVcertWrapper();
    TVcertWrapper(const TVcertWrapper &) = delete;
    TVcertWrapper &operator=(const TVcertWrapper &) = delete;

    // The library.
    bool LoadLibrary();
    // Whether the library's GOST engine loads and works (what the older second library's
    // version once told).
    bool IsVerbaLibraryCurrent();
    bool HasAttachDetach();

    // Sessions.
    bool UseCryptoServer() const { return m_useCryptoServer; }
    void SetUseCryptoServer(bool on);
    bool Initialized() const { return m_initialized; }
    int ContextCount() const { return m_contextCount; }
    int CurrentContext() const { return m_currentContext; }
    // Releases the kept verification result.
    void SetCurrentContext(int index);
    // Opens one more context (nothing when one is open and force is not set), on the crypto
    // server or over the stores; the personal store's password is asked only when interactive
    // (AskPsePassword) and wiped once the library has it. A cancelled prompt throws EAbort and
    // opens nothing; a failure closes the context it opened and throws EVCertError.
    void OpenSession(bool force, bool interactive);
    // Closes context index, or every context with -1; later contexts move down one place.
    void Uninitialize(int index);

    // The wanted and then found owner identifier and algorithm of each context's own
    // certificate, and each context's crypto-server password. Indexes 0 to 3; others throw.
    QString OwnSubject(int index) const;
    void SetOwnSubject(int index, const QString &subject);
    QString OwnAlgorithm(int index) const;
    void SetOwnAlgorithm(int index, const QString &algorithm);
    void SetCrSrvPassword(int index, TSecretBytes password);
    const TCertInfo &MyCert(int index) const;
    QString GetCurrentOwnSubject() const;
    const TCertInfo &GetCurrentCert() const;

    const QString &ServerString() const { return m_serverString; }
    void SetServerString(const QString &text) { m_serverString = text; }
    const QString &PersonalStorePath() const { return m_personalStorePath; }
    void SetPersonalStorePath(const QString &path) { m_personalStorePath = path; }
    const QString &LocalStorePath() const { return m_localStorePath; }
    // Replaced only when it differs ignoring case.
    void SetLocalStorePath(const QString &path);
    const QString &LdapPath() const { return m_ldapPath; }
    void SetLdapPath(const QString &path) { m_ldapPath = path; }
    bool UseLdap() const { return m_useLdap; }
    void SetUseLdap(bool value) { m_useLdap = value; }
    void SetRequireDepositoryEKU(bool value) { m_requireDepositoryEKU = value; }

    // The network directories of the settings file, read when the wrapper is made (again when
    // the file changes), and one certificate list per directory; the lists are read afresh
    // after a first session opens.
    TLDAPDictionaries &LdapDictionaries() { return *m_ldapDictionaries; }
    TLDAPDictionariesCertLists &LdapCertLists() { return *m_ldapCertLists; }
    // The certificates of the directory at url (default LdapPath()); a value the library does
    // not parse is skipped and logged. Needs a session; throws ELDAP.
    std::vector<TCertInfo> ReadLdapCerts(const QString &url = {});

    // The profile: ask lists the profiles (a choice only among several); otherwise the one
    // named. Sets the store paths from it and opens a session; answers the profile's name.
    QString SelectProfile(const QString &name, bool ask, bool interactive);
    // The profiles of the profile file, read again whenever the file changed since the last
    // reading. The reference holds until the next call.
    const TCryptoProfiles &Profiles();
    // The file profiles and named identifiers are read from; for tests.
    void SetProfileFile(const QString &fileName);

    // Signatures (each on the current context).
    // signFileName defaults to fileName with ".SGN" (an existing one found whatever its case);
    // with addToExisting an existing signature file gains this signature.
    void SignFile(const QString &fileName, bool addToExisting, bool withCrlCheck,
                  const QString &signFileName = {});
    // The signature goes inside: into outFile, or replacing fileName when that is empty.
    void SignFileAttached(const QString &fileName, const QString &outFile = {});
    QByteArray SignMem(const QByteArray &data);
    // Each keeps the result for GetSignCount and GetSignInfo and answers the signature count.
    int CheckFileSign(const QString &fileName, const QString &signFileName = {});
    int VerifyAttached(const QString &fileName);
    int VerifyMem(const QByteArray &data, const QByteArray &signature);
    int GetSignCount() const;
    TSignInfo GetSignInfo(int index) const;
    int GetSignedCount(const QString &fileName);
    bool IsFileSigned(const QString &fileName) { return GetSignedCount(fileName) > 0; }
    void AttachSignFile(const QString &fileName, const QString &signFileName = {},
                        const QString &outFile = {});
    void DetachSignFile(const QString &fileName, const QString &signFileName = {},
                        const QString &outFile = {});
    QByteArray HashFile(const QString &fileName);

    // Encryption for recipients named by owner identifier, one per line; outFile defaults to
    // fileName with ".CRY". No usable certificate at all throws ENoValidCertError.
    void EncryptFile(const QString &recipients, const QString &fileName, bool useLdap,
                     const QString &outFile = {});
    void ContainerEncryptFile(const QString &recipients, const QString &fileName, bool strict,
                              bool useLdap, const QString &outFile = {});
    const QStringList &NotFoundRecipients() const { return m_notFoundRecipients; }
    // The library's code instead of an exception (0 on success).
    uint32_t DecryptFile(const QString &inFile, const QString &outFile);
    // The sender's certificate, when the envelope names one.
    std::optional<TCertInfo> ContainerDecryptFile(const QString &inFile, const QString &outFile);

    // Certificates and revocation lists.
    std::vector<TCertInfo> FindAllCerts();
    void AddCertificateFile(const QString &fileName);
    void AddCRLFile(const QString &fileName);
    // A certificate's record; nothing (and a log line) when the library refuses the bytes.
    std::optional<TCertInfo> ParseCert(const QByteArray &der);
    // True when the stores' revocation lists were brought up to date; otherwise errorText says
    // why. Virtual so that a test can make it fail.
    virtual bool UpdateCRLs(bool extended, QString *errorText);

    // Tests of certificates. IsCertValid throws EVCertError for a record without its periods.
    bool IsCertValid(const TCertInfo &cert) const;
    static bool IsCertMarkedValid(const TCertInfo &cert);
    // The layer's recipient flag: the key may receive envelopes.
    static bool IsRecipientCert(const TCertInfo &cert) { return cert.Flags & VCERT_CERT_RECIPIENT; }
    bool IsQVTCert(const TCertInfo &cert) const;
    bool IsCurrentCertQVT() const;
    const QString &QVTExtUsageOID() const { return m_qvtEkuText; }
    void SetQVTExtUsageOID(const QString &list);
    QString GetEKUName(const QString &list);

    bool CertificateManagerInstalled();
    bool RunCertificateManager();

    // The depository's two key usages, under one private enterprise arc.
    static QString DefaultDepositoryEKUs();

private:
    struct TOwnSlot
    {
        QString subject;
        QString algorithm;
        TSecretBytes crSrvPassword;
        TCertInfo cert;
    };
    struct TVerifyResultFree
    {
        void operator()(VCERT_VERIFY_RESULT *result) const;
    };
    using TVerifyResultPtr = std::unique_ptr<VCERT_VERIFY_RESULT, TVerifyResultFree>;

    VCERT_CONTEXT Current() const;
    void ReadLdapDictionaries();
    void CheckIndex(int index, const char *property) const;
    void OpenLocalContext(bool interactive);
    void OpenServerContext();
    [[noreturn]] void RaiseStoreError(uint32_t code) const;
    void SetupOwnCertificate();
    void Authorize(int index);
    void CloseContext(int index);
    void KeepResult(VCERT_VERIFY_RESULT *result);
    int Verify(const char *dataFile, const char *signedFile, uint32_t flags);
    bool IsUsableRecipient(const TCertInfo &cert) const;
    // Records of owner found with the search flags; throws on library failures other than
    // "nothing found".
    std::vector<TVcertRecordPtr> FindByOwner(VCERT_CONTEXT context, const QString &owner,
                                             uint32_t flags, bool *nothingFound);
    std::vector<TVcertRecordPtr> FindAbonentCerts(const QStringList &recipients,
                                                  std::array<bool, 5> &used);
    [[noreturn]] void RaiseNoRecipients(const QString &format) const;

    std::array<VCERT_CONTEXT, 5> m_contexts = {};
    int m_contextCount = 0;
    int m_currentContext = 0;
    std::array<TOwnSlot, kMaxContexts> m_own;
    bool m_useCryptoServer = false;
    bool m_initialized = false;
    QString m_serverString;
    QString m_personalStorePath;
    QString m_localStorePath;
    QString m_qvtEkuText;
    QStringList m_qvtEkus;
    TVerifyResultPtr m_lastVerify;
    QString m_lastDecryptIn;
    QString m_lastDecryptOut;
    std::optional<TCertInfo> m_lastCert;
    bool m_requireDepositoryEKU = false;
    QString m_ldapPath;
    QStringList m_notFoundRecipients;
    QString m_certManagerPath;
    QString m_profileFile;
    TProfileFileReading<TCryptoProfiles> m_profiles;
    TProfileFileReading<TValidataEKUs> m_ekus;
    std::unique_ptr<TLDAPDictionaries> m_ldapDictionaries;
    std::unique_ptr<TLDAPDictionariesCertLists> m_ldapCertLists;
    int m_serverParam = 2;
    bool m_useLdap = true;
};

} // namespace tarn
