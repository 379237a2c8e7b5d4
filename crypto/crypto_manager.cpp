// The crypto manager: the lock, the program's operations composed of the parts, and the menu
// forms that ask the user for a file first.

#include "crypto_manager.h"

#include "crypto_dialogs.h"
#include "crypto_notice.h"
#include "vcert_errors.h"
#include "verba_library.h"

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The parts are built on *m_wrapper, so the wrapper must stay the first member declared: it is
// then created before them and destroyed after them. A null argument is replaced by a default
// wrapper, which is why the parts take m_wrapper and not the parameter.
TCryptoManager::TCryptoManager(std::unique_ptr<TVcertWrapper> wrapper)
    : m_wrapper(wrapper ? std::move(wrapper) : std::make_unique<TVcertWrapper>())
    , m_keys(m_params, *m_wrapper)
    , m_session(m_params, *m_wrapper, m_keys)
    , m_signer(m_params, *m_wrapper)
    , m_cipher(m_params, *m_wrapper)
{
    // The wrapper decides which library's mode the manager starts in; the pickers, the file
    // filters and the revocation list update all branch on this mode later.
    m_params.SetValidataMode(m_wrapper->IsVerbaLibraryCurrent());
    // Loads the library when it is there; the answer is asked again where it matters.
    m_wrapper->HasAttachDetach();
}

TCryptoManager::~TCryptoManager()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program; a
    // failure to close is therefore logged instead.
    try {
        VerbaRelease();
        Uninitialize();
    } catch (const std::exception &e) {
        WriteLog(u"Закрытие криптосессий: "_s + QString::fromUtf8(e.what()));
    }
}

// Sessions and state.

bool TCryptoManager::ValidataMode() const
{
    // Reads take the lock too, because another thread may be in ReadParams or SetKeyDirs. The
    // mutex is recursive, so public methods may call one another while holding it.
    const QMutexLocker lock(&m_mutex);
    return m_params.ValidataMode();
}

void TCryptoManager::Initialize(bool interactive, bool force)
{
    const QMutexLocker lock(&m_mutex);
    m_session.Open(interactive, force);
}

// The answer holds only until the lock is released. Code that acts on it must already hold the
// lock, as the operations below do, or another thread may close the session in between.
bool TCryptoManager::IsInitialized()
{
    const QMutexLocker lock(&m_mutex);
    return m_session.IsOpen();
}

void TCryptoManager::Uninitialize()
{
    const QMutexLocker lock(&m_mutex);
    m_session.Close();
}

// Takes no lock of its own across the three steps; the callers hold it, so no other thread can
// close the session between the opening and the answer. The settings are read again on each call,
// even when a session is already open, and the session is opened interactively whatever the
// caller's own interactive flag is.
bool TCryptoManager::EnsureSession()
{
    ReadParams();
    Initialize(true, false);
    return IsInitialized();
}

void TCryptoManager::ReadParams()
{
    const QMutexLocker lock(&m_mutex);
    m_params.Read();
}

void TCryptoManager::CheckKeys(bool check)
{
    const QMutexLocker lock(&m_mutex);
    // Only the GUI thread may ask the user, so on other threads the session is opened without
    // questions.
    if (!IsInitialized())
        Initialize(IsGuiThread(), false);
    if (!check)
        return;
    // The check comes before MissingKeys() is read for the message, since the missing keys are a
    // result of the check. The same order holds below for CheckLoadedKey and AllowedKeys().
    if (!CheckDepositoryKeys()) {
        throw ECryptoManagerException(
            u"В справочнике отсутствуют следующие ключи ЖВТ:\r%1\r\rСледует либо добавить их в "
            "справочник,\rлибо скорректировать перечень ключей ЖВТ.\rПродолжение невозможно."_s.arg(
                m_keys.MissingKeys()));
    }
    if (!CheckLoadedKey()) {
        throw ECryptoManagerException(
            u"В данный момент загружен неверный ключ ЭЦП (%1)\rдопустимыми ключами являются\r%2"
            "\r\rПопробуйте выгрузить и снова загрузить ключи ЭЦП.\rВыполнение криптофункций "
            "текущим ключом невозможно."_s.arg(GetCurrentKeyName(), m_keys.AllowedKeys()));
    }
}

// Needs no lock: it calls a static function and touches no member of the manager.
bool TCryptoManager::UseCryptoServer() const
{
    return TCryptoParams::UseCryptoServer();
}

bool TCryptoManager::UseAttachedSigns() const
{
    const QMutexLocker lock(&m_mutex);
    return m_params.UseAttachedSigns();
}

QDate TCryptoManager::GetAttachedSignsDate() const
{
    const QMutexLocker lock(&m_mutex);
    return m_params.AttachedSignsDate();
}

bool TCryptoManager::CanAttachSigns() const
{
    const QMutexLocker lock(&m_mutex);
    return m_session.CanAttachSigns();
}

// The dialog runs without the lock: the exchange thread is not held while the user edits.
bool TCryptoManager::EditCryptoParams()
{
    if (!TCryptoParams::EditInDialog())
        return false;
    // The dialog does not touch m_params, so the settings are read again here for the manager to
    // work with the edited ones. When the dialog answers false, the parameters stay as they were.
    ReadParams();
    return true;
}

bool TCryptoManager::UpdateCRLs(bool showError)
{
    const QMutexLocker lock(&m_mutex);
    return m_session.UpdateCRLs(showError);
}

QString TCryptoManager::GetKeyListDelimiter() const
{
    const QMutexLocker lock(&m_mutex);
    return m_params.KeyListDelimiter();
}

// Returned by value: the copy is made while the lock is held, so a later SetKeyDirs on another
// thread cannot change what the caller got.
QString TCryptoManager::SecretKeyDir() const
{
    const QMutexLocker lock(&m_mutex);
    return m_params.SecretKeyDir();
}

QString TCryptoManager::OpenKeyDir() const
{
    const QMutexLocker lock(&m_mutex);
    return m_params.OpenKeyDir();
}

void TCryptoManager::SetKeyDirs(const QString &secretKeyDir, const QString &openKeyDir)
{
    const QMutexLocker lock(&m_mutex);
    m_params.SetKeyDirs(secretKeyDir, openKeyDir);
}

// Keys and certificates.

QString TCryptoManager::GetCurrentKeyName()
{
    const QMutexLocker lock(&m_mutex);
    return m_session.CurrentKeyName();
}

bool TCryptoManager::IsDepositoryKey(const QString &keyName) const
{
    const QMutexLocker lock(&m_mutex);
    return m_keys.IsDepositoryKey(keyName);
}

bool TCryptoManager::IsDepositorySignature(const TSignCheck &check) const
{
    const QMutexLocker lock(&m_mutex);
    return m_keys.IsDepositorySignature(check);
}

bool TCryptoManager::IsOwnKey(const QString &signerName)
{
    const QMutexLocker lock(&m_mutex);
    return m_keys.IsOwnKey(signerName);
}

// The second library's key directory has no network page and always picks several keys.
bool TCryptoManager::SelectOwnKeys(const QString &caption, QString &keys, bool showLdap,
                                   bool multiSelect)
{
    // The lock is held while the window is open because the certificate picker works on
    // *m_wrapper. Until the user closes it, operations on other threads wait.
    const QMutexLocker lock(&m_mutex);
    const QString shown = caption.isEmpty() ? u"Укажите ВСЕ собственные ключи ЭЦП"_s : caption;
    if (!m_params.ValidataMode())
        return CryptoDialogs().SelectSignatureKeys(shown, keys);
    return CryptoDialogs().SelectCertificates(*m_wrapper, shown, keys, showLdap, multiSelect);
}

bool TCryptoManager::SelectDepositoryKeys(QString &keys)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_params.ValidataMode())
        return CryptoDialogs().SelectDepositorySignatureKeys(keys);
    return CryptoDialogs().SelectDepositoryCertificates(*m_wrapper, keys);
}

bool TCryptoManager::CertificateManagerInstalled()
{
    const QMutexLocker lock(&m_mutex);
    return m_wrapper->CertificateManagerInstalled();
}

bool TCryptoManager::RunCertificateManager()
{
    const QMutexLocker lock(&m_mutex);
    return m_wrapper->RunCertificateManager();
}

bool TCryptoManager::CheckDepositoryKeys()
{
    const QMutexLocker lock(&m_mutex);
    return m_keys.CheckDepositoryKeys();
}

bool TCryptoManager::CheckLoadedKey()
{
    const QMutexLocker lock(&m_mutex);
    // Without a session there is no loaded key to compare, and the check fails rather than passes.
    if (!m_session.IsOpen())
        return false;
    return m_keys.CheckLoadedKey(m_session.CurrentKeyName());
}

void TCryptoManager::LoadDepositoryCertificates()
{
    const QMutexLocker lock(&m_mutex);
    m_keys.LoadCertificates();
}

void TCryptoManager::LoadCRLsFromTable()
{
    const QMutexLocker lock(&m_mutex);
    m_keys.LoadCRLsFromTable();
}

// Signing.

void TCryptoManager::SignFile(const QString &fileName, bool interactive)
{
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return;
    QString file = fileName;
    // Without a user the signature goes to a separate file; only the dialog's check box can turn
    // this off.
    bool detached = true;
    if (interactive) {
        const std::optional<QString> chosen =
            m_files.Ask(fileName,
                        u"Поручения (*.xml, *.dbf)|*.dbf;*.xml|ZIP файлы (*.zip)|*.zip|Все файлы "
                        "(*.*)|*.*"_s,
                        m_session.CanAttachSigns(), &detached);
        if (!chosen)
            return;
        file = *chosen;
    }
    m_signer.SignFile(file, detached, interactive);
}

QByteArray TCryptoManager::SignString(const QByteArray &text)
{
    const QMutexLocker lock(&m_mutex);
    // Opens no session itself, unlike SignFile: a caller must have initialised the manager
    // beforehand.
    if (!m_session.IsOpen())
        throw Exception(u"СКЗИ не инициализирована!"_s);
    return m_signer.SignString(text);
}

QByteArray TCryptoManager::SignText(const QByteArray &text)
{
    const QMutexLocker lock(&m_mutex);
    return m_signer.SignText(text);
}

// Verification.

bool TCryptoManager::UpdatesCRLsBeforeVerifying() const
{
    // Takes no lock, so callers must hold it. In the second library's mode the answer is false
    // whatever CrlUpdateMode says.
    return m_params.ValidataMode() && m_params.CrlUpdateMode() == 3;
}

void TCryptoManager::VerifyFile(const QString &fileName, TSignCheckArray &checks, bool attached)
{
    const QMutexLocker lock(&m_mutex);
    // An update that fails leaves the lists of revoked certificates unknown: the file is not
    // verified and says so by the update's error, with no verdict the caller could take.
    if (UpdatesCRLsBeforeVerifying()) {
        // The caller may pass an array that still holds an earlier file's verdicts. It is emptied
        // before the update, because UpdateCRLs(false) throws on failure and the old verdicts
        // would otherwise survive the exception.
        checks.clear();
        m_session.UpdateCRLs(false);
    }
    m_signer.VerifyFile(fileName, checks, attached);
}

bool TCryptoManager::CheckFileSign(const QString &fileName, bool interactive)
{
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return false;
    // A missing file is an error only for a program. With a user the name is just what the dialog
    // offers first, and it may be absent.
    if (!interactive && !QFileInfo::exists(fileName))
        throw Exception(
            u"Неверное имя файла (%1) при вызове функции CheckFileSign"_s.arg(fileName));
    QString file = fileName;
    bool detached = true;
    if (interactive) {
        const QString orders = m_params.ValidataMode() ? u"Поручения (*.xml, *.dbf)|*.dbf;*.xml"_s
                                                       : u"Поручения (*.dbf)|*.dbf"_s;
        const std::optional<QString> chosen =
            m_files.Ask(fileName, orders + u"|Zip файлы (*.zip)|*.zip|Все файлы (*.*)|*.*"_s,
                        m_session.CanAttachSigns(), &detached);
        if (!chosen)
            return false;
        file = *chosen;
    }
    // A detached signature is looked for as a file of its own, an attached one inside the file.
    // For example, a call without a user keeps detached true, so only the separate signature file
    // counts, even if the file also carries a signature inside.
    const bool isSigned =
        detached ? QFileInfo::exists(SignFileOf(file)) : m_signer.IsFileSigned(file);
    if (!isSigned) {
        if (interactive)
            CryptoWarning(u"Файл «%1» не подписан."_s.arg(file));
        return false;
    }
    TSignCheckArray checks;
    try {
        // The same update as in VerifyFile, but here a failure becomes the answer false, with the
        // reason shown to a user or logged for a program. Verification must not follow a failed
        // update, since a revoked certificate could then pass unnoticed.
        if (UpdatesCRLsBeforeVerifying())
            m_session.UpdateCRLs(false);
    } catch (const Exception &e) {
        if (interactive)
            CryptoWarning(e.Message());
        else
            WriteLog(e.Message());
        return false;
    }
    // The signer's flag means attached, the opposite of detached. Exceptions from this call are
    // not caught here and reach the caller.
    m_signer.VerifyFile(file, checks, !detached);
    return TCryptoSigner::Passed(checks, interactive);
}

void TCryptoManager::VerifyMem(const QByteArray &text, const QByteArray &signature,
                               TSignCheckArray &checks)
{
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return;
    m_signer.VerifyMem(text, signature, checks);
}

bool TCryptoManager::CheckStringSign(const QByteArray &text, const QByteArray &signature, bool show)
{
    const QMutexLocker lock(&m_mutex);
    TSignCheckArray checks;
    // VerifyMem takes the lock a second time, which the recursive mutex allows. If no session is
    // open after its attempt, it returns without touching checks, and Passed gets an empty array.
    VerifyMem(text, signature, checks);
    return TCryptoSigner::Passed(checks, show);
}

QString TCryptoManager::SignCheckReport(const TSignCheckArray &checks)
{
    return TCryptoSigner::Report(checks);
}

TSignInfo TCryptoManager::GetSignInfo(int index)
{
    const QMutexLocker lock(&m_mutex);
    return m_signer.SignInfo(index);
}

bool TCryptoManager::IsFileSigned(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    return m_signer.IsFileSigned(fileName);
}

// Encryption and decryption.

void TCryptoManager::EncryptFileForDepository(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    // The recipients are the depository's keys as m_keys holds them now. The manager opens no
    // session here, unlike in EncryptFile.
    m_cipher.EncryptForDepository(fileName, m_keys.Keys());
}

void TCryptoManager::EncryptFileForRecipients(const QString &recipients, const QString &fileName,
                                              bool useLdap, const QString &outFile)
{
    const QMutexLocker lock(&m_mutex);
    m_cipher.EncryptForRecipients(recipients, fileName, useLdap, outFile);
}

// The menu form. A failure is shown to a user and thrown to a program: dropped, it would read
// as success.
void TCryptoManager::EncryptFile(const QString &fileName, bool interactive)
{
    static const QString prefix = u"Ошибка при шифровании файла.\r"_s;
    const QMutexLocker lock(&m_mutex);
    if (!EnsureSession())
        return;
    QString file = fileName;
    // An empty name leads to the dialog even when interactive is false. Off the GUI thread that
    // dialog answers nothing, and the method returns without encrypting.
    if (interactive || file.isEmpty()) {
        const std::optional<QString> chosen =
            m_files.Ask(file, u"Zip файлы (*.zip)|*.zip|Все файлы (*.*)|*.*"_s, false, nullptr);
        if (!chosen)
            return;
        file = *chosen;
    }
    QString recipients;
    // Recipients are asked for whether or not the call is interactive; interactive decides only
    // about the file question and how the outcome is reported. A cancel ends the operation without
    // a message.
    const bool chosen = m_params.ValidataMode()
                            ? CryptoDialogs().SelectRecipientCertificates(*m_wrapper, recipients)
                            : CryptoDialogs().SelectRecipientKeys(recipients);
    if (!chosen)
        return;
    try {
        const QString out = m_cipher.EncryptForChosen(file, recipients);
        if (!out.isEmpty() && interactive)
            CryptoInfo(u"Файл зашифрован. Выходной файл\r"_s + out);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        if (!interactive)
            throw;
        // A message that already begins with the prefix is shown as it is, so the heading does not
        // appear twice.
        CryptoWarning(e.Message().startsWith(prefix) ? e.Message() : prefix + e.Message());
    }
}

void TCryptoManager::DecryptFileTo(const QString &inFile, const QString &outFile)
{
    const QMutexLocker lock(&m_mutex);
    m_cipher.DecryptTo(inFile, outFile);
}

QString TCryptoManager::ResultCodeText(uint32_t code)
{
    const QMutexLocker lock(&m_mutex);
    return m_cipher.ResultCodeText(code);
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
        const std::optional<QString> chosen = m_files.Ask(
            file, u"Зашифрованные файлы (*.cry)|*.cry|Все файлы (*.*)|*.*"_s, false, nullptr);
        if (!chosen)
            return;
        file = *chosen;
    }
    // With the extension replaced, "orders.cry" gives "orders.zip" in the same folder. For a user
    // this is only the name offered; otherwise it is the final output.
    QString out = ChangeFileExt(file, QString::fromUtf16(kZipExt).toLower());
    if (interactive) {
        const std::optional<QString> chosen = CryptoDialogs().AskSaveFile(
            QFileInfo(file).absolutePath(), {u"ZIP файлы (*.zip)"_s, u"Все файлы (*)"_s},
            QFileInfo(out).fileName());
        if (!chosen)
            return;
        out = *chosen;
    }
    // Adds the owner's write permission to the encrypted input, not to the output, and keeps its
    // other permissions. The result of the call is not checked, and the permission stays if
    // decryption fails.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    try {
        m_cipher.DecryptTo(file, out);
        // Success is announced only in the second library's mode; in Validata mode an interactive
        // call ends without this message.
        if (!m_params.ValidataMode() && interactive)
            CryptoInfo(u"Файл расшифрован. Выходной файл\r"_s + out);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        if (!interactive)
            throw;
        CryptoWarning(u"Ошибка при расшифровке файла.\r"_s + e.Message());
    }
}

// Joining and splitting signatures.

void TCryptoManager::AttachSignFile(const QString &fileName, const QString &signFileName,
                                    const QString &outFileName)
{
    const QMutexLocker lock(&m_mutex);
    m_signer.AttachSignFile(fileName, signFileName, outFileName);
}

void TCryptoManager::DetachSignFile(const QString &fileName, const QString &signFileName,
                                    const QString &outFileName)
{
    const QMutexLocker lock(&m_mutex);
    m_signer.DetachSignFile(fileName, signFileName, outFileName);
}

std::optional<QString> TCryptoManager::AskMenuFile(const QString &fileName)
{
    // Called with the lock held by AttachSign and DetachSign. Unlike EnsureSession it does not
    // read the settings again, so an open session goes on with the parameters already loaded.
    Initialize(true, false);
    if (!IsInitialized())
        return std::nullopt;
    return m_files.Ask(fileName, u"Все файлы (*.*)|*.*"_s, false, nullptr);
}

void TCryptoManager::AttachSign(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    const std::optional<QString> file = AskMenuFile(fileName);
    if (!file)
        return;
    const QString sign = SignFileOf(*file);
    // Checked before the signer is called, so that a file without a separate signature gets a
    // plain message and nothing is changed.
    if (!QFileInfo::exists(sign)) {
        CryptoWarning(u"Файл «%1» не подписан."_s.arg(*file));
        return;
    }
    m_signer.AttachSignFile(*file, sign, {});
    // Reached only when joining did not throw; after a failure the separate signature file stays
    // on disk.
    QFile::remove(sign);
}

void TCryptoManager::DetachSign(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    const std::optional<QString> file = AskMenuFile(fileName);
    if (!file)
        return;
    // Looks for a signature inside the file, the reverse of AttachSign, which needs one beside it.
    if (!m_signer.IsFileSigned(*file)) {
        CryptoWarning(u"Файл «%1» не подписан."_s.arg(*file));
        return;
    }
    // The signature file takes the file's path with the extension replaced by SignFileExt(). The
    // empty last argument names no output file of its own.
    m_signer.DetachSignFile(*file, ChangeFileExt(*file, SignFileExt()), {});
}

QString TCryptoManager::HashFile(const QString &fileName)
{
    const QMutexLocker lock(&m_mutex);
    return m_cipher.HashFile(fileName);
}

} // namespace tarn
