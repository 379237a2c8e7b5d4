// The wrapper's library, contexts, own certificates and profiles.

#include "vcert_wrapper.h"

#include "crypto_dialogs.h"
#include "crypto_notice.h"
#include "pse_password_prompt.h"
#include "vcert_errors.h"
#include "vcert_library.h"
#include "vcert_trace.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The profile file must be named before ReadLdapDictionaries reads it. The default key usages hold
// until SetQVTExtUsageOID is called again.
TVcertWrapper::TVcertWrapper()
    : m_profileFile(ValidataProfileFile())
{
    SetQVTExtUsageOID(DefaultDepositoryEKUs());
    ReadLdapDictionaries();
}

// Both objects are replaced, so references got earlier from LdapDictionaries() or LdapCertLists()
// are dead after this call. Read comes before Rebuild because the lists are built from the
// directories just read.
void TVcertWrapper::ReadLdapDictionaries()
{
    m_ldapDictionaries = std::make_unique<TLDAPDictionaries>();
    m_ldapCertLists = std::make_unique<TLDAPDictionariesCertLists>(this);
    m_ldapDictionaries->Read(m_profileFile);
    m_ldapCertLists->Rebuild(*m_ldapDictionaries);
}

TVcertWrapper::~TVcertWrapper()
{
    // An exception leaving a destructor would end the program. Closing can throw, as
    // VcertUninitialize does when its entry is missing.
    try {
        Uninitialize(-1);
    } catch (const std::exception &e) {
        WriteLog(u"Закрытие криптосессий: "_s + QString::fromUtf8(e.what()));
    }
}

// The documentation arc of RFC 5612: the installation's own identifiers are set by setting
// QVTExtKeyUsage.
QString TVcertWrapper::DefaultDepositoryEKUs()
{
    return u"1.3.6.1.4.1.32473.1.1,1.3.6.1.4.1.32473.1.2"_s;
}

bool TVcertWrapper::LoadLibrary()
{
    return LoadValidataLibrary();
}

bool TVcertWrapper::IsVerbaLibraryCurrent()
{
    if (!LoadLibrary())
        return false;
    try {
        // Asked with a null context, so no session has to be open. Any code but VCERT_OK counts as
        // no, and so does a missing entry, which arrives as an exception and is logged.
        return VcertCtrl(nullptr, VCERT_CTRL_GOST_ENGINE, nullptr, 0) == VCERT_OK;
    } catch (const Exception &e) {
        WriteLog(e.Message());
        return false;
    }
}

bool TVcertWrapper::HasAttachDetach()
{
    return HasVcertAttachDetach();
}

// Takes effect at the next OpenSession; contexts already open are left as they are. Switching on
// sets the server parameter to 0 from its initial 2, and switching off does not bring the 2 back.
void TVcertWrapper::SetUseCryptoServer(bool on)
{
    if (on == m_useCryptoServer)
        return;
    m_useCryptoServer = on;
    if (on)
        m_serverParam = 0;
}

// The index must be that of an open context: it is stored unchecked, and Current() uses it
// directly as an array index.
void TVcertWrapper::SetCurrentContext(int index)
{
    m_currentContext = index;
    m_lastVerify.reset();
}

VCERT_CONTEXT TVcertWrapper::Current() const
{
    // The count decides, not the index: m_currentContext is 0 both for the first context and when
    // none is open.
    if (m_contextCount == 0)
        throw EVCertError(VcertErrorText(kVcertNoSession), kVcertNoSession);
    return m_contexts[static_cast<size_t>(m_currentContext)];
}

// The limit is the number of slots, not of open contexts, so a subject, algorithm or password can
// be set before its session opens. Index 4 throws, with the range shown as [0..3].
void TVcertWrapper::CheckIndex(int index, const char *property) const
{
    if (index < 0 || index >= kMaxContexts) {
        throw Exception(
            u"Попытка обращения к неправильному элементу массива %1[%2]. Размерность массива "
            "[%3..%4]"_s.arg(QString::fromLatin1(property))
                .arg(index)
                .arg(0)
                .arg(kMaxContexts - 1));
    }
}

QString TVcertWrapper::OwnSubject(int index) const
{
    CheckIndex(index, "TVcertWrapper.OwnSubjects");
    return m_own[static_cast<size_t>(index)].subject;
}

// A wanted subject counts when the context of this slot is opened; SetupOwnCertificate then
// overwrites it with the owner it found.
void TVcertWrapper::SetOwnSubject(int index, const QString &subject)
{
    CheckIndex(index, "TVcertWrapper.OwnSubjects");
    m_own[static_cast<size_t>(index)].subject = subject;
}

QString TVcertWrapper::OwnAlgorithm(int index) const
{
    CheckIndex(index, "TVcertWrapper.OwnAlgorithms");
    return m_own[static_cast<size_t>(index)].algorithm;
}

void TVcertWrapper::SetOwnAlgorithm(int index, const QString &algorithm)
{
    CheckIndex(index, "TVcertWrapper.OwnAlgorithms");
    m_own[static_cast<size_t>(index)].algorithm = algorithm;
}

// Has to be set before the session opens, since SetupOwnCertificate is what passes it on through
// Authorize, which wipes it.
void TVcertWrapper::SetCrSrvPassword(int index, TSecretBytes password)
{
    CheckIndex(index, "TVcertWrapper.CrSrvPasswords");
    m_own[static_cast<size_t>(index)].crSrvPassword = std::move(password);
}

// The reference points into the slot, whose content changes when CloseContext moves or empties it.
const TCertInfo &TVcertWrapper::MyCert(int index) const
{
    CheckIndex(index, "TVcertWrapper.MyCerts");
    return m_own[static_cast<size_t>(index)].cert;
}

QString TVcertWrapper::GetCurrentOwnSubject() const
{
    return OwnSubject(m_currentContext);
}

const TCertInfo &TVcertWrapper::GetCurrentCert() const
{
    return MyCert(m_currentContext);
}

void TVcertWrapper::SetLocalStorePath(const QString &path)
{
    if (path.compare(m_localStorePath, Qt::CaseInsensitive) != 0)
        m_localStorePath = path;
}

void TVcertWrapper::OpenSession(bool force, bool interactive)
{
    if (m_contextCount > 0 && !force)
        return;
    if (!LoadLibrary())
        throw EVCertError(
            u"Не удалось загрузить криптобиблиотеку(%1)"_s.arg(VcertLibraryFileName()), 0);
    // m_own has exactly kMaxContexts slots, and a new context takes the slot numbered by the
    // count, so this test keeps that index in range.
    if (m_contextCount >= kMaxContexts)
        throw EVCertError(u"Открыто наибольшее число криптосессий (%1)"_s.arg(kMaxContexts), 0);
    if (m_useCryptoServer)
        OpenServerContext();
    else
        OpenLocalContext(interactive);
    // The context is already counted here, because SetupOwnCertificate works on the last one.
    // Closing it after a failure also empties its slot, so the wanted subject, algorithm and
    // password must be set again before another try.
    try {
        SetupOwnCertificate();
    } catch (...) {
        CloseContext(m_contextCount - 1);
        throw;
    }
    if (m_contextCount == 1)
        m_ldapCertLists->ClearRead();
    m_initialized = true;
}

static QString WrapperStorePath(const QString &address)
{
    for (const QString &prefix : {u"pse://signed/"_s, u"pse://"_s, u"file://"_s}) {
        if (address.startsWith(prefix, Qt::CaseInsensitive))
            return address.mid(prefix.size());
    }
    return address;
}

// The password lives only in the prompt's answer and is wiped when the library has read it.
void TVcertWrapper::OpenLocalContext(bool interactive)
{
    // The parameters hold bare pointers into these arrays, so the arrays must live until
    // VcertInitializeEx returns.
    const QByteArray personal = m_personalStorePath.toUtf8();
    const QByteArray local = m_localStorePath.toUtf8();
    const QByteArray ldap = m_ldapPath.toUtf8();
    VCERT_INIT_PARAMS params = {};
    params.size = sizeof params;
    params.personalStore = personal.constData();
    params.localStore = local.constData();
    params.flags = VCERT_INIT_PERSONAL | VCERT_INIT_LOCAL | (m_useLdap ? 0 : VCERT_INIT_NO_LDAP);
    params.ldapPath = m_useLdap ? ldap.constData() : nullptr;
    std::optional<TSecretBytes> password;
    if (interactive) {
        // Asked before the library is called, so a cancelled prompt leaves no context to close.
        password = AskPsePassword(QDir::toNativeSeparators(WrapperStorePath(m_personalStorePath)));
        if (!password)
            throw EAbort();
    }
    params.password = password ? password->Data() : "";
    VCERT_CONTEXT context = nullptr;
    VcertTrace(u"Перед VCERT_InitializeEx"_s);
    const uint32_t code = VcertInitializeEx(VCERT_SESSION_LOCAL, &params, &context);
    VcertTrace(u"После VCERT_InitializeEx"_s);
    // The pointer is cleared before its buffer goes, and both happen before the code is examined,
    // because the checks below may throw.
    params.password = nullptr;
    password.reset();
    // These two codes get a message naming the store's folder or file; the rest go through
    // CheckVcert.
    if (code == VCERT_E_PSE || code == VCERT_E_LOCAL_STORE)
        RaiseStoreError(code);
    CheckVcert(code);
    // Reached only on success, so a failed opening leaves the count and the current index alone.
    // With one context open, the new one takes place 1, becomes current as 1, and the count
    // becomes 2.
    m_contexts[static_cast<size_t>(m_contextCount)] = context;
    m_currentContext = m_contextCount++;
}

// No store path or password is passed here; the crypto-server password follows in Authorize, once
// the own certificate is known.
void TVcertWrapper::OpenServerContext()
{
    const QByteArray server = m_serverString.toUtf8();
    VCERT_INIT_PARAMS params = {};
    params.size = sizeof params;
    params.serverString = server.constData();
    params.serverParam = m_serverParam;
    VCERT_CONTEXT context = nullptr;
    VcertTrace(u"Перед VCERT_InitializeEx (криптосервер)"_s);
    const uint32_t code = VcertInitializeEx(VCERT_SESSION_SERVER, &params, &context);
    VcertTrace(u"После VCERT_InitializeEx (криптосервер)"_s);
    CheckVcert(code);
    m_contexts[static_cast<size_t>(m_contextCount)] = context;
    m_currentContext = m_contextCount++;
}

// A missing folder or file is a settings problem the message explains alone. When both are
// there the store itself refused (a damaged file, a wrong password): the library's own text
// says so, where an empty message would say nothing. Either is the user's to mend.
void TVcertWrapper::RaiseStoreError(uint32_t code) const
{
    const bool personal = code == VCERT_E_PSE;
    const QString address = personal ? m_personalStorePath : m_localStorePath;
    const QString path = WrapperStorePath(address);
    const QFileInfo file(path);
    // The folder is tested before the file, since a missing folder makes the file missing too and
    // is the more exact answer.
    if (!file.absoluteDir().exists()) {
        const QString shown = personal ? address : path;
        // For "/data/u/local.gdbm" the last slash is at 7, which gives "/data/u". Without a slash
        // the position is -1, and left() would return the whole string for it, hence the lower
        // bound of 0.
        const QString folder = shown.left(std::max<qsizetype>(shown.lastIndexOf(u'/'), 0));
        throw EVCertError(u"Папка \""_s + QDir::toNativeSeparators(folder) + u"\",\r"_s +
                              (personal
                                   ? u"указанная в настройке пути к \"Персональному Справочнику "
                                     "Пользователя\" (ПСП),\r"_s
                                   : u"указанная в настройке пути к \"Локальному Справочнику "
                                     "Пользователя\" (ЛСП),\r"_s) +
                              u"не существует.\rПроверьте правильность настроек."_s,
                          code, true);
    }
    if (!file.exists()) {
        throw EVCertError(
            (personal ? u"Файл с \"Персональным Справочником Пользователя\" (ПСП),\rуказанный в "
                        "настройках (\""_s
                      : u"Файл с \"Локальным Справочником Пользователя\" (ЛСП),\rуказанный в "
                        "настройках (\""_s) +
                QDir::toNativeSeparators(path) +
                u"\"),\rне найден.\rПроверьте правильность "
                "настроек."_s,
            code, true);
    }
    throw EVCertError(VcertErrorText(code), code, true);
}

void TVcertWrapper::SetupOwnCertificate()
{
    const int index = m_contextCount - 1;
    TOwnSlot &slot = m_own[static_cast<size_t>(index)];
    VCERT_FIND_PARAMS params = {};
    params.flags = VCERT_FIND_OWN;
    params.mask = VCERT_F_ALL;
    VCERT_FIND_RESULT *found = nullptr;
    const VCERT_CONTEXT context = m_contexts[static_cast<size_t>(index)];
    const uint32_t code = VcertFindCert(context, &params, &found);
    // The two not-found codes pass, so that the message below can name the wanted subject.
    if (code != VCERT_E_NOT_FOUND && code != VCERT_E_NOT_FOUND_NET)
        CheckVcert(code);
    std::optional<TCertInfo> own;
    // The first fitting certificate wins. With owners A, B, B and wanted subject "b", the first is
    // passed over, the second is taken and the third is not looked at.
    for (uint32_t i = 0; found && i < found->count && !own; ++i) {
        TCertInfo cert = CertInfoFrom(*found->certs[i]);
        // An empty wanted value fits any certificate, so with neither subject nor algorithm set
        // the first own certificate is taken.
        const bool subjectFits =
            slot.subject.isEmpty() || slot.subject.compare(cert.Owner, Qt::CaseInsensitive) == 0;
        const bool algorithmFits = slot.algorithm.isEmpty() ||
                                   slot.algorithm.compare(cert.Algorithm, Qt::CaseInsensitive) == 0;
        if (subjectFits && algorithmFits)
            own = std::move(cert);
    }
    // Freed ahead of the throw below, so the result is released when nothing fitted as well.
    if (found)
        VcertFreeFindResult(context, found);
    if (!own) {
        throw EVCertError(
            u"Не найден «собственный» сертификат с Subject = «%1»"_s.arg(slot.subject),
            VCERT_E_NOT_FOUND, true);
    }
    // From here the slot holds what was found instead of what was wanted, so OwnSubject and
    // OwnAlgorithm answer from the certificate in use.
    slot.subject = own->Owner;
    slot.algorithm = own->Algorithm;
    slot.cert = std::move(*own);
    if (!slot.crSrvPassword.IsEmpty())
        Authorize(index);
}

// The crypto-server password goes with each of the three functions and is wiped afterwards,
// whether the server took it or not.
void TVcertWrapper::Authorize(int index)
{
    TOwnSlot &slot = m_own[static_cast<size_t>(index)];
    // A destructor does the wiping because CheckVcert may throw out of the loop. It holds a
    // reference, so the slot's own password is wiped, and a later Authorize would need it set
    // again.
    struct WipeOnExit
    {
        TSecretBytes &secret;
        ~WipeOnExit() { secret.Wipe(); }
    } wipe{slot.crSrvPassword};
    // Needs the slot's certificate, so SetupOwnCertificate fills it before calling here.
    const VCERT_CERT_ID id = slot.cert.Id();
    // The blob points at the secret's own buffer, so no second copy is made here that would need
    // wiping.
    VCERT_BLOB password = {
        static_cast<uint32_t>(slot.crSrvPassword.Size()),
        reinterpret_cast<unsigned char *>(const_cast<char *>(slot.crSrvPassword.Data()))};
    const struct
    {
        int32_t code;
        const char16_t *name;
    } functions[] = {
        {1, u"CRSRV_FUNC_ENCRYPT"}, {2, u"CRSRV_FUNC_DECRYPT"}, {3, u"CRSRV_FUNC_SIGN"}};
    // The first refusal ends the loop: if function 2 fails, 3 is not requested and the session is
    // closed by OpenSession.
    for (const auto &function : functions) {
        const QString name = QString::fromUtf16(function.name);
        // Sent at the error level so that it is written. "Pass" is literal text; the password
        // itself stays out of the log.
        VcertTraceError(u"Before VCERT_Authorize(FContexts[FContextCount - 1], "
                        "FMyCertIds[FContextCount - 1], %1, Pass)"_s.arg(name));
        const uint32_t code =
            VcertAuthorize(m_contexts[static_cast<size_t>(index)], &id, function.code, &password);
        VcertTraceError(u"After VCERT_Authorize(FContexts[FContextCount - 1], "
                        "FMyCertIds[FContextCount - 1], %1, Pass)"_s.arg(name));
        CheckVcert(code);
    }
}

void TVcertWrapper::Uninitialize(int index)
{
    if (m_contextCount == 0)
        return;
    m_lastVerify.reset();
    m_notFoundRecipients.clear();
    if (index == -1) {
        // Closing from the end means no context has to move down.
        while (m_contextCount > 0)
            CloseContext(m_contextCount - 1);
    } else if (index >= 0 && index < m_contextCount) {
        // An index outside the open contexts closes nothing, though the kept verification result
        // and the recipient list are dropped all the same.
        CloseContext(index);
    }
    if (m_contextCount == 0)
        m_initialized = false;
}

// The later contexts move down one place; the place left at the end is emptied.
void TVcertWrapper::CloseContext(int index)
{
    m_lastVerify.reset();
    // Taken out first, because the loop overwrites this place.
    const VCERT_CONTEXT context = m_contexts[static_cast<size_t>(index)];
    // With three open and index 0, places 1 and 2 move to 0 and 1, the count falls to 2 and place
    // 2 is emptied. Own slots move along, so each certificate stays with its context.
    for (int i = index; i + 1 < m_contextCount; ++i) {
        m_contexts[static_cast<size_t>(i)] = m_contexts[static_cast<size_t>(i + 1)];
        m_own[static_cast<size_t>(i)] = std::move(m_own[static_cast<size_t>(i + 1)]);
    }
    --m_contextCount;
    m_contexts[static_cast<size_t>(m_contextCount)] = nullptr;
    m_own[static_cast<size_t>(m_contextCount)] = TOwnSlot();
    // An index past the last open context falls back to the first place.
    if (m_currentContext >= m_contextCount)
        m_currentContext = 0;
    // Called last: if it throws for a missing entry, the arrays, count and current index already
    // agree. Its result code is not examined.
    VcertUninitialize(context);
}

// Both cached readings are dropped so nothing from the former file is served. Open contexts and
// the store paths stay until a profile is selected.
void TVcertWrapper::SetProfileFile(const QString &fileName)
{
    m_profileFile = fileName;
    m_profiles.Reset();
    m_ekus.Reset();
    ReadLdapDictionaries();
}

const TCryptoProfiles &TVcertWrapper::Profiles()
{
    return m_profiles.Get(m_profileFile);
}

QString TVcertWrapper::SelectProfile(const QString &name, bool ask, bool interactive)
{
    // A copy: the choice below is a dialog, and the file may be read again meanwhile.
    const TCryptoProfiles profiles = Profiles();
    TCryptoProfile chosen;
    if (ask) {
        // An installation not set up yet: the user's to mend, not a fault of the program.
        if (profiles.Items().isEmpty())
            throw EVCertError(u"Нет ни одного профиля\rВ файле %1 не описан ни один "
                              u"криптографический профиль. Создайте профиль программой "
                              u"tarn-certmgr (команда create-profile) и повторите действие."_s.arg(
                                  QDir::toNativeSeparators(m_profileFile)),
                              0, true);
        QStringList names;
        QStringList hints;
        int preset = -1;
        // The preset is the row of the named profile or, without a name, of the file's current
        // one; -1 when none matches. The size is read before the name is added: at the second
        // profile it is 1, that profile's own index.
        for (const TCryptoProfile &profile : profiles.Items()) {
            if (profile.ProfileName == name ||
                (name.isEmpty() && profile.Number == profiles.CurSel()))
                preset = int(names.size());
            names << profile.ProfileName;
            hints << QDir::toNativeSeparators(profile.BasePath);
        }
        // A single profile is taken without a dialog, whatever name was passed.
        int index = 0;
        if (names.size() > 1) {
            index = CryptoDialogs().ChooseOne(names, u"Выберите криптографический профиль"_s,
                                              u"Имя профиля"_s, preset, hints);
            if (index < 0)
                throw EAbort();
        }
        // The index fits both lists because each profile added exactly one name, in the same
        // order.
        chosen = profiles.Items().at(index);
    } else if (const std::optional<TCryptoProfile> found = profiles.Find(name)) {
        chosen = *found;
    } else {
        CryptoWarning(u"Криптографический профиль «%1» не найден"_s.arg(name));
        throw EAbort();
    }
    m_personalStorePath = u"pse://signed/%1local.pse"_s.arg(chosen.BasePath);
    SetLocalStorePath(u"file://%1local.gdbm"_s.arg(chosen.BasePath));
    // Forced, so a context is added beside those already open and becomes current. Callers that
    // want only this profile's session must call Uninitialize first, or repeated selections reach
    // the limit of four.
    OpenSession(true, interactive);
    return chosen.ProfileName;
}

// The certificate tool beside the program stands where the library's own manager was found.
bool TVcertWrapper::CertificateManagerInstalled()
{
    // The path is kept even when the answer is no; RunCertificateManager starts whatever is stored
    // here.
    m_certManagerPath = ProgramDir() + u"/tarn-certmgr"_s;
    return QFileInfo(m_certManagerPath).isExecutable();
}

bool TVcertWrapper::RunCertificateManager()
{
    // False until CertificateManagerInstalled has set the path. The tool runs detached and
    // outlives the program; true means it started, not that it finished.
    return !m_certManagerPath.isEmpty() && QProcess::startDetached(m_certManagerPath, {});
}

} // namespace tarn
