// Entry points of sessions, stores and certificates.

#include "vcert_guard.h"

#include "cert_record.h"
#include "cms_ops.h"
#include "ldap_directory.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarn::crypto {

// The file version the program's binding checks before entry points that need a recent
// library (the marker format of foundation/system/file_version.h, written out here because the
// library does not depend on Qt).
[[gnu::used, gnu::retain]] static constexpr char kVcertFileVersion[] = "TARN_FILE_VERSION=4.1.0.0";

// Runs inside the handlers of a noexcept function, so it must not throw: it allocates no C++
// objects and uses plain C calls. The variable's presence switches the trace on, whatever its
// value.
void TraceFailure(const char *entry, const char *what)
{
    if (std::getenv("TARN_CRYPTO_TRACE"))
        std::fprintf(stderr, "tarncrypto: %s: %s\n", entry, what);
}

// Overwrites the blob's pointer without freeing an earlier one, so a caller that reuses a blob
// must release its data first.
void ToBlob(const Bytes &bytes, VCERT_BLOB *blob)
{
    if (!blob)
        throw CryptoError(VCERT_E_PARAM, "no output");
    // One byte is requested for empty input because malloc(0) may return null, which the next
    // check would report as lack of memory.
    blob->data = static_cast<unsigned char *>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!blob->data)
        throw CryptoError(VCERT_E_FAIL, "out of memory");
    std::memcpy(blob->data, bytes.data(), bytes.size());
    blob->length = static_cast<uint32_t>(bytes.size());
}

// ownKey is taken on the caller's word and not looked up. The callers in this file hold the
// session's mutex around this call, since it reads the session's certificates.
VCERT_CERT *SessionRecord(const Session &session, X509 *cert, uint32_t mask, bool ownKey)
{
    X509StackPtr known = session.KnownCertificates();
    uint32_t flags = ownKey ? VCERT_CERT_HAS_KEY : 0;
    // The two flags are independent: an own certificate whose chain fails keeps VCERT_CERT_HAS_KEY
    // but does not get VCERT_CERT_VALID.
    if (session.ChainStatus(cert, known.get(), true) == VCERT_SIG_VALID)
        flags |= VCERT_CERT_VALID;
    return MakeCertRecord(cert, mask, flags);
}

static void StoreCopyText(const char *text, char *buffer, uint32_t length)
{
    if (!buffer || length == 0)
        throw CryptoError(VCERT_E_PARAM, "no buffer");
    // snprintf cuts long text and still terminates it: a length of 5 leaves room for four bytes
    // and the zero. The text goes through "%s", so a percent sign in it is harmless.
    std::snprintf(buffer, length, "%s", text);
}

// Returns string literals, so the pointer stays good after the call and must not be freed.
static const char *StoreErrorText(uint32_t code)
{
    switch (code) {
    case VCERT_OK:
        return "Операция выполнена успешно";
    case VCERT_E_PARAM:
        return "Неверный параметр вызова криптобиблиотеки";
    case VCERT_E_FILE:
        return "Ошибка чтения или записи файла";
    case VCERT_E_FORMAT:
        return "Неверный формат данных (сертификат, СОС или сообщение CMS)";
    case VCERT_E_SIGNATURE:
        return "Одна или несколько подписей недействительны";
    case VCERT_E_NOT_SIGNED:
        return "Файл не содержит подписи";
    case VCERT_E_PSE:
        return "Персональный справочник недоступен или неверен пароль";
    case VCERT_E_LOCAL_STORE:
        return "Локальный справочник сертификатов недоступен";
    case VCERT_E_NOT_FOUND:
        return "Сертификат не найден";
    case VCERT_E_NOT_FOUND_NET:
        return "Сертификат не найден ни в одном справочнике";
    case VCERT_E_DIRECTORY:
        return "Сетевой справочник сертификатов недоступен";
    case VCERT_E_NO_KEY:
        return "Не найден личный ключ для собственного сертификата";
    case VCERT_E_NO_RECIPIENT:
        return "Файл зашифрован не для владельца этого справочника";
    case VCERT_E_CRYPTO:
        return "Ошибка криптографической операции";
    case VCERT_E_NOT_SUPPORTED:
        return "Операция не поддерживается";
    case VCERT_E_CRL_NOT_NEWER:
        return "Справочник уже содержит этот или более новый СОС";
    // VCERT_E_FAIL has no case of its own and lands here together with codes the library does not
    // know.
    default:
        return "Внутренняя ошибка криптобиблиотеки";
    }
}

// Appends records that the caller owns. It may throw with some already in out, so the caller has
// to free them, as VCERT_FindCert does.
static void FindCollect(Session &session, const VCERT_FIND_PARAMS &params,
                        std::vector<VCERT_CERT *> &out)
{
    // The owner takes precedence: when it is set, id is not looked at. With neither an owner nor a
    // serial every certificate matches, which lists a whole store.
    auto wanted = [&params](X509 *cert) {
        if (params.owner && *params.owner)
            return OwnerIdentifier(cert) == params.owner;
        if (params.id.serial && *params.id.serial)
            return MatchesId(cert, params.id.issuer, params.id.serial);
        return true;
    };
    // A search for own certificates ends here even when it finds nothing, so combining this flag
    // with VCERT_FIND_NETWORK never asks the directory.
    if (params.flags & VCERT_FIND_OWN) {
        for (const KeyPair &pair : session.Personal().Pairs()) {
            if (wanted(pair.cert.get()))
                out.push_back(SessionRecord(session, pair.cert.get(), params.mask, true));
        }
        return;
    }
    // A session may run without a local store; the search then goes on to the directory conditions
    // with nothing found.
    if (session.Local()) {
        for (const LocalStore::Entry &entry : session.Local()->Certificates()) {
            if (wanted(entry.cert.get()))
                out.push_back(SessionRecord(session, entry.cert.get(), params.mask, false));
        }
    }
    // The directory is asked for an owner the stores do not hold. What it serves is judged by
    // the chain and CRL checks of SessionRecord like any other certificate.
    if (!out.empty() || !(params.flags & VCERT_FIND_NETWORK) || session.LdapPath().empty() ||
        !params.owner || !*params.owner)
        return;
    // Escaping keeps characters such as * or ) in the owner from changing the filter's meaning.
    // Owner ab gives (&(userCertificate;binary=*)(cn=ab)).
    const std::string filter = "(&(userCertificate;binary=*)(cn=" +
                               LdapEscapeValue(params.owner) + "))";
    for (const Bytes &der :
         LdapDirectoryValues(session.LdapPath(), filter, "userCertificate;binary")) {
        X509Ptr cert = X509FromBytes(der);
        // Values that do not parse are skipped rather than failing the search. The match is
        // repeated because the filter tests the entry's cn, while wanted reads the certificate
        // itself.
        if (cert && wanted(cert.get()))
            out.push_back(SessionRecord(session, cert.get(), params.mask, false));
    }
}

static void FindFree(VCERT_FIND_RESULT *result)
{
    if (!result)
        return;
    // VCERT_FindCert sets count and certs together, so every slot below count holds a record.
    for (uint32_t i = 0; i < result->count; ++i)
        FreeCertRecord(result->certs[i]);
    std::free(result->certs);
    std::free(result);
}

} // namespace tarn::crypto

using namespace tarn::crypto;

VCERT_API uint32_t VCERT_InitializeEx(int32_t kind, const VCERT_INIT_PARAMS *params,
                                      VCERT_CONTEXT *context)
{
    return GuardCall("VCERT_InitializeEx", [&] {
        // The caller's handle is cleared after this check and set only once the Session is built,
        // so a constructor that throws leaves it null.
        if (!params || !context)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        *context = nullptr;
        if (kind != VCERT_SESSION_LOCAL)
            throw CryptoError(VCERT_E_NOT_SUPPORTED, "no crypto server");
        *context = new Session(*params);
        return VCERT_OK;
    });
}

// Deleting null does nothing, so a null context succeeds here, unlike in calls that go through
// SessionOf. The mutex dies with the session, so no other call may still be using the context.
VCERT_API uint32_t VCERT_Uninitialize(VCERT_CONTEXT context)
{
    return GuardCall("VCERT_Uninitialize", [&] {
        delete static_cast<Session *>(context);
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_GetErrorText(uint32_t code, char *buffer, uint32_t length)
{
    // Needs no context, so the text of a failed VCERT_InitializeEx can be fetched too.
    return GuardCall("VCERT_GetErrorText", [&] {
        StoreCopyText(StoreErrorText(code), buffer, length);
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_FreeMem(VCERT_CONTEXT, void *memory)
{
    // Fits the single blocks that ToBlob allocates. Find results and certificate records have
    // release calls of their own because they may own further memory.
    std::free(memory);
    return VCERT_OK;
}

VCERT_API uint32_t VCERT_FindCert(VCERT_CONTEXT context, const VCERT_FIND_PARAMS *params,
                                  VCERT_FIND_RESULT **result)
{
    return GuardCall("VCERT_FindCert", [&] {
        if (!params || !result)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        *result = nullptr;
        Session &session = SessionOf(context);
        // Held for the whole search, including a directory request, so other calls that lock this
        // session wait for the network.
        const std::lock_guard lock(session.Mutex());
        std::vector<VCERT_CERT *> found;
        try {
            FindCollect(session, *params, found);
        } catch (...) {
            // The vector holds plain pointers, so its destructor would not release the records
            // already collected.
            for (VCERT_CERT *r : found)
                FreeCertRecord(r);
            throw;
        }
        // The code depends on the flag alone: VCERT_E_NOT_FOUND_NET is returned even when the
        // directory was not asked, for example because no owner was given.
        if (found.empty())
            return (params->flags & VCERT_FIND_NETWORK) ? VCERT_E_NOT_FOUND_NET : VCERT_E_NOT_FOUND;
        auto *r = static_cast<VCERT_FIND_RESULT *>(std::calloc(1, sizeof(VCERT_FIND_RESULT)));
        auto **certs = static_cast<VCERT_CERT **>(std::calloc(found.size(), sizeof(VCERT_CERT *)));
        // Either allocation may have failed; free accepts null, so both are released without
        // finding out which one did.
        if (!r || !certs) {
            std::free(r);
            std::free(certs);
            for (VCERT_CERT *c : found)
                FreeCertRecord(c);
            throw CryptoError(VCERT_E_FAIL, "out of memory");
        }
        // From here the records belong to the result, and found must no longer free them.
        std::copy(found.begin(), found.end(), certs);
        r->count = static_cast<uint32_t>(found.size());
        r->certs = certs;
        *result = r;
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_FreeFindResult(VCERT_CONTEXT, VCERT_FIND_RESULT *result)
{
    FindFree(result);
    return VCERT_OK;
}

VCERT_API uint32_t VCERT_ParseCert(VCERT_CONTEXT context, const VCERT_BLOB *der, uint32_t mask,
                                   VCERT_CERT **cert)
{
    return GuardCall("VCERT_ParseCert", [&] {
        if (!cert)
            throw CryptoError(VCERT_E_PARAM, "no output");
        *cert = nullptr;
        Session &session = SessionOf(context);
        // Decoding needs nothing from the session, so it is done before the lock is taken.
        X509Ptr x509 = X509FromBytes(FromBlob(der));
        if (!x509)
            throw CryptoError(VCERT_E_FORMAT, "not a certificate");
        // SessionRecord needs the lock for its chain check. It is told there is no own key, so a
        // parsed certificate does not carry VCERT_CERT_HAS_KEY even if the session holds its key.
        const std::lock_guard lock(session.Mutex());
        *cert = SessionRecord(session, x509.get(), mask, false);
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_FreeCert(VCERT_CONTEXT, VCERT_CERT *cert)
{
    FreeCertRecord(cert);
    return VCERT_OK;
}

// A certificate that arrives here is stored as any other: never as a trust anchor.
VCERT_API uint32_t VCERT_AddCertificate(VCERT_CONTEXT context, const VCERT_CERT_ID *,
                                        const VCERT_BLOB *der)
{
    // The certificate id parameter is unnamed and has no effect; the certificate alone decides
    // what is stored.
    return GuardCall("VCERT_AddCertificate", [&] {
        Session &session = SessionOf(context);
        X509Ptr cert = X509FromBytes(FromBlob(der));
        if (!cert)
            throw CryptoError(VCERT_E_FORMAT, "not a certificate");
        const std::lock_guard lock(session.Mutex());
        // Checked under the lock, which then also covers the addition, so the store is tested and
        // used in one step.
        if (!session.Local())
            throw CryptoError(VCERT_E_LOCAL_STORE, "no local store open");
        session.Local()->AddCertificate(cert.get());
        return VCERT_OK;
    });
}

static X509CrlPtr StoreCrlFromBytes(const Bytes &bytes)
{
    // d2i_X509_CRL moves the pointer it is given, so it works on a copy and the PEM attempt can
    // start again from the first byte.
    const unsigned char *p = bytes.data();
    X509CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size())));
    if (!crl) {
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        crl.reset(PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr));
    }
    // PEM input leaves errors from the failed DER attempt in OpenSSL's queue even though it parses
    // in the end; left there, they could be blamed on a later call.
    ERR_clear_error();
    if (!crl)
        throw CryptoError(VCERT_E_FORMAT, "not a CRL");
    return crl;
}

// A list whose issuer is known must carry that issuer's signature: a forged list could
// otherwise revoke or un-revoke at will. The session is locked by the caller.
static uint32_t StoreAddCrl(Session &session, X509_CRL *crl)
{
    if (!session.Local())
        throw CryptoError(VCERT_E_LOCAL_STORE, "no local store open");
    X509StackPtr known = session.KnownCertificates();
    for (int i = 0; i < sk_X509_num(known.get()); ++i) {
        X509 *cert = sk_X509_value(known.get(), i);
        // The name comparison comes first, so certificates of other issuers are not used to verify
        // the list. Comparing with 1 counts both a wrong signature (0) and a verification error
        // (negative) as failure.
        if (X509_NAME_cmp(X509_get_subject_name(cert), X509_CRL_get_issuer(crl)) == 0 &&
            X509_CRL_verify(crl, X509_get0_pubkey(cert)) != 1) {
            ERR_clear_error();
            throw CryptoError(VCERT_E_CRYPTO, "the CRL's signature does not match its issuer");
        }
    }
    // The store's answer becomes the result code of VCERT_AddCRL, while StoreUpdateCrls ignores
    // it.
    return session.Local()->AddCrl(crl);
}

VCERT_API uint32_t VCERT_AddCRL(VCERT_CONTEXT context, const VCERT_CERT_ID *, const VCERT_BLOB *der)
{
    return GuardCall("VCERT_AddCRL", [&] {
        Session &session = SessionOf(context);
        X509CrlPtr crl = StoreCrlFromBytes(FromBlob(der));
        // Taken here because StoreAddCrl does not lock by itself; StoreUpdateCrls holds one lock
        // around many such calls.
        const std::lock_guard lock(session.Mutex());
        return StoreAddCrl(session, crl.get());
    });
}

// The stores hold what was added; the session's directory, when it has one, gives its lists,
// each taken as VCERT_AddCRL takes one (the store keeps the newest of an issuer). A list the
// store already has, or a forged one, is passed over; an unreachable directory fails.
static uint32_t StoreUpdateCrls(Session &session)
{
    const std::lock_guard lock(session.Mutex());
    // Having no directory is not an error: there is nothing to fetch, so the update counts as
    // done.
    if (session.LdapPath().empty())
        return VCERT_OK;
    const std::vector<Bytes> lists =
        LdapDirectoryValues(session.LdapPath(), "(certificateRevocationList;binary=*)",
                            "certificateRevocationList;binary");
    for (const Bytes &bytes : lists) {
        // The try sits inside the loop so that one bad list does not stop the rest: with three
        // lists of which the second is forged, the first and third still reach the store and the
        // call returns VCERT_OK.
        try {
            StoreAddCrl(session, StoreCrlFromBytes(bytes).get());
        } catch (const CryptoError &e) {
            // Other codes, such as VCERT_E_LOCAL_STORE when no store is open, are passed on, as
            // the remaining lists would meet the same trouble.
            if (e.code() != VCERT_E_CRYPTO && e.code() != VCERT_E_FORMAT)
                throw;
        }
    }
    return VCERT_OK;
}

VCERT_API uint32_t VCERT_UpdateCRLs(VCERT_CONTEXT context)
{
    // SessionOf is called inside the guarded function, so its exception for a null context becomes
    // VCERT_E_PARAM instead of crossing the C boundary.
    return GuardCall("VCERT_UpdateCRLs", [&] { return StoreUpdateCrls(SessionOf(context)); });
}

// The engine check needs no session: the program asks it before it opens one.
VCERT_API uint32_t VCERT_Ctrl(VCERT_CONTEXT context, int32_t code, char *buffer, uint32_t length)
{
    return GuardCall("VCERT_Ctrl", [&] {
        if (code == VCERT_CTRL_GOST_ENGINE) {
            EnsureGostEngine();
            HashData(Bytes()); // the engine's digest answers, not only its name
            return VCERT_OK;
        }
        // Comes after the engine branch, which must work with a null context, and before the code
        // check, so a null context is reported as VCERT_E_PARAM even for an unknown code.
        SessionOf(context);
        if (code != VCERT_CTRL_UPDATE_CRLS)
            throw CryptoError(VCERT_E_NOT_SUPPORTED, "unknown control code");
        // The update produces no text, so the buffer is made an empty string first; a caller that
        // reads it finds a terminated string even if the update then fails.
        if (buffer && length)
            buffer[0] = '\0';
        return StoreUpdateCrls(SessionOf(context));
    });
}

VCERT_API uint32_t VCERT_Authorize(VCERT_CONTEXT context, const VCERT_CERT_ID *, int32_t,
                                   const VCERT_BLOB *)
{
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void, and GuardCall could not return it as a code.
    return GuardCall("VCERT_Authorize", [&]() -> uint32_t {
        // A null context is reported as VCERT_E_PARAM before the answer that the operation is not
        // supported.
        SessionOf(context);
        throw CryptoError(VCERT_E_NOT_SUPPORTED, "no crypto server");
    });
}
