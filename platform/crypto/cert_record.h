#pragma once

// Private to the crypto layer: what the layer reads from a certificate, and the C records
// (VCERT_CERT) it hands out. Records own their memory; FreeCertRecord releases one.

#include "ossl_util.h"

#include <string>

struct VCERT_CERT;

namespace tarn::crypto {

// The owner identifier: the subject's commonName; the whole subject (RFC 2253) when it has none.
std::string OwnerIdentifier(X509 *cert);
// The key identifier: the subject key identifier extension in upper-case hex; without one,
// the SHA-1 of the subject public key bits (the method of RFC 5280, 4.2.1.2), likewise.
std::string KeyIdentifier(X509 *cert);
std::string AlgorithmName(X509 *cert);
// Surname and initials ("Petrov I.S.") from surname and givenName; else the commonName.
std::string PersonName(X509 *cert);
// True when the certificate is the one the two identifiers name.
bool MatchesId(X509 *cert, const char *issuer, const char *serial);

// A new record with the fields of mask; flags as given. Throws CryptoError on memory failure.
VCERT_CERT *MakeCertRecord(X509 *cert, uint32_t mask, uint32_t flags);
void FreeCertRecord(VCERT_CERT *record);

struct CertRecordDeleter
{
    void operator()(VCERT_CERT *r) const { FreeCertRecord(r); }
};
using CertRecordPtr = std::unique_ptr<VCERT_CERT, CertRecordDeleter>;

} // namespace tarn::crypto
