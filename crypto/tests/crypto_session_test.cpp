// The personal store's password: asked by our dialog, handed to the library and wiped; it
// never reaches a log, a settings file or the signing log.

#include "crypto_manager_fixture.h"

#include <crypto/crypto_params.h>
#include <crypto/order_signer.h>
#include <crypto/vcert_errors.h>
#include <crypto/vcert_wrapper.h>
#include <crypto/widgets/pse_password_dialog.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <ui/tests/modal_dialog.h>

#include <tests/support/widget_shot.h>

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

using CryptoSession = CryptoManagerTest;

TEST_P(CryptoSession, ThePasswordIsInNoLogSettingsFileOrSigningLog)
{
    GetTarnLogFile().SetFileName(File(u"tarn.log"_s));
    GetTarnLogFile().SetLogLevel(2);
    GetThreadLog().SetFileName(File(u"thread.log"_s));
    struct LogsBack
    {
        ~LogsBack()
        {
            FreeThreadLog();
            FreeTarnLogFile();
        }
    } logsBack;

    m_env->Initialize();
    ASSERT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(m_env->Prompts(), 1);
    const QString data = WriteFile(u"order.xml"_s, SomeData(3000));
    Manager().SignFile(data, false);
    TSignCheckArray checks;
    Manager().VerifyFile(data, checks, false);
    ASSERT_EQ(
        Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data, u"-outform"_s,
                 u"DER"_s, u"-out"_s, File(u"order.cry"_s), Pki(u"own.pem"_s)}),
        0);
    Manager().DecryptFileTo(File(u"order.cry"_s), File(u"order.out"_s));
    ExecSQLFmt(u"insert into sqls (sql_id, sql_str) values (1, :s)"_s,
               {{u"s"_s, u"select doc_id, description from orders where doc_id = %d"_s}});
    ExecSQL(u"insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) "
            "values (1, 1, 'SGN', 1)"_s);
    ExecSQL(u"insert into orders (doc_id, order_desc_id, description) "
            "values (5, 1, 'Поручение')"_s);
    TOrderSigner(Manager()).SignOrder(5);
    Manager().Initialize(true, false);
    EXPECT_EQ(m_env->Prompts(), 1) << "an open session is not asked for again";
    SettingsStore()->WriteBack();
    GetThreadLog().Flush();

    const QByteArray password = TestPki::Password();
    const QString text = QString::fromLatin1(password);
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    int files = 0;
    QDirIterator it(m_env->Dir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = ReadFile(path);
        EXPECT_FALSE(bytes.contains(password)) << path.toStdString();
        EXPECT_FALSE(bytes.contains(utf16)) << path.toStdString();
        ++files;
    }
    EXPECT_GT(files, 5);
    EXPECT_FALSE(ReadFile(File(u"tarn.log"_s)).isEmpty());
    EXPECT_TRUE(ReadFile(File(u"sgn.log"_s)).startsWith("5\t"));
}

TEST_P(CryptoSession, AWrongPasswordIsTheStoresErrorAndACancelLeavesNoSession)
{
    m_env->SetPassword(QByteArray("not the password"));
    try {
        m_env->Initialize();
        FAIL() << "opened with a wrong password";
    } catch (const EVCertError &e) {
        EXPECT_EQ(e.Code(), VCERT_E_PSE);
        EXPECT_EQ(e.Message(), u"Персональный справочник недоступен или неверен пароль"_s);
        EXPECT_TRUE(e.IsRefusal()) << "the user's to mend, shown as a warning";
    }
    EXPECT_FALSE(Manager().IsInitialized());

    m_env->SetPassword(std::nullopt);
    EXPECT_THROW(m_env->Initialize(), EAbort);
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(Manager().Wrapper().ContextCount(), 0);
    EXPECT_TRUE(Shown(u"Криптобиблиотека не проинициализирована"_s));
    EXPECT_EQ(m_env->Prompts(), 2);

    m_env->SetPassword(TestPki::Password());
    m_env->Initialize();
    EXPECT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(Manager().GetCurrentKeyName(), u"Own Participant"_s);
}

// The own certificate must carry one of the depository's key usages (setting QVTExtKeyUsage, by
// default the two identifiers joined by ","): a personal store whose certificate lacks them
// opens no session, and the warning names the usages by their identifiers, or by the long name
// that tarn-certmgr register-oid gave that list, also once registered while the program runs.
TEST_P(CryptoSession, AnOwnCertificateWithoutTheDepositoryUsageIsWarnedOfByItsRegisteredName)
{
    // "Other Participant" carries e-mail protection only.
    ASSERT_TRUE(QFile::remove(File(u"profile/local.pse"_s)));
    ASSERT_TRUE(QFile::copy(Pki(u"participant.pse"_s), File(u"profile/local.pse"_s)));
    EXPECT_THROW(m_env->Initialize(), EAbort);
    EXPECT_TRUE(Shown(u"Текущий сертификат не имеет расширенной области применения\r"_s +
                      TVcertWrapper::DefaultDepositoryEKUs()))
        << m_messages->Shown().join(u'\n').toStdString();

    ASSERT_EQ(TestPki::CertMgr({u"register-oid"_s, u"--ini"_s, File(u"mpki.ini"_s), u"--oid"_s,
                                TVcertWrapper::DefaultDepositoryEKUs(), u"--sn"_s, u"edoQVT"_s,
                                u"--ln"_s, u"ЭДО с ЖВТ"_s},
                               {}),
              0);
    EXPECT_THROW(m_env->Initialize(), EAbort);
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(Manager().Wrapper().ContextCount(), 0);
    EXPECT_TRUE(Shown(u"Текущий сертификат не имеет расширенной области применения\rЭДО с ЖВТ"_s))
        << m_messages->Shown().join(u'\n').toStdString();
}

// The layer has no crypto server: asked for one, it refuses, and the manager ends in its
// warning with no session.
TEST_P(CryptoSession, ACryptoServerIsRefusedWithTheWarningAndNoSession)
{
    SettingsStore()->SetBool(u"UseCryptoServQVT"_s, true);
    SettingsStore()->SetBool(u"QVT"_s, true);
    SettingsStore()->SetStr(u"crsOwnSubject"_s, u"Own Participant"_s);
    SettingsStore()->SetStr(u"crsServerString"_s, u"crypto.example.ru:7777"_s);
    m_env->Initialize();
    EXPECT_FALSE(Manager().IsInitialized());
    EXPECT_EQ(m_env->Prompts(), 0);
    EXPECT_TRUE(Shown(u"Произошел сбой при подключении к криптосерверу\r\nСообщение об ошибке:"
                      "\r\nОперация не поддерживается"_s));
}

// A certificate the library cannot read is passed over; only the log tells.
TEST_P(CryptoSession, AValueTheLibraryCannotParseIsSkipped)
{
    m_env->Initialize();
    EXPECT_FALSE(Manager().Wrapper().ParseCert("not a certificate").has_value());
    const std::optional<TCertInfo> depo =
        Manager().Wrapper().ParseCert(ReadFile(Pki(u"depo.pem"_s)));
    ASSERT_TRUE(depo.has_value());
    EXPECT_EQ(depo->Owner, u"Depository"_s);
    EXPECT_EQ(depo->Organization, u"Participants"_s);
}

// A local session's network directory: the setting ldap_path when there is one, else the first
// directory registered with the library (tarn-certmgr add-store), else none. With no revocation
// lists and no network recipients the directories are not needed, so none is asked here.
TEST_P(CryptoSession, TheNetworkDirectoryIsTheSettingOrTheFirstRegistered)
{
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"0"_s);
    TCryptoTestEnv::SetSysParam(u"USE_LDAP_IN_CE"_s, u"no"_s);
    const QString ini = File(u"mpki.ini"_s);
    const QString first = u"ldap://127.0.0.1:9/o=first"_s;
    const QString second = u"ldap://127.0.0.1:9/o=second"_s;
    struct Case
    {
        const char *name;
        QStringList registered;
        QString setting;
        QString expected;
    };
    const Case cases[] = {
        {"none registered", {}, {}, {}},
        {"registered", {first, second}, {}, first},
        {"the setting wins", {first, second}, second, second},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &url : c.registered) {
            ASSERT_EQ(TestPki::CertMgr({u"add-store"_s, u"--ini"_s, ini, u"--name"_s, url}, {}),
                      0);
        }
        m_env->Wrapper().SetProfileFile(ini);
        SettingsStore()->SetStr(u"ldap_path"_s, c.setting);
        Manager().Uninitialize();
        Manager().Initialize(true, true);
        ASSERT_TRUE(Manager().IsInitialized());
        EXPECT_EQ(m_env->Wrapper().LdapPath(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, CryptoSession, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

// Without an open session every call of the wrapper fails with the library's "not initialised"
// text; the one that answers a code (decryption) answers that error, never success, and no
// call touches a file.
TEST(VcertWrapperWithoutSession, EveryCallAnswersTheNoSessionError)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(u"a.zip"_s);
    const QString signature = dir.filePath(u"a.SGN"_s);
    const QString envelope = dir.filePath(u"a.cry"_s);
    for (const QString &file : {plain, signature, envelope}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("x") == 1);
    }
    const QString decrypted = dir.filePath(u"out.zip"_s);
    TVcertWrapper wrapper;

    const uint32_t code = wrapper.DecryptFile(envelope, decrypted);
    EXPECT_EQ(code, kVcertNoSession);
    EXPECT_EQ(VcertErrorText(code), u"Криптобиблиотека не инициализирована"_s);

    const std::pair<const char *, std::function<void()>> calls[] = {
        {"decrypt, raised", [&] { CheckVcert(wrapper.DecryptFile(envelope, decrypted)); }},
        {"container decrypt", [&] { wrapper.ContainerDecryptFile(envelope, decrypted); }},
        {"encrypt", [&] { wrapper.EncryptFile(u"Иванов"_s, plain, false, decrypted); }},
        {"container encrypt",
         [&] { wrapper.ContainerEncryptFile(u"Иванов"_s, plain, true, false, decrypted); }},
        {"sign anew", [&] { wrapper.SignFile(plain, false, false, QString()); }},
        {"verify", [&] { wrapper.CheckFileSign(plain); }},
        {"signature count", [&] { wrapper.GetSignedCount(plain); }},
        {"detach", [&] { wrapper.DetachSignFile(plain, QString(), decrypted); }},
        {"hash", [&] { wrapper.HashFile(plain); }},
    };
    for (const auto &[what, call] : calls) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "answered without a session";
        } catch (const EVCertError &e) {
            EXPECT_EQ(e.Code(), kVcertNoSession);
            EXPECT_EQ(e.Message(), u"Криптобиблиотека не инициализирована"_s);
        }
    }
    EXPECT_FALSE(QFile::exists(decrypted));
    EXPECT_TRUE(QFile::exists(signature)) << "the old signature stays";
}

TEST(PsePasswordDialog, HandsOverWhatWasTypedAndKeepsNothing)
{
    const TShotFolder shots;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        TfrmPsePassword form(u"/home/user/.tarn/Основной/local.pse"_s);
        auto *edit = form.findChild<QLineEdit *>(u"edPassword"_s);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        WhenModalShown([&](QDialog *shown) {
            QTest::keyClicks(edit, u"secret-1"_s);
            edit->insert(u"й"_s);
            if (accept) {
                EXPECT_TRUE(TShotFolder::HasContent(shots.Save(*shown, u"pse_password"_s)));
            }
            auto *button = shown->findChild<QPushButton *>(accept ? u"btnOk"_s : u"btnCancel"_s);
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const std::optional<TSecretBytes> password = form.Execute();
        EXPECT_EQ(password.has_value(), accept);
        if (password) {
            EXPECT_EQ(QByteArray(password->Data()), u"secret-1й"_s.toUtf8());
        }
        EXPECT_TRUE(edit->text().isEmpty());
    }
}

} // namespace tarn::test

namespace tarn::test {

// Without the settings window installed, editing the crypto parameters refuses with a reason
// rather than answering as if the user had cancelled.
TEST(CryptoParamsEditing, AnUninstalledSettingsWindowIsNamed)
{
    const std::function<bool()> previous = std::exchange(CryptoParamsHooks().EditCryptoParams, {});
    try {
        TCryptoParams::EditInDialog();
        ADD_FAILURE() << "the edit answered without a settings window";
    } catch (const EInfoException &refusal) {
        EXPECT_TRUE(refusal.Message().contains(u"окно настроек"_s)) << refusal.Message().toStdString();
    }
    CryptoParamsHooks().EditCryptoParams = previous;
}

} // namespace tarn::test
