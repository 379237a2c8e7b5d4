#pragma once

// Private to the crypto layer: the personal store, the user's own key pairs in one
// password-protected PKCS#12 file. Loaded whole when a session opens; the password is used
// for that and not kept. Not thread-safe; the session serialises access.

#include "ossl_util.h"

#include <string>
#include <vector>

namespace tarn::crypto {

// The password does not open a PKCS#12 file: its integrity check fails with it.
class WrongPasswordError : public CryptoError
{
public:
    using CryptoError::CryptoError;
};

struct KeyPair
{
    X509Ptr cert;
    PKeyPtr key;
};

class PersonalStore
{
public:
    PersonalStore() = default;

    // Throws CryptoError VCERT_E_PSE when the file is missing or damaged, WrongPasswordError
    // (code VCERT_E_PSE too) when the password does not open it.
    static PersonalStore Load(const std::string &path, const char *password);
    // Reads every key pair of a PKCS#12 file (a key with the certificate that fits it) and
    // the other certificates it carries (issuers). Throws as Load.
    static PersonalStore LoadPkcs12(const Bytes &bytes, const char *password);
    // Writes all pairs (keys shrouded with PBES2/AES-256, MAC with SHA-256). Throws VCERT_E_FILE.
    void Save(const std::string &path, const char *password) const;

    // Replaces a pair with the same certificate; true when it was new.
    bool Add(X509Ptr cert, PKeyPtr key);
    const std::vector<KeyPair> &Pairs() const { return m_pairs; }
    const std::vector<X509Ptr> &Extra() const { return m_extra; }
    // The pair named by the identifiers; the first pair when they are empty; null otherwise.
    const KeyPair *Find(const char *issuer, const char *serial) const;

private:
    std::vector<KeyPair> m_pairs;
    std::vector<X509Ptr> m_extra;
};

} // namespace tarn::crypto
