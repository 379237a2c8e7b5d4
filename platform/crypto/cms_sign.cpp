/*
 * Makes and rearranges CMS signatures and computes GOST hashes. Signing starts from a fresh
 * SignedData or a parsed one, adds one signer without signing yet, puts in the certificates, then
 * writes that signer's attributes and signature over a digest computed here. The content is
 * embedded last, since the signature depends only on its digest. Attaching and detaching move the
 * content in or out and leave the signers as they are.
 */
#include "cms_ops.h"

#include "session.h"
#include "vcert.h"

#include <openssl/err.h>

namespace tarn::crypto {

static Bytes SignDigest(const EVP_MD *md, const unsigned char *data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data, size, digest, &length, md, nullptr))
        ThrowOssl(VCERT_E_CRYPTO, "cannot hash the data");
    return Bytes(digest, digest + length);
}

static void SignAddCertOnce(CMS_ContentInfo *cms, X509 *cert)
{
    // With no certificates the stack is null, sk_X509_num answers -1 and the loop does not run.
    // X509_cmp compares certificates, not pointers, so a second signature by the same signer finds
    // the copy parsed from the file; OpenSSL wants a certificate added to one structure only once.
    X509StackPtr present(CMS_get1_certs(cms));
    for (int i = 0; i < sk_X509_num(present.get()); ++i) {
        if (X509_cmp(sk_X509_value(present.get(), i), cert) == 0)
            return;
    }
    if (!CMS_add1_cert(cms, cert))
        ThrowOssl(VCERT_E_CRYPTO, "cannot add a certificate to the signature");
}

// The issuers of the signer as far as the session knows them, root excluded.
static void SignAddChain(const Session &session, CMS_ContentInfo *cms, X509 *cert)
{
    X509StackPtr known = session.KnownCertificates();
    X509 *current = cert;
    // For a signer issued by A, A by B and B by root R, A and B are added and the walk ends at R.
    // The bound of 8 stops it when certificates issue each other in a circle.
    for (int depth = 0; depth < 8 && X509_check_issued(current, current) != X509_V_OK; ++depth) {
        X509 *issuer = nullptr;
        for (int i = 0; i < sk_X509_num(known.get()) && !issuer; ++i) {
            X509 *candidate = sk_X509_value(known.get(), i);
            if (X509_check_issued(candidate, current) == X509_V_OK)
                issuer = candidate;
        }
        // An issuer the session does not know is no error: the signature then carries a shorter
        // chain.
        if (!issuer || X509_check_issued(issuer, issuer) == X509_V_OK)
            break;
        SignAddCertOnce(cms, issuer);
        current = issuer;
    }
}

static CmsPtr SignStart(const Bytes *existing)
{
    if (existing) {
        CmsPtr cms = CmsFromBytes(*existing);
        if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
            throw CryptoError(VCERT_E_FORMAT, "not a signature");
        return cms;
    }
    // CMS_PARTIAL keeps the structure open for a signer. It starts detached even for an attached
    // signature; SignData embeds the content after signing.
    CmsPtr cms(
        CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | CMS_BINARY | CMS_DETACHED));
    if (!cms)
        ThrowOssl(VCERT_E_CRYPTO, "cannot start a signature");
    return cms;
}

static void SignSignerInfo(CMS_SignerInfo *si, const EVP_MD *md, const unsigned char *content,
                           size_t contentSize)
{
    const Bytes digest = SignDigest(md, content, contentSize);
    // CMS_SignerInfo_sign signs the encoded attributes, not the content, so both must be in place
    // before it; the digest attribute ties the signature to the content.
    if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                     OBJ_nid2obj(NID_pkcs7_data), -1) ||
        !CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                     digest.data(), static_cast<int>(digest.size())) ||
        CMS_SignerInfo_sign(si) <= 0)
        ThrowOssl(VCERT_E_CRYPTO, "cannot sign");
}

// Signing goes by hand rather than through CMS_final: CMS_final would sign every signer of
// an existing SignedData again (it has no keys for them), and the digest of a GOST 2001 signer
// cannot be reused for a GOST 2012 one. So the content digest is put in place here and only
// the new signer's attributes are signed.
Bytes SignData(const Session &session, const KeyPair &signer, const Bytes &data,
               const Bytes *existing, bool detached, bool withChain)
{
    CmsPtr cms = SignStart(existing);
    const unsigned char *content = data.data();
    size_t contentSize = data.size();
    ASN1_OCTET_STRING **embedded = CMS_get0_content(cms.get());
    // A signed file that carries its content is signed over that content, and data is not looked
    // at. In a detached signature *embedded is null and data is hashed.
    if (existing && embedded && *embedded) {
        content = ASN1_STRING_get0_data(*embedded);
        contentSize = static_cast<size_t>(ASN1_STRING_length(*embedded));
    }
    int mdNid = NID_undef;
    if (EVP_PKEY_get_default_digest_nid(signer.key.get(), &mdNid) <= 0)
        ThrowOssl(VCERT_E_CRYPTO, "no digest for the signer's key");
    const EVP_MD *md = EVP_get_digestbynid(mdNid);
    // The signer belongs to cms and must not be freed here. CMS_PARTIAL leaves it unsigned for
    // SignSignerInfo, and CMS_NOCERTS leaves its certificate to SignAddCertOnce, which copes with
    // one already present.
    CMS_SignerInfo *si =
        md ? CMS_add1_signer(cms.get(), signer.cert.get(), signer.key.get(), md,
                             CMS_PARTIAL | CMS_BINARY | CMS_NOCERTS | CMS_NOSMIMECAP)
           : nullptr;
    if (!si)
        ThrowOssl(VCERT_E_CRYPTO, "cannot add the signer");
    SignAddCertOnce(cms.get(), signer.cert.get());
    if (withChain)
        SignAddChain(session, cms.get(), signer.cert.get());
    SignSignerInfo(si, md, content, contentSize);
    // An existing signature keeps its form, whatever detached says. CMS_set_detached with 0
    // creates the string that CMS_get0_content then points to, so it must come first.
    if (!existing && !detached) {
        if (!CMS_set_detached(cms.get(), 0) ||
            !ASN1_OCTET_STRING_set(*CMS_get0_content(cms.get()), data.data(),
                                   static_cast<int>(data.size())))
            ThrowOssl(VCERT_E_CRYPTO, "cannot embed the content");
    }
    return CmsToDer(cms.get());
}

int SignatureCountOfFile(const std::string &path, bool *detached)
{
    BioPtr file = OpenFileBio(path);
    CmsPtr cms(d2i_CMS_bio(file.get(), nullptr));
    // A file that is not CMS is an ordinary answer of 0, so the parser's errors must not stay in
    // OpenSSL's queue. With 0, *detached is left untouched.
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return 0;
    if (detached)
        *detached = CMS_is_detached(cms.get()) == 1;
    return sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get()));
}

Bytes AttachSignature(const Bytes &data, const Bytes &signature)
{
    CmsPtr cms = CmsFromBytes(signature);
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        throw CryptoError(VCERT_E_FORMAT, "not a signature");
    // Content already inside is replaced.
    if (!CMS_set_detached(cms.get(), 0) ||
        !ASN1_OCTET_STRING_set(*CMS_get0_content(cms.get()), data.data(),
                               static_cast<int>(data.size())))
        ThrowOssl(VCERT_E_CRYPTO, "cannot embed the content");
    return CmsToDer(cms.get());
}

Bytes DetachSignature(const Bytes &signedBytes, Bytes *content)
{
    CmsPtr cms = CmsFromBytes(signedBytes);
    ASN1_OCTET_STRING **embedded = CMS_get0_content(cms.get());
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || !embedded || !*embedded)
        throw CryptoError(VCERT_E_NOT_SIGNED, "no signed content inside");
    const unsigned char *data = ASN1_STRING_get0_data(*embedded);
    // Copied before CMS_set_detached, which frees the string that data points into. content must
    // not be null.
    content->assign(data, data + ASN1_STRING_length(*embedded));
    if (!CMS_set_detached(cms.get(), 1))
        ThrowOssl(VCERT_E_CRYPTO, "cannot detach the content");
    return CmsToDer(cms.get());
}

static const EVP_MD *SignGostDigest()
{
    EnsureGostEngine();
    const EVP_MD *md = EVP_get_digestbynid(NID_id_GostR3411_2012_256);
    if (!md)
        ThrowOssl(VCERT_E_CRYPTO, "no GOST digest");
    return md;
}

Bytes HashData(const Bytes &data)
{
    return SignDigest(SignGostDigest(), data.data(), data.size());
}

Bytes HashFile(const std::string &path)
{
    const EVP_MD *md = SignGostDigest();
    BioPtr file = OpenFileBio(path);
    MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || !EVP_DigestInit_ex(context.get(), md, nullptr))
        ThrowOssl(VCERT_E_CRYPTO, "cannot hash the data");
    Bytes buffer(1 << 16);
    for (;;) {
        const int n = BIO_read(file.get(), buffer.data(), static_cast<int>(buffer.size()));
        // Zero or less can mean the end or a failure; BIO_eof tells them apart, so a read error
        // does not pass for the hash of a shorter file. A file of 100000 bytes comes as 65536,
        // 34464 and then 0.
        if (n <= 0) {
            if (!BIO_eof(file.get()))
                throw CryptoError(VCERT_E_FILE, "cannot read " + path);
            break;
        }
        if (!EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)))
            ThrowOssl(VCERT_E_CRYPTO, "cannot hash the data");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &length))
        ThrowOssl(VCERT_E_CRYPTO, "cannot hash the data");
    return Bytes(digest, digest + length);
}

} // namespace tarn::crypto
