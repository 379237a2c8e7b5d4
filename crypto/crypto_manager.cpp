// The crypto manager's state, settings and the small questions the program asks it.

#include "crypto_manager.h"

#include "crypto_dialogs.h"
#include "crypto_setting.h"
#include "verba_library.h"

#include <documents/codes/doc_codes.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/text/text_utils.h>
#include <platform/core/exceptions.h>

#include <QMutexLocker>
#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString CryptoSetting(const QString &name)
{
    const TTARNParamStore *settings = SettingsStore();
    return settings ? settings->GetStr(name) : QString();
}

TCryptoManager::TCryptoManager(std::unique_ptr<TVcertWrapper> wrapper)
    : m_wrapper(wrapper ? std::move(wrapper) : std::make_unique<TVcertWrapper>())
{
    m_validataMode = m_wrapper->IsVerbaLibraryCurrent();
    // Loads the library when it is there; the answer is asked again where it matters.
    m_wrapper->HasAttachDetach();
}

TCryptoManager::~TCryptoManager()
{
    try {
        VerbaRelease();
        Uninitialize();
    } catch (const std::exception &e) {
        WriteLog(u"Закрытие криптосессий: "_s + QString::fromUtf8(e.what()));
    }
}

bool TCryptoManager::ValidataMode() const
{
    const QMutexLocker lock(&m_mutex);
    return m_validataMode;
}

bool TCryptoManager::IsInitialized()
{
    const QMutexLocker lock(&m_mutex);
    if (m_validataMode)
        return m_wrapper->Initialized();
    return VerbaKeysReady() && !GetCurrentKeyName().isEmpty();
}

void TCryptoManager::Uninitialize()
{
    const QMutexLocker lock(&m_mutex);
    if (!IsInitialized())
        return;
    if (m_validataMode)
        m_wrapper->Uninitialize(-1);
    else
        VerbaRelease();
}

bool TCryptoManager::EnsureSession()
{
    ReadParams();
    Initialize(true, false);
    return IsInitialized();
}

void TCryptoManager::ReadParams()
{
    const QMutexLocker lock(&m_mutex);
    m_initProgram = CryptoSetting(u"crypto_init"_s);
    m_doneProgram = CryptoSetting(u"crypto_done"_s);
    m_secretKeyDir = CryptoSetting(u"crypto_secretkeydir"_s);
    m_openKeyDir = CryptoSetting(u"crypto_openkeydir"_s);
    const QString ekus = CryptoSetting(u"QVTExtKeyUsage"_s);
    if (!ekus.isEmpty())
        m_depositoryEKUList = ekus;
}

bool TCryptoManager::UseCryptoServer() const
{
    const TTARNParamStore *settings = SettingsStore();
    return settings && settings->GetBool(u"UseCryptoServQVT"_s) && settings->GetBool(u"QVT"_s);
}

// A parameter that does not read as a date is put back to its default.
QDate TCryptoManager::GetAttachedSignsDate() const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_attachedSignsDate) {
        const QString fallback = u"26012004"_s;
        const QString description = u"Дата перехода на 'внутренние' подписи"_s;
        QDate date;
        try {
            date = QDate::fromString(
                GetControlVar(u"SYS"_s, u"ATTACHED_SIGNS"_s, description, fallback, true),
                u"ddMMyyyy"_s);
        } catch (const Exception &e) {
            WriteLog(e.Message());
        }
        if (!date.isValid()) {
            SetControlVar(u"SYS"_s, u"ATTACHED_SIGNS"_s, fallback, description);
            date = QDate::fromString(fallback, u"ddMMyyyy"_s);
        }
        m_attachedSignsDate = date;
    }
    return *m_attachedSignsDate;
}

bool TCryptoManager::UseAttachedSigns() const
{
    return QDate::currentDate() >= GetAttachedSignsDate();
}

bool TCryptoManager::CanAttachSigns() const
{
    const QMutexLocker lock(&m_mutex);
    return UseAttachedSigns() && m_wrapper->IsVerbaLibraryCurrent() && m_wrapper->HasAttachDetach();
}

bool TCryptoManager::EditCryptoParams()
{
    const std::function<bool()> &edit = ShellServices().EditCryptoParams;
    if (!edit || !edit())
        return false;
    ReadParams();
    return true;
}

QString TCryptoManager::GetKeyListDelimiter() const
{
    return ValidataMode() ? u"\r\n"_s : u";"_s;
}

QString TCryptoManager::SecretKeyDir() const
{
    const QMutexLocker lock(&m_mutex);
    return m_secretKeyDir;
}

QString TCryptoManager::OpenKeyDir() const
{
    const QMutexLocker lock(&m_mutex);
    return m_openKeyDir;
}

void TCryptoManager::SetKeyDirs(const QString &secretKeyDir, const QString &openKeyDir)
{
    const QMutexLocker lock(&m_mutex);
    m_secretKeyDir = secretKeyDir;
    m_openKeyDir = openKeyDir;
}

QString TCryptoManager::GetCurrentKeyName()
{
    const QMutexLocker lock(&m_mutex);
    if (m_validataMode)
        return m_wrapper->GetCurrentOwnSubject();
    return VerbaCurrentSignKey().trimmed();
}

bool TCryptoManager::IsDepositoryKey(const QString &keyName) const
{
    const QMutexLocker lock(&m_mutex);
    return IsWordInList(keyName, m_depositoryKeys, m_validataMode ? u"\r\n" : u";");
}

bool TCryptoManager::IsDepositorySignature(const TSignCheck &check) const
{
    return check.Status == 0 && !check.OwnerId.isEmpty() && IsDepositoryKey(check.OwnerId);
}

bool TCryptoManager::IsOwnKey(const QString &signerName)
{
    const QMutexLocker lock(&m_mutex);
    return m_wrapper->ContextCount() > 0 &&
           signerName.compare(m_wrapper->GetCurrentOwnSubject(), Qt::CaseInsensitive) == 0;
}

// The second library's key directory has no network page and always picks several keys.
bool TCryptoManager::SelectOwnKeys(const QString &caption, QString &keys, bool showLdap,
                                   bool multiSelect)
{
    const QMutexLocker lock(&m_mutex);
    const QString shown = caption.isEmpty() ? u"Укажите ВСЕ собственные ключи ЭЦП"_s : caption;
    if (!m_validataMode)
        return CryptoDialogs().SelectSignatureKeys(shown, keys);
    return CryptoDialogs().SelectCertificates(*m_wrapper, shown, keys, showLdap, multiSelect);
}

bool TCryptoManager::SelectDepositoryKeys(QString &keys)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_validataMode)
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

} // namespace tarn
