// Opening the crypto sessions: the library and its modes, the profile and its session, the
// depository usage of the own certificate, the crypto server, revocation lists.

#include "crypto_session.h"

#include "crypto_depository_keys.h"
#include "crypto_params.h"
#include "vcert_wrapper.h"

#include "crypto_dialogs.h"
#include "crypto_notice.h"
#include "crypto_setting.h"
#include "vcert_errors.h"
#include "vcert_library.h"
#include "verba_library.h"

#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/services/progress_services.h>
#include <foundation/connection/password.h>
#include <foundation/core/program_dir.h>
#include <foundation/dm/system_settings.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_version.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Fills %2 in openLocal's warning, where the settings window is named.
static constexpr char16_t kInitProgramName[] = u"ПО \"Тивер\"";

TCryptoSession::TCryptoSession(TCryptoParams &params, TVcertWrapper &wrapper, TDepositoryKeys &keys)
    : m_params(params)
    , m_wrapper(wrapper)
    , m_keys(keys)
{}

// What counts as open depends on the mode: an initialised wrapper, or a key library that has its
// keys ready and names a signing key. The name is trimmed, so one made of blanks counts as none.
bool TCryptoSession::IsOpen() const
{
    if (m_params.ValidataMode())
        return m_wrapper.Initialized();
    return VerbaKeysReady() && !CurrentKeyName().isEmpty();
}

// Does nothing without an open session. The mode set at the time of the call decides which library
// is released.
void TCryptoSession::Close()
{
    if (!IsOpen())
        return;
    if (m_params.ValidataMode())
        m_wrapper.Uninitialize(-1);
    else
        VerbaRelease();
}

QString TCryptoSession::CurrentKeyName() const
{
    if (m_params.ValidataMode())
        return m_wrapper.GetCurrentOwnSubject();
    return VerbaCurrentSignKey().trimmed();
}

// Needs all three: the date of attached signatures has come, the wrapper's current library is the
// Verba one, and it offers the attach and detach calls.
bool TCryptoSession::CanAttachSigns() const
{
    return m_params.UseAttachedSigns() && m_wrapper.IsVerbaLibraryCurrent() &&
           m_wrapper.HasAttachDetach();
}

// Settles the library and the GOST 2001 mode first, then reads the settings, opens the sessions,
// drops surplus ones and chooses the current one. The later steps branch on the modes, so this
// order has to stay.
void TCryptoSession::Open(bool interactive, bool force)
{
    WriteLog(u"TCryptoManager.Initialize"_s);
    if (IsOpen() && !force)
        return;
    // The library is asked for its kind only after it has loaded.
    m_params.SetValidataMode(m_wrapper.LoadLibrary() && m_wrapper.IsVerbaLibraryCurrent());
    if (!m_params.ValidataMode())
        throw EInfoException(u"Для корректной работы программы требуется наличие программного "
                             "обеспечения СКЗИ Верба!"_s);
    checkGost2001Mode(interactive);
    // Two sessions are the limit. A user who asks for another gets a notice, and the existing
    // sessions remain as they are.
    if (interactive && m_wrapper.ContextCount() >= 2) {
        CryptoInfo(u"Невозможно активировать СКП более двух криптосессий. Для обновления перечня "
                   "криптосессий используйте пункт меню \"Крипто/Криптосессии\"."_s);
        return;
    }
    try {
        // Must come before openSessions, which hands the key folders read here to the library.
        m_params.Read();
        openSessions(interactive, force);
        // Server sessions are left out because openOnServer may end with no session at all, which
        // keepOneOwner would answer with an exception.
        if (!TCryptoParams::UseCryptoServer())
            keepOneOwner();
        // Counted afresh, since keepOneOwner may have closed one of the two.
        if (m_wrapper.ContextCount() == 2)
            chooseCurrentContext();
    } catch (const EAbort &) {
        // Quiet aborts from the steps above get their visible message here; other exceptions carry
        // their own text and pass by.
        QString text = u"Криптобиблиотека не проинициализирована"_s;
        if (LastVerbaResult() != 0)
            text += u":\rКод ошибки: %1 %2"_s.arg(LastVerbaResult()).arg(GetVerbaErrorText());
        // Off the GUI thread this call itself throws Exception, so the caller receives that in
        // place of the EAbort.
        CryptoWarning(text);
        throw;
    }
}

// Turns the GOST 2001 mode on from the switch date inclusive and checks that the library file is
// recent enough for it.
void TCryptoSession::checkGost2001Mode(bool interactive)
{
    const QString fallback = u"15.07.2008"_s;
    QDate switchDate = QDate::fromString(
        GetControlVar(u"SYS"_s, u"GOST2001_SKZI_DT"_s,
                      u"Дата начала использования при шифровании ключей ГОСТ 2001"_s, fallback,
                      true),
        u"dd.MM.yyyy"_s);
    // An unreadable date is replaced by the default for this run only; the stored parameter is not
    // corrected.
    if (!switchDate.isValid())
        switchDate = QDate::fromString(fallback, u"dd.MM.yyyy"_s);
    const QDate today = QDate::currentDate();
    m_params.SetGost2001Mode(today >= switchDate);
    const QString library = ValidataLibraryPath().isEmpty()
                                ? ProgramDir() + u'/' + VcertLibraryFileName()
                                : ValidataLibraryPath();
    const bool recent = IsFileVersionAtLeast(library, 4, 0, 9, 212);
    // Warns from six days ahead: for 15.07.2008 the difference is 7 on 08.07, which is silent, and
    // 6 on 09.07, which warns. It turns negative after the date, so a user then sees this notice
    // before the exception below.
    if (today.daysTo(switchDate) < 7 && !recent && interactive) {
        CryptoInfo(u"Планируется переход на работу с СКЗИ по ГОСТ Р 34.10-2001. \r\nДля корректной "
                   "работы программы до %1 необходимо обновить версию\r\nПК \"Cправочник "
                   "сертификатов\" (MPKI) до версии не ниже 4.0 сборка 212."_s.arg(
                       switchDate.toString(u"dd.MM.yyyy"_s)));
    }
    // Holds for non-interactive calls too: in the GOST 2001 period an older library is refused.
    if (m_params.Gost2001Mode() && !recent)
        throw EInfoException(u"Для корректной работы программы необходимо обновить версию \r\nПК "
                             "«Cправочник сертификатов» (MPKI) до версии не ниже 4.0 сборка "
                             "212.9\r\n"_s);
}

// The older library's branch: its key directories, its own login. Unreachable while
// Initialize demands the certificate library, kept for the error it reports.
static void CryptoInitVerba(TCryptoParams &params, const QString &secretDir, const QString &openDir,
                            const QString &initProgram, const QString &doneProgram,
                            bool interactive)
{
    // The conditions run left to right: the question appears only to a user with a folder missing,
    // and the dialog only after a yes. A dialog that is not confirmed aborts; a no falls through
    // to the next check.
    if ((openDir.isEmpty() || secretDir.isEmpty()) && interactive &&
        LogYesNoMsg(u"Для инициализация необходимо установить параметры СКЗИ.\rЗадать параметры "
                    "сейчас?"_s) &&
        !params.Edit())
        throw EAbort();
    // Looks at the stored settings, so it covers both a refusal to edit and a dialog confirmed
    // with a folder still empty.
    if (CryptoSetting(u"crypto_openkeydir"_s).isEmpty() ||
        CryptoSetting(u"crypto_secretkeydir"_s).isEmpty())
        throw EAbort();
    VerbaRelease();
    // The folders are references to the fields of params, so after Edit they already hold the new
    // values.
    if (VerbaInitialize(secretDir, openDir, initProgram, doneProgram) != 0)
        throw EAbort();
}

// Either keeps the sessions that exist or opens new ones, then reads the depository keys. A
// failure in openLocal leaves as an exception and skips the key reading.
void TCryptoSession::openSessions(bool interactive, bool force)
{
    // An unforced call keeps existing sessions, but only while the current certificate still has
    // the depository usage.
    if (!force && m_wrapper.ContextCount() > 0 && m_params.ValidataMode()) {
        if (!checkCurrentCertEKU(true)) {
            m_wrapper.Uninitialize(-1);
            throw EAbort();
        }
        m_keys.Read();
        return;
    }
    if (!m_params.ValidataMode()) {
        CryptoInitVerba(m_params, m_params.SecretKeyDir(), m_params.OpenKeyDir(),
                        m_params.InitProgram(), m_params.DoneProgram(), interactive);
    } else {
        // Without the GOST 2001 period a new session replaces the old; within it a second
        // session may join for a key of the other algorithm.
        if (!m_params.Gost2001Mode())
            m_wrapper.Uninitialize(-1);
        // With the server the old sessions are closed in the GOST 2001 period as well, so
        // openOnServer starts anew.
        if (TCryptoParams::UseCryptoServer()) {
            m_wrapper.Uninitialize(-1);
            openOnServer();
        } else {
            openLocal(interactive);
        }
    }
    m_keys.Read();
    if (!TCryptoParams::UseCryptoServer()) {
        m_keys.LoadCertificates();
        // With any other mode openLocal has already updated the revocation lists through the
        // library.
        if (m_params.CrlUpdateMode() == 0)
            m_keys.LoadCRLsFromTable();
    }
}

// Copies a system parameter into the settings for this run only.
static QString CryptoRunSetting(const QString &name, const QString &value)
{
    TTARNParamStore *settings = SettingsStore();
    if (!settings)
        return value;
    settings->SetStr(name, value);
    settings->SetSaveToIni(name, false);
    return value;
}

void TCryptoSession::openLocal(bool interactive)
{
    // The store paths, key usage and directory are set before SelectProfile, and the checks after
    // it look at the certificate of the resulting session.
    m_wrapper.SetUseCryptoServer(false);
    m_wrapper.SetPersonalStorePath(m_params.SecretKeyDir());
    m_wrapper.SetLocalStorePath(m_params.OpenKeyDir());
    // A configured list goes to the wrapper; otherwise the wrapper's own is copied back, so that
    // the warning in checkCurrentCertEKU can name the usage.
    if (!m_params.DepositoryEKUList().isEmpty())
        m_wrapper.SetQVTExtUsageOID(m_params.DepositoryEKUList());
    else
        m_params.SetDepositoryEKUList(m_wrapper.QVTExtUsageOID());
    CryptoRunSetting(u"use_ldap"_s,
                     GetControlVar(u"SYS"_s, u"USE_LDAP_IN_CE"_s,
                                   u"Исп.сетевые справочники при шифровании в закр.конв."_s,
                                   u"yes"_s, true));
    bool numeric = false;
    const QString mode =
        GetControlVar(u"SYS"_s, u"CRL_UPDATE_MODE"_s, u"Настройка обновления СОС"_s, u"1"_s, true);
    // Only the success flag is wanted here. A value such as "abc" is replaced by "1", while "2" is
    // kept.
    mode.toInt(&numeric);
    CryptoRunSetting(u"crl_update"_s, numeric ? mode : u"1"_s);
    // Read back through the store, so without a store the text is empty and the opening ends in
    // the warning below.
    const QString setting = CryptoSetting(u"crl_update"_s);
    m_params.SetCrlUpdateMode(setting.toInt(&numeric));
    if (!numeric) {
        const QString program = QString::fromUtf16(kInitProgramName);
        CryptoWarning(
            u"Неизвестное значение настройки «Параметры обновления СОС» - «%1»\rДля "
            "изменения настроек выберите пункт меню Администрирование->Параметры,\rв окне "
            "«Параметры %2» на закладке «Криптозащита»\rустановите требуемое значение в "
            "поле «Параметры обновления СОС»\rКриптобиблиотека не инициализирована"_s.arg(setting,
                                                                                          program));
        throw EAbort();
    }
    const TTARNParamStore *settings = SettingsStore();
    m_wrapper.SetUseLdap(settings && settings->GetBool(u"use_ldap"_s));
    m_wrapper.SetLdapPath(networkDirectory());
    // Seconds a directory may take to answer before it counts as unreachable.
    bool timeoutSet = false;
    const int timeout = CryptoSetting(u"ldap_timeout"_s).toInt(&timeoutSet);
    // An empty or unreadable setting is passed on as 0.
    SetLdapNetworkTimeout(timeoutSet ? timeout : 0);
    // The profile's choice is a dialog: only asked of a user, on the GUI thread.
    const QString profile = m_wrapper.SelectProfile(CryptoSetting(u"LastProfile"_s),
                                                    interactive && IsGuiThread(), interactive);
    // Kept as the preset for the next SelectProfile.
    if (TTARNParamStore *store = SettingsStore())
        store->SetStr(u"LastProfile"_s, profile);
    // A session whose certificate may not exchange documents with the depository is closed
    // again: left open, the next Initialize would find it open and sign with it.
    if (!checkCurrentCertEKU(true)) {
        m_wrapper.Uninitialize(-1);
        throw EAbort();
    }
    checkAttachDetachVersion(interactive);
    if (!checkLdapAvailable()) {
        m_wrapper.Uninitialize(-1);
        throw EAbort();
    }
    // In a nonzero mode the session survives only if the lists were updated. UpdateCRLs(true)
    // reports failure as false on the GUI thread, but its warning throws on another; the catch
    // brings both to the same closing and abort.
    if (m_params.CrlUpdateMode() != 0) {
        bool updated = false;
        try {
            updated = UpdateCRLs(true);
        } catch (const Exception &e) {
            WriteLog(e.Message());
        }
        if (!updated) {
            m_wrapper.Uninitialize(-1);
            throw EAbort();
        }
    }
}

// Compares today with the date of attached signatures: seven or more days ahead it stays silent,
// from six days to one it informs, and from the date on it warns and aborts. For 26.01.2004, the
// 20th brings the notice and the 26th the abort.
void TCryptoSession::checkAttachDetachVersion(bool interactive)
{
    // Without a user the check is skipped, even after the date.
    if (m_wrapper.HasAttachDetach() || !interactive)
        return;
    const QDate date = m_params.AttachedSignsDate();
    const QString text =
        u"Внимание! С %1 в ЖВТ вступают в силу новые правила ЭДО,\rсогласно которым "
        "ЭЦП должна выполняться внутри файла с документом.\rДля корректной работы "
        "необходимо обновить версию ПК «Локальный справочник сертификатов» (MPKI) "
        "до версии не ниже «%2»"_s.arg(date.toString(u"dd.MM.yyyy"_s), u"2.2.072"_s);
    const qint64 days = QDate::currentDate().daysTo(date);
    if (days >= 7)
        return;
    if (days > 0) {
        CryptoInfo(text);
        return;
    }
    CryptoWarning(text);
    throw EAbort();
}

// Crypto-server sessions: the layer has no server, so the first opening fails and the failure
// ends here as the warning, with no session.
void TCryptoSession::openOnServer()
{
    m_wrapper.SetUseCryptoServer(true);
    m_wrapper.SetServerString(CryptoSetting(u"crsServerString"_s));
    const QString ekus = CryptoSetting(u"QVTExtKeyUsage"_s);
    if (!ekus.isEmpty())
        m_wrapper.SetQVTExtUsageOID(ekus);
    // The destructor hides the progress window even when OpenSession throws.
    struct ProgressGuard
    {
        ~ProgressGuard() { HideProgressWindow(); }
    };
    try {
        const QString subject = CryptoSetting(u"crsOwnSubject"_s);
        if (subject.isEmpty())
            throw Exception(u"Не заполнены параметры подключения к криптосерверу (Subject "
                            "\"своего\" сертификата)"_s);
        // Subject and password are stored by session index, 0 for the main and 1 for the
        // additional one, and must be in place before the OpenSession call that uses them.
        m_wrapper.SetOwnSubject(0, subject);
        m_wrapper.SetRequireDepositoryEKU(true);
        QString password = DecodePassword(CryptoSetting(u"crsCrSrvPassword"_s));
        m_wrapper.SetCrSrvPassword(0, TSecretBytes::TakeFrom(password));
        m_wrapper.SetLdapPath(CryptoSetting(u"crsLDAPPath"_s));
        {
            const ProgressGuard progress;
            ShowProgressWindow(25, u"Соединяемся c криптосервером .."_s);
            m_wrapper.OpenSession(false, false);
            ShowProgressWindow(100, u"Соединяемся c криптосервером .."_s);
        }
        const QString second = CryptoSetting(u"crsAddOwnSubject"_s);
        // The additional session needs the GOST 2001 period, a first session that opened and a
        // configured subject.
        if (m_params.Gost2001Mode() && m_wrapper.ContextCount() > 0 && !second.isEmpty()) {
            m_wrapper.SetOwnSubject(1, second);
            QString secondPassword = DecodePassword(CryptoSetting(u"crsAddCrSrvPassword"_s));
            m_wrapper.SetCrSrvPassword(1, TSecretBytes::TakeFrom(secondPassword));
            {
                const ProgressGuard progress;
                const QString text =
                    u"Соединяемся c криптосервером (дополнительная криптосессия)..."_s;
                ShowProgressWindow(25, text);
                m_wrapper.OpenSession(true, false);
                ShowProgressWindow(100, text);
            }
            // Makes the first session current again; with two sessions Open still chooses by
            // algorithm afterwards.
            m_wrapper.SetCurrentContext(0);
        }
    } catch (const Exception &e) {
        // If only the additional session failed, the first stays open and Open continues with it.
        // Off the GUI thread the warning throws and the failure reaches the caller.
        CryptoWarning(
            u"Произошел сбой при подключении к криптосерверу\r\nСообщение об ошибке:\r\n"_s +
            e.Message());
    }
}

// Of two sessions of one key the newer stays; of two owners the first.
void TCryptoSession::keepOneOwner()
{
    // Expects one or two sessions; none or more than two is an exception.
    const int count = m_wrapper.ContextCount();
    if (count > 2)
        throw Exception(u"Более двух инициализированных криптосессий"_s);
    if (count == 0)
        throw Exception(u"Нет инициализированных криптосессий"_s);
    // Index 0 is the older session, so closing it keeps the newer one for the same key.
    if (count == 2 && m_wrapper.MyCert(0).KeyId == m_wrapper.MyCert(1).KeyId)
        m_wrapper.Uninitialize(0);
    // The count is taken again, as the step above may have left one session, and index 1 would
    // then not exist.
    if (m_wrapper.ContextCount() == 2 && m_wrapper.OwnSubject(0) != m_wrapper.OwnSubject(1)) {
        m_wrapper.Uninitialize(1);
        CryptoInfo(u"Невозможно инициализировать СКП криптосессии владельца, отличного от "
                   "владельца СКП уже запущенной криптосессии."_s);
    }
}

// Called only with two sessions. The first becomes current if its algorithm name contains "2001";
// otherwise the second does, without its own algorithm being examined.
void TCryptoSession::chooseCurrentContext()
{
    m_wrapper.SetCurrentContext(m_wrapper.MyCert(0).Algorithm.contains(u"2001"_s) ? 0 : 1);
}

// The result is the same with or without show, which only adds the warning. Off the GUI thread
// that warning throws, and no result is returned.
bool TCryptoSession::checkCurrentCertEKU(bool show)
{
    const bool has = m_wrapper.IsCurrentCertQVT();
    if (!has && show) {
        CryptoWarning(u"Текущий сертификат не имеет расширенной области применения\r"_s +
                      m_wrapper.GetEKUName(m_params.DepositoryEKUList()));
    }
    return has;
}

// Asked only when the configured directory is needed (revocation lists or the setting) and
// does not answer; nobody can be asked off the GUI thread, and the answer is then no.
bool TCryptoSession::checkLdapAvailable()
{
    TLDAPDictionaryCertList *list = m_wrapper.LdapCertLists().FindByName(m_wrapper.LdapPath());
    const TTARNParamStore *settings = SettingsStore();
    const bool needed =
        m_params.CrlUpdateMode() != 0 || (settings && settings->GetBool(u"use_ldap"_s));
    // A directory that the wrapper does not list counts as available. Ping comes last, so the
    // network is tried only when the directory is known and needed.
    if (!list || !needed || list->Dictionary()->Ping())
        return true;
    if (!IsGuiThread()) {
        WriteLog(u"Сетевой справочник по адресу «%1» недоступен"_s.arg(m_wrapper.LdapPath()));
        return false;
    }
    // The user's answer becomes the result; a no makes openLocal close the session and abort.
    return CryptoDialogs().ConfirmLdapUnreachable(*list->Dictionary());
}

// A directory registered with the library (tarn-certmgr add-store) serves without a setting of
// its own; the setting chooses among several.
QString TCryptoSession::networkDirectory() const
{
    // The configured path wins, then the first registered directory; with neither the path is
    // empty.
    const QString configured = CryptoSetting(u"ldap_path"_s);
    if (!configured.isEmpty())
        return configured;
    const auto &registered = m_wrapper.LdapDictionaries().Items();
    return registered.empty() ? QString() : registered.front()->name;
}

// Success returns true. On failure showError chooses the report: a warning and false, or an
// exception with the same text for callers that handle it themselves.
bool TCryptoSession::UpdateCRLs(bool showError)
{
    QString error;
    if (m_wrapper.UpdateCRLs(false, &error))
        return true;
    const QString text = u"Ошибка при обновлении Списка Отозванных Сертификатов\r"_s +
                         VcertLibraryCaption() + u"\r\r"_s + error;
    if (!showError)
        throw Exception(text);
    CryptoWarning(text);
    return false;
}
} // namespace tarn
