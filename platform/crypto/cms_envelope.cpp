#include "cms_ops.h"

#include "envelope_split.h"

#include "session.h"
#include "vcert.h"

#include <openssl/err.h>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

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

// The envelope of the file split from its content, when the file is in a form whose content
// can be read apart; otherwise it is read whole.
static std::optional<DetachedEnvelope> EnvelopeSplit(const std::string &path)
{
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0)
        throw CryptoError(VCERT_E_FILE, "cannot open " + path);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    BioPtr file = OpenFileBio(path);
    Bytes bytes(static_cast<size_t>(std::min(size, kEnvelopeFrameLimit)));
    if (!bytes.empty()
        && BIO_read(file.get(), bytes.data(), static_cast<int>(bytes.size()))
               != static_cast<int>(bytes.size()))
        throw CryptoError(VCERT_E_FILE, "cannot read " + path);
    return SplitEnvelope(bytes, size);
}

// The content key from the first pair that opens it. Decryption reports its failures (debug):
// without, OpenSSL answers a failed key with a random one and the content comes out as noise.
static bool EnvelopeTakeKey(const Session &session, const KeyPair *first, CMS_ContentInfo *cms)
{
    CMS_decrypt(cms, nullptr, nullptr, nullptr, nullptr, CMS_DEBUG_DECRYPT);
    const auto opens = [cms](const KeyPair &pair) {
        if (CMS_decrypt_set1_pkey(cms, pair.key.get(), pair.cert.get()) == 1)
            return true;
        ERR_clear_error();
        return false;
    };
    if (first && opens(*first))
        return true;
    for (const KeyPair &pair : session.Personal().Pairs()) {
        if (&pair != first && opens(pair))
            return true;
    }
    return false;
}

void DecryptFile(const Session &session, const KeyPair *first, const std::string &inFile,
                 const std::string &outFile)
{
    const std::optional<DetachedEnvelope> split = EnvelopeSplit(inFile);
    CmsPtr cms = CmsFromBytes(split ? split->frame : ReadFileBytes(inFile));
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
        throw CryptoError(VCERT_E_FORMAT, "not an encrypted file");
    if (!EnvelopeTakeKey(session, first, cms.get()))
        throw CryptoError(VCERT_E_NO_RECIPIENT, "the file is not encrypted for an own key");
    bool broken = false;
    BioPtr content;
    if (split)
        content = EnvelopeContentBio(OpenFileBio(inFile), split->content, &broken);
    FileWriter out(outFile);
    const int decrypted = CMS_decrypt(cms.get(), nullptr, nullptr, content.get(), out.Bio(),
                                      CMS_BINARY | CMS_DEBUG_DECRYPT);
    // A content cut short by a break in its form must not pass for the whole of it.
    if (broken)
        throw CryptoError(VCERT_E_FORMAT, "the encrypted content is damaged");
    if (decrypted != 1)
        ThrowOssl(VCERT_E_CRYPTO, "cannot decrypt the content");
    out.Commit();
}

} // namespace tarn::crypto
