// Encryption and decryption of files, hashes.

#include "crypto_cipher.h"

#include "crypto_params.h"
#include "vcert_errors.h"
#include "vcert_wrapper.h"
#include "verba_library.h"

#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr char16_t kCryptPrefix[] = u"Ошибка при шифровании файла.\r";

TCryptoCipher::TCryptoCipher(const TCryptoParams &params, TVcertWrapper &wrapper)
    : m_params(params)
    , m_wrapper(wrapper)
{}

// The mode picks the library. The second library reports by return code, which is thrown as
// EVCertError inside the try, so failures of both libraries pass through the same handler and get
// the same prefix.
void TCryptoCipher::EncryptForDepository(const QString &fileName, const QString &depositoryKeys)
{
    try {
        if (m_params.ValidataMode()) {
            // The requirement is state kept in the wrapper, and EncryptForChosen turns it off, so
            // it is set again before each encryption rather than taken as left by the last call.
            m_wrapper.SetRequireDepositoryEKU(true);
            if (m_params.Gost2001Mode())
                m_wrapper.ContainerEncryptFile(depositoryKeys, fileName, false, false);
            else
                m_wrapper.EncryptFile(depositoryKeys, fileName, false);
            return;
        }
        const int code =
            VerbaEncryptFile(fileName, ChangeFileExt(fileName, u".cry"_s), depositoryKeys);
        if (code != 0)
            throw EVCertError(u"Код ошибки %1 - %2"_s.arg(code).arg(VerbaErrorText(code)),
                              static_cast<uint32_t>(code));
    } catch (const EVCertError &e) {
        e.RaiseWithPrefix(QString::fromUtf16(kCryptPrefix));
    }
}

// Shared by the two recipient forms, which set the key usage requirement first.
// ContainerEncryptFile takes one more flag than EncryptFile, ahead of useLdap: true here, false
// for the depository.
void TCryptoCipher::encryptFor(const QString &recipients, const QString &fileName, bool useLdap,
                               const QString &outFile)
{
    if (m_params.Gost2001Mode())
        m_wrapper.ContainerEncryptFile(recipients, fileName, true, useLdap, outFile);
    else
        m_wrapper.EncryptFile(recipients, fileName, useLdap, outFile);
}

void TCryptoCipher::EncryptForRecipients(const QString &recipients, const QString &fileName,
                                         bool useLdap, const QString &outFile)
{
    try {
        m_wrapper.SetRequireDepositoryEKU(true);
        encryptFor(recipients, fileName, useLdap, outFile);
    } catch (const ENoValidCertError &e) {
        // Handlers are tried in order, so the missing-certificate case stays first to keep its
        // added advice on requesting certificates.
        throw EInfoException(QString::fromUtf16(kCryptPrefix) + e.Message() +
                             u"Для получения сертификатов отправьте \"Запрос сертификатов\" из "
                             "справочника \"Участники транзита\""_s);
    } catch (const EVCertError &e) {
        throw EInfoException(QString::fromUtf16(kCryptPrefix) + e.Message());
    }
}

QString TCryptoCipher::EncryptForChosen(const QString &fileName, const QString &recipients)
{
    if (m_params.ValidataMode()) {
        m_wrapper.SetRequireDepositoryEKU(false);
        encryptFor(recipients, fileName, false, {});
        return {};
    }
    const QString out = ChangeFileExt(fileName, u".cry"_s);
    const int code = VerbaEncryptFile(fileName, out, recipients);
    // A plain Exception, unlike in EncryptForDepository: a caller that handles only EVCertError
    // will not catch it.
    if (code != 0)
        throw Exception(u"Ошибка при шифровании файла.\rКод ошибки %1 - %2"_s.arg(code).arg(
            VerbaErrorText(code)));
    return out;
}

void TCryptoCipher::DecryptTo(const QString &inFile, const QString &outFile)
{
    if (m_params.ValidataMode()) {
        // DecryptFile hands back a result code, so it needs CheckVcert around it; without that a
        // failure would go unnoticed.
        if (m_params.Gost2001Mode())
            m_wrapper.ContainerDecryptFile(inFile, outFile);
        else
            CheckVcert(m_wrapper.DecryptFile(inFile, outFile));
        return;
    }
    const int code = VerbaDecryptFile(inFile, outFile);
    if (code != 0)
        throw EVCertError(u"Ошибка при расшифровке файла:\r\n"_s + VerbaErrorText(code),
                          static_cast<uint32_t>(code));
}

QString TCryptoCipher::HashFile(const QString &fileName)
{
    // The certificate library's digest comes as raw bytes: 0A FF becomes "0AFF". The second
    // library's text is passed on as it is.
    if (m_params.ValidataMode())
        return QString::fromLatin1(m_wrapper.HashFile(fileName).toHex().toUpper());
    return VerbaHashFile(fileName);
}

// The two libraries number their errors separately, so a code must be read in the mode that raised
// it. A negative code survives the trip through uint32_t: -1 is stored as 4294967295 and cast back
// to -1.
QString TCryptoCipher::ResultCodeText(uint32_t code) const
{
    return m_params.ValidataMode() ? VcertErrorText(code) : VerbaErrorText(static_cast<int>(code));
}

} // namespace tarn
