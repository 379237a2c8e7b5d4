/*
 * Binds the certificate library at run time and forwards calls to it. Each wrapper names its
 * entry, VcertEntry casts the address to the declared type, and ResolveVcert finds that address,
 * loading the library from the default path if none is loaded yet. The library handle and the
 * cached addresses sit in one process-wide binding under one mutex. A missing library or entry
 * leaves the wrapper as an Exception, while the returned uint32_t is the library's own answer,
 * passed on unchecked. To use a particular file, call LoadValidataLibrary before the first wrapper
 * call.
 */
#include "vcert_library.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/system/file_version.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The loaded library and the entries resolved so far. Guarded by its mutex: the GUI thread and
// the exchange thread call through the same binding.
struct VcertBinding
{
    QMutex mutex;
    // Null means nothing is loaded. It is set only after load() has succeeded, so a non-null
    // handle can be asked for entries.
    std::unique_ptr<QLibrary> library;
    // Addresses by entry name, valid only while the library above stays loaded, so the code that
    // sets or drops the handle also clears them. Failed lookups are not stored and are tried again
    // on the next call.
    QHash<QByteArray, void *> entries;
};

} // namespace

static VcertBinding &VcertBindingState()
{
    // Built on the first call, and C++ guarantees that two threads arriving together still get one
    // binding.
    static VcertBinding binding;
    return binding;
}

QString VcertLibraryFileName()
{
    return u"libtarncrypto.so"_s;
}

QByteArray VcertFilePath(const QString &path)
{
    // The library takes paths as char strings, so the UTF-16 path is put into the encoding Qt uses
    // for file names. The returned array owns the bytes: keep it alive for as long as a pointer
    // into it is in use.
    return QFile::encodeName(path);
}

QString VcertLibraryCaption()
{
    return u"Криптобиблиотека: ГОСТ Р 34.10 на OpenSSL (libtarncrypto)"_s;
}

// The caller must hold b.mutex. QMutex is not recursive by default, so ResolveVcert, which already
// holds it, calls this function and not LoadValidataLibrary, which would deadlock. On false the
// binding is unchanged and a later call may try again.
static bool VcertLoadLocked(VcertBinding &b, const QString &name)
{
    // The first library loaded wins: name is ignored from then on, and true does not say that this
    // very file is the loaded one. Changing to another file takes FreeValidataLibrary first.
    if (b.library)
        return true;
    const QString path = name.isEmpty() ? ProgramDir() + u'/' + VcertLibraryFileName() : name;
    // A bare name such as "libtarncrypto.so" would leave the choice of file to the system loader's
    // search path, so only a full path is accepted.
    if (QFileInfo(path).isRelative()) {
        WriteLog(u"Криптобиблиотека не загружена: имя «"_s + path +
                 u"» не является полным путём"_s);
        return false;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        WriteLog(u"Криптобиблиотека не загружена: "_s + library->errorString());
        return false;
    }
    b.library = std::move(library);
    b.entries.clear();
    return true;
}

bool LoadValidataLibrary(const QString &name)
{
    VcertBinding &b = VcertBindingState();
    const QMutexLocker lock(&b.mutex);
    return VcertLoadLocked(b, name);
}

// The next wrapper call loads a library again, and from the default path, even if the one released
// here had been loaded by another name. An address got from ResolveVcert must not be used after
// this.
void FreeValidataLibrary()
{
    VcertBinding &b = VcertBindingState();
    const QMutexLocker lock(&b.mutex);
    b.entries.clear();
    // Destroying a QLibrary does not unload the file, so dropping the handle alone would leave it
    // mapped.
    if (b.library)
        b.library->unload();
    b.library.reset();
}

// Empty when nothing is loaded; unlike ResolveVcert, asking here does not trigger a load.
QString ValidataLibraryPath()
{
    VcertBinding &b = VcertBindingState();
    const QMutexLocker lock(&b.mutex);
    return b.library ? b.library->fileName() : QString();
}

static bool VcertVersionAtLeast(const QString &path, const char *minVersion)
{
    const QStringList parts = QString::fromLatin1(minVersion).split(u'.');
    auto part = [&parts](int i) { return static_cast<quint16>(parts.value(i).toUInt()); };
    return IsFileVersionAtLeast(path, part(0), part(1), part(2), part(3));
}

// Serves three failures with one text: no library, no such entry, or a file below minVersion. A
// null minVersion leaves out the closing line about the version.
[[noreturn]] static void VcertRaiseMissing(const char *entryName, const QString &path,
                                           const char *minVersion)
{
    QString text =
        u"Функция %1 не найдена в библиотеке %2.\rВозможно, библиотека повреждена или "
        u"изменена.\rПроверьте правильность инсталляции ПО «Справочник сертификатов»\r"_s.arg(
            QString::fromLatin1(entryName), path) +
        VcertLibraryCaption();
    if (minVersion)
        text += u"\rВерсия «Справочника сертификатов» должна быть не ниже "_s +
                QString::fromLatin1(minVersion);
    throw Exception(text);
}

// An entry a recent library brings is refused from an older file even when the name exists:
// its structures may differ.
void *ResolveVcert(const char *entryName, const char *minVersion)
{
    VcertBinding &b = VcertBindingState();
    const QMutexLocker lock(&b.mutex);
    // Worked out before the load, because after a failed one there is no handle to ask for the
    // file name the message needs.
    const QString path =
        b.library ? b.library->fileName() : ProgramDir() + u'/' + VcertLibraryFileName();
    // Returns at once when a library is loaded; otherwise the empty name selects the default path.
    // The reason for a failed load goes to the log, while the exception names the entry that was
    // wanted.
    if (!VcertLoadLocked(b, {}))
        VcertRaiseMissing(entryName, path, minVersion);
    // A hit also skips the version check, since an address is stored only after passing the check
    // of the call that first resolved it. Ask for a given entry with the same minVersion
    // everywhere, or the first caller's minimum decides.
    if (void *entry = b.entries.value(entryName))
        return entry;
    void *entry = reinterpret_cast<void *>(b.library->resolve(entryName));
    // The file's version is read only if the name was found and a minimum was given. Throwing here
    // releases the mutex through the locker and leaves the entry uncached.
    if (!entry || (minVersion && !VcertVersionAtLeast(b.library->fileName(), minVersion)))
        VcertRaiseMissing(entryName, b.library->fileName(), minVersion);
    b.entries.insert(entryName, entry);
    return entry;
}

bool HasVcertAttachDetach()
{
    // Probes by resolving, so it may load the library, and a library that cannot be loaded also
    // answers false. On success both addresses are cached for the wrappers below.
    try {
        ResolveVcert("VCERT_AttachSignFile");
        ResolveVcert("VCERT_DetachSignFile");
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// The declaration in vcert.h gives each entry's type (only its type: the program never links
// the library).
template <typename Fn> static Fn VcertEntry(const char *name, const char *minVersion = nullptr)
{
    // The cast is unchecked: the name string and the type in Fn must belong to the same entry, or
    // the call goes out with the wrong signature.
    return reinterpret_cast<Fn>(ResolveVcert(name, minVersion));
}

uint32_t VcertInitializeEx(int32_t kind, const VCERT_INIT_PARAMS *params, VCERT_CONTEXT *context)
{
    return VcertEntry<decltype(&::VCERT_InitializeEx)>("VCERT_InitializeEx")(kind, params, context);
}

uint32_t VcertUninitialize(VCERT_CONTEXT context)
{
    return VcertEntry<decltype(&::VCERT_Uninitialize)>("VCERT_Uninitialize")(context);
}

uint32_t VcertSignMem(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params,
                      const VCERT_BLOB *data, VCERT_BLOB *signature)
{
    return VcertEntry<decltype(&::VCERT_SignMem)>("VCERT_SignMem")(context, params, data,
                                                                   signature);
}

uint32_t VcertVerifyMem(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                        const VCERT_BLOB *data, const VCERT_BLOB *signature,
                        VCERT_VERIFY_RESULT **result)
{
    return VcertEntry<decltype(&::VCERT_VerifyMem)>("VCERT_VerifyMem")(context, params, data,
                                                                       signature, result);
}

uint32_t VcertFindCert(VCERT_CONTEXT context, const VCERT_FIND_PARAMS *params,
                       VCERT_FIND_RESULT **result)
{
    return VcertEntry<decltype(&::VCERT_FindCert)>("VCERT_FindCert")(context, params, result);
}

// Free results before FreeValidataLibrary. A later call would load the library anew and hand it a
// pointer that came from the earlier load.
uint32_t VcertFreeFindResult(VCERT_CONTEXT context, VCERT_FIND_RESULT *result)
{
    return VcertEntry<decltype(&::VCERT_FreeFindResult)>("VCERT_FreeFindResult")(context, result);
}

uint32_t VcertHashFile(VCERT_CONTEXT context, const char *file, VCERT_BLOB *hash)
{
    return VcertEntry<decltype(&::VCERT_HashFile)>("VCERT_HashFile")(context, file, hash);
}

uint32_t VcertEncryptFile(VCERT_CONTEXT context, const VCERT_ENCRYPT_PARAMS *params,
                          const char *inFile, const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_EncryptFile)>("VCERT_EncryptFile")(context, params, inFile,
                                                                           outFile);
}

uint32_t VcertVerifyFile(VCERT_CONTEXT context, const VCERT_VERIFY_PARAMS *params,
                         const char *dataFile, const char *signedFile, const char *outFile,
                         VCERT_VERIFY_RESULT **result)
{
    return VcertEntry<decltype(&::VCERT_VerifyFile)>("VCERT_VerifyFile")(
        context, params, dataFile, signedFile, outFile, result);
}

uint32_t VcertSignedInfoFile(VCERT_CONTEXT context, const char *file, VCERT_SIGNED_INFO **info)
{
    return VcertEntry<decltype(&::VCERT_SignedInfoFile)>("VCERT_SignedInfoFile")(context, file,
                                                                                 info);
}

uint32_t VcertDecryptFile(VCERT_CONTEXT context, const VCERT_DECRYPT_PARAMS *params,
                          const char *inFile, VCERT_CERT **sender, const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_DecryptFile)>("VCERT_DecryptFile")(context, params, inFile,
                                                                           sender, outFile);
}

uint32_t VcertFreeVerifyResult(VCERT_CONTEXT context, VCERT_VERIFY_RESULT *result)
{
    return VcertEntry<decltype(&::VCERT_FreeVerifyResult)>("VCERT_FreeVerifyResult")(context,
                                                                                     result);
}

uint32_t VcertFreeCert(VCERT_CONTEXT context, VCERT_CERT *cert)
{
    return VcertEntry<decltype(&::VCERT_FreeCert)>("VCERT_FreeCert")(context, cert);
}

// Takes no context, so CheckVcert can fetch the text of a failure even when no session was opened.
uint32_t VcertGetErrorText(uint32_t code, char *buffer, uint32_t length)
{
    return VcertEntry<decltype(&::VCERT_GetErrorText)>("VCERT_GetErrorText")(code, buffer, length);
}

uint32_t VcertAddCertificate(VCERT_CONTEXT context, const VCERT_CERT_ID *own, const VCERT_BLOB *der)
{
    return VcertEntry<decltype(&::VCERT_AddCertificate)>("VCERT_AddCertificate")(context, own, der);
}

uint32_t VcertAddCRL(VCERT_CONTEXT context, const VCERT_CERT_ID *own, const VCERT_BLOB *der)
{
    return VcertEntry<decltype(&::VCERT_AddCRL)>("VCERT_AddCRL")(context, own, der);
}

uint32_t VcertParseCert(VCERT_CONTEXT context, const VCERT_BLOB *der, uint32_t mask,
                        VCERT_CERT **cert)
{
    return VcertEntry<decltype(&::VCERT_ParseCert)>("VCERT_ParseCert")(context, der, mask, cert);
}

uint32_t VcertFreeMem(VCERT_CONTEXT context, void *memory)
{
    return VcertEntry<decltype(&::VCERT_FreeMem)>("VCERT_FreeMem")(context, memory);
}

uint32_t VcertFreeSignedInfoResult(VCERT_CONTEXT context, VCERT_SIGNED_INFO *info)
{
    return VcertEntry<decltype(&::VCERT_FreeSignedInfoResult)>("VCERT_FreeSignedInfoResult")(
        context, info);
}

uint32_t VcertSignFile(VCERT_CONTEXT context, const VCERT_SIGN_PARAMS *params, const char *dataFile,
                       const char *signedFile, const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_SignFile)>("VCERT_SignFile")(context, params, dataFile,
                                                                     signedFile, outFile);
}

uint32_t VcertUpdateCRLs(VCERT_CONTEXT context)
{
    return VcertEntry<decltype(&::VCERT_UpdateCRLs)>("VCERT_UpdateCRLs")(context);
}

uint32_t VcertDetachSignFile(VCERT_CONTEXT context, const char *signedFile, const char *contentFile,
                             const char *signatureFile)
{
    return VcertEntry<decltype(&::VCERT_DetachSignFile)>("VCERT_DetachSignFile")(
        context, signedFile, contentFile, signatureFile);
}

uint32_t VcertAttachSignFile(VCERT_CONTEXT context, const char *file, const char *signatureFile,
                             const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_AttachSignFile)>("VCERT_AttachSignFile")(
        context, file, signatureFile, outFile);
}

uint32_t VcertCtrl(VCERT_CONTEXT context, int32_t code, char *buffer, uint32_t length)
{
    return VcertEntry<decltype(&::VCERT_Ctrl)>("VCERT_Ctrl", "3.0.123.0")(context, code, buffer,
                                                                          length);
}

uint32_t VcertContainerEncryptFile(const VCERT_CONTEXT *contexts,
                                   const VCERT_CONTAINER_PARAMS *params, const char *inFile,
                                   uint32_t *results, const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_ContainerEncryptFile)>(
        "VCERT_ContainerEncryptFile", "4.0.212.3")(contexts, params, inFile, results, outFile);
}

uint32_t VcertContainerDecryptFile(const VCERT_CONTEXT *contexts,
                                   const VCERT_CONTAINER_PARAMS *params, const char *inFile,
                                   uint32_t *results, VCERT_CERT **sender, const char *outFile)
{
    return VcertEntry<decltype(&::VCERT_ContainerDecryptFile)>(
        "VCERT_ContainerDecryptFile", "4.0.212.3")(contexts, params, inFile, results, sender,
                                                   outFile);
}

uint32_t VcertAuthorize(VCERT_CONTEXT context, const VCERT_CERT_ID *own, int32_t function,
                        const VCERT_BLOB *password)
{
    return VcertEntry<decltype(&::VCERT_Authorize)>("VCERT_Authorize")(context, own, function,
                                                                       password);
}

} // namespace tarn
