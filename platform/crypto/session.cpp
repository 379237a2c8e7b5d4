/*
 * Opens the stores a session works on and judges certificate chains against them. A session comes
 * either from VCERT_INIT_PARAMS, whose flags choose what is loaded, or from stores already open.
 * ChainStatus has VerifyStore build a new OpenSSL store from the local store for each call, lets
 * OpenSSL verify the chain and folds its error into a VCERT_SIG_* verdict. KnownCertificates only
 * collects candidates for a chain: standing in that stack makes no certificate trusted.
 */
#include "session.h"

#include "cert_record.h"
#include "vcert.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <strings.h>

namespace tarn::crypto {

std::string StorePath(const char *address)
{
    if (!address)
        return {};
    for (const char *prefix : {"pse://signed/", "pse://", "file://"}) {
        const size_t n = std::char_traits<char>::length(prefix);
        if (strncasecmp(address, prefix, n) == 0)
            return address + n;
    }
    return address;
}

Session::Session(const VCERT_INIT_PARAMS &params)
{
    EnsureGostEngine();
    // Checked before any other field is read, since a smaller structure has no memory behind the
    // later fields.
    if (params.size < sizeof(VCERT_INIT_PARAMS))
        throw CryptoError(VCERT_E_PARAM, "session parameters of an older layout");
    if (params.flags & VCERT_INIT_PERSONAL)
        m_personal = PersonalStore::Load(StorePath(params.personalStore), params.password);
    if (params.flags & VCERT_INIT_LOCAL)
        m_local = std::make_unique<LocalStore>(StorePath(params.localStore), false);
    if (!(params.flags & VCERT_INIT_NO_LDAP) && params.ldapPath)
        m_ldapPath = params.ldapPath;
}

Session::Session(PersonalStore personal, std::unique_ptr<LocalStore> local)
    : m_personal(std::move(personal))
    , m_local(std::move(local))
{
    EnsureGostEngine();
}

const KeyPair &Session::Own(const VCERT_CERT_ID *id) const
{
    const KeyPair *pair = m_personal.Find(id ? id->issuer : nullptr, id ? id->serial : nullptr);
    if (!pair)
        throw CryptoError(VCERT_E_NO_KEY, "no such own key pair");
    return *pair;
}

StorePtr Session::VerifyStore(bool crls) const
{
    StorePtr store(X509_STORE_new());
    if (!store)
        ThrowOssl(VCERT_E_FAIL, "out of memory");
    if (!m_local)
        return store;
    for (const LocalStore::Entry &entry : m_local->Certificates()) {
        if (entry.trusted)
            X509_STORE_add_cert(store.get(), entry.cert.get());
    }
    if (crls) {
        for (const X509CrlPtr &crl : m_local->Crls())
            X509_STORE_add_crl(store.get(), crl.get());
    }
    return store;
}

X509StackPtr Session::KnownCertificates() const
{
    X509StackPtr stack(sk_X509_new_null());
    auto push = [&stack](X509 *cert) {
        // Pushing onto an OpenSSL stack adds no reference, so the stack is given one of its own
        // beside the store's.
        X509_up_ref(cert);
        sk_X509_push(stack.get(), cert);
    };
    for (const KeyPair &pair : m_personal.Pairs())
        push(pair.cert.get());
    for (const X509Ptr &cert : m_personal.Extra())
        push(cert.get());
    if (m_local) {
        for (const LocalStore::Entry &entry : m_local->Certificates())
            push(entry.cert.get());
    }
    return stack;
}

// Without a revocation list for an issuer there is nothing to check against; a list past its
// next update still names what was revoked. Neither makes a signature fail.
static int SessionVerifyCallback(int ok, X509_STORE_CTX *ctx)
{
    const int error = X509_STORE_CTX_get_error(ctx);
    if (!ok && (error == X509_V_ERR_UNABLE_TO_GET_CRL || error == X509_V_ERR_CRL_HAS_EXPIRED))
        return 1;
    return ok;
}

uint32_t Session::ChainStatus(X509 *cert, STACK_OF(X509) * untrusted, bool crls) const
{
    StorePtr store = VerifyStore(crls);
    X509_STORE_set_verify_cb(store.get(), SessionVerifyCallback);
    // CRL_CHECK alone looks at the end certificate only; CRL_CHECK_ALL extends the check to its
    // issuers and has no effect without the first.
    if (crls)
        X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!ctx || !X509_STORE_CTX_init(ctx.get(), store.get(), cert, untrusted))
        ThrowOssl(VCERT_E_FAIL, "cannot set up a chain check");
    const int ok = X509_verify_cert(ctx.get());
    const int error = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    // The return value decides, not the error code: a missing list that the callback let pass can
    // leave its error in the context of a chain that verified.
    if (ok == 1)
        return VCERT_SIG_VALID;
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return VCERT_SIG_EXPIRED;
    case X509_V_ERR_CERT_REVOKED:
        return VCERT_SIG_REVOKED;
    default:
        return VCERT_SIG_UNTRUSTED;
    }
}

} // namespace tarn::crypto
