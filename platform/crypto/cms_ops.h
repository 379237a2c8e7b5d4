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

// One verdict per signature. data: the content of a detached signature, read through to its
// end (a file streams); null when attached. content receives the signed content when not null.
std::vector<SignerVerdict> VerifySigned(const Session &session, const Bytes &signature,
                                        BIO *data, bool checkCrls, Bytes *content);
// The number of signatures in the file; 0 when it holds no SignedData (DER). Reads no more of
// a file that is not one than its first element claims.
int SignatureCountOfFile(const std::string &path, bool *detached);
Bytes AttachSignature(const Bytes &data, const Bytes &signature);
// Returns the detached signature; content receives the content.
Bytes DetachSignature(const Bytes &signedBytes, Bytes *content);

// An EnvelopedData (GOST 28147-89) for every recipient, GOST 2001 and 2012 keys mixed.
Bytes EncryptData(const std::vector<X509 *> &recipients, const Bytes &data);
// Decrypts the envelope in inFile into outFile (replaced whole, readable by its owner alone).
// The encrypted content streams from the file to the file: only the envelope's frame is held
// in memory, in DER and in BER of indefinite length alike (envelope_split.h), unless the file
// is in a form whose content cannot be read apart (PEM, attributes after the content), which
// is read whole. The key: first
// (may be null), then every own pair. Throws VCERT_E_FORMAT, VCERT_E_NO_RECIPIENT.
void DecryptFile(const Session &session, const KeyPair *first, const std::string &inFile,
                 const std::string &outFile);

// GOST R 34.11-2012 (256 bit) of bytes, of a file's bytes (read in pieces).
Bytes HashData(const Bytes &data);
Bytes HashFile(const std::string &path);

} // namespace tarn::crypto
