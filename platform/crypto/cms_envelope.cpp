#include "cms_ops.h"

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

// The frame of a DER envelope whose encrypted content can be read straight from the file:
// the envelope re-encoded without its content, and where that content lies in the file.
struct DetachedEnvelope
{
    Bytes frame;
    uint64_t contentOffset = 0;
};

// One DER element: its tag, where its header starts, where its content starts and how long
// that is.
struct DerItem
{
    unsigned char tag = 0;
    uint64_t start = 0;
    uint64_t content = 0;
    uint64_t length = 0;
    uint64_t End() const { return content + length; }
};

// The header at pos, when it is DER with a low tag number and a definite length and lies in
// the bytes read. The content may run past them.
static bool EnvelopeDerItem(const Bytes &bytes, uint64_t pos, DerItem &item)
{
    if (pos + 2 > bytes.size() || (bytes[pos] & 0x1F) == 0x1F)
        return false;
    item.tag = bytes[pos];
    item.start = pos;
    uint64_t p = pos + 2;
    const unsigned char first = bytes[pos + 1];
    if (first < 0x80) {
        item.length = first;
    } else {
        const unsigned count = first & 0x7F;
        if (count == 0 || count > 8 || p + count > bytes.size())
            return false;
        item.length = 0;
        for (unsigned i = 0; i < count; ++i)
            item.length = (item.length << 8) | bytes[p++];
    }
    item.content = p;
    return item.length <= UINT64_MAX - p;
}

static bool EnvelopeNext(const Bytes &bytes, uint64_t pos, unsigned char tag, DerItem &item)
{
    return EnvelopeDerItem(bytes, pos, item) && item.tag == tag;
}

static void EnvelopeAppendWrapped(Bytes &out, unsigned char tag, const Bytes &body)
{
    out.push_back(tag);
    const uint64_t length = body.size();
    if (length < 0x80) {
        out.push_back(static_cast<unsigned char>(length));
    } else {
        unsigned count = 0;
        for (uint64_t rest = length; rest; rest >>= 8)
            ++count;
        out.push_back(static_cast<unsigned char>(0x80 | count));
        for (unsigned i = count; i-- > 0;)
            out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    out.insert(out.end(), body.begin(), body.end());
}

static Bytes EnvelopeSlice(const Bytes &bytes, uint64_t from, uint64_t to)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// An envelope's frame is small beside its content: recipients and algorithms.
static constexpr uint64_t kEnvelopeFrameLimit = 1 << 20;

// ContentInfo { envelopedData, [0] EnvelopedData { version, [0] originatorInfo OPTIONAL,
// recipientInfos, EncryptedContentInfo { type, algorithm, [0] IMPLICIT encryptedContent } } },
// the content last in the file; anything else is read whole.
static std::optional<DetachedEnvelope> EnvelopeSplit(const std::string &path)
{
    static const Bytes kEnvelopedOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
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

    DerItem outer, type, explicit0, envelope, item, info0, algorithm, content;
    if (!EnvelopeNext(bytes, 0, 0x30, outer) || outer.End() != size
        || !EnvelopeNext(bytes, outer.content, 0x06, type)
        || EnvelopeSlice(bytes, type.content, std::min<uint64_t>(type.End(), bytes.size()))
               != kEnvelopedOid
        || !EnvelopeNext(bytes, type.End(), 0xA0, explicit0) || explicit0.End() != size
        || !EnvelopeNext(bytes, explicit0.content, 0x30, envelope) || envelope.End() != size
        || !EnvelopeNext(bytes, envelope.content, 0x02, item)
        || !EnvelopeDerItem(bytes, item.End(), item))
        return std::nullopt;
    if (item.tag == 0xA0 && !EnvelopeDerItem(bytes, item.End(), item)) // originatorInfo
        return std::nullopt;
    DerItem encrypted;
    if (item.tag != 0x31 || !EnvelopeNext(bytes, item.End(), 0x30, encrypted)
        || encrypted.End() != size || !EnvelopeNext(bytes, encrypted.content, 0x06, info0)
        || !EnvelopeNext(bytes, info0.End(), 0x30, algorithm)
        || !EnvelopeNext(bytes, algorithm.End(), 0x80, content) || content.End() != size)
        return std::nullopt;

    Bytes encryptedInfo = EnvelopeSlice(bytes, encrypted.content, content.start);
    Bytes envelopeBody = EnvelopeSlice(bytes, envelope.content, encrypted.start);
    EnvelopeAppendWrapped(envelopeBody, 0x30, encryptedInfo);
    Bytes explicitBody;
    EnvelopeAppendWrapped(explicitBody, 0x30, envelopeBody);
    Bytes outerBody = EnvelopeSlice(bytes, outer.content, explicit0.start);
    EnvelopeAppendWrapped(outerBody, 0xA0, explicitBody);
    DetachedEnvelope split;
    EnvelopeAppendWrapped(split.frame, 0x30, outerBody);
    split.contentOffset = content.content;
    return split;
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
    BioPtr content;
    if (split) {
        content = OpenFileBio(inFile);
        if (BIO_seek(content.get(), static_cast<long>(split->contentOffset)) != 0)
            throw CryptoError(VCERT_E_FILE, "cannot read " + inFile);
    }
    FileWriter out(outFile);
    if (CMS_decrypt(cms.get(), nullptr, nullptr, content.get(), out.Bio(),
                    CMS_BINARY | CMS_DEBUG_DECRYPT)
        != 1)
        ThrowOssl(VCERT_E_CRYPTO, "cannot decrypt the content");
    out.Commit();
}

} // namespace tarn::crypto
