#pragma once

// Private to the crypto layer: one library context. Holds the personal store's key pairs
// (read once at opening; the password is not kept) and the open local store. The entry points
// lock Mutex() for the whole call, so one context may serve several threads.

#include "local_store.h"
#include "personal_store.h"

#include <memory>
#include <mutex>
#include <string>

struct VCERT_INIT_PARAMS;
struct VCERT_CERT_ID;

namespace tarn::crypto {

// The file path of a store address: "pse://signed/", "pse://" and "file://" are dropped,
// whatever their case.
std::string StorePath(const char *address);

class Session
{
public:
    // Throws CryptoError: VCERT_E_PSE, VCERT_E_LOCAL_STORE, VCERT_E_PARAM.
    explicit Session(const VCERT_INIT_PARAMS &params);
    // A session over stores already open (the certificate tool's).
    Session(PersonalStore personal, std::unique_ptr<LocalStore> local);

    std::mutex &Mutex() { return m_mutex; }
    const PersonalStore &Personal() const { return m_personal; }
    LocalStore *Local() const { return m_local.get(); } // null when not opened
    // The network directory's address; empty when the session uses none.
    const std::string &LdapPath() const { return m_ldapPath; }

    // The own key pair the identifiers name (the first one when they are empty).
    // Throws VCERT_E_NO_KEY.
    const KeyPair &Own(const VCERT_CERT_ID *id) const;
    // The trust anchors and, with crls, the revocation lists of the local store.
    StorePtr VerifyStore(bool crls) const;
    // Every known certificate that may stand inside a chain: own, local, carried in PKCS#12.
    X509StackPtr KnownCertificates() const;
    // A VCERT_SIG_* verdict on the certificate's chain at the present time.
    uint32_t ChainStatus(X509 *cert, STACK_OF(X509) * untrusted, bool crls) const;

private:
    std::mutex m_mutex;
    PersonalStore m_personal;
    std::unique_ptr<LocalStore> m_local;
    std::string m_ldapPath;
};

} // namespace tarn::crypto
