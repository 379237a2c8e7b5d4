/*
 * Gives the crypto layer its common ground over OpenSSL: errors as exceptions, the GOST engine,
 * file input and output, and conversions between encoded bytes and objects. OpenSSL collects
 * errors in a queue per thread; ThrowOssl drains it into the exception's text, and code that
 * expects or replaces a failure clears it, so stale entries do not turn up in a later message.
 * Output goes through FileWriter, which reaches its target only by Commit.
 */
#include "ossl_util.h"

#include "vcert.h"

#include <openssl/asn1.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>

#include <unistd.h>

namespace tarn::crypto {

CryptoError::CryptoError(uint32_t code, const std::string &what)
    : std::runtime_error(what)
    , m_code(code)
{}

std::string TakeOsslErrors()
{
    std::string text;
    char buffer[256];
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty, so causes are
    // listed in the order they occurred.
    while (const unsigned long e = ERR_get_error()) {
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.empty())
            text += "; ";
        text += buffer;
    }
    return text;
}

std::string WithOsslErrors(const std::string &what)
{
    const std::string errors = TakeOsslErrors();
    return errors.empty() ? what : what + ": " + errors;
}

void ThrowOssl(uint32_t code, const std::string &what)
{
    throw CryptoError(code, WithOsslErrors(what));
}

// OpenSSL 3.0's GOST provider lacks GOST keys and signatures; the engine has them. It is
// loaded through a configuration held in memory, so no file of ours sits in a shared folder
// and the process's own OPENSSL_CONF stays untouched.
static void LoadGostEngineOnce()
{
    const std::string path = std::string(OPENSSL_info(OPENSSL_INFO_ENGINES_DIR)) + "/gost.so";
    // Each section names the next: openssl_conf leads to tarn_openssl, its engines key to
    // tarn_engines, and that to tarn_gost with the engine's path. Renaming one means changing the
    // line that refers to it.
    const std::string text = "openssl_conf = tarn_openssl\n"
                             "[tarn_openssl]\nengines = tarn_engines\n"
                             "[tarn_engines]\ngost = tarn_gost\n"
                             "[tarn_gost]\nengine_id = gost\ndynamic_path = " +
                             path + "\ndefault_algorithms = ALL\n";
    std::unique_ptr<CONF, OsslDeleter<NCONF_free>> conf(NCONF_new_ex(nullptr, nullptr));
    // The BIO reads text in place without copying it, so text must outlive it.
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    long line = 0;
    const bool loaded = conf && bio && NCONF_load_bio(conf.get(), bio.get(), &line) > 0 &&
                        CONF_modules_load(conf.get(), nullptr, 0) > 0;
    // A failed load is harmless when the engine is there already: the process's own
    // configuration loaded it, or an earlier copy of this library did (it outlives an unload).
    if (!EVP_get_digestbynid(NID_id_GostR3411_2012_256))
        ThrowOssl(VCERT_E_FAIL, "cannot load the GOST engine from " + path);
    if (!loaded)
        ERR_clear_error();
}

void EnsureGostEngine()
{
    static std::once_flag once;
    static std::string failure;
    // The exception is caught inside the lambda because call_once does not count a call that
    // throws as done. Keeping the text makes a failed load final: later calls throw the same
    // message without trying again.
    std::call_once(once, [] {
        try {
            LoadGostEngineOnce();
        } catch (const CryptoError &e) {
            failure = e.what();
        }
    });
    if (!failure.empty())
        throw CryptoError(VCERT_E_FAIL, failure);
}

Bytes ReadFileBytes(const std::string &path)
{
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
    if (!file)
        throw CryptoError(VCERT_E_FILE, "cannot open " + path);
    // One read into a buffer of the file's size: signing and encrypting read whole files.
    Bytes bytes;
    // The size only serves to allocate once. If the file cannot seek, or grows meanwhile, the loop
    // below reads what remains; if it shrinks, the second resize cuts the buffer to what was read.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        std::rewind(file.get());
        if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
        }
    }
    unsigned char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(file.get()))
        throw CryptoError(VCERT_E_FILE, "cannot read " + path);
    return bytes;
}

BioPtr OpenFileBio(const std::string &path)
{
    BioPtr bio(BIO_new_file(path.c_str(), "rb"));
    if (!bio) {
        ERR_clear_error();
        throw CryptoError(VCERT_E_FILE, "cannot open " + path);
    }
    return bio;
}

FileWriter::FileWriter(const std::string &path)
    : m_path(path)
    , m_temp(path + ".XXXXXX")
{
    // mkstemp replaces the X's in m_temp itself, so the member then holds the real name. Being in
    // the target's directory keeps the rename within one file system.
    const int fd = mkstemp(m_temp.data()); // mode 0600
    FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
            // A descriptor that fdopen refused is still open and its file exists. The destructor
            // will not run after this throw, so both are dealt with here.
            std::remove(m_temp.c_str());
        }
        throw CryptoError(VCERT_E_FILE, "cannot create a file beside " + path);
    }
    // Bodies are written in pieces of a few kilobytes: a larger buffer saves system calls.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    // With BIO_CLOSE the BIO owns the FILE from here on; if it could not be made, the FILE is
    // still ours to close.
    m_bio.reset(BIO_new_fp(file, BIO_CLOSE));
    if (!m_bio) {
        std::fclose(file);
        std::remove(m_temp.c_str());
        ThrowOssl(VCERT_E_FAIL, "cannot write " + path);
    }
}

FileWriter::~FileWriter()
{
    if (m_committed)
        return;
    // The BIO goes first, closing the file, and then the name is removed. After a failed Commit
    // the BIO is already null and only the removal is left.
    m_bio.reset();
    std::remove(m_temp.c_str());
}

void FileWriter::Commit()
{
    // Closed here rather than by the BIO, so a failure of the last write is seen.
    FILE *file = nullptr;
    BIO_get_fp(m_bio.get(), &file);
    // Ownership of the FILE moves back before the BIO is freed; otherwise the reset would close it
    // and the fclose below would act on a dead pointer.
    BIO_set_close(m_bio.get(), BIO_NOCLOSE);
    const bool flushed = BIO_flush(m_bio.get()) > 0;
    m_bio.reset();
    bool written = flushed && file && !std::ferror(file);
    // Closed even when the flush failed, so the FILE does not leak; a failed close also prevents
    // the rename.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written || std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        ERR_clear_error();
        throw CryptoError(VCERT_E_FILE, "cannot write " + m_path);
    }
    m_committed = true;
}

void WriteFileBytes(const std::string &path, const unsigned char *data, size_t size)
{
    FileWriter writer(path);
    for (size_t done = 0; done < size;) {
        // BIO_write takes an int length, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three writes. With size 0 the loop is skipped and Commit leaves an empty file.
        const int chunk = static_cast<int>(std::min<size_t>(size - done, 1 << 30));
        if (BIO_write(writer.Bio(), data + done, chunk) != chunk)
            throw CryptoError(VCERT_E_FILE, "cannot write " + path);
        done += static_cast<size_t>(chunk);
    }
    writer.Commit();
}

X509Ptr X509FromBytes(const Bytes &bytes)
{
    const unsigned char *p = bytes.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    if (!cert) {
        // Failing as DER is normal for PEM input, so those errors are dropped. The second clear
        // lets a null result leave an empty queue, as callers may simply skip the item.
        ERR_clear_error();
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        ERR_clear_error();
    }
    return cert;
}

Bytes X509ToDer(X509 *cert)
{
    // Given a null pointer, i2d allocates the buffer itself, and it must be released with
    // OPENSSL_free.
    unsigned char *der = nullptr;
    const int n = i2d_X509(cert, &der);
    if (n <= 0)
        ThrowOssl(VCERT_E_FAIL, "cannot encode a certificate");
    Bytes bytes(der, der + n);
    OPENSSL_free(der);
    return bytes;
}

Bytes CmsToDer(CMS_ContentInfo *cms)
{
    unsigned char *der = nullptr;
    const int n = i2d_CMS_ContentInfo(cms, &der);
    if (n <= 0)
        ThrowOssl(VCERT_E_CRYPTO, "cannot encode a CMS structure");
    Bytes bytes(der, der + n);
    OPENSSL_free(der);
    return bytes;
}

CmsPtr CmsFromBytes(const Bytes &bytes)
{
    const unsigned char *p = bytes.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(bytes.size())));
    if (!cms) {
        // Drops the errors of the DER attempt only; those of the PEM attempt stay for ThrowOssl to
        // report.
        ERR_clear_error();
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        cms.reset(PEM_read_bio_CMS(bio.get(), nullptr, nullptr, nullptr));
    }
    if (!cms)
        ThrowOssl(VCERT_E_FORMAT, "not a CMS structure");
    return cms;
}

// Upper-case hex in whole bytes, so serial 10 gives "0A". A failed conversion gives an empty
// string, not an exception.
std::string SerialHex(X509 *cert)
{
    std::unique_ptr<BIGNUM, OsslDeleter<BN_free>> bn(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    char *text = bn ? BN_bn2hex(bn.get()) : nullptr;
    std::string result = text ? text : "";
    OPENSSL_free(text);
    return result;
}

std::string NameText(const X509_NAME *name)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 order is the reverse of the encoded one: C=US, CN=Test prints as "CN=Test,C=US".
    // Taking out ESC_MSB keeps non-ASCII letters readable instead of as hex escapes.
    X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    // The memory BIO's data has no terminating zero, so the length is passed explicitly.
    return std::string(data, static_cast<size_t>(n));
}

int64_t Asn1TimeToUnix(const ASN1_TIME *time)
{
    struct tm tm = {};
    // The null test matters: ASN1_TIME_to_tm treats null as the current time. Null and unreadable
    // times both give 0, which a caller cannot tell from the start of 1970.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return 0;
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    return static_cast<int64_t>(timegm(&tm));
}

} // namespace tarn::crypto
