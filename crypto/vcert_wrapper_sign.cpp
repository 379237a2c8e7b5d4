// The wrapper's signatures: signing files and memory, verification with a kept result, joining
// and splitting signed files, hashes.

#include "vcert_wrapper.h"

#include "crypto_temp_file.h"
#include "vcert_errors.h"
#include "vcert_library.h"
#include "vcert_trace.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>

#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The layer's flag bits: 1 carries the signer's certificate, 2 detached, 8 checks revocation.
static constexpr uint32_t kSignDetached = 3;
// The values are sums of those bits: 11 is 1 + 2 + 8, and 9 is 1 + 8, without the detached bit.
static constexpr uint32_t kSignDetachedCrl = 11;
static constexpr uint32_t kSignAttached = 1;
static constexpr uint32_t kVerifyDetachedCrl = 11;
static constexpr uint32_t kVerifyAttachedCrl = 9;

// Lets m_lastVerify release the library's memory by itself. The deleter has no context at hand and
// passes null.
void TVcertWrapper::TVerifyResultFree::operator()(VCERT_VERIFY_RESULT *result) const
{
    if (result)
        VcertFreeVerifyResult(nullptr, result);
}

// Takes ownership of result and releases the one kept before; null simply empties the store.
void TVcertWrapper::KeepResult(VCERT_VERIFY_RESULT *result)
{
    m_lastVerify.reset(result);
}

// An existing signature file is the input and a unique name the output, which then takes the
// old file's place: the file gains a signature and is never half written.
void TVcertWrapper::SignFile(const QString &fileName, bool addToExisting, bool withCrlCheck,
                             const QString &signFileName)
{
    const VCERT_CONTEXT context = Current(); // before an old signature is removed
    const QString sign = signFileName.isEmpty() ? SignFileOf(fileName) : signFileName;
    const TCertInfo &own = GetCurrentCert();
    VCERT_SIGN_PARAMS params = {};
    params.flags = withCrlCheck ? kSignDetachedCrl : kSignDetached;
    params.own = own.Id();
    const QByteArray data = VcertFilePath(fileName);
    VcertTrace(u"Перед VCERT_SignFile(%1)"_s.arg(fileName));
    if (addToExisting && QFileInfo::exists(sign)) {
        // The old signature file is read by the library while the new one is written, so the two
        // must have different paths.
        TOutputOrReplace out(sign, {});
        CheckVcert(VcertSignFile(context, &params, data.constData(),
                                 VcertFilePath(sign).constData(),
                                 VcertFilePath(out.Path()).constData()));
        // Reached only when the library reported success; after a failure the old signature file
        // is not replaced.
        out.Finish();
    } else {
        // Here the old signatures are not wanted, or there are none. A file that cannot be removed
        // is reported before anything is signed. The null argument below tells the library that
        // there is no earlier signature to extend.
        if (QFileInfo::exists(sign) && !QFile::remove(sign))
            throw EFileError(u"Не удалось удалить файл «%1»"_s.arg(sign));
        CheckVcert(VcertSignFile(context, &params, data.constData(), nullptr,
                                 VcertFilePath(sign).constData()));
    }
    VcertTrace(u"После VCERT_SignFile"_s);
}

// Writes the data and its signature into one file. The output goes through TOutputOrReplace and is
// finished only after the library's code has been checked.
void TVcertWrapper::SignFileAttached(const QString &fileName, const QString &outFile)
{
    Q_ASSERT(!fileName.isEmpty());
    TOutputOrReplace out(fileName, outFile);
    VCERT_SIGN_PARAMS params = {};
    params.flags = kSignAttached;
    params.own = GetCurrentCert().Id();
    const QByteArray file = VcertFilePath(fileName);
    // A file that already carries signatures is passed as the signed input and gains one more; any
    // other is passed as plain data. Exactly one of the two arguments is non-null. GetSignedCount
    // gives 0 on failure too, so a file it cannot read as signed is handled as data.
    const bool signedAlready = GetSignedCount(fileName) > 0;
    CheckVcert(VcertSignFile(Current(), &params, signedAlready ? nullptr : file.constData(),
                             signedAlready ? file.constData() : nullptr,
                             VcertFilePath(out.Path()).constData()));
    out.Finish();
}

// Returns a detached signature, without the data itself.
QByteArray TVcertWrapper::SignMem(const QByteArray &data)
{
    VCERT_SIGN_PARAMS params = {};
    params.flags = kSignDetached;
    params.own = GetCurrentCert().Id();
    // The blob's pointer is not const, hence the cast; it points straight into data without a
    // copy.
    VCERT_BLOB in = {static_cast<uint32_t>(data.size()),
                     reinterpret_cast<unsigned char *>(const_cast<char *>(data.constData()))};
    VCERT_BLOB signature = {};
    const VCERT_CONTEXT context = Current();
    CheckVcert(VcertSignMem(context, &params, &in, &signature));
    // This constructor copies the bytes, so the library's memory can be freed right after, with
    // the context that produced it.
    const QByteArray copy(reinterpret_cast<const char *>(signature.data),
                          static_cast<qsizetype>(signature.length));
    VcertFreeMem(context, signature.data);
    return copy;
}

// A verdict that some signature is not valid still delivers the result: the statuses tell.
int TVcertWrapper::Verify(const char *dataFile, const char *signedFile, uint32_t flags)
{
    // Dropped first, so that after an error the statuses of an earlier check cannot be taken for
    // this one's.
    m_lastVerify.reset();
    VCERT_VERIFY_PARAMS params = {};
    params.flags = flags;
    params.own = GetCurrentCert().Id();
    params.mask = VCERT_F_ALL;
    VCERT_VERIFY_RESULT *result = nullptr;
    const uint32_t code =
        VcertVerifyFile(Current(), &params, dataFile, signedFile, nullptr, &result);
    // Kept before the code is checked, so a throw below does not lose the library's memory.
    KeepResult(result);
    if (code != VCERT_E_SIGNATURE)
        CheckVcert(code);
    // Counts all signatures in the result, not the valid ones: two signatures of which one is bad
    // still give 2. Callers have to read each status through GetSignInfo.
    return GetSignCount();
}

int TVcertWrapper::CheckFileSign(const QString &fileName, const QString &signFileName)
{
    const QString sign = signFileName.isEmpty() ? SignFileOf(fileName) : signFileName;
    VcertTrace(u"Вызвана CheckFileSign(%1, %2)"_s.arg(fileName, sign));
    const int count = Verify(VcertFilePath(fileName).constData(), VcertFilePath(sign).constData(),
                             kVerifyDetachedCrl);
    VcertTrace(u"CheckFileSign.Result = %1"_s.arg(count));
    return count;
}

// The null data file tells the library that the data sits inside the signed file; the flags leave
// out the detached bit to match.
int TVcertWrapper::VerifyAttached(const QString &fileName)
{
    return Verify(nullptr, VcertFilePath(fileName).constData(), kVerifyAttachedCrl);
}

// The same course as Verify, for a detached signature in memory. It shares m_lastVerify with the
// file checks, so GetSignInfo speaks of whichever check ran last.
int TVcertWrapper::VerifyMem(const QByteArray &data, const QByteArray &signature)
{
    m_lastVerify.reset();
    VCERT_VERIFY_PARAMS params = {};
    params.flags = kVerifyDetachedCrl;
    params.own = GetCurrentCert().Id();
    params.mask = VCERT_F_ALL;
    VCERT_BLOB in = {static_cast<uint32_t>(data.size()),
                     reinterpret_cast<unsigned char *>(const_cast<char *>(data.constData()))};
    VCERT_BLOB sign = {
        static_cast<uint32_t>(signature.size()),
        reinterpret_cast<unsigned char *>(const_cast<char *>(signature.constData()))};
    VCERT_VERIFY_RESULT *result = nullptr;
    const uint32_t code = VcertVerifyMem(Current(), &params, &in, &sign, &result);
    KeepResult(result);
    if (code != VCERT_E_SIGNATURE)
        CheckVcert(code);
    return GetSignCount();
}

int TVcertWrapper::GetSignCount() const
{
    // Also 0 before the first check and after one that delivered no result.
    return m_lastVerify ? static_cast<int>(m_lastVerify->count) : 0;
}

TSignInfo TVcertWrapper::GetSignInfo(int index) const
{
    // Indexes run from 0 to the count less one. With no kept result the count is 0 and every index
    // is refused, so m_lastVerify is not null below.
    if (index < 0 || index >= GetSignCount())
        throw EArgumentError(u"Нет подписи с номером %1"_s.arg(index));
    const VCERT_SIGN_STATUS &item = m_lastVerify->items[index];
    TSignInfo info;
    info.Status = item.status;
    info.SigningTime = item.signingTime;
    // A status may come without a certificate; info.Cert then keeps its default value.
    if (item.cert)
        info.Cert = CertInfoFrom(*item.cert);
    return info;
}

// Counts the signatures inside a file without checking them and leaves the kept verification
// alone. A library error gives 0 as well, so 0 does not tell an unsigned file from an unreadable
// one. A missing session still raises.
int TVcertWrapper::GetSignedCount(const QString &fileName)
{
    VCERT_SIGNED_INFO *info = nullptr;
    const VCERT_CONTEXT context = Current();
    const uint32_t code = VcertSignedInfoFile(context, VcertFilePath(fileName).constData(), &info);
    const int count = code == VCERT_OK && info ? static_cast<int>(info->count) : 0;
    if (info)
        VcertFreeSignedInfoResult(context, info);
    return count;
}

// Joins a file and its detached signature into one signed file; the input is replaced only after
// success.
void TVcertWrapper::AttachSignFile(const QString &fileName, const QString &signFileName,
                                   const QString &outFile)
{
    const QString sign = signFileName.isEmpty() ? SignFileOf(fileName) : signFileName;
    TOutputOrReplace out(fileName, outFile);
    CheckVcert(VcertAttachSignFile(Current(), VcertFilePath(fileName).constData(),
                                   VcertFilePath(sign).constData(),
                                   VcertFilePath(out.Path()).constData()));
    out.Finish();
}

// The reverse of AttachSignFile: one signed file gives the bare data and a separate signature
// file.
void TVcertWrapper::DetachSignFile(const QString &fileName, const QString &signFileName,
                                   const QString &outFile)
{
    const VCERT_CONTEXT context = Current(); // before the old signature is removed
    QString sign = signFileName;
    if (sign.isEmpty()) {
        // A signature of either case gives way to the new one under the program's own case.
        QFile::remove(SignFileOf(fileName));
        // The removal above looks up the existing name, while the new file always gets the
        // extension from SignFileExt.
        sign = ChangeFileExt(fileName, SignFileExt());
    } else {
        QFile::remove(sign);
    }
    TOutputOrReplace out(fileName, outFile);
    CheckVcert(VcertDetachSignFile(context, VcertFilePath(fileName).constData(),
                                   VcertFilePath(out.Path()).constData(),
                                   VcertFilePath(sign).constData()));
    out.Finish();
}

// Returns the raw bytes of the hash, copied before the library's memory is freed.
QByteArray TVcertWrapper::HashFile(const QString &fileName)
{
    VCERT_BLOB hash = {};
    const VCERT_CONTEXT context = Current();
    CheckVcert(VcertHashFile(context, VcertFilePath(fileName).constData(), &hash));
    const QByteArray copy(reinterpret_cast<const char *>(hash.data),
                          static_cast<qsizetype>(hash.length));
    VcertFreeMem(context, hash.data);
    return copy;
}

} // namespace tarn
