/*
 * Turns an OpenSSL certificate into a VCERT_CERT, a C record whose strings and buffers come from
 * malloc. The helpers each derive one text from the certificate; MakeCertRecord copies those the
 * mask selects into a zeroed record, together with the issuer and serial that MatchesId compares.
 * While it is being filled, the record is held by a CertRecordPtr, so an exception hands it
 * half-built to FreeCertRecord. A pointer field added to the record therefore has to start as null
 * and be released there as well.
 */
#include "cert_record.h"

#include "vcert.h"

#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>

namespace tarn::crypto {

// Returns the first entry of the given type as UTF-8; further entries of the same type are
// ignored. An empty string stands both for a missing entry and for one that cannot be converted,
// so callers test empty() to choose their fallback.
static std::string CertNameEntry(const X509_NAME *name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, data);
    if (n < 0)
        return {};
    std::string text(reinterpret_cast<char *>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return text;
}

static std::string CertHexUpper(const unsigned char *data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte goes first: 0xA5 gives "A5", and a 20-byte digest gives 40
        // characters.
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string OwnerIdentifier(X509 *cert)
{
    std::string cn = CertNameEntry(X509_get_subject_name(cert), NID_commonName);
    return cn.empty() ? NameText(X509_get_subject_name(cert)) : cn;
}

std::string KeyIdentifier(X509 *cert)
{
    if (const ASN1_OCTET_STRING *ski = X509_get0_subject_key_id(cert))
        return CertHexUpper(ASN1_STRING_get0_data(ski),
                            static_cast<size_t>(ASN1_STRING_length(ski)));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!X509_pubkey_digest(cert, EVP_sha1(), md, &size))
        return {};
    return CertHexUpper(md, size);
}

std::string AlgorithmName(X509 *cert)
{
    const EVP_PKEY *key = X509_get0_pubkey(cert);
    const int id = key ? EVP_PKEY_get_base_id(key) : NID_undef;
    switch (id) {
    case NID_id_GostR3410_2001:
        return "GOST R 34.10-2001";
    case NID_id_GostR3410_2012_256:
        return "GOST R 34.10-2012 256";
    case NID_id_GostR3410_2012_512:
        return "GOST R 34.10-2012 512";
    default:
        break;
    }
    // Reached when the key could not be decoded or is of another type. The algorithm identifier is
    // readable without decoding the key; alg points into the certificate and must not be freed.
    ASN1_OBJECT *alg = nullptr;
    X509_PUBKEY_get0_param(&alg, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(cert));
    const int nid = OBJ_obj2nid(alg);
    return nid == NID_undef ? std::string("unknown") : std::string(OBJ_nid2ln(nid));
}

std::string PersonName(X509 *cert)
{
    const X509_NAME *subject = X509_get_subject_name(cert);
    const std::string surname = CertNameEntry(subject, NID_surname);
    if (surname.empty())
        return CertNameEntry(subject, NID_commonName);
    std::string result = surname;
    const std::string given = CertNameEntry(subject, NID_givenName);
    bool wordStart = true;
    for (size_t i = 0; i < given.size();) {
        const unsigned char c = static_cast<unsigned char>(given[i]);
        // The length of the UTF-8 character is read from its first byte, so an initial is never
        // cut in half: 0xD0, which starts many Cyrillic letters, shifted right by 5 is 6, hence
        // two bytes.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (given[i] == ' ') {
            wordStart = true;
        } else if (wordStart) {
            // Only the first initial gets a space before it, because after it result is longer
            // than surname: "Petrov" becomes "Petrov I." and then "Petrov I.S.".
            result += (result.size() == surname.size() ? " " : "") + given.substr(i, len) + ".";
            wordStart = false;
        }
        i += len;
    }
    return result;
}

bool MatchesId(X509 *cert, const char *issuer, const char *serial)
{
    // The comparison is on text, so issuer and serial must be in the exact form NameText and
    // SerialHex produce, as in a record made here. A null argument or an empty serial matches
    // nothing.
    return issuer && serial && *serial && NameText(X509_get_issuer_name(cert)) == issuer &&
           SerialHex(cert) == serial;
}

// Copies with malloc, not new, since FreeCertRecord releases each string with std::free. An empty
// text still yields an allocated string of one zero byte.
static char *CertDupString(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy)
        throw CryptoError(VCERT_E_FAIL, "out of memory");
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The private key usage period extension when the certificate has one; otherwise the key may
// be used as long as the certificate is valid (RFC 5280 leaves the period to the validity).
static void CertKeyPeriod(X509 *cert, VCERT_CERT *r)
{
    // The validity dates are the defaults, and each bound of the extension replaces its own: with
    // only notAfter present, keyNotBefore stays equal to notBefore.
    r->keyNotBefore = r->notBefore;
    r->keyNotAfter = r->notAfter;
    auto *pkup = static_cast<PKEY_USAGE_PERIOD *>(
        X509_get_ext_d2i(cert, NID_private_key_usage_period, nullptr, nullptr));
    if (!pkup)
        return;
    if (pkup->notBefore)
        r->keyNotBefore = Asn1TimeToUnix(pkup->notBefore);
    if (pkup->notAfter)
        r->keyNotAfter = Asn1TimeToUnix(pkup->notAfter);
    PKEY_USAGE_PERIOD_free(pkup);
}

static void CertFillEkus(X509 *cert, VCERT_CERT *r)
{
    auto *eku = static_cast<EXTENDED_KEY_USAGE *>(
        X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
    if (!eku)
        return;
    const int n = sk_ASN1_OBJECT_num(eku);
    // One extra zeroed slot leaves the array ended by a null pointer, besides the count in
    // ekuCount.
    r->ekus = static_cast<char **>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    for (int i = 0; r->ekus && i < n; ++i) {
        char oid[128];
        OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(eku, i), 1);
        r->ekus[i] = CertDupString(oid);
        // The count grows only after its string is stored, so if a later copy throws,
        // FreeCertRecord frees exactly the strings that exist.
        r->ekuCount = static_cast<uint32_t>(i + 1);
    }
    sk_ASN1_OBJECT_pop_free(eku, ASN1_OBJECT_free);
}

// A certificate without a key usage restricts nothing; with one, envelopes need the key's
// encipherment or agreement.
static bool CertMayReceive(X509 *cert)
{
    const uint32_t usage = X509_get_key_usage(cert);
    return usage == UINT32_MAX || (usage & (KU_KEY_ENCIPHERMENT | KU_KEY_AGREEMENT)) != 0;
}

VCERT_CERT *MakeCertRecord(X509 *cert, uint32_t mask, uint32_t flags)
{
    CertRecordPtr r(static_cast<VCERT_CERT *>(std::calloc(1, sizeof(VCERT_CERT))));
    if (!r)
        throw CryptoError(VCERT_E_FAIL, "out of memory");
    // A mask of zero asks for everything; bits outside VCERT_F_ALL are dropped. The tests below
    // use this local mask, while r->mask also gets the identifier bits.
    mask = mask ? mask & VCERT_F_ALL : VCERT_F_ALL;
    r->mask = mask;
    r->flags = flags;
    if (CertMayReceive(cert))
        r->flags |= VCERT_CERT_RECIPIENT;
    // The identifiers always come: a record must be findable again.
    r->mask |= VCERT_F_IDS;
    r->issuer = CertDupString(NameText(X509_get_issuer_name(cert)));
    r->serial = CertDupString(SerialHex(cert));
    if (mask & VCERT_F_OWNER)
        r->owner = CertDupString(OwnerIdentifier(cert));
    if (mask & VCERT_F_ALGORITHM)
        r->algorithm = CertDupString(AlgorithmName(cert));
    if (mask & VCERT_F_NAME)
        r->name = CertDupString(PersonName(cert));
    if (mask & VCERT_F_KEYID)
        r->keyId = CertDupString(KeyIdentifier(cert));
    // A certificate without an organization gives an empty string here; null means that the field
    // was not requested.
    if (mask & VCERT_F_ORGANIZATION)
        r->organization =
            CertDupString(CertNameEntry(X509_get_subject_name(cert), NID_organizationName));
    // The dates are filled whatever the mask says, and before CertKeyPeriod, which copies them as
    // its defaults.
    r->notBefore = Asn1TimeToUnix(X509_get0_notBefore(cert));
    r->notAfter = Asn1TimeToUnix(X509_get0_notAfter(cert));
    CertKeyPeriod(cert, r.get());
    if (mask & VCERT_F_EKU)
        CertFillEkus(cert, r.get());
    if (mask & VCERT_F_DER) {
        const Bytes der = X509ToDer(cert);
        r->der.data = static_cast<unsigned char *>(std::malloc(der.size()));
        if (!r->der.data)
            throw CryptoError(VCERT_E_FAIL, "out of memory");
        std::memcpy(r->der.data, der.data(), der.size());
        r->der.length = static_cast<uint32_t>(der.size());
    }
    // From here the caller owns the record and has to pass it to FreeCertRecord.
    return r.release();
}

// Accepts null and partly filled records, as fields never set are null and std::free ignores
// those. The strings in ekus go before the array that points to them.
void FreeCertRecord(VCERT_CERT *r)
{
    if (!r)
        return;
    std::free(r->issuer);
    std::free(r->serial);
    std::free(r->owner);
    std::free(r->algorithm);
    std::free(r->name);
    std::free(r->keyId);
    for (uint32_t i = 0; r->ekus && i < r->ekuCount; ++i)
        std::free(r->ekus[i]);
    std::free(r->ekus);
    std::free(r->der.data);
    std::free(r->organization);
    std::free(r);
}

} // namespace tarn::crypto
