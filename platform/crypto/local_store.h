#pragma once

// Private to the crypto layer: the local store, others' certificates and revocation lists in
// one SQLite file. A certificate is a trust anchor only when marked so by SetTrusted, which
// only the certificate tool calls. Not thread-safe; the session serialises access.

#include "ossl_util.h"

#include <string>
#include <vector>

struct sqlite3;

namespace tarn::crypto {

class LocalStore
{
public:
    // Opens the file; with create, makes it (and its tables) when missing.
    // Throws CryptoError VCERT_E_LOCAL_STORE.
    LocalStore(const std::string &path, bool create);
    ~LocalStore();
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    struct Entry
    {
        X509Ptr cert;
        bool trusted = false;
    };

    // True when the certificate was new. Never changes a certificate's trust.
    bool AddCertificate(X509 *cert);
    // Adds the certificate when missing and marks it a trust anchor.
    void SetTrusted(X509 *cert);
    // VCERT_OK, or VCERT_E_CRL_NOT_NEWER when the store holds this issuer's list of the same
    // or a later date.
    uint32_t AddCrl(X509_CRL *crl);

    std::vector<Entry> Certificates() const;
    std::vector<Entry> FindByOwner(const std::string &owner) const;
    std::vector<X509CrlPtr> Crls() const;

private:
    void Exec(const char *sql) const;
    std::vector<Entry> Select(const char *sql, const std::string *key) const;

    sqlite3 *m_db = nullptr;
};

} // namespace tarn::crypto
