#pragma once

// Private to the crypto layer: CMS SignedData and EnvelopedData over a session's stores.
// Every function throws CryptoError with the result code the entry point answers.

#include "ossl_util.h"

#include <vector>

namespace tarn::crypto {

class Session;
struct KeyPair;

// Adds one signature over data. existing: a signature (detached) or signed file (attached)
// to add to; null for a new one. Returns the DER of the SignedData.
Bytes SignData(const Session &session, const KeyPair &signer, const Bytes &data,
               const Bytes *existing, bool detached, bool withChain);

struct SignerVerdict
{
    uint32_t status = 0;
    int64_t signingTime = 0;
    X509Ptr cert;
};

// One verdict per signature. data: the content of a detached signature, null when attached;
// content receives the signed content when not null.
std::vector<SignerVerdict> VerifySigned(const Session &session, const Bytes &signature,
                                        const Bytes *data, bool checkCrls, Bytes *content);
// The number of signatures; 0 when the bytes are no SignedData.
int SignatureCount(const Bytes &bytes, bool *detached);
Bytes AttachSignature(const Bytes &data, const Bytes &signature);
// Returns the detached signature; content receives the content.
Bytes DetachSignature(const Bytes &signedBytes, Bytes *content);

// An EnvelopedData (GOST 28147-89) for every recipient, GOST 2001 and 2012 keys mixed.
Bytes EncryptData(const std::vector<X509 *> &recipients, const Bytes &data);
// Tries first (may be null), then every own pair. Throws VCERT_E_NO_RECIPIENT.
Bytes DecryptData(const Session &session, const KeyPair *first, const Bytes &envelope);

// GOST R 34.11-2012 (256 bit) of a file's bytes.
Bytes HashData(const Bytes &data);

} // namespace tarn::crypto
