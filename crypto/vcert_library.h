#pragma once

// Run-time binding of the certificate library (libtarncrypto.so in the program folder): loading
// by absolute path only, lazy resolution of each entry point by name, and the minimum library
// version some entries need. One process-wide binding, shared by the GUI and exchange threads.

#include <platform/crypto/vcert.h>

#include <QString>

namespace tarn {

// The library's file name in the program folder; fixed, not a setting.
QString VcertLibraryFileName();
// The line that names the crypto library in the messages about it.
QString VcertLibraryCaption();
// A file path as the library's entries take it (the file system's encoding).
QByteArray VcertFilePath(const QString &path);

// True when loaded (already or now). Name defaults to the library in the program folder; a
// relative name is refused (false, logged): the loader would search folders others can write.
bool LoadValidataLibrary(const QString &name = {});
void FreeValidataLibrary();
// The file the library was loaded from; empty when not loaded.
QString ValidataLibraryPath();

// The entry point, resolved on first use; loads the library with the default name when needed.
// Throws tarn::Exception with the missing-entry text when the library lacks the entry or its
// file version is below minVersion ("a.b.c.d"; null for none). The entry stays unresolved then,
// so the next call tries again.
void *ResolveVcert(const char *entryName, const char *minVersion = nullptr);

// Both attach and detach entries exist; false instead of the missing-entry exception.
bool HasVcertAttachDetach();

// One forwarding operation per entry: the library's result code (VCERT_OK on success).
// Each throws as ResolveVcert when its entry is missing.
uint32_t VcertInitializeEx(int32_t kind, const VCERT_INIT_PARAMS *params, VCERT_CONTEXT *context);
uint32_t VcertUninitialize(VCERT_CONTEXT context);
uint32_t VcertSignMem(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                      const VCERT_BLOB *data, VCERT_BLOB *signature);
uint32_t VcertVerifyMem(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                        const VCERT_BLOB *data, const VCERT_BLOB *signature,
                        VCERT_VERIFY_RESULT **result);
uint32_t VcertFindCert(VCERT_CONTEXT context, const VCERT_FIND_PARAMS *params,
                       VCERT_FIND_RESULT **result);
uint32_t VcertFreeFindResult(VCERT_CONTEXT context, VCERT_FIND_RESULT *result);
uint32_t VcertHashFile(VCERT_CONTEXT context, const char *file, VCERT_BLOB *hash);
uint32_t VcertEncryptFile(VCERT_CONTEXT context, const VCERT_ENCRYPT_PARAMS *params,
                          const char *inFile, const char *outFile);
uint32_t VcertVerifyFile(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                         const char *dataFile, const char *signedFile, const char *outFile,
                         VCERT_VERIFY_RESULT **result);
uint32_t VcertSignedInfoFile(VCERT_CONTEXT context, const char *file, VCERT_SIGNED_INFO **info);
uint32_t VcertDecryptFile(VCERT_CONTEXT context, const VCERT_DECRYPT_PARAMS *params,
                          const char *inFile, VCERT_CERT **sender, const char *outFile);
uint32_t VcertFreeVerifyResult(VCERT_CONTEXT context, VCERT_VERIFY_RESULT *result);
uint32_t VcertFreeCert(VCERT_CONTEXT context, VCERT_CERT *cert);
uint32_t VcertGetErrorText(uint32_t code, char *buffer, uint32_t length);
uint32_t VcertAddCertificate(VCERT_CONTEXT context, const VCERT_CERT_ID *own,
                             const VCERT_BLOB *der);
uint32_t VcertAddCRL(VCERT_CONTEXT context, const VCERT_CERT_ID *own, const VCERT_BLOB *der);
uint32_t VcertParseCert(VCERT_CONTEXT context, const VCERT_BLOB *der, uint32_t mask,
                        VCERT_CERT **cert);
uint32_t VcertFreeMem(VCERT_CONTEXT context, void *memory);
uint32_t VcertFreeSignedInfoResult(VCERT_CONTEXT context, VCERT_SIGNED_INFO *info);
uint32_t VcertSignFile(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params, const char *dataFile,
                       const char *signedFile, const char *outFile);
uint32_t VcertUpdateCRLs(VCERT_CONTEXT context);
uint32_t VcertDetachSignFile(VCERT_CONTEXT context, const char *signedFile, const char *contentFile,
                             const char *signatureFile);
uint32_t VcertAttachSignFile(VCERT_CONTEXT context, const char *file, const char *signatureFile,
                             const char *outFile);
uint32_t VcertCtrl(VCERT_CONTEXT context, int32_t code, char *buffer, uint32_t length);
uint32_t VcertContainerEncryptFile(const VCERT_CONTEXT *contexts,
                                   const VCERT_CONTAINER_PARAMS *params, const char *inFile,
                                   uint32_t *results, const char *outFile);
uint32_t VcertContainerDecryptFile(const VCERT_CONTEXT *contexts,
                                   const VCERT_CONTAINER_PARAMS *params, const char *inFile,
                                   uint32_t *results, VCERT_CERT **sender, const char *outFile);
uint32_t VcertAuthorize(VCERT_CONTEXT context, const VCERT_CERT_ID *own, int32_t function,
                        const VCERT_BLOB *password);

} // namespace tarn
