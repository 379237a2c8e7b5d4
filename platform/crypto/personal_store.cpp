/*
 * Reads a PKCS#12 file into pairs of certificate and private key plus certificates without a key,
 * and writes them back. Loading checks the MAC, unpacks each safe into flat lists of keys and
 * certificates, and then pairs them by public key. Saving builds one safe of certificates and one
 * of encrypted keys and puts a MAC over both. Objects taken from the file are owned separately
 * from its structures, so those can be freed as loading proceeds.
 */
#include "personal_store.h"

#include "cert_record.h"
#include "vcert.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cstring>

namespace tarn::crypto {

// Used for each key's encryption and for the MAC, so the time Save takes grows with the number of
// keys. The count is written into the file, so a change here leaves existing files readable.
static constexpr int kPersonalIterations = 10000;

using Pkcs12Ptr = std::unique_ptr<PKCS12, OsslDeleter<PKCS12_free>>;

struct SafeBagStackDeleter
{
    void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const
    {
        sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free);
    }
};
using SafeBagStackPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), SafeBagStackDeleter>;

struct Pkcs7StackDeleter
{
    void operator()(STACK_OF(PKCS7) * s) const { sk_PKCS7_pop_free(s, PKCS7_free); }
};
using Pkcs7StackPtr = std::unique_ptr<STACK_OF(PKCS7), Pkcs7StackDeleter>;

// Appends to both lists without linking their items. An encrypted key that cannot be opened stops
// the load, while a plain key of unknown type, a certificate bag without an X.509 certificate and
// other bag types are passed over. The password must not be null, as its length is taken here.
static void PersonalTakeBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char *password,
                             std::vector<PKeyPtr> &keys, std::vector<X509Ptr> &certs)
{
    const int passLength = static_cast<int>(std::strlen(password));
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_pkcs8ShroudedKeyBag: {
            PKCS8_PRIV_KEY_INFO *p8 = PKCS12_decrypt_skey(bag, password, passLength);
            if (!p8)
                ThrowOssl(VCERT_E_PSE, "cannot decrypt a key of the personal store");
            // The key does not refer to p8 afterwards, so p8 is freed before the result is tested
            // and neither outcome leaks it.
            PKeyPtr key(EVP_PKCS82PKEY(p8));
            PKCS8_PRIV_KEY_INFO_free(p8);
            if (!key)
                ThrowOssl(VCERT_E_PSE, "unknown key type in the personal store");
            keys.push_back(std::move(key));
            break;
        }
        case NID_keyBag: {
            // get0 lends the bag's own structure, so unlike p8 above it is not freed.
            PKeyPtr key(EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag)));
            if (key)
                keys.push_back(std::move(key));
            break;
        }
        case NID_certBag:
            if (X509 *cert = PKCS12_SAFEBAG_get1_cert(bag))
                certs.emplace_back(cert);
            break;
        default:
            break;
        }
    }
}

PersonalStore PersonalStore::LoadPkcs12(const Bytes &bytes, const char *password)
{
    // Comes before parsing because the MAC and the keys may use GOST algorithms, which the engine
    // supplies.
    EnsureGostEngine();
    if (!password)
        password = "";
    const unsigned char *p = bytes.data();
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    if (!p12)
        ThrowOssl(VCERT_E_PSE, "not a PKCS#12 file");
    // Checked before anything is decrypted, so that a wrong password gets its own exception type
    // and is not reported as damage. A length of -1 means the password ends at its zero byte.
    if (!PKCS12_verify_mac(p12.get(), password, -1))
        throw WrongPasswordError(VCERT_E_PSE,
                                 WithOsslErrors("wrong password of the personal store"));
    Pkcs7StackPtr safes(PKCS12_unpack_authsafes(p12.get()));
    if (!safes)
        ThrowOssl(VCERT_E_PSE, "damaged personal store");
    std::vector<PKeyPtr> keys;
    std::vector<X509Ptr> certs;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        const int nid = OBJ_obj2nid(safe->type);
        // Plain and password-encrypted safes are read; another type gives null and is reported as
        // damage.
        SafeBagStackPtr bags(nid == NID_pkcs7_data ? PKCS12_unpack_p7data(safe)
                             : nid == NID_pkcs7_encrypted
                                 ? PKCS12_unpack_p7encdata(safe, password, -1)
                                 : nullptr);
        if (!bags)
            ThrowOssl(VCERT_E_PSE, "damaged personal store");
        PersonalTakeBags(bags.get(), password, keys, certs);
    }
    PersonalStore store;
    for (X509Ptr &cert : certs) {
        // A used key is moved out and left null, so it serves one certificate. With certificates
        // A, B, C and keys of B and A, the pairs are A and B, in certificate order, and C goes to
        // m_extra. A second certificate for the same key also lands there, and a key that matches
        // none is not kept.
        for (PKeyPtr &key : keys) {
            if (key && X509_check_private_key(cert.get(), key.get()) == 1) {
                store.m_pairs.push_back({std::move(cert), std::move(key)});
                break;
            }
        }
        // Still set only when no key matched, since pairing moved it away.
        if (cert)
            store.m_extra.push_back(std::move(cert));
    }
    // Each mismatch in the pairing leaves an error in the queue although it is expected.
    ERR_clear_error();
    return store;
}

PersonalStore PersonalStore::Load(const std::string &path, const char *password)
{
    Bytes bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const CryptoError &) {
        // Turns the file error into the personal store's own code. LoadPkcs12 is called outside
        // the try, so its more precise errors reach the caller unchanged.
        throw CryptoError(VCERT_E_PSE, "cannot read the personal store " + path);
    }
    return LoadPkcs12(bytes, password);
}

// For a certificate already present only the key is replaced: the pair keeps its place, the passed
// certificate is dropped and the answer is false.
bool PersonalStore::Add(X509Ptr cert, PKeyPtr key)
{
    for (KeyPair &pair : m_pairs) {
        if (X509_cmp(pair.cert.get(), cert.get()) == 0) {
            pair.key = std::move(key);
            return false;
        }
    }
    m_pairs.push_back({std::move(cert), std::move(key)});
    return true;
}

const KeyPair *PersonalStore::Find(const char *issuer, const char *serial) const
{
    // Without a serial the issuer is ignored and the first pair is the default, so the order of
    // m_pairs matters. The pointer returned refers to the store's own pair and must not outlive
    // it.
    if (!serial || !*serial)
        return m_pairs.empty() ? nullptr : &m_pairs.front();
    for (const KeyPair &pair : m_pairs) {
        if (MatchesId(pair.cert.get(), issuer, serial))
            return &pair;
    }
    return nullptr;
}

static void PersonalAddPair(STACK_OF(PKCS12_SAFEBAG) * *certBags,
                            STACK_OF(PKCS12_SAFEBAG) * *keyBags, const KeyPair &pair,
                            const char *password, int index)
{
    unsigned char keyId[EVP_MAX_MD_SIZE];
    unsigned int keyIdLength = 0;
    // The certificate's SHA-1 digest is set as the local key id on both bags, the usual PKCS#12
    // link between a certificate and its key. PersonalTakeBags does not read it.
    X509_digest(pair.cert.get(), EVP_sha1(), keyId, &keyIdLength);
    const std::string alias = "key" + std::to_string(index);
    // The add calls create the stack when it is still null and leave the new bag in it, so the
    // bags are freed with the stacks in Save and not here.
    PKCS12_SAFEBAG *certBag = PKCS12_add_cert(certBags, pair.cert.get());
    PKCS12_SAFEBAG *keyBag =
        PKCS12_add_key(keyBags, pair.key.get(), 0, kPersonalIterations, NID_aes_256_cbc, password);
    if (!certBag || !keyBag ||
        !PKCS12_add_localkeyid(certBag, keyId, static_cast<int>(keyIdLength)) ||
        !PKCS12_add_localkeyid(keyBag, keyId, static_cast<int>(keyIdLength)) ||
        !PKCS12_add_friendlyname(keyBag, alias.c_str(), -1))
        ThrowOssl(VCERT_E_FAIL, "cannot build the personal store");
}

void PersonalStore::Save(const std::string &path, const char *password) const
{
    // Raw pointers, because the PKCS12 calls create and replace them through their address; both
    // the catch and the normal path must therefore free all three.
    STACK_OF(PKCS12_SAFEBAG) *certBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG) *keyBags = nullptr;
    STACK_OF(PKCS7) *safes = nullptr;
    Pkcs12Ptr p12;
    try {
        int index = 0;
        for (const KeyPair &pair : m_pairs)
            PersonalAddPair(&certBags, &keyBags, pair, password, index++);
        for (const X509Ptr &cert : m_extra)
            PKCS12_add_cert(&certBags, cert.get());
        // Certificates are public; only the keys are shrouded.
        if ((certBags && !PKCS12_add_safe(&safes, certBags, -1, 0, nullptr)) ||
            (keyBags && !PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr)))
            ThrowOssl(VCERT_E_FAIL, "cannot build the personal store");
        // The MAC covers the packed safes, so it is set after they are in place. The null salt
        // makes OpenSSL generate a random one.
        p12.reset(PKCS12_add_safes(safes, 0));
        if (!p12 ||
            !PKCS12_set_mac(p12.get(), password, -1, nullptr, 0, kPersonalIterations, EVP_sha256()))
            ThrowOssl(VCERT_E_FAIL, "cannot build the personal store");
    } catch (...) {
        sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
        sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
        sk_PKCS7_pop_free(safes, PKCS7_free);
        throw;
    }
    // Packing encoded the bags and safes into p12, so these stacks are still ours and no longer
    // needed.
    sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    unsigned char *der = nullptr;
    const int n = i2d_PKCS12(p12.get(), &der);
    if (n <= 0)
        ThrowOssl(VCERT_E_FAIL, "cannot encode the personal store");
    try {
        // The writer replaces the target by a rename, so a failed write leaves the previous store
        // file as it was.
        WriteFileBytes(path, der, static_cast<size_t>(n));
    } catch (...) {
        OPENSSL_free(der);
        throw;
    }
    OPENSSL_free(der);
}

} // namespace tarn::crypto
