// Entry points of signatures, envelopes and hashes.

#include "vcert_guard.h"

#include "cert_record.h"
#include "cms_ops.h"

#include <cstdlib>

namespace tarn::crypto {

// Signs, verifies, encrypts, decrypts and hashes memory blobs and files for C callers. The entry
// points run their work inside GuardCall, which turns a thrown CryptoError into a result code; the
// two that release results just free memory. Work that reads the session's keys or certificates
// (signing, verifying, decrypting) holds the session's mutex, while attaching, detaching,
// encrypting, hashing and counting signatures use SessionOf only to refuse a null context.
// Verification gathers SignerVerdict values, which are then copied into a calloc'ed C result that
// the caller must hand back to the matching release call.
static void CmsFreeVerifyResult(VCERT_VERIFY_RESULT *result)
{
    // VCERT_FreeVerifyResult hands over the caller's pointer unchecked, so null has to be accepted
    // here.
    if (!result)
        return;
    for (uint32_t i = 0; i < result->count; ++i)
        FreeCertRecord(result->items[i].cert);
    // The array goes after the loop because the certificate records are reached through it.
    std::free(result->items);
    std::free(result);
}

// Every verdict becomes one entry; the call answers VCERT_E_SIGNATURE when any is not valid,
// and the result is delivered either way.
static uint32_t CmsDeliverVerdicts(std::vector<SignerVerdict> &verdicts, uint32_t mask,
                                   VCERT_VERIFY_RESULT **result)
{
    using ResultPtr = std::unique_ptr<VCERT_VERIFY_RESULT, decltype(&CmsFreeVerifyResult)>;
    // calloc zeroes count and items, so if a later step throws, the deleter finds a consistent,
    // partly filled result and releases just the entries begun so far.
    ResultPtr r(static_cast<VCERT_VERIFY_RESULT *>(std::calloc(1, sizeof(VCERT_VERIFY_RESULT))),
                &CmsFreeVerifyResult);
    if (!r)
        throw CryptoError(VCERT_E_FAIL, "out of memory");
    // The extra element keeps the request above zero when there are no verdicts; calloc of nothing
    // may return null, which would be taken for lack of memory.
    r->items = static_cast<VCERT_SIGN_STATUS *>(
        std::calloc(verdicts.size() + 1, sizeof(VCERT_SIGN_STATUS)));
    if (!r->items)
        throw CryptoError(VCERT_E_FAIL, "out of memory");
    // An empty verdict list starts as false, so a message that yields no signers ends as
    // VCERT_E_SIGNATURE with a count of 0, not as success.
    bool allValid = !verdicts.empty();
    for (SignerVerdict &v : verdicts) {
        VCERT_SIGN_STATUS &item = r->items[r->count++];
        item.status = v.status;
        item.signingTime = v.signingTime;
        // The valid flag follows the signer's own verdict, with no second chain check as
        // SessionRecord does. Without a certificate the entry keeps the null that calloc left.
        if (v.cert)
            item.cert = MakeCertRecord(v.cert.get(), mask,
                                       v.status == VCERT_SIG_VALID ? VCERT_CERT_VALID : 0);
        allValid = allValid && v.status == VCERT_SIG_VALID;
    }
    *result = r.release();
    // With three signers of which the second is not valid, the caller gets count 3 and
    // VCERT_E_SIGNATURE, and still owns the result and must free it.
    return allValid ? VCERT_OK : VCERT_E_SIGNATURE;
}

// Optional file names count as absent both when null and when empty, the same two cases
// RequiredText refuses for mandatory ones.
static bool CmsHasText(const char *text)
{
    return text && *text;
}

} // namespace tarn::crypto

using namespace tarn::crypto;

VCERT_API uint32_t VCERT_SignMem(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                                 const VCERT_BLOB *data, VCERT_BLOB *signature)
{
    // The signature made here is always detached and always new: SignData gets no existing
    // message, and its detached argument is fixed to true, whatever params->flags says about
    // VCERT_DETACHED.
    return GuardCall("VCERT_SignMem", [&] {
        if (!params)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        Session &session = SessionOf(context);
        // Taken before session.Own, so the key pair it looks up and the signing that uses it fall
        // under one lock.
        const std::lock_guard lock(session.Mutex());
        // FromBlob refuses a null pointer with a nonzero length, but null with length 0 passes as
        // empty content.
        const Bytes der = SignData(session, session.Own(&params->own), FromBlob(data), nullptr,
                                   true, params->flags & VCERT_CHECK_CRL);
        ToBlob(der, signature);
        return VCERT_OK;
    });
}

// dataFile with no signedFile: a new signature; with signedFile: a signature added to it.
// Detached when the flags say so, otherwise the content goes inside.
VCERT_API uint32_t VCERT_SignFile(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                                  const char *dataFile, const char *signedFile, const char *outFile)
{
    return GuardCall("VCERT_SignFile", [&] {
        if (!params)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        Session &session = SessionOf(context);
        // Checked before anything is read or signed, so a missing output name fails before the key
        // is used.
        const std::string out = RequiredText(outFile);
        const Bytes data = CmsHasText(dataFile) ? ReadFileBytes(dataFile) : Bytes();
        const Bytes existing = CmsHasText(signedFile) ? ReadFileBytes(signedFile) : Bytes();
        // The names are tested, not the bytes: an existing file of zero length also reads as empty
        // Bytes, yet it was given.
        if (!CmsHasText(dataFile) && !CmsHasText(signedFile))
            throw CryptoError(VCERT_E_PARAM, "nothing to sign");
        // The input files are read before this point, so other calls on the session do not wait
        // for those reads.
        const std::lock_guard lock(session.Mutex());
        // Null tells SignData to start a new message. The choice depends on the name being given,
        // so an empty signed file is still passed on as an existing message.
        const Bytes der = SignData(session, session.Own(&params->own), data,
                                   CmsHasText(signedFile) ? &existing : nullptr,
                                   params->flags & VCERT_DETACHED, params->flags & VCERT_CHECK_CRL);
        // Reached only when SignData has returned, so a failed signing does not touch the output
        // file.
        WriteFileBytes(out, der);
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_VerifyMem(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                                   const VCERT_BLOB *data, const VCERT_BLOB *signature,
                                   VCERT_VERIFY_RESULT **result)
{
    return GuardCall("VCERT_VerifyMem", [&] {
        // Both are checked before the result is cleared; from then on, a call that throws leaves
        // the caller a null result with nothing to free.
        if (!params || !result)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        *result = nullptr;
        Session &session = SessionOf(context);
        const Bytes content = FromBlob(data);
        // The memory BIO reads content in place without copying it. content is declared first and
        // so destroyed last, and it must not change while input is in use.
        BioPtr input(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
        if (!input)
            ThrowOssl(VCERT_E_FAIL, "out of memory");
        const std::lock_guard lock(session.Mutex());
        // The last argument is null because the caller already holds the content and needs no copy
        // back.
        std::vector<SignerVerdict> verdicts = VerifySigned(
            session, FromBlob(signature), input.get(), params->flags & VCERT_CHECK_CRL, nullptr);
        return CmsDeliverVerdicts(verdicts, params->mask, result);
    });
}

VCERT_API uint32_t VCERT_VerifyFile(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                                    const char *dataFile, const char *signedFile,
                                    const char *outFile, VCERT_VERIFY_RESULT **result)
{
    return GuardCall("VCERT_VerifyFile", [&] {
        if (!params || !result)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        *result = nullptr;
        Session &session = SessionOf(context);
        const Bytes signature = ReadFileBytes(RequiredText(signedFile));
        // Both the flag and a name are needed. With the flag alone, or a name alone, data stays
        // null and VerifySigned gets just the signed message itself.
        const bool detached = (params->flags & VCERT_DETACHED) && CmsHasText(dataFile);
        // The signed file streams through the digest: it may be as large as a package.
        const BioPtr data = detached ? OpenFileBio(dataFile) : BioPtr();
        Bytes content;
        const std::lock_guard lock(session.Mutex());
        // content is requested only when there is an output file to put it in; otherwise
        // VerifySigned gets null in its place.
        std::vector<SignerVerdict> verdicts =
            VerifySigned(session, signature, data.get(), params->flags & VCERT_CHECK_CRL,
                         CmsHasText(outFile) ? &content : nullptr);
        // Written before the verdicts become a return code, so an output file can exist alongside
        // VCERT_E_SIGNATURE; callers must judge by the code and the entries, not by the file.
        if (CmsHasText(outFile))
            WriteFileBytes(outFile, content);
        return CmsDeliverVerdicts(verdicts, params->mask, result);
    });
}

// The context is ignored: no session is looked up or locked.
VCERT_API uint32_t VCERT_FreeVerifyResult(VCERT_CONTEXT, VCERT_VERIFY_RESULT *result)
{
    CmsFreeVerifyResult(result);
    return VCERT_OK;
}

VCERT_API uint32_t VCERT_SignedInfoFile(VCERT_CONTEXT context, const char *file,
                                        VCERT_SIGNED_INFO **info)
{
    return GuardCall("VCERT_SignedInfoFile", [&] {
        if (!info)
            throw CryptoError(VCERT_E_PARAM, "no output");
        *info = nullptr;
        SessionOf(context);
        bool detached = false;
        const int count = SignatureCountOfFile(RequiredText(file), &detached);
        // Zero and negative counts both end here, which also makes the cast to uint32_t below
        // lossless.
        if (count <= 0)
            throw CryptoError(VCERT_E_NOT_SIGNED, "no signature");
        // A plain pointer is enough, as nothing between this allocation and the hand-over to the
        // caller can throw once the null check has passed.
        auto *r = static_cast<VCERT_SIGNED_INFO *>(std::calloc(1, sizeof(VCERT_SIGNED_INFO)));
        if (!r)
            throw CryptoError(VCERT_E_FAIL, "out of memory");
        r->count = static_cast<uint32_t>(count);
        r->detached = detached ? 1 : 0;
        *info = r;
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_FreeSignedInfoResult(VCERT_CONTEXT, VCERT_SIGNED_INFO *info)
{
    // The structure is a single block with no records hanging off it, so one free releases all of
    // it.
    std::free(info);
    return VCERT_OK;
}

VCERT_API uint32_t VCERT_AttachSignFile(VCERT_CONTEXT context, const char *file,
                                        const char *signatureFile, const char *outFile)
{
    return GuardCall("VCERT_AttachSignFile", [&] {
        SessionOf(context);
        const Bytes data = ReadFileBytes(RequiredText(file));
        const Bytes signature = ReadFileBytes(RequiredText(signatureFile));
        WriteFileBytes(RequiredText(outFile), AttachSignature(data, signature));
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_DetachSignFile(VCERT_CONTEXT context, const char *signedFile,
                                        const char *contentFile, const char *signatureFile)
{
    return GuardCall("VCERT_DetachSignFile", [&] {
        SessionOf(context);
        Bytes content;
        const Bytes signature = DetachSignature(ReadFileBytes(RequiredText(signedFile)), &content);
        // Both names are checked before the first write, so a missing signature name cannot leave
        // a content file written on its own.
        const std::string contentPath = RequiredText(contentFile);
        const std::string signaturePath = RequiredText(signatureFile);
        WriteFileBytes(contentPath, content);
        WriteFileBytes(signaturePath, signature);
        return VCERT_OK;
    });
}

static std::vector<X509Ptr> CmsRecipientCerts(uint32_t count, const VCERT_CERT *const *recipients)
{
    if (count == 0 || !recipients)
        throw CryptoError(VCERT_E_PARAM, "no recipients");
    std::vector<X509Ptr> certs;
    for (uint32_t i = 0; i < count; ++i) {
        const VCERT_CERT *r = recipients[i];
        // One unusable record fails the whole call, so an envelope is never made that silently
        // leaves out a requested recipient.
        if (!r || !r->der.data)
            throw CryptoError(VCERT_E_PARAM, "a recipient record without its certificate");
        // The certificate is parsed afresh from the record's DER bytes, so the returned list does
        // not depend on the caller's records.
        X509Ptr cert = X509FromBytes(Bytes(r->der.data, r->der.data + r->der.length));
        if (!cert)
            throw CryptoError(VCERT_E_FORMAT, "a recipient record with a damaged certificate");
        certs.push_back(std::move(cert));
    }
    return certs;
}

static Bytes CmsEncryptFor(uint32_t count, const VCERT_CERT *const *recipients, const char *inFile)
{
    // certs owns the certificates and raw only borrows them, so certs has to live until
    // EncryptData returns. Recipients are also checked before the input file is read.
    const std::vector<X509Ptr> certs = CmsRecipientCerts(count, recipients);
    std::vector<X509 *> raw;
    for (const X509Ptr &cert : certs)
        raw.push_back(cert.get());
    return EncryptData(raw, ReadFileBytes(RequiredText(inFile)));
}

VCERT_API uint32_t VCERT_EncryptFile(VCERT_CONTEXT context, const VCERT_ENCRYPT_PARAMS *params,
                                     const char *inFile, const char *outFile)
{
    return GuardCall("VCERT_EncryptFile", [&] {
        if (!params)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        SessionOf(context);
        const std::string out = RequiredText(outFile);
        WriteFileBytes(out, CmsEncryptFor(params->count, params->recipients, inFile));
        return VCERT_OK;
    });
}

// An envelope does not name its sender (GOST key transport uses a one-time key), so *sender
// stays null.
VCERT_API uint32_t VCERT_DecryptFile(VCERT_CONTEXT context, const VCERT_DECRYPT_PARAMS *params,
                                     const char *inFile, VCERT_CERT **sender, const char *outFile)
{
    return GuardCall("VCERT_DecryptFile", [&] {
        // Cleared before the context is checked, so the caller finds null even when the call
        // fails.
        if (sender)
            *sender = nullptr;
        Session &session = SessionOf(context);
        const std::string in = RequiredText(inFile);
        const std::string out = RequiredText(outFile);
        const std::lock_guard lock(session.Mutex());
        // Without params no lookup is made and DecryptFile receives null. The pair found belongs
        // to the session, so the lookup and its use share one lock.
        const KeyPair *first =
            params ? session.Personal().Find(params->own.issuer, params->own.serial) : nullptr;
        DecryptFile(session, first, in, out);
        return VCERT_OK;
    });
}

// One envelope serves every context: its recipients may hold GOST 2001 and 2012 keys side by
// side, so each context's result is the envelope's.
VCERT_API uint32_t VCERT_ContainerEncryptFile(const VCERT_CONTEXT *contexts,
                                              const VCERT_CONTAINER_PARAMS *params,
                                              const char *inFile, uint32_t *results,
                                              const char *outFile)
{
    return GuardCall("VCERT_ContainerEncryptFile", [&] {
        if (!contexts || !params || !results)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        // The contexts are only checked for null, ahead of any encryption; they add nothing to the
        // envelope.
        for (uint32_t i = 0; i < params->contextCount; ++i)
            SessionOf(contexts[i]);
        const std::string out = RequiredText(outFile);
        WriteFileBytes(out, CmsEncryptFor(params->count, params->recipients, inFile));
        // Filled only after the file is written, so on failure the array keeps what the caller had
        // in it.
        for (uint32_t i = 0; i < params->contextCount; ++i)
            results[i] = VCERT_OK;
        return VCERT_OK;
    });
}

VCERT_API uint32_t VCERT_ContainerDecryptFile(const VCERT_CONTEXT *contexts,
                                              const VCERT_CONTAINER_PARAMS *params,
                                              const char *inFile, uint32_t *results,
                                              VCERT_CERT **sender, const char *outFile)
{
    return GuardCall("VCERT_ContainerDecryptFile", [&] {
        if (!contexts || !params || !results || params->contextCount == 0)
            throw CryptoError(VCERT_E_PARAM, "no parameters");
        if (sender)
            *sender = nullptr;
        const std::string in = RequiredText(inFile);
        const std::string out = RequiredText(outFile);
        // Contexts are tried in order until one decrypts. With three contexts where the first has
        // no matching key and the second succeeds, the third is not tried and all three results
        // become VCERT_OK.
        for (uint32_t i = 0; i < params->contextCount; ++i) {
            Session &session = SessionOf(contexts[i]);
            // The lock lasts for one pass of the loop, so two sessions are never held together and
            // calls listing the same contexts in different orders cannot block each other.
            const std::lock_guard lock(session.Mutex());
            // own runs parallel to contexts, so when given it must hold contextCount entries.
            const VCERT_CERT_ID *id = params->own ? &params->own[i] : nullptr;
            const KeyPair *first = id ? session.Personal().Find(id->issuer, id->serial) : nullptr;
            try {
                DecryptFile(session, first, in, out);
            } catch (const CryptoError &e) {
                // Only a missing recipient means that another context may do better; any other
                // error ends the call at once.
                if (e.code() != VCERT_E_NO_RECIPIENT)
                    throw;
                continue;
            }
            for (uint32_t j = 0; j < params->contextCount; ++j)
                results[j] = VCERT_OK;
            return VCERT_OK;
        }
        throw CryptoError(VCERT_E_NO_RECIPIENT, "the file is not encrypted for an own key");
    });
}

VCERT_API uint32_t VCERT_HashFile(VCERT_CONTEXT context, const char *file, VCERT_BLOB *hash)
{
    return GuardCall("VCERT_HashFile", [&] {
        SessionOf(context);
        ToBlob(HashFile(RequiredText(file)), hash);
        return VCERT_OK;
    });
}
