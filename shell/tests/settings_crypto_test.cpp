// The page "Криптозащита" of the settings dialog and the crypto-server window: the system
// parameters and their copies in the run's settings, the key lists as the crypto manager reads
// them back (over the test PKI for the certificate library), and the crypto server's settings.

#include "settings_fixture.h"

#include <shell/settings/crypto_page.h>

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <crypto/crypto_services.h>
#include <crypto/tests/crypto_test_env.h>
#include <foundation/connection/password.h>
#include <foundation/dm/system_settings.h>
#include <foundation/settings/param_store.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCryptoPageDepository = u"QVT000000000"_s;

// Installs a crypto manager as the program's for the test's duration.
class TInstalledCryptoManager
{
public:
    explicit TInstalledCryptoManager(std::unique_ptr<TVcertWrapper> wrapper = nullptr)
    {
        CryptoServices().CryptoManager = std::make_unique<TCryptoManager>(std::move(wrapper));
    }
    ~TInstalledCryptoManager() { CryptoServices().CryptoManager.reset(); }
    Q_DISABLE_COPY_MOVE(TInstalledCryptoManager)

    TCryptoManager &Manager() const { return *CryptoManager(); }
};

class SettingsCryptoTest : public SettingsTest
{
protected:
    static TCryptoSettingsPage &Page(const TGlobalPropsForm &form)
    {
        return static_cast<TCryptoSettingsPage &>(form.Page(TGlobalPropsForm::pgCrypto));
    }
    template <class T> static T &On(const TGlobalPropsForm &form, const QString &name)
    {
        return Child<T>(Page(form), name);
    }
    // The key_id values of a participant's rows, in key order.
    QStringList SigKeys(const QString &personCode) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"select key_id from sig_keys where person_code = :p order by key_id"_s);
        query.bindValue(u":p"_s, personCode);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QStringList keys;
        while (query.next())
            keys << query.value(0).toString();
        return keys;
    }
    void AddSigKey(const QString &keyId, const QString &personCode)
    {
        Exec(u"insert into sig_keys (key_id, person_code) values (:k, :p)"_s,
             {{u"k"_s, keyId}, {u"p"_s, personCode}});
    }
    // Puts the own code on the page "Общие" as a user types it; false while that page has no
    // such edit.
    static bool SetOwnCode(const TGlobalPropsForm &form, const QString &code)
    {
        auto *edit = form.Page(TGlobalPropsForm::pgGeneral).findChild<QLineEdit *>(u"OwnDepCode"_s);
        if (!edit)
            return false;
        edit->setText(code);
        return form.OwnCode() == code;
    }
    static void ChooseCrlMode(const TGlobalPropsForm &form, int mode)
    {
        auto &combo = On<QComboBox>(form, u"cbxCRLUpdateMode"_s);
        combo.setCurrentIndex(mode);
        Q_EMIT combo.activated(mode);
    }
};

using SettingsCryptoPage = SettingsCryptoTest;

// The stored revocation-list mode is shown and copied into this run's settings, never into
// the settings file; a value the list has no line for counts as mode 1. Mode 0 leaves the
// network-directory box unchecked and disabled.
TEST_P(SettingsCryptoPage, ShowsTheRevocationListModeAndKeepsItsCopyOutOfTheSettingsFile)
{
    struct TCase
    {
        QString stored;
        int shown;
        bool networkUsable;
    };
    for (const TCase &c : {TCase{u"x"_s, 1, true}, TCase{u"7"_s, 1, true},
                           TCase{u"2"_s, 2, true}, TCase{u"0"_s, 0, false}}) {
        SCOPED_TRACE(c.stored.toStdString());
        SetControlVar(u"SYS"_s, u"CRL_UPDATE_MODE"_s, c.stored);
        SetControlVar(u"SYS"_s, u"USE_LDAP_IN_CE"_s, u"yes"_s);
        auto form = OpenForm();
        EXPECT_EQ(On<QComboBox>(*form, u"cbxCRLUpdateMode"_s).currentIndex(), c.shown);
        EXPECT_EQ(SettingsStore()->GetInt(u"crl_update"_s), c.shown);
        EXPECT_FALSE(SettingsStore()->IsSaved(u"crl_update"_s));
        EXPECT_FALSE(SettingsStore()->IsSaved(u"use_ldap"_s));
        EXPECT_TRUE(SettingsStore()->GetBool(u"use_ldap"_s));
        const auto &network = On<QCheckBox>(*form, u"cbUseRemoteCerts"_s);
        EXPECT_EQ(network.isEnabled(), c.networkUsable);
        EXPECT_EQ(network.isChecked(), c.networkUsable);
        EXPECT_FALSE(Page(*form).CryptoChanged());
    }
}

// Choosing "Никогда не обновлять" unchecks and disables the network-directory box; saving
// then stores the mode and "no".
TEST_P(SettingsCryptoPage, ModeNeverUnchecksTheNetworkBoxAndSavesNo)
{
    SetControlVar(u"SYS"_s, u"CRL_UPDATE_MODE"_s, u"2"_s);
    SetControlVar(u"SYS"_s, u"USE_LDAP_IN_CE"_s, u"yes"_s);
    auto form = OpenForm();
    ChooseCrlMode(*form, 0);
    const auto &network = On<QCheckBox>(*form, u"cbUseRemoteCerts"_s);
    EXPECT_FALSE(network.isChecked());
    EXPECT_FALSE(network.isEnabled());
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SysValue(u"CRL_UPDATE_MODE"_s), u"0"_s);
    EXPECT_EQ(SysValue(u"USE_LDAP_IN_CE"_s), u"no"_s);
}

// The network-directory box's caption closes the quotes it opens, and shows whole on the page.
TEST_P(SettingsCryptoPage, TheNetworkBoxCaptionShowsWhole)
{
    auto form = OpenForm();
    const auto &network = On<QCheckBox>(*form, u"cbUseRemoteCerts"_s);
    EXPECT_EQ(network.text(), u"Исп. серт. из сетевых справочников при шифровании документов в "
                              "\"закрытом конверте\""_s);
    Shot(*form, TGlobalPropsForm::pgCrypto, u"settings_crypto_network_box"_s);
    EXPECT_GE(network.width(), network.sizeHint().width());
    EXPECT_LE(form->width(), 1280);
    EXPECT_LE(form->height(), 800);
}

// Every change that needs the sessions reopened says so: the mode, the network box, and a
// list cleared after the question ("no" preselected); "no" changes nothing.
TEST_P(SettingsCryptoPage, EachCryptoChangeIsNoticedAndClearingAsksFirst)
{
    AddSigKey(u"Depository"_s, kCryptoPageDepository);
    struct TCase
    {
        const char *name;
        std::function<void(const TGlobalPropsForm &)> change;
    };
    const TCase changes[] = {
        {"mode", [](const TGlobalPropsForm &f) { ChooseCrlMode(f, 3); }},
        {"network box",
         [](const TGlobalPropsForm &f) { On<QCheckBox>(f, u"cbUseRemoteCerts"_s).click(); }},
        {"clear",
         [this](const TGlobalPropsForm &f) {
             (*m_messages)->QueueAnswer(IDYES);
             On<QToolButton>(f, u"btnClearQVTKeys"_s).click();
         }},
    };
    for (const TCase &c : changes) {
        SCOPED_TRACE(c.name);
        auto form = OpenForm();
        ASSERT_FALSE(Page(*form).CryptoChanged());
        c.change(*form);
        EXPECT_TRUE(Page(*form).CryptoChanged());
    }

    auto form = OpenForm();
    const auto &memo = On<QPlainTextEdit>(*form, u"ceQVTKeys"_s);
    EXPECT_TRUE(memo.isReadOnly());
    ASSERT_EQ(memo.toPlainText(), u"Depository"_s);
    (*m_messages)->QueueAnswer(IDNO);
    On<QToolButton>(*form, u"btnClearQVTKeys"_s).click();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_EQ((*m_messages)->Shown().back(), u"Очистить перечень ключей ЖВТ?"_s);
    EXPECT_TRUE((*m_messages)->ShownFlags().back() & MB_DEFBUTTON2);
    EXPECT_EQ(memo.toPlainText(), u"Depository"_s);
    EXPECT_FALSE(Page(*form).CryptoChanged());

    (*m_messages)->QueueAnswer(IDYES);
    On<QToolButton>(*form, u"btnClearOwnKeys"_s).click();
    EXPECT_EQ((*m_messages)->Shown().back(), u"Очистить перечень собственных ключей?"_s);
}

// Without setting QVT the crypto server is not offered and a stored "yes" is put back to
// "no"; with it the box shows the setting, the button follows the box, and saving stores it.
TEST_P(SettingsCryptoPage, TheCryptoServerIsOfferedOnlyWithQvt)
{
    TTARNParamStore &settings = *SettingsStore();
    settings.SetBool(u"QVT"_s, false);
    settings.SetBool(u"UseCryptoServQVT"_s, true);
    {
        auto form = OpenForm();
        EXPECT_TRUE(On<QCheckBox>(*form, u"cbUsingCriptoServQVT"_s).isHidden());
        EXPECT_TRUE(On<QPushButton>(*form, u"btnCryptoServSettings"_s).isHidden());
        EXPECT_FALSE(settings.GetBool(u"UseCryptoServQVT"_s));
    }
    settings.SetBool(u"QVT"_s, true);
    settings.SetBool(u"UseCryptoServQVT"_s, true);
    auto form = OpenForm();
    auto &box = On<QCheckBox>(*form, u"cbUsingCriptoServQVT"_s);
    const auto &button = On<QPushButton>(*form, u"btnCryptoServSettings"_s);
    EXPECT_FALSE(box.isHidden());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(button.isEnabled());
    box.click();
    EXPECT_FALSE(button.isEnabled());
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_FALSE(settings.GetBool(u"UseCryptoServQVT"_s));
    box.click();
    Shot(*form, TGlobalPropsForm::pgCrypto, u"settings_crypto_page"_s);
}

// The crypto-server window shows the seven settings (passwords unscrambled) and stores what
// it holds on OK, the passwords scrambled.
TEST_P(SettingsCryptoPage, TheCryptoServerWindowStoresItsSettingsOnOk)
{
    TTARNParamStore &settings = *SettingsStore();
    settings.SetBool(u"QVT"_s, true);
    settings.SetBool(u"UseCryptoServQVT"_s, true);
    settings.SetStr(u"crsServerString"_s, u"10.0.0.5:7000"_s);
    settings.SetStr(u"crsCrSrvPassword"_s, EncodePassword(u"сессия-1"_s));
    auto form = OpenForm({3}, 3);
    OnNextModal(
        [this](QDialog &dialog) {
            EXPECT_EQ(dialog.windowTitle(),
                      u"Настройки параметров соединения с криптосервером"_s);
            EXPECT_EQ(Child<QLineEdit>(dialog, u"edServerString"_s).text(), u"10.0.0.5:7000"_s);
            auto &password = Child<QLineEdit>(dialog, u"edCrSrvPassword"_s);
            EXPECT_EQ(password.text(), u"сессия-1"_s);
            EXPECT_EQ(password.echoMode(), QLineEdit::Password);
            const QList<std::pair<QString, QString>> typed = {
                {u"edOwnSubject"_s, u"CN=Own Participant"_s},
                {u"edQVTExtUsageOID"_s, u"1.3.6.1.4.1.32473.1.1"_s},
                {u"edLDAPPath"_s, u"ldap://directory:389"_s},
                {u"edAddOwnSubject"_s, u"CN=Second"_s},
                {u"edAddCrSrvPassword"_s, u"second secret"_s}};
            for (const auto &[name, text] : typed)
                Child<QLineEdit>(dialog, name).setText(text);
            m_shots.Save(dialog, u"settings_crypto_server"_s);
        },
        u"btOk"_s);
    On<QPushButton>(*form, u"btnCryptoServSettings"_s).click();
    EXPECT_EQ(settings.GetStr(u"crsOwnSubject"_s), u"CN=Own Participant"_s);
    EXPECT_EQ(settings.GetStr(u"QVTExtKeyUsage"_s), u"1.3.6.1.4.1.32473.1.1"_s);
    EXPECT_EQ(settings.GetStr(u"crsServerString"_s), u"10.0.0.5:7000"_s);
    EXPECT_EQ(settings.GetStr(u"crsLDAPPath"_s), u"ldap://directory:389"_s);
    EXPECT_EQ(settings.GetStr(u"crsAddOwnSubject"_s), u"CN=Second"_s);
    EXPECT_EQ(DecodePassword(settings.GetStr(u"crsCrSrvPassword"_s)), u"сессия-1"_s);
    EXPECT_NE(settings.GetStr(u"crsAddCrSrvPassword"_s), u"second secret"_s);
    EXPECT_EQ(DecodePassword(settings.GetStr(u"crsAddCrSrvPassword"_s)), u"second secret"_s);
}

// The key lists as the manager lists them: with ";" (the second library) each name is a row
// of its own; with CR LF (the certificate library) the lines are one row. The own list is
// written for the own code of the page "Общие".
TEST_P(SettingsCryptoPage, KeyListsAreSavedAsTheDelimiterSplitsThem)
{
    for (const QString &key : {u"K1"_s, u"K2"_s})
        AddSigKey(key, kCryptoPageDepository);
    {
        // No certificate library in this program folder: the manager works with ";".
        const TInstalledCryptoManager installed;
        if (installed.Manager().GetKeyListDelimiter() != u";"_s)
            GTEST_SKIP() << "the certificate library is loaded in this process";
        auto form = OpenForm();
        EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).toPlainText(), u"K1;K2"_s);
        EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).lineWrapMode(),
                  QPlainTextEdit::WidgetWidth);
        ASSERT_TRUE(form->SaveAll(false));
        EXPECT_EQ(SigKeys(kCryptoPageDepository), (QStringList{u"K1"_s, u"K2"_s}));
    }
    auto form = OpenForm();
    EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).toPlainText(), u"K1\nK2"_s);
    EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).lineWrapMode(), QPlainTextEdit::NoWrap);
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SigKeys(kCryptoPageDepository), QStringList{u"K1\r\nK2"_s});
}

// The own keys are chosen only once the page "Общие" holds the own code.
TEST_P(SettingsCryptoPage, OwnKeysNeedTheOwnCodeFirst)
{
    const TInstalledCryptoManager installed;
    auto form = OpenForm();
    SetOwnCode(*form, QString());
    ASSERT_EQ(form->OwnCode(), QString());
    auto &choose = On<QToolButton>(*form, u"btnSelectOwnKeys"_s);
    ASSERT_TRUE(choose.isEnabled());
    choose.click();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_EQ((*m_messages)->Shown().back(),
              u"Сначала необходимо указать \"Собственный код\" (страница \"Общие\")!"_s);
    EXPECT_FALSE(Page(*form).CryptoChanged());
}

// Over the test PKI with the certificate library, as a new installation: no certificate rows
// yet, the depository's certificate in the local store. "..." opens the session, the picker
// lists the store and two chosen names become one row on two lines, which the manager, once
// its sessions are reopened, reads as the depository's keys.
class SettingsCryptoOverPki : public SettingsCryptoTest
{
protected:
    void SetUp() override
    {
        SettingsCryptoTest::SetUp();
        if (!m_ready)
            return;
        m_env = std::make_unique<TCryptoTestEnv>(LocalStoreName());
        ASSERT_EQ(m_env->Error(), QString());
        Exec(u"delete from certificates"_s);
        Exec(u"delete from sig_keys"_s);
        auto wrapper = std::make_unique<TVcertWrapper>();
        wrapper->SetProfileFile(m_env->File(u"mpki.ini"_s));
        m_manager = std::make_unique<TInstalledCryptoManager>(std::move(wrapper));
    }
    void TearDown() override
    {
        m_manager.reset();
        m_env.reset();
        SettingsCryptoTest::TearDown();
    }

    // A store of the test PKI, or empty for one holding the trusted root alone.
    virtual QString LocalStoreName() const { return u"nocrl.gdbm"_s; }

    // Selects in the picker the rows whose owner is one of names, then OK.
    static void PickOnNextList(const QStringList &names)
    {
        OnNextModal([names](QDialog &dialog) {
            auto &list = Child<QTreeWidget>(dialog, u"tlCertList"_s);
            QStringList listed;
            for (int i = 0; i < list.topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = list.topLevelItem(i);
                listed << row->text(0);
                for (const QString &name : names)
                    if (row->text(0) == name)
                        row->setSelected(true);
            }
            EXPECT_EQ(list.selectedItems().size(), names.size()) << listed.join(u" | "_s).toStdString();
        });
    }

    std::unique_ptr<TCryptoTestEnv> m_env;
    std::unique_ptr<TInstalledCryptoManager> m_manager;
};

TEST_P(SettingsCryptoOverPki, ChosenDepositoryKeysAreWhatTheManagerReadsBack)
{
    TCryptoManager &manager = m_manager->Manager();
    auto form = OpenForm();
    ASSERT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).toPlainText(), QString());
    PickOnNextList({u"Depository"_s, u"Other Participant"_s});
    On<QToolButton>(*form, u"btnSelectQVTKeys"_s).click();
    EXPECT_TRUE(manager.IsInitialized()) << "the session is opened for the picker";
    EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceQVTKeys"_s).toPlainText(),
              u"Depository\nOther Participant"_s);
    EXPECT_TRUE(Page(*form).CryptoChanged());
    Shot(*form, TGlobalPropsForm::pgCrypto, u"settings_crypto_page_chosen"_s);
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SigKeys(kCryptoPageDepository), QStringList{u"Depository\r\nOther Participant"_s});

    manager.Uninitialize();
    manager.Initialize(true, false);
    EXPECT_EQ(manager.DepositoryKeys(), u"Depository\r\nOther Participant"_s);
    EXPECT_TRUE(manager.IsDepositoryKey(u"Depository"_s));
    EXPECT_TRUE(manager.IsDepositoryKey(u"Other Participant"_s));
    EXPECT_FALSE(manager.IsDepositoryKey(u"Own Participant"_s));
}

TEST_P(SettingsCryptoOverPki, ChosenOwnKeysAreStoredForTheOwnCode)
{
    auto form = OpenForm();
    if (!SetOwnCode(*form, u"DEP000000001"_s))
        GTEST_SKIP() << "the page \"Общие\" has no own-code edit OwnDepCode yet";
    PickOnNextList({u"Own Participant"_s});
    On<QToolButton>(*form, u"btnSelectOwnKeys"_s).click();
    EXPECT_EQ(On<QPlainTextEdit>(*form, u"ceOwnKeys"_s).toPlainText(), u"Own Participant"_s);
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SigKeys(u"DEP000000001"_s), QStringList{u"Own Participant"_s});
}

// A session opened over other key folders than the settings name is closed by saving, and
// the manager takes the new folders; unchanged folders leave the session open.
TEST_P(SettingsCryptoOverPki, NewKeyFoldersCloseTheSessions)
{
    TCryptoManager &manager = m_manager->Manager();
    manager.Initialize(true, false);
    ASSERT_TRUE(manager.IsInitialized());
    {
        auto form = OpenForm();
        ASSERT_TRUE(form->SaveAll(false));
        EXPECT_TRUE(manager.IsInitialized());
    }
    const QString secretKeyDir = m_env->File(u"secret"_s);
    SettingsStore()->SetStr(u"crypto_secretkeydir"_s, secretKeyDir);
    auto form = OpenForm();
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_EQ(manager.SecretKeyDir(), secretKeyDir);
    EXPECT_EQ(manager.OpenKeyDir(), QString());
}

// A new installation's local store holds the depository's root alone; once the depository's
// certificate is imported into it (tarn-certmgr import-cert), the picker offers it.
class SettingsCryptoNewInstallation : public SettingsCryptoOverPki
{
protected:
    QString LocalStoreName() const override { return {}; }
};

TEST_P(SettingsCryptoNewInstallation, TheImportedDepositoryCertificateIsOffered)
{
    ASSERT_EQ(TestPki::CertMgr({u"import-cert"_s, u"--cert"_s, m_env->Pki().File(u"depo.pem"_s),
                                u"--store"_s, m_env->LocalStore()},
                               {}),
              0);
    auto form = OpenForm();
    PickOnNextList({u"Depository"_s});
    On<QToolButton>(*form, u"btnSelectQVTKeys"_s).click();
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(SigKeys(kCryptoPageDepository), QStringList{u"Depository"_s});
    TCryptoManager &manager = m_manager->Manager();
    manager.Uninitialize();
    manager.Initialize(true, false);
    EXPECT_TRUE(manager.IsDepositoryKey(u"Depository"_s));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsCryptoPage,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);
INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsCryptoOverPki,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);
INSTANTIATE_TEST_SUITE_P(FileDatabase, SettingsCryptoNewInstallation,
                         ::testing::Values(TestDbKind::SQLite), TestDbKindName);

} // namespace tarn::test
