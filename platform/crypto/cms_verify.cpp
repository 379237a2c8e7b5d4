/*
 * Checks the signatures of a SignedData one by one and gives a verdict for each. The content is
 * first read once, to its end, through OpenSSL's digest BIOs; only then can a signer's attributes,
 * content digest and certificate chain be checked. A bad signature or a signer without a
 * certificate is a verdict, while content that cannot be read throws.
 */
#include "cms_ops.h"

#include "session.h"
#include "vcert.h"

#include <openssl/err.h>

namespace tarn::crypto {

static int64_t VerifySigningTime(CMS_SignerInfo *si)
{
    const int index = CMS_signed_get_attr_by_NID(si, NID_pkcs9_signingTime, -1);
    if (index < 0)
        return 0;
    const ASN1_TYPE *type = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(si, index), 0);
    if (!type || (type->type != V_ASN1_UTCTIME && type->type != V_ASN1_GENERALIZEDTIME))
        return 0;
    // Both kinds of time are held in the same string type, which records its own kind, so utctime
    // serves for a GeneralizedTime too.
    return Asn1TimeToUnix(type->value.utctime);
}

// Frees the BIOs CMS_dataInit put in front of the caller's content BIO, not that one.
static void VerifyFreeChainUpTo(BIO *chain, BIO *keep)
{
    while (chain && chain != keep) {
        BIO *next = BIO_pop(chain);
        BIO_free(chain);
        chain = next;
    }
}

static bool VerifyReadThrough(BIO *chain, Bytes *content)
{
    unsigned char buffer[65536];
    for (;;) {
        const int n = BIO_read(chain, buffer, sizeof buffer);
        if (n <= 0)
            return n == 0 || BIO_eof(chain);
        if (content)
            content->insert(content->end(), buffer, buffer + n);
    }
}

// The signed attributes, the content digest, then the signer's chain.
static SignerVerdict VerifyOneSigner(const Session &session, CMS_SignerInfo *si, BIO *chain,
                                     STACK_OF(X509) * untrusted, bool checkCrls)
{
    SignerVerdict verdict;
    verdict.signingTime = VerifySigningTime(si);
    X509 *signer = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, &signer, nullptr, nullptr);
    if (!signer) {
        verdict.status = VCERT_SIG_NO_CERT;
        return verdict;
    }
    // OpenSSL only lends the certificate; the verdict outlives the CMS structure and needs a
    // reference of its own.
    X509_up_ref(signer);
    verdict.cert.reset(signer);
    // A negative count means no signed attributes: the signature is then over the content itself
    // and CMS_SignerInfo_verify_content checks it. With attributes, the first call checks the
    // signature over them and the second compares the digest they hold with the content's.
    const bool attrsOk = CMS_signed_get_attr_count(si) < 0 || CMS_SignerInfo_verify(si) > 0;
    const bool contentOk = attrsOk && CMS_SignerInfo_verify_content(si, chain) > 0;
    ERR_clear_error();
    verdict.status = contentOk ? session.ChainStatus(signer, untrusted, checkCrls) : VCERT_SIG_BAD;
    return verdict;
}

// CMS_verify gives one verdict for all signers; each signature needs its own, so the steps of
// CMS_verify are taken here signer by signer.
std::vector<SignerVerdict> VerifySigned(const Session &session, const Bytes &signature,
                                        BIO *data, bool checkCrls, Bytes *content)
{
    CmsPtr cms = CmsFromBytes(signature);
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        throw CryptoError(VCERT_E_NOT_SIGNED, "not a signature");
    const bool detached = CMS_is_detached(cms.get()) == 1;
    if (detached && !data)
        throw CryptoError(VCERT_E_PARAM, "a detached signature needs its data");
    X509StackPtr known = session.KnownCertificates();
    CMS_set1_signers_certs(cms.get(), known.get(), 0);
    X509StackPtr carried(CMS_get1_certs(cms.get()));
    // The copy and the pushes share pointers without taking references, so the loop after them
    // takes one for each entry of the new stack.
    X509StackPtr untrusted(sk_X509_dup(known.get()));
    for (int i = 0; i < sk_X509_num(carried.get()); ++i)
        sk_X509_push(untrusted.get(), sk_X509_value(carried.get(), i));
    for (int i = 0; i < sk_X509_num(untrusted.get()); ++i)
        X509_up_ref(sk_X509_value(untrusted.get(), i));
    ERR_clear_error();

    BIO *input = detached ? data : nullptr;
    // With null, OpenSSL reads the content embedded in cms.
    BIO *chain = CMS_dataInit(cms.get(), input);
    if (!chain)
        ThrowOssl(VCERT_E_CRYPTO, "cannot read the signed content");
    const bool read = VerifyReadThrough(chain, content);
    std::vector<SignerVerdict> verdicts;
    STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms.get());
    for (int i = 0; read && i < sk_CMS_SignerInfo_num(signers); ++i) {
        verdicts.push_back(VerifyOneSigner(session, sk_CMS_SignerInfo_value(signers, i), chain,
                                           untrusted.get(), checkCrls));
    }
    // Freed before the throw below, so that a failed read leaks no BIO; data stays the caller's.
    VerifyFreeChainUpTo(chain, input);
    if (!read)
        ThrowOssl(VCERT_E_FORMAT, "cannot read the signed content");
    return verdicts;
}

} // namespace tarn::crypto
