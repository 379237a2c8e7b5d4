/*
 * Builds a program folder around the test PKI, runs a crypto manager over it and takes everything
 * down again. The constructor puts the database kind, the settings store and the password prompt
 * in place first, and Make then fills the folder and creates the manager over it; a failed step
 * ends up in m_error. The row helpers write through the calling thread's connection.
 * TDirectVcertSession goes round the manager and calls the library's C functions on the same
 * stores, so it needs an environment that was set up without an error.
 */
#include "crypto_test_env.h"

#include <crypto/crypto_services.h>
#include <crypto/vcert_library.h>
#include <crypto/widgets/crypto_widgets.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>
#include <foundation/zip/zip_memory.h>
#include <tests/support/build_paths.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// With FailCrlUpdate set the real update is not run at all, so the failure needs no network and
// can be switched on and off between calls.
bool TTestVcertWrapper::UpdateCRLs(bool extended, QString *errorText)
{
    if (!FailCrlUpdate)
        return TVcertWrapper::UpdateCRLs(extended, errorText);
    // The text is optional: a caller that passes null still gets the false.
    if (errorText)
        *errorText = u"Точка распространения СОС недоступна"_s;
    return false;
}

QString DaysFromNow(int days)
{
    return QDateTime::currentDateTime().addDays(days).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

TCryptoTestEnv::TCryptoTestEnv(const QString &localStore, const QString &personalStore)
{
    // The false keeps QSqlDatabase from opening the connection, as only its driver's name is
    // wanted. Any driver other than QPSQL counts as SQLite.
    SetCurrentDBKind(QSqlDatabase::database(DU()->Connection(), false).driverName() == u"QPSQL"_s
                         ? TDBKind::PostgreSQL
                         : TDBKind::SQLite);
    CreateSettingsStore();
    // The manager's windows as the program installs them; the password is the test's.
    RegisterCryptoWidgets();
    // The lambda holds this, so the destructor has to put the previous prompt back before the
    // object is gone.
    m_previousPrompt = SetPsePasswordPrompt([this](const QString &) -> std::optional<TSecretBytes> {
        // Counted before the answer is chosen, so a cancelled prompt counts too: one wrong
        // password and one cancel make 2.
        ++m_prompts;
        if (!m_password)
            return std::nullopt;
        // Building from pointer and size gives the secret a buffer of its own; a plain QByteArray
        // copy would share m_password's.
        return TSecretBytes(QByteArray(m_password->constData(), m_password->size()));
    });
    // Make returns false only before it has created the manager, so after such a failure m_current
    // and m_wrapper are null. Check Error() before using Manager() or Wrapper().
    if (!m_pki.Ready())
        m_error = u"test PKI: "_s + m_pki.Error();
    else if (!Make(localStore, personalStore) && m_error.isEmpty())
        m_error = u"cannot set up the crypto profile"_s;
}

TCryptoTestEnv::~TCryptoTestEnv()
{
    // The pointer is compared so that a manager someone else has since put into the services is
    // left alone.
    if (m_installed && CryptoServices().CryptoManager.get() == m_current)
        CryptoServices().CryptoManager.reset();
    // Does nothing when the manager was installed. Either way the manager goes before the library
    // is freed, so its sessions do not outlive the library.
    m_manager.reset();
    FreeValidataLibrary();
    SetPsePasswordPrompt(std::move(m_previousPrompt));
    FreeSettingsStore();
    SetCurrentDBKind(TDBKind::SQLite);
}

bool TCryptoTestEnv::Make(const QString &localStore, const QString &personalStore)
{
    if (!QFile::link(BuiltFile(TBuiltFile::CryptoLibrary), File(VcertLibraryFileName())))
        return false;
    const QString ini = File(u"mpki.ini"_s);
    const QString profile = File(u"profile"_s);
    // The calls are chained by ||, so the usage is registered only after the profile was made; a
    // non-zero exit code of either ends the set-up.
    if (TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Основной"_s,
                          u"--base"_s, profile},
                         {}) != 0 ||
        TestPki::CertMgr({u"register-oid"_s, u"--ini"_s, ini, u"--oid"_s,
                          u"1.3.6.1.4.1.32473.1.1"_s, u"--sn"_s, u"edoQVT"_s, u"--ln"_s,
                          u"ЭДО с ЖВТ"_s},
                         {}) != 0)
        return false;
    // QFile::copy does not overwrite, so this relies on the new profile having no local.pse yet.
    if (!QFile::copy(m_pki.File(personalStore), profile + u"/local.pse"_s))
        return false;
    // An empty name keeps the profile's own store and imports the root into it. Otherwise that
    // store is removed first, because QFile::copy would refuse to replace it.
    if (localStore.isEmpty()) {
        if (TestPki::CertMgr({u"import-root"_s, u"--cert"_s, m_pki.File(u"root.pem"_s),
                              u"--store"_s, LocalStore()},
                             {}) != 0)
            return false;
    } else if (!QFile::remove(LocalStore()) || !QFile::copy(m_pki.File(localStore), LocalStore())) {
        return false;
    }
    auto wrapper = std::make_unique<TTestVcertWrapper>();
    wrapper->SetProfileFile(ini);
    // Taken before the move, as the unique_ptr is empty afterwards. The plain pointer is good for
    // as long as the manager lives.
    m_wrapper = wrapper.get();
    m_manager = std::make_unique<TCryptoManager>(std::move(wrapper));
    m_current = m_manager.get();
    // The depository: its certificate in force since yesterday, and its owner as its key.
    AddCertificateRow(u"DEPO00000001"_s, u"QVT000000000"_s, u"Depository"_s, u"depo.pem"_s,
                      DaysFromNow(-1), DaysFromNow(-30), DaysFromNow(300));
    ExecSQLFmt(u"insert into sig_keys (key_id, person_code) values (:k, :p)"_s,
               {{u"k"_s, u"Depository"_s}, {u"p"_s, u"QVT000000000"_s}});
    return true;
}

// A second call must do nothing: m_manager is empty by then, and moving it again would clear the
// installed manager. Manager() keeps working through m_current.
void TCryptoTestEnv::InstallInProgram()
{
    if (m_installed)
        return;
    CryptoServices().CryptoManager = std::move(m_manager);
    m_installed = true;
}

QString TCryptoTestEnv::WriteFile(const QString &name, const QByteArray &bytes) const
{
    return m_dir.writeFile(name, bytes);
}

// An unreadable file gives the text "<missing>", so a failed comparison tells it from an empty
// file.
QByteArray TCryptoTestEnv::ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TCryptoTestEnv::SetSysParam(const QString &name, const QString &value)
{
    SetControlVar(u"SYS"_s, name, value);
}

void TCryptoTestEnv::AddCertificateRow(const QString &keyId, const QString &personCode,
                                       const QString &subj, const QString &certFile,
                                       const QString &effective, const QString &keyFrom,
                                       const QString &keyTo) const
{
    ExecSQLFmt(u"insert into certificates (key_id, person_code, subj, effective_date, file, "
               "not_before_private, not_after_private) values (:k, :p, :s, :e, :f, :b, :a)"_s,
               {{u"k"_s, keyId},
                {u"p"_s, personCode},
                {u"s"_s, subj},
                {u"e"_s, effective},
                {u"f"_s, ZipFileToBytes(m_pki.File(certFile))},
                {u"b"_s, keyFrom},
                {u"a"_s, keyTo}});
}

void TCryptoTestEnv::AddCrlRow() const
{
    ExecSQLFmt(u"insert into crl (crl_id, crl_body, unload_date, isactive) values (1, :b, :d, "
               "'Y')"_s,
               {{u"b"_s, ZipFileToBytes(m_pki.File(u"crl.der"_s))}, {u"d"_s, DaysFromNow(0)}});
}

TDirectVcertSession::~TDirectVcertSession()
{
    Close();
}

// The context is nulled so that Close followed by the destructor ends the session once.
void TDirectVcertSession::Close()
{
    if (context)
        VcertUninitialize(context);
    context = nullptr;
}

bool TDirectVcertSession::Open(const TCryptoTestEnv &env)
{
    // The parameters hold bare pointers, so the encoded paths and the password stay in named
    // variables until VcertInitializeEx has returned.
    const QByteArray personal =
        "pse://signed/" + QFile::encodeName(env.File(QStringLiteral("profile/local.pse")));
    const QByteArray local = "file://" + QFile::encodeName(env.LocalStore());
    const QByteArray password = TestPki::Password();
    VCERT_INIT_PARAMS params = {};
    params.size = sizeof params;
    params.personalStore = personal.constData();
    params.localStore = local.constData();
    params.flags = VCERT_INIT_PERSONAL | VCERT_INIT_LOCAL | VCERT_INIT_NO_LDAP;
    params.password = password.constData();
    if (VcertInitializeEx(VCERT_SESSION_LOCAL, &params, &context) != VCERT_OK)
        return false;
    VCERT_FIND_PARAMS find = {};
    find.flags = VCERT_FIND_OWN;
    VCERT_FIND_RESULT *found = nullptr;
    // On this failure the context stays open, and Close or the destructor ends it.
    if (VcertFindCert(context, &find, &found) != VCERT_OK)
        return false;
    // The issuer and serial are copied into members because the result is freed below, while own
    // keeps pointing at them.
    m_ownIssuer = found->certs[0]->issuer;
    m_ownSerial = found->certs[0]->serial;
    own = {m_ownIssuer.constData(), m_ownSerial.constData()};
    VcertFreeFindResult(context, found);
    return true;
}

bool TDirectVcertSession::EncryptForDepository(const QString &in, const QString &out) const
{
    VCERT_FIND_PARAMS find = {};
    find.flags = VCERT_FIND_LOCAL;
    find.owner = "Depository";
    find.mask = VCERT_F_ALL;
    VCERT_FIND_RESULT *found = nullptr;
    if (VcertFindCert(context, &find, &found) != VCERT_OK)
        return false;
    // The recipient points into the find result, which may therefore be freed only after the
    // encryption.
    const VCERT_CERT *recipients[] = {found->certs[0]};
    VCERT_CONTAINER_PARAMS container = {};
    container.flags = 1;
    container.contextCount = 1;
    container.own = &own;
    container.count = 1;
    container.recipients = recipients;
    uint32_t results[4] = {};
    VCERT_CONTEXT contexts[] = {context};
    const uint32_t code = VcertContainerEncryptFile(contexts, &container,
                                                    QFile::encodeName(in).constData(), results,
                                                    QFile::encodeName(out).constData());
    VcertFreeFindResult(context, found);
    return code == VCERT_OK;
}

} // namespace tarn::test
