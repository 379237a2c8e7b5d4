#pragma once

// The C interface of libtarncrypto.so: certificates, CMS signatures and envelopes with the GOST
// algorithms. The program never links the library; it binds these entry points at run time by
// name, so every declaration here is also the type of a resolved pointer.
//
// Strings are UTF-8. Memory the library hands out (records, results, blobs) is released with
// the matching VCERT_Free* call. Every call returns a result code: VCERT_OK or one of the
// VCERT_E_* values below. A context may be used from several threads; calls on it serialise.

#include <stdint.h>

#if defined(TARN_CRYPTO_BUILD)
#define VCERT_API extern "C" __attribute__((visibility("default")))
#elif defined(__cplusplus)
#define VCERT_API extern "C"
#else
#define VCERT_API
#endif

/* Result codes. */
#define VCERT_OK 0u
#define VCERT_E_FAIL 0xE0700001u          /* unexpected failure inside the library */
#define VCERT_E_PARAM 0xE0700002u         /* a missing or malformed argument */
#define VCERT_E_FILE 0xE0700010u          /* a file could not be read or written */
#define VCERT_E_FORMAT 0xE0700011u        /* not a certificate, CRL or CMS structure */
#define VCERT_E_SIGNATURE 0xE0700019u     /* verified; at least one signature is not valid */
#define VCERT_E_NOT_SIGNED 0xE070001Au    /* the file holds no signature */
#define VCERT_E_PSE 0xE070002Du           /* personal store missing, unreadable or wrong password */
#define VCERT_E_LOCAL_STORE 0xE070002Eu   /* local store missing or unreadable */
#define VCERT_E_NOT_FOUND 0xE0700036u     /* no certificate matches */
#define VCERT_E_NOT_FOUND_NET 0xE0700046u /* no certificate matches in the directories either */
#define VCERT_E_DIRECTORY 0xE0700047u     /* the network directory did not answer or refused */
#define VCERT_E_NO_KEY 0xE0700050u        /* no own key pair fits (sign, decrypt) */
#define VCERT_E_NO_RECIPIENT 0xE0700051u  /* the envelope is not addressed to an own key */
#define VCERT_E_CRYPTO 0xE0700060u        /* the cryptographic operation failed */
#define VCERT_E_NOT_SUPPORTED 0xE0700070u /* crypto server, unknown control code */
#define VCERT_E_CRL_NOT_NEWER 0xE0700087u /* the store already holds this or a newer CRL */

/* Session kinds of VCERT_InitializeEx. */
#define VCERT_SESSION_SERVER 0
#define VCERT_SESSION_LOCAL 1

/* Flags of VCERT_INIT_PARAMS.flags. */
#define VCERT_INIT_PERSONAL 0x1u /* open the personal store */
#define VCERT_INIT_LOCAL 0x2u    /* open the local store */
#define VCERT_INIT_NO_LDAP 0x4u  /* no network directories */

/* Flags of signing and verification. */
#define VCERT_SIGN_CERT 0x1u /* carry the signer's certificate */
#define VCERT_DETACHED 0x2u  /* the signature stands apart from the data */
#define VCERT_CHECK_CRL 0x8u /* sign: also carry issuers; verify: check revocation lists */

/* Flags of searches (VCERT_FIND_PARAMS.flags). */
#define VCERT_FIND_LOCAL 0x0u
#define VCERT_FIND_OWN 0x1u
#define VCERT_FIND_NETWORK 0x4u

/* Bits of VCERT_CERT.mask: the fields present. */
#define VCERT_F_IDS 0x0001u
#define VCERT_F_OWNER 0x0002u
#define VCERT_F_ALGORITHM 0x0004u
#define VCERT_F_NAME 0x0008u
#define VCERT_F_KEYID 0x0010u
#define VCERT_F_NOT_BEFORE 0x0020u
#define VCERT_F_NOT_AFTER 0x0040u
#define VCERT_F_EKU 0x0080u
#define VCERT_F_DER 0x0100u
#define VCERT_F_ORGANIZATION 0x0200u
#define VCERT_F_KEY_NOT_BEFORE 0x2000u
#define VCERT_F_KEY_NOT_AFTER 0x4000u
#define VCERT_F_ALL 0x63FFu

/* Bits of VCERT_CERT.flags. */
#define VCERT_CERT_VALID 0x08u   /* chain to a trust anchor, in its period, not revoked */
#define VCERT_CERT_HAS_KEY 0x10u /* an own certificate with its private key */
#define VCERT_CERT_RECIPIENT 0x20u /* may receive envelopes: no key usage, or key              \
                                      encipherment or agreement */

/* Per-signature statuses of VCERT_SIGN_STATUS.status. */
#define VCERT_SIG_VALID 0u
#define VCERT_SIG_BAD 1u       /* data or signature altered */
#define VCERT_SIG_UNTRUSTED 2u /* no chain to a trust anchor */
#define VCERT_SIG_EXPIRED 3u   /* a certificate of the chain is outside its period */
#define VCERT_SIG_REVOKED 4u   /* a certificate of the chain is on a revocation list */
#define VCERT_SIG_NO_CERT 5u   /* the signer's certificate is nowhere to be found */

/* Codes of VCERT_Ctrl. */
#define VCERT_CTRL_UPDATE_CRLS 4
/* VCERT_OK when the GOST engine loads and works; the context may be null. */
#define VCERT_CTRL_GOST_ENGINE 5

typedef void *VCERT_CONTEXT;

typedef struct VCERT_BLOB
{
    uint32_t length;
    unsigned char *data;
} VCERT_BLOB;

/* The two texts by which a certificate is found again: issuer name and serial number. */
typedef struct VCERT_CERT_ID
{
    const char *issuer;
    const char *serial;
} VCERT_CERT_ID;

typedef struct VCERT_CERT
{
    uint32_t mask;
    char *issuer;      /* RFC 2253 form */
    char *serial;      /* upper-case hex */
    char *owner;       /* the owner identifier */
    char *algorithm;   /* "GOST R 34.10-2001", "GOST R 34.10-2012 256", ... */
    int64_t notBefore; /* seconds since 1970, UTC */
    int64_t notAfter;
    int64_t keyNotBefore;
    int64_t keyNotAfter;
    uint32_t flags;
    char *name;  /* surname and initials, or the common name */
    char *keyId; /* the key identifier */
    uint32_t ekuCount;
    char **ekus; /* dotted object identifiers */
    VCERT_BLOB der;
    char *organization; /* the subject's organisation; appended last, older callers never read it */
} VCERT_CERT;

typedef struct VCERT_INIT_PARAMS
{
    uint32_t size;             /* sizeof(VCERT_INIT_PARAMS) */
    const char *personalStore; /* "pse://signed/<path>", "pse://<path>" or a path: PKCS#12 */
    const char *localStore;    /* "file://<path>" or a path: SQLite */
    uint32_t flags;
    const char *ldapPath;
    const char *password;     /* the personal store's password; never kept in the clear */
    const char *serverString; /* crypto-server sessions only */
    int32_t serverParam;
} VCERT_INIT_PARAMS;

typedef struct VCERT_SIGN_PARAMS
{
    uint32_t flags;
    VCERT_CERT_ID own; /* the signer: one of the own certificates */
} VCERT_SIGN_PARAMS;

typedef struct VCERT_VERIFY_PARAMS
{
    uint32_t flags;
    VCERT_CERT_ID own;
    uint32_t mask; /* the fields wanted in the signers' records */
} VCERT_VERIFY_PARAMS;

typedef struct VCERT_SIGN_STATUS
{
    uint32_t status;
    int64_t signingTime; /* seconds since 1970, UTC; 0 when the signature has none */
    VCERT_CERT *cert;    /* the signer, or null (owned by the result) */
} VCERT_SIGN_STATUS;

typedef struct VCERT_VERIFY_RESULT
{
    uint32_t count;
    VCERT_SIGN_STATUS *items;
} VCERT_VERIFY_RESULT;

/* Search criteria: an owner identifier, or the two identifiers, or neither (all). */
typedef struct VCERT_FIND_PARAMS
{
    uint32_t flags;
    VCERT_CERT_ID own;
    const char *owner;
    VCERT_CERT_ID id;
    uint32_t mask;
} VCERT_FIND_PARAMS;

/* Found records; a caller may take one by setting its place to null. */
typedef struct VCERT_FIND_RESULT
{
    uint32_t count;
    VCERT_CERT **certs;
} VCERT_FIND_RESULT;

typedef struct VCERT_ENCRYPT_PARAMS
{
    uint32_t flags;
    VCERT_CERT_ID own; /* the sender, carried in the envelope; may be empty */
    uint32_t count;
    const VCERT_CERT *const *recipients;
} VCERT_ENCRYPT_PARAMS;

typedef struct VCERT_DECRYPT_PARAMS
{
    VCERT_CERT_ID own; /* tried first; then every own key pair */
} VCERT_DECRYPT_PARAMS;

/* For the calls over all contexts: one own certificate per context. */
typedef struct VCERT_CONTAINER_PARAMS
{
    uint32_t flags;
    uint32_t contextCount;
    const VCERT_CERT_ID *own; /* contextCount entries */
    uint32_t count;
    const VCERT_CERT *const *recipients;
} VCERT_CONTAINER_PARAMS;

typedef struct VCERT_SIGNED_INFO
{
    uint32_t count;
    uint32_t detached;
} VCERT_SIGNED_INFO;

VCERT_API uint32_t VCERT_InitializeEx(int32_t kind, const VCERT_INIT_PARAMS *params,
                                      VCERT_CONTEXT *context);
VCERT_API uint32_t VCERT_Uninitialize(VCERT_CONTEXT context);
VCERT_API uint32_t VCERT_GetErrorText(uint32_t code, char *buffer, uint32_t length);
VCERT_API uint32_t VCERT_FreeMem(VCERT_CONTEXT context, void *memory);

VCERT_API uint32_t VCERT_SignMem(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                                 const VCERT_BLOB *data, VCERT_BLOB *signature);
VCERT_API uint32_t VCERT_SignFile(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                                  const char *dataFile, const char *signedFile,
                                  const char *outFile);
VCERT_API uint32_t VCERT_VerifyMem(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                                   const VCERT_BLOB *data, const VCERT_BLOB *signature,
                                   VCERT_VERIFY_RESULT **result);
VCERT_API uint32_t VCERT_VerifyFile(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                                    const char *dataFile, const char *signedFile,
                                    const char *outFile, VCERT_VERIFY_RESULT **result);
VCERT_API uint32_t VCERT_FreeVerifyResult(VCERT_CONTEXT context, VCERT_VERIFY_RESULT *result);
VCERT_API uint32_t VCERT_SignedInfoFile(VCERT_CONTEXT context, const char *file,
                                        VCERT_SIGNED_INFO **info);
VCERT_API uint32_t VCERT_FreeSignedInfoResult(VCERT_CONTEXT context, VCERT_SIGNED_INFO *info);
VCERT_API uint32_t VCERT_AttachSignFile(VCERT_CONTEXT context, const char *file,
                                        const char *signatureFile, const char *outFile);
VCERT_API uint32_t VCERT_DetachSignFile(VCERT_CONTEXT context, const char *signedFile,
                                        const char *contentFile, const char *signatureFile);

VCERT_API uint32_t VCERT_EncryptFile(VCERT_CONTEXT context, const VCERT_ENCRYPT_PARAMS *params,
                                     const char *inFile, const char *outFile);
VCERT_API uint32_t VCERT_DecryptFile(VCERT_CONTEXT context, const VCERT_DECRYPT_PARAMS *params,
                                     const char *inFile, VCERT_CERT **sender, const char *outFile);
VCERT_API uint32_t VCERT_ContainerEncryptFile(const VCERT_CONTEXT *contexts,
                                              const VCERT_CONTAINER_PARAMS *params,
                                              const char *inFile, uint32_t *results,
                                              const char *outFile);
VCERT_API uint32_t VCERT_ContainerDecryptFile(const VCERT_CONTEXT *contexts,
                                              const VCERT_CONTAINER_PARAMS *params,
                                              const char *inFile, uint32_t *results,
                                              VCERT_CERT **sender, const char *outFile);
VCERT_API uint32_t VCERT_HashFile(VCERT_CONTEXT context, const char *file, VCERT_BLOB *hash);

VCERT_API uint32_t VCERT_FindCert(VCERT_CONTEXT context, const VCERT_FIND_PARAMS *params,
                                  VCERT_FIND_RESULT **result);
VCERT_API uint32_t VCERT_FreeFindResult(VCERT_CONTEXT context, VCERT_FIND_RESULT *result);
VCERT_API uint32_t VCERT_ParseCert(VCERT_CONTEXT context, const VCERT_BLOB *der, uint32_t mask,
                                   VCERT_CERT **cert);
VCERT_API uint32_t VCERT_FreeCert(VCERT_CONTEXT context, VCERT_CERT *cert);
VCERT_API uint32_t VCERT_AddCertificate(VCERT_CONTEXT context, const VCERT_CERT_ID *own,
                                        const VCERT_BLOB *der);
VCERT_API uint32_t VCERT_AddCRL(VCERT_CONTEXT context, const VCERT_CERT_ID *own,
                                const VCERT_BLOB *der);
VCERT_API uint32_t VCERT_UpdateCRLs(VCERT_CONTEXT context);
VCERT_API uint32_t VCERT_Ctrl(VCERT_CONTEXT context, int32_t code, char *buffer, uint32_t length);
VCERT_API uint32_t VCERT_Authorize(VCERT_CONTEXT context, const VCERT_CERT_ID *own,
                                   int32_t function, const VCERT_BLOB *password);
