#include "cms_ops.h"

#include "session.h"
#include "vcert.h"

#include <openssl/err.h>

namespace tarn::crypto {

// OpenSSL 3.0 cannot make a GOST envelope in one CMS_encrypt: each recipient's key context
// must be told the key-wrap cipher before the envelope is finished. Kuznyechik envelopes are
// not supported by the engine here; GOST 28147-89 is.
Bytes EncryptData(const std::vector<X509 *> &recipients, const Bytes &data)
{
    EnsureGostEngine();
    if (recipients.empty())
        throw CryptoError(VCERT_E_PARAM, "no recipients");
    const EVP_CIPHER *cipher = EVP_get_cipherbynid(NID_id_Gost28147_89);
    if (!cipher)
        ThrowOssl(VCERT_E_CRYPTO, "no GOST 28147-89 cipher");
    CmsPtr cms(CMS_encrypt(nullptr, nullptr, cipher, CMS_PARTIAL | CMS_BINARY));
    if (!cms)
        ThrowOssl(VCERT_E_CRYPTO, "cannot start an envelope");
    for (X509 *cert : recipients) {
        CMS_RecipientInfo *ri = CMS_add1_recipient_cert(cms.get(), cert, CMS_KEY_PARAM);
        EVP_PKEY_CTX *pctx = ri ? CMS_RecipientInfo_get0_pkey_ctx(ri) : nullptr;
        if (!pctx || EVP_PKEY_CTX_ctrl(pctx, -1, -1, EVP_PKEY_CTRL_CIPHER, NID_id_Gost28147_89,
                                       nullptr) <= 0)
            ThrowOssl(VCERT_E_CRYPTO, "cannot add a recipient");
    }
    BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (!CMS_final(cms.get(), in.get(), nullptr, CMS_BINARY))
        ThrowOssl(VCERT_E_CRYPTO, "cannot encrypt");
    return CmsToDer(cms.get());
}

static bool EnvelopeTryPair(CMS_ContentInfo *cms, const KeyPair &pair, Bytes &plain)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (CMS_decrypt(cms, pair.key.get(), pair.cert.get(), nullptr, out.get(), CMS_BINARY) != 1) {
        ERR_clear_error();
        return false;
    }
    char *bytes = nullptr;
    const long n = BIO_get_mem_data(out.get(), &bytes);
    plain.assign(bytes, bytes + n);
    return true;
}

Bytes DecryptData(const Session &session, const KeyPair *first, const Bytes &envelope)
{
    CmsPtr cms = CmsFromBytes(envelope);
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
        throw CryptoError(VCERT_E_FORMAT, "not an encrypted file");
    Bytes plain;
    if (first && EnvelopeTryPair(cms.get(), *first, plain))
        return plain;
    for (const KeyPair &pair : session.Personal().Pairs()) {
        if (&pair != first && EnvelopeTryPair(cms.get(), pair, plain))
            return plain;
    }
    throw CryptoError(VCERT_E_NO_RECIPIENT, "the file is not encrypted for an own key");
}

} // namespace tarn::crypto
