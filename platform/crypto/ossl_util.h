#pragma once

// Private to the crypto layer: owners of OpenSSL objects, the GOST engine set-up and the
// failure type the entry points turn into result codes. Never included by users of vcert.h.

// First: cms.h declares its PEM calls only when pem.h came before it.
#include <openssl/pem.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn::crypto {

template <auto Fn> struct OsslDeleter
{
    template <typename T> void operator()(T *p) const { Fn(p); }
};

using X509Ptr = std::unique_ptr<X509, OsslDeleter<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, OsslDeleter<X509_CRL_free>>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, OsslDeleter<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, OsslDeleter<BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, OsslDeleter<CMS_ContentInfo_free>>;
using StorePtr = std::unique_ptr<X509_STORE, OsslDeleter<X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, OsslDeleter<X509_STORE_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, OsslDeleter<EVP_MD_CTX_free>>;

struct X509StackDeleter
{
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

using Bytes = std::vector<unsigned char>;

// A failure with the result code the entry point answers. The text is for the developer
// trace only and never holds a secret.
class CryptoError : public std::runtime_error
{
public:
    CryptoError(uint32_t code, const std::string &what);
    uint32_t code() const { return m_code; }

private:
    uint32_t m_code;
};

// Loads the GOST engine into the default library context once per process.
// Throws CryptoError when the engine is not installed.
void EnsureGostEngine();

// The OpenSSL error queue as one line, emptied.
std::string TakeOsslErrors();
// what, then ": " and the emptied error queue when it held anything (never a bare colon).
std::string WithOsslErrors(const std::string &what);
[[noreturn]] void ThrowOssl(uint32_t code, const std::string &what);

Bytes ReadFileBytes(const std::string &path);
// The file opened for reading through a BIO, so large files stream. Throws VCERT_E_FILE.
BioPtr OpenFileBio(const std::string &path);

// A file written through a temporary beside the target and renamed over it by Commit, so a
// reader never sees half a file; the temporary is readable by its owner alone (what is written
// here is often decrypted) and goes when the writer is left uncommitted. Throws VCERT_E_FILE.
class FileWriter
{
public:
    explicit FileWriter(const std::string &path);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    BIO *Bio() const { return m_bio.get(); }
    void Commit();

private:
    std::string m_path;
    std::string m_temp;
    BioPtr m_bio;
    bool m_committed = false;
};

// Writes through a FileWriter.
void WriteFileBytes(const std::string &path, const unsigned char *data, size_t size);
inline void WriteFileBytes(const std::string &path, const Bytes &bytes)
{
    WriteFileBytes(path, bytes.data(), bytes.size());
}

X509Ptr X509FromBytes(const Bytes &bytes); // DER or PEM; null when neither
Bytes X509ToDer(X509 *cert);
Bytes CmsToDer(CMS_ContentInfo *cms);
CmsPtr CmsFromBytes(const Bytes &bytes); // DER or PEM; throws VCERT_E_FORMAT
std::string SerialHex(X509 *cert);
std::string NameText(const X509_NAME *name);
int64_t Asn1TimeToUnix(const ASN1_TIME *time);

} // namespace tarn::crypto
