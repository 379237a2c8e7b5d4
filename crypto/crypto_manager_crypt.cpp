// Encryption and decryption, joining and splitting signatures, hashes, and the file dialogs of
// the menu forms.

#include "crypto_manager.h"
#include "certlist/validata_cert_list.h"

#include "crypto_notice.h"
#include "crypto_setting.h"
#include "vcert_errors.h"
#include "verba_library.h"
#include "verbakeys/open_key_list.h"

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <ui/dialogs/file_dialogs.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The closing \r puts the detail on a line of its own. EncryptFile compares messages with this
// text, so a change of wording must also reach the literal it throws for the key library.
static constexpr char16_t kCryptPrefix[] = u"Ошибка при шифровании файла.\r";

// Encrypts for the recipients in m_depositoryKeys without asking anything. Outside the
// certificate-library mode the result goes beside the input, so order.zip gives order.cry.
void TCryptoManager::EncryptFileForDepository(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    try {
        if (m_validataMode) {
            // The wrapper is shared by the encrypting methods, so each sets this flag for itself
            // instead of inheriting the value of the previous call.
            m_wrapper->SetRequireDepositoryEKU(true);
            if (m_gost2001Mode)
                m_wrapper->ContainerEncryptFile(m_depositoryKeys, fileName, false, false);
            else
                m_wrapper->EncryptFile(m_depositoryKeys, fileName, false);
            return;
        }
        const int code =
            VerbaEncryptFile(fileName, ChangeFileExt(fileName, u".cry"_s), m_depositoryKeys);
        if (code != 0)
            throw EVCertError(u"Код ошибки %1 - %2"_s.arg(code).arg(VerbaErrorText(code)),
                              static_cast<uint32_t>(code));
    } catch (const EVCertError &e) {
        // The prefix is added here alone; exceptions other than EVCertError pass through as they
        // are.
        e.RaiseWithPrefix(QString::fromUtf16(kCryptPrefix));
    }
}

// Takes no lock: both callers already hold m_mutex. The strict flag has an effect only in the GOST
// 2001 branch, as the plain call does not receive it.
void TCryptoManager::EncryptForRecipientsLocked(const QString &recipients, const QString &fileName,
                                                bool useLdap, const QString &outFile, bool strict)
{
    if (m_gost2001Mode)
        m_wrapper->ContainerEncryptFile(recipients, fileName, strict, useLdap, outFile);
    else
        m_wrapper->EncryptFile(recipients, fileName, useLdap, outFile);
}

void TCryptoManager::EncryptFileForRecipients(const QString &recipients, const QString &fileName,
                                              bool useLdap, const QString &outFile)
{
    const QMutexLocker lock(&m_mutex);
    try {
        m_wrapper->SetRequireDepositoryEKU(true);
        EncryptForRecipientsLocked(recipients, fileName, useLdap, outFile, true);
    } catch (const ENoValidCertError &e) {
        // This handler stands first, so a missing valid certificate brings the advice on
        // requesting certificates and not just the library's text.
        throw EInfoException(QString::fromUtf16(kCryptPrefix) + e.Message() +
                             u"Для получения сертификатов отправьте \"Запрос сертификатов\" из "
                             "справочника \"Участники транзита\""_s);
    } catch (const EVCertError &e) {
        throw EInfoException(QString::fromUtf16(kCryptPrefix) + e.Message());
    }
}

// The menu form. A failure is shown to a user and thrown to a program: dropped, it would read
// as success.
void TCryptoManager::EncryptFile(const QString &fileName, bool interactive)
{
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return;
    QString file = fileName;
    // An empty name brings up the file dialog even when interactive is false; a given name skips
    // it only for a non-interactive call.
    if (interactive || file.isEmpty()) {
        const std::optional<QString> chosen =
            AskOpenFile(file, u"Zip файлы (*.zip)|*.zip|Все файлы (*.*)|*.*"_s, false, nullptr);
        if (!chosen)
            return;
        file = *chosen;
    }
    QString recipients;
    // The recipients are asked for whatever interactive says. The two libraries take different
    // lists, certificates in one mode and keys in the other, so the selector follows the mode.
    const bool chosen = m_validataMode ? SelectRecipientCertificates(*m_wrapper, recipients)
                                       : SelectRecipientKeys(recipients);
    if (!chosen)
        return;
    try {
        if (m_validataMode) {
            // The user picks these recipients, so the depository usage is not demanded of their
            // certificates.
            m_wrapper->SetRequireDepositoryEKU(false);
            EncryptForRecipientsLocked(recipients, file, false, {}, true);
            return;
        }
        const QString out = ChangeFileExt(file, u".cry"_s);
        const int code = VerbaEncryptFile(file, out, recipients);
        // This message already begins with the text of kCryptPrefix, which the handler below
        // recognises.
        if (code != 0)
            throw Exception(u"Ошибка при шифровании файла.\rКод ошибки %1 - %2"_s.arg(code).arg(
                VerbaErrorText(code)));
        if (interactive)
            CryptoInfo(u"Файл зашифрован. Выходной файл\r"_s + out);
    } catch (const EAbort &) {
        // A cancel must reach the caller unchanged; the handler for Exception would turn it into a
        // warning box.
        throw;
    } catch (const Exception &e) {
        if (!interactive)
            throw;
        // Adds the prefix only where it is absent: a key library failure "Ошибка при шифровании
        // файла.\rКод ошибки 5 - ..." is shown as it stands, while a wrapper's bare text gets the
        // prefix in front.
        CryptoWarning(e.Message().startsWith(QString::fromUtf16(kCryptPrefix))
                          ? e.Message()
                          : QString::fromUtf16(kCryptPrefix) + e.Message());
    }
}

// The mode selects one of three decryption calls. DecryptFile of the wrapper returns a code, which
// CheckVcert must examine; the key library's code is turned into EVCertError here, with 0 meaning
// success.
void TCryptoManager::DecryptFileTo(const QString &inFile, const QString &outFile)
{
    const QMutexLocker lock(&m_mutex);
    if (m_validataMode) {
        if (m_gost2001Mode)
            m_wrapper->ContainerDecryptFile(inFile, outFile);
        else
            CheckVcert(m_wrapper->DecryptFile(inFile, outFile));
        return;
    }
    const int code = VerbaDecryptFile(inFile, outFile);
    if (code != 0)
        throw EVCertError(u"Ошибка при расшифровке файла:\r\n"_s + VerbaErrorText(code),
                          static_cast<uint32_t>(code));
}

// The two libraries have separate code tables, so the code must come from the library whose mode
// is still set.
QString TCryptoManager::ResultCodeText(uint32_t code)
{
    const QMutexLocker lock(&m_mutex);
    return m_validataMode ? VcertErrorText(code) : VerbaErrorText(static_cast<int>(code));
}

// The menu form. Without a user no dialog is shown: the output is the input's name with
// ".zip". A failure is shown to a user and thrown to a program.
void TCryptoManager::DecryptFile(const QString &fileName, bool interactive)
{
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return;
    QString file = fileName;
    if (file.isEmpty() || interactive) {
        const std::optional<QString> chosen = AskOpenFile(
            file, u"Зашифрованные файлы (*.cry)|*.cry|Все файлы (*.*)|*.*"_s, false, nullptr);
        if (!chosen)
            return;
        file = *chosen;
    }
    // For order.cry this gives order.zip. It is the final name without a user and only the
    // suggested one in the save dialog.
    QString out = ChangeFileExt(file, QString::fromUtf16(kZipExt).toLower());
    if (interactive) {
        TabSaveDialog dialog(QApplication::activeWindow());
        dialog.setDirectory(QFileInfo(file).absolutePath());
        dialog.setNameFilters({u"ZIP файлы (*.zip)"_s, u"Все файлы (*)"_s});
        dialog.selectFile(QFileInfo(out).fileName());
        if (!dialog.Execute())
            return;
        out = dialog.FileName();
    }
    // Adds the owner's write permission to the encrypted input and keeps the others. The result is
    // not checked, so a refusal does not stop the decryption.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    try {
        // DecryptFileTo locks m_mutex again while it is held here, so the mutex has to stay
        // recursive.
        DecryptFileTo(file, out);
        if (!m_validataMode && interactive)
            CryptoInfo(u"Файл расшифрован. Выходной файл\r"_s + out);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        if (!interactive)
            throw;
        CryptoWarning(u"Ошибка при расшифровке файла.\r"_s + e.Message());
    }
}

// Neither opens a session nor looks at the mode; AttachSign gets its session from AskMenuFile
// beforehand.
void TCryptoManager::AttachSignFile(const QString &fileName, const QString &signFileName,
                                    const QString &outFileName)
{
    const QMutexLocker lock(&m_mutex);
    m_wrapper->AttachSignFile(fileName, signFileName, outFileName);
}

void TCryptoManager::DetachSignFile(const QString &fileName, const QString &signFileName,
                                    const QString &outFileName)
{
    const QMutexLocker lock(&m_mutex);
    m_wrapper->DetachSignFile(fileName, signFileName, outFileName);
}

// An empty result stands for both a session that did not open and a cancelled dialog, and the
// callers stop quietly on either. They hold m_mutex during the call.
std::optional<QString> TCryptoManager::AskMenuFile(const QString &fileName)
{
    Initialize(true, false);
    if (!IsInitialized())
        return std::nullopt;
    return AskOpenFile(fileName, u"Все файлы (*.*)|*.*"_s, false, nullptr);
}

void TCryptoManager::AttachSign(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    const std::optional<QString> file = AskMenuFile(fileName);
    if (!file)
        return;
    const QString sign = SignFileOf(*file);
    if (!QFileInfo::exists(sign)) {
        CryptoWarning(u"Файл «%1» не подписан."_s.arg(*file));
        return;
    }
    AttachSignFile(*file, sign, {});
    // Reached only when attaching did not throw, so after a failure the separate signature is
    // still on disk.
    QFile::remove(sign);
}

void TCryptoManager::DetachSign(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    const std::optional<QString> file = AskMenuFile(fileName);
    if (!file)
        return;
    // Here the signature is looked for inside the file, whereas AttachSign looks for a separate
    // signature file.
    if (!m_wrapper->IsFileSigned(*file)) {
        CryptoWarning(u"Файл «%1» не подписан."_s.arg(*file));
        return;
    }
    DetachSignFile(*file, ChangeFileExt(*file, SignFileExt()), {});
}

// The certificate library's bytes become upper-case hex, so 0A FF reads "0AFF"; the other
// library's text is returned as it comes.
QString TCryptoManager::HashFile(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    if (m_validataMode)
        return QString::fromLatin1(m_wrapper->HashFile(fileName).toHex().toUpper());
    return VerbaHashFile(fileName);
}

// "Описание (*.a, *.b)|*.a;*.b|..." as the file dialog's filters "Описание (*.a *.b)".
static QStringList CryptDialogFilters(const QString &filter)
{
    // Cuts the masks off the end of the description, since they are appended again below: "Zip
    // файлы (*.zip)" becomes "Zip файлы".
    static const QRegularExpression trailingMasks(u"\\s*\\([^()]*\\)\\s*$"_s);
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts go in pairs of description and masks; the bound i + 1 leaves out an unpaired last
    // part. "Zip файлы (*.zip)|*.zip|Все файлы (*.*)|*.*" has four parts and gives two filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        // As a wildcard, *.* would miss names without a dot.
        masks.replace(u"*.*"_s, u"*"_s);
        filters << QString(parts[i]).remove(trailingMasks) + u" ("_s + masks + u')';
    }
    return filters;
}

void TCryptoManager::PrepareOpenDialog(TabFileDialog &dialog)
{
    QString folder = CryptoSetting(u"LastDir"_s);
    // The empty text is tested by itself because QDir takes an empty path as the working
    // directory, which would pass the existence test.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = ProgramDir();
    dialog.setDirectory(folder);
    dialog.SetShowAdditionalCheck(false);
}

// Keeps the folder alone for PrepareOpenDialog; without a settings store nothing is remembered.
void TCryptoManager::RememberFolder(const QString &fileName)
{
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetStr(u"LastDir"_s, QFileInfo(fileName).absolutePath());
}

// Returns nothing on a cancel or off the GUI thread, and leaves detached untouched in both cases.
std::optional<QString> TCryptoManager::AskOpenFile(const QString &preset, const QString &filter,
                                                   bool showSignCheck, bool *detached)
{
    if (!IsGuiThread()) {
        WriteLog(u"Выбор файла недоступен вне основного потока программы"_s);
        return std::nullopt;
    }
    TabOpenDialog dialog(QApplication::activeWindow());
    PrepareOpenDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(CryptDialogFilters(filter));
    if (!preset.isEmpty()) {
        // A relative preset only preselects its name; the folder set by PrepareOpenDialog stays.
        if (QFileInfo(preset).isAbsolute())
            dialog.setDirectory(QFileInfo(preset).absolutePath());
        dialog.selectFile(QFileInfo(preset).fileName());
    }
    dialog.SetAdditionalCheckCaption(u"Подпись в отдельном файле"_s);
    // Must follow PrepareOpenDialog, which hides the check box.
    dialog.SetShowAdditionalCheck(showSignCheck);
    dialog.SetAdditionalCheckValue(false);
    if (!dialog.Execute())
        return std::nullopt;
    const QString file = dialog.FileName();
    RememberFolder(file);
    // Without the check box the signature counts as detached; with it, the user's tick decides.
    if (detached)
        *detached = !showSignCheck || dialog.AdditionalCheckValue();
    return file;
}

} // namespace tarn
