/*
 * Drives the exchange page of the settings dialog and its mail window through their widgets, then
 * checks what reaches the settings store and the transport objects. The usual path is to open a
 * dialog, change controls, save, and compare the stored keys; several tests then open a second
 * dialog to see the same values loaded back. The mail window writes to the transports when
 * accepted, and the page's saving carries them on to the store. Those transports sit in
 * program-wide registries shared by the tests, so they must be registered before a page or window
 * looks them up. The first suite runs on both databases, the second one without any.
 */
#include "settings_fixture.h"

#include <shell/settings/depository_addresses.h>
#include <shell/settings/exchange_page.h>
#include <shell/settings/exchange_transports.h>
#include <shell/settings/mail_props_form.h>
#include <shell/settings_gate.h>

#include <exchange/exchange_registration.h>
#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/incoming/ws_receiver.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/mapi_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/smtp_order_sender.h>

#include <foundation/connection/password.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/mail_peers.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's transports, as the program entry registers them; once per test program, since
// the page finds them in the program's registries.
void ensureExchangeTransports()
{
    // The registries outlive a single test, so each is filled only while empty; filling one again
    // would add a second set of the same transports. They are tested separately, so one that is
    // already filled does not keep the other from being filled.
    if (SenderCollection().Count() == 0)
        RegisterOrderSenders(SenderCollection());
    if (ReceiverCollection().Count() == 0) {
        ReceiverCollection().Add(std::make_unique<TMailOrderReceiver>());
        ReceiverCollection().Add(std::make_unique<TDirOrderReceiver>());
        ReceiverCollection().Add(std::make_unique<TPOP3OrderReceiver>());
        ReceiverCollection().Add(std::make_unique<TWSReceiver>());
    }
}

// Asks the store anew on each call, so a check placed after a save sees what that save wrote. The
// tests take an empty string as the sign that a key was not written.
QString stored(const QString &name)
{
    return SettingsStore()->GetStr(name);
}

// Each setting holds its value.
void expectStored(const QList<std::pair<QString, QString>> &keys)
{
    // A mismatch does not stop the loop, so one run reports each wrong key by name.
    for (const auto &[key, value] : keys)
        EXPECT_EQ(stored(key), value) << key.toStdString();
}

// Fixture for the page inside the whole dialog. Its helpers look widgets up by object name within
// the exchange page only, so the tests depend on those names staying as they are.
class SettingsExchangeTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Has to come before a test opens the dialog: the page looks its transports up in the
        // registries, and the tests use what it finds there.
        ensureExchangeTransports();
    }

    static TPropsPage &IoPage(const TGlobalPropsForm &form)
    {
        // The page belongs to the form, so this reference, and those the two helpers below return,
        // must not be used once the form is gone.
        return form.Page(TGlobalPropsForm::pgExchange);
    }
    static QLineEdit &Edit(const TGlobalPropsForm &form, const QString &name)
    {
        return Child<QLineEdit>(IoPage(form), name);
    }
    // Looks up by the common base class of check boxes, radio buttons and push buttons, so one
    // helper serves them all for click(), isChecked() and setChecked().
    static QAbstractButton &Button(const TGlobalPropsForm &form, const QString &name)
    {
        return Child<QAbstractButton>(IoPage(form), name);
    }
};

// One transport choice: the buttons clicked, the name stored, the group then enabled.
struct TransportCase
{
    // Object name of the button that chooses the transport.
    const char *transport;
    // Object name of the radio button clicked after it, where mail has two kinds.
    const char *mailKind; // "" for none
    // Expected both as the stored ExchangeMethod and as the active sender's TransportName; it also
    // ends the picture's name, so it must differ between cases.
    const char *method;
    // Object name of the one panel expected to be enabled.
    const char *group;
};

// Each choice is stored as its ExchangeMethod name and comes back checked, with only its group
// usable; the page is pictured in each.
TEST_P(SettingsExchangeTest, EachTransportIsStoredByNameAndComesBackChosen)
{
    // The cases share one store, so each starts from the choice the one before it saved: the web
    // case opens with "CommFolders" stored and must replace it. The last case returns to mail with
    // the other kind, which shows that the kind is stored as well as the mail button.
    const TransportCase cases[] = {
        {"cbxUseMail", "rbPOP3SMTP", "pop3smtp", "pnlMail"},
        {"cbxUseFolders", "", "CommFolders", "pnlFolders"},
        {"cbWebChannel", "", "web", "pnlWeb"},
        {"cbxUseMail", "rbOutlook", "MAPI", "pnlMail"},
    };
    for (const TransportCase &c : cases) {
        SCOPED_TRACE(c.method);
        {
            // This dialog is destroyed at the end of the block, so the checks further down look at
            // a new one that had to load the choice from the store.
            auto form = OpenForm({spExchange}, spExchange);
            Button(*form, QString::fromLatin1(c.transport)).click();
            // An empty mailKind has the terminating zero as its first character, so the second
            // click is skipped for folders and web.
            if (*c.mailKind)
                Button(*form, QString::fromLatin1(c.mailKind)).click();
            ASSERT_TRUE(form->SaveAll(false));
        }
        EXPECT_EQ(stored(u"ExchangeMethod"_s), QString::fromLatin1(c.method));
        // The stored name must also lead to a registered sender, otherwise the setting would be
        // saved but nothing could send by it.
        EXPECT_EQ(GetActiveSender()->TransportName(), QString::fromLatin1(c.method));

        auto form = OpenForm({spExchange}, spExchange);
        EXPECT_TRUE(Button(*form, QString::fromLatin1(c.transport)).isChecked());
        if (*c.mailKind) {
            EXPECT_TRUE(Button(*form, QString::fromLatin1(c.mailKind)).isChecked());
        }
        // Checks the disabled panels as well as the enabled one: for "web", pnlWeb must be enabled
        // while pnlMail and pnlFolders are not.
        for (const QString &group : {u"pnlMail"_s, u"pnlFolders"_s, u"pnlWeb"_s})
            EXPECT_EQ(Child<QWidget>(IoPage(*form), group).isEnabled(),
                      group == QString::fromLatin1(c.group))
                << group.toStdString();
        Shot(*form, TGlobalPropsForm::pgExchange,
             u"settings_io_"_s + QString::fromLatin1(c.method));
    }
}

// An ExchangeMethod no transport answers to shows the mail button with the mail profile.
TEST_P(SettingsExchangeTest, UnknownMethodShowsMailWithTheProfile)
{
    // A name that none of the registered transports bears, written straight to the store because
    // the page itself offers no such choice.
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"pigeon"_s);
    auto form = OpenForm({spExchange}, spExchange);
    EXPECT_TRUE(Button(*form, u"cbxUseMail"_s).isChecked());
    EXPECT_TRUE(Button(*form, u"rbOutlook"_s).isChecked());
}

// Empty addresses show the installation's defaults; what the clerk types, folders included,
// is stored under the page's and the transports' keys and shown again.
TEST_P(SettingsExchangeTest, AddressesFoldersAndOptionsRoundTrip)
{
    // Both paths are given without a closing slash and with Cyrillic names. Saving adds the slash,
    // so a path ending in "Обмен/Исходящие" is stored ending in "Обмен/Исходящие/".
    const QString outgoing = m_dir.filePath(u"Обмен/Исходящие"_s);
    const QString incoming = m_dir.filePath(u"Обмен/Входящие"_s);
    {
        auto form = OpenForm({spExchange}, spExchange);
        EXPECT_EQ(Edit(*form, u"edQVTAddress"_s).text(),
                  QString::fromUtf16(kDepositoryMailAddress));
        // The default address is put together from the host constant, the port and the path, so a
        // change of the constant alone does not break this check.
        EXPECT_EQ(Edit(*form, u"edWSUrl"_s).text(),
                  u"http://"_s + QString::fromUtf16(kDepositoryWebServiceHost) +
                      u":8080/WsTiver/WstService"_s);
        // The store's defaults.
        EXPECT_TRUE(Button(*form, u"cbShowLog"_s).isChecked());
        EXPECT_TRUE(Button(*form, u"cbProccesFilesOnlyOnce"_s).isChecked());
        EXPECT_FALSE(Button(*form, u"cbTempFiles"_s).isChecked());

        Edit(*form, u"edQVTAddress"_s).setText(u"depo@example.org"_s);
        Button(*form, u"cbUseAddAddress"_s).click();
        Edit(*form, u"edAddQVTAddr"_s).setText(u"reserve@example.org"_s);
        Button(*form, u"cbxUseFolders"_s).click();
        Edit(*form, u"deExportDir"_s).setText(outgoing);
        Edit(*form, u"deImportDir"_s).setText(incoming);
        Edit(*form, u"edWSUrl"_s).setText(u"https://ws.example.org/WsTiver/WstService"_s);
        // Each click turns a box over from its default, so the stored values below are the
        // opposites: ShowLogWindow goes from on to "no", StoreTempFiles from off to "yes". A box
        // that was not saved would keep its default and fail the comparison.
        for (const QString &box : {u"cbImportBothViaMailAndFolders"_s, u"cbShowLog"_s,
                                   u"cbTempFiles"_s, u"cbProccesFilesOnlyOnce"_s})
            Button(*form, box).click();
        ASSERT_TRUE(form->SaveAll(false));
    }
    expectStored({
        {u"COMMFOLDERS_EXPORTDIR"_s, outgoing + u'/'},
        {u"COMMFOLDERS_IMPORTDIR"_s, incoming + u'/'},
        {u"MAILER_QVTADDRESS"_s, u"depo@example.org"_s},
        {u"MAILER_USEADDITIONALADDRESS"_s, u"yes"_s},
        {u"MAILER_ADDQVTADDR"_s, u"reserve@example.org"_s},
        {u"WS_URL"_s, u"https://ws.example.org/WsTiver/WstService"_s},
        {u"ImportViaMailAndFolders"_s, u"yes"_s},
        {u"ShowLogWindow"_s, u"no"_s},
        {u"StoreTempFiles"_s, u"yes"_s},
        {u"PROCCES_FILES_ONLY_ONCE"_s, u"no"_s},
    });

    // The folders come back with the slash that saving added, not as they were typed.
    auto form = OpenForm({spExchange}, spExchange);
    EXPECT_EQ(Edit(*form, u"deExportDir"_s).text(), outgoing + u'/');
    EXPECT_EQ(Edit(*form, u"deImportDir"_s).text(), incoming + u'/');
    EXPECT_EQ(Edit(*form, u"edQVTAddress"_s).text(), u"depo@example.org"_s);
    EXPECT_EQ(Edit(*form, u"edAddQVTAddr"_s).text(), u"reserve@example.org"_s);
    EXPECT_TRUE(Button(*form, u"cbUseAddAddress"_s).isChecked());
    EXPECT_TRUE(Button(*form, u"cbImportBothViaMailAndFolders"_s).isChecked());
    EXPECT_FALSE(Button(*form, u"cbShowLog"_s).isChecked());
    EXPECT_TRUE(Button(*form, u"cbTempFiles"_s).isChecked());
    EXPECT_FALSE(Button(*form, u"cbProccesFilesOnlyOnce"_s).isChecked());
}

// Without depository keys the send run refuses to start, but the page still shows the stored
// transport settings and saves them back unchanged, without a warning.
TEST_P(SettingsExchangeTest, TransportSettingsLoadWithoutDepositoryKeys)
{
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"COMMFOLDERS_EXPORTDIR"_s, u"/srv/exchange/out/"_s);
    settings.SetStr(u"MAILER_SMTPHOST"_s, u"smtp.example.org:465"_s);
    // Stored in encoded form, as the page's saving leaves it. The check at the end compares
    // decoded text, so it does not require that encoding the same password twice gives the same
    // string.
    settings.SetStr(u"MAILER_POP3PASSWORD"_s, EncodePassword(u"секрет"_s));
    auto form = OpenForm({spExchange}, spExchange);
    EXPECT_EQ(Edit(*form, u"deExportDir"_s).text(), u"/srv/exchange/out/"_s);
    // The mail window is not opened here, so the host is read from the sender itself: opening the
    // dialog alone must have loaded it from the store.
    EXPECT_EQ(FindExchangeTransports().SmtpSender->Host, u"smtp.example.org:465"_s);
    EXPECT_TRUE((*m_messages)->Shown().isEmpty())
        << (*m_messages)->Shown().join(u'|').toStdString();
    // Saving writes the transports back, so had they not been loaded first, the stored host and
    // password would be overwritten with whatever the objects held.
    ASSERT_TRUE(form->SaveAll(false));
    EXPECT_EQ(stored(u"MAILER_SMTPHOST"_s), u"smtp.example.org:465"_s);
    EXPECT_EQ(DecodePassword(stored(u"MAILER_POP3PASSWORD"_s)), u"секрет"_s);
}

// With no transport chosen the saving stops with "Не определен тип транспорта" before the
// transports or the page's keys are written.
TEST_P(SettingsExchangeTest, SavingWithoutTransportIsRefused)
{
    // Makes the web button the checked one, which is the button unchecked below.
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"web"_s);
    auto form = OpenForm({spExchange}, spExchange);
    auto &group = Child<QButtonGroup>(IoPage(*form), u"bgTransport"_s);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so the group is
    // made non-exclusive first; otherwise the web transport would stay chosen and saving would go
    // through.
    group.setExclusive(false);
    Button(*form, u"cbWebChannel"_s).setChecked(false);
    // One edit belongs to a transport and the other to the page's own keys, so the checks at the
    // end can tell whether either kind was written before the refusal.
    Edit(*form, u"deExportDir"_s).setText(m_dir.filePath(u"out"_s));
    Edit(*form, u"edQVTAddress"_s).setText(u"other@example.org"_s);
    try {
        form->SaveAll(false);
        // Reached only when SaveAll returns without throwing. It records the failure without
        // leaving the test, so the stored keys are still compared.
        ADD_FAILURE() << "saved without a transport";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Не определен тип транспорта"_s);
    }
    EXPECT_EQ(stored(u"ExchangeMethod"_s), u"web"_s);
    EXPECT_EQ(stored(u"COMMFOLDERS_EXPORTDIR"_s), QString());
    EXPECT_EQ(stored(u"MAILER_QVTADDRESS"_s), QString());
}

// The mail window edits the transports; the page's saving stores them, the passwords
// scrambled. Both modes are pictured.
TEST_P(SettingsExchangeTest, MailWindowFieldsReachTheTransportsAndAreSavedByThePage)
{
    // Profile names are separated by a semicolon, and each has its root folder under a key that
    // contains the name. The two names here are the two entries expected in the profile list.
    SettingsStore()->SetStr(u"MAILPROFILES"_s, u"Основной;Резервный"_s);
    SettingsStore()->SetStr(u"MAILPROFILE.Основной.ROOT"_s, m_dir.filePath(u"mail"_s));
    SettingsStore()->SetStr(u"MAILPROFILE.Резервный.ROOT"_s, m_dir.filePath(u"mail2"_s));
    auto form = OpenForm({spExchange}, spExchange);
    Shot(*form, TGlobalPropsForm::pgExchange, u"settings_io_before_mail"_s);

    // The action is set up before the click, because the window is modal and click() returns only
    // after it has closed.
    OnNextModal([this](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Параметры почты"_s);
        EXPECT_FALSE(Child<QWidget>(dialog, u"pnlProfile"_s).isVisible());
        Child<QLineEdit>(dialog, u"edPop3Host"_s).setText(u"pop.example.org"_s);
        Child<QLineEdit>(dialog, u"edPop3User"_s).setText(u"depositor"_s);
        Child<QLineEdit>(dialog, u"edPop3Password"_s).setText(u"pop-пароль"_s);
        Child<QLineEdit>(dialog, u"edSmtpHost"_s).setText(u"smtp.example.org:587"_s);
        Child<QCheckBox>(dialog, u"cbSmtpAuth"_s).setChecked(true);
        // Chooses an own account for SMTP. With the other choice the sender would take the POP3
        // account, and "depositor" would be stored where "sender" is expected.
        Child<QRadioButton>(dialog, u"rbUseLogin"_s).click();
        Child<QLineEdit>(dialog, u"edSmtpUser"_s).setText(u"sender"_s);
        Child<QLineEdit>(dialog, u"edSmtpPassword"_s).setText(u"smtp-пароль"_s);
        Child<QLineEdit>(dialog, u"edSenderName"_s).setText(u"Депонент"_s);
        Child<QLineEdit>(dialog, u"edSenderAddress"_s).setText(u"depositor@example.org"_s);
        EXPECT_EQ(Child<QLineEdit>(dialog, u"edSmtpPassword"_s).echoMode(), QLineEdit::Password);
        m_shots.Save(dialog, u"mail_props_servers"_s);
    });
    Button(*form, u"btnPop3SmtpParams"_s).click();
    OnNextModal([this](QDialog &dialog) {
        EXPECT_FALSE(Child<QWidget>(dialog, u"pnlServers"_s).isVisible());
        auto &profiles = Child<QComboBox>(dialog, u"cbProfile"_s);
        EXPECT_EQ(profiles.count(), 2);
        // The second profile is picked so that a window which merely kept the first entry would
        // fail the checks.
        profiles.setCurrentText(u"Резервный"_s);
        // The list shows a caption while the transport holds a code: "HP OpenMail" becomes
        // "OPENMAIL".
        Child<QComboBox>(dialog, u"cbMailType"_s).setCurrentText(u"HP OpenMail"_s);
        m_shots.Save(dialog, u"mail_props_profile"_s);
    });
    Button(*form, u"btnOutlookParams"_s).click();

    // Looked at before saving, to show that closing the mail windows has already changed the
    // transports in memory; the page's saving below then only has to store them.
    const TExchangeTransports transports = FindExchangeTransports();
    EXPECT_EQ(transports.Pop3Receiver->Host, u"pop.example.org"_s);
    EXPECT_EQ(transports.SmtpSender->UserName, u"sender"_s);
    EXPECT_EQ(transports.ProfileSender->ProfileName, u"Резервный"_s);
    EXPECT_EQ(transports.ProfileSender->MailType, u"OPENMAIL"_s);

    ASSERT_TRUE(form->SaveAll(false));
    expectStored({
        {u"MAILER_POP3HOST"_s, u"pop.example.org"_s},
        {u"MAILER_POP3USERNAME"_s, u"depositor"_s},
        {u"MAILER_SMTPHOST"_s, u"smtp.example.org:587"_s},
        {u"MAILER_SMTPCHECKAUTHENTICITY"_s, u"yes"_s},
        {u"MAILER_SMTPASPOP3SERVER"_s, u"no"_s},
        {u"MAILER_SMTPUSERNAME"_s, u"sender"_s},
        {u"MAILER_SMTPSENDERNAME"_s, u"Депонент"_s},
        {u"MAILER_SMTPSENDERADDR"_s, u"depositor@example.org"_s},
        {u"MAILER_ACCOUNT"_s, u"Резервный"_s},
        {u"MAILER_MAILTYPE"_s, u"OPENMAIL"_s},
    });
    // The first check alone would also pass on an empty value, so the second one requires that
    // decoding gives back exactly the password typed.
    for (const auto &[key, password] : {std::pair{u"MAILER_POP3PASSWORD"_s, u"pop-пароль"_s},
                                        std::pair{u"MAILER_SMTPPASSWORD"_s, u"smtp-пароль"_s}}) {
        EXPECT_NE(stored(key), password);
        EXPECT_EQ(DecodePassword(stored(key)), password);
    }
}

// Runs each test of this suite once on SQLite and once on PostgreSQL, with the database kind in
// the test's name.
INSTANTIATE_TEST_SUITE_P(BothKinds, SettingsExchangeTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

// ---- without a database: the mail window alone, and the page without a connection ---------

class MailPropsTest : public ::testing::Test
{
protected:
    // The order matters: the store must exist before the transports load from it, and they must be
    // registered before they are looked up. The registries keep their objects between tests, so
    // loading from the new store replaces the hosts, accounts and mail type an earlier test left
    // in them.
    void SetUp() override
    {
        CreateSettingsStore();
        ensureExchangeTransports();
        m_transports = FindExchangeTransports();
        m_transports.SmtpSender->LoadTransportParams();
        m_transports.Pop3Receiver->LoadParams();
        m_transports.ProfileSender->LoadTransportParams();
    }
    // Drops the store, so settings written by one test do not reach the next.
    void TearDown() override { ReplaceSettingsStore(nullptr); }

    // Searches the window's children at any depth by type and object name. This fixture does not
    // derive from SettingsTest, so it brings its own lookup.
    template <class T> static T &Child(const QWidget &window, const QString &name)
    {
        T *child = window.findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return *child;
    }

    // Declared first, so the directory is there before the other members are built and goes away
    // after them.
    TempProgramDir m_home;
    ScopedScriptedMessages m_messages;
    // Gives access to the same sender and receiver objects the window edits, so a test can set
    // them before opening it and read them after accept().
    TExchangeTransports m_transports;
    TShotFolder m_shots;
};

// A stored type "EX" without ShowExchangeSendMethod shows "Почта Internet" and goes back as
// "SMTP"; with it, "Сервер Exchange" is offered and kept.
TEST_F(MailPropsTest, ExchangeMailTypeOnlyWhereOffered)
{
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered);
        SettingsStore()->SetBool(u"ShowExchangeSendMethod"_s, offered);
        // Set again in each round, because accepting the window in the first one turns it into
        // "SMTP". The lower case is deliberate input: the type must be recognised all the same and
        // goes back as "EX".
        m_transports.ProfileSender->MailType = u"ex"_s;
        TGlobalMailPropForm form(TGlobalMailPropForm::mmProfile, m_transports);
        EXPECT_EQ(Child<QComboBox>(form, u"cbMailType"_s).currentText(),
                  offered ? u"Сервер Exchange"_s : u"Почта Internet"_s);
        form.accept();
        EXPECT_EQ(m_transports.ProfileSender->MailType, offered ? u"EX"_s : u"SMTP"_s);
    }
}

// The authentication box governs the whole log-in group; inside it, logging in as on the
// incoming server disables the own account, whose fields then stay empty.
TEST_F(MailPropsTest, LogonGroupFollowsAuthenticationAndChoice)
{
    // The sender starts out logging in as on the incoming server while already holding a user
    // name. That name must not appear in the own-account field, which is checked empty below.
    m_transports.SmtpSender->Authenticate = true;
    m_transports.SmtpSender->UsePop3Account = true;
    m_transports.SmtpSender->UserName = u"pop-user"_s;
    TGlobalMailPropForm form(TGlobalMailPropForm::mmServers, m_transports);
    auto &auth = Child<QCheckBox>(form, u"cbSmtpAuth"_s);
    auto &user = Child<QLineEdit>(form, u"edSmtpUser"_s);
    EXPECT_TRUE(Child<QRadioButton>(form, u"rbAsPop3"_s).isChecked());
    EXPECT_EQ(user.text(), QString());
    EXPECT_FALSE(user.isEnabled());
    EXPECT_FALSE(Child<QLabel>(form, u"lblSmtpUser"_s).isEnabled());
    Child<QRadioButton>(form, u"rbUseLogin"_s).click();
    EXPECT_TRUE(user.isEnabled());
    // Authentication was on, so this click turns it off. Qt disables the children of a disabled
    // group box, so the user field goes grey although the own account is still the chosen one.
    auth.click();
    EXPECT_FALSE(Child<QGroupBox>(form, u"gbLogon"_s).isEnabled());
    EXPECT_FALSE(user.isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(form, u"rbAsPop3"_s).isEnabled());

    // Logging in as on the incoming server, the sender takes the POP3 account just typed.
    auth.click();
    Child<QRadioButton>(form, u"rbAsPop3"_s).click();
    Child<QLineEdit>(form, u"edPop3User"_s).setText(u"new-user"_s);
    Child<QLineEdit>(form, u"edPop3Password"_s).setText(u"new-password"_s);
    // Nothing was typed into the SMTP account fields, so the name and password expected next can
    // only come from the POP3 fields.
    form.accept();
    EXPECT_TRUE(m_transports.SmtpSender->UsePop3Account);
    EXPECT_EQ(m_transports.SmtpSender->UserName, u"new-user"_s);
    EXPECT_EQ(m_transports.SmtpSender->Password, u"new-password"_s);
}

// "Проверить соединение" against a real POP3 and SMTP server: the fields typed are used; a
// refused login is reported with the server's reason, without the password.
TEST_F(MailPropsTest, ConnectionCheckAgainstRealServers)
{
    // Both servers are needed, so the test is skipped with the reason given if either cannot be
    // run here.
    for (const QString &reason : {SmtpPeer::SkipReason(), DovecotPeer::SkipReason()}) {
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
    SmtpPeer smtp(true, true);
    DovecotPeer pop3;
    ASSERT_EQ(smtp.Error(), QString());
    ASSERT_EQ(pop3.Error(), QString());
    // Each server brings its own CA file, while the store has a single TLS_CAFILE setting, so both
    // certificates are joined into one PEM file.
    const QString bundle = m_home.filePath(u"mail-ca.pem"_s);
    QFile out(bundle);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QString &ca : {smtp.CaFile(), pop3.CaFile()}) {
        QFile in(ca);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        out.write(in.readAll());
    }
    // Closing flushes what QFile still holds in its buffer; the connection check opens the file by
    // its path and must find it complete.
    out.close();
    SettingsStore()->SetStr(u"TLS_CAFILE"_s, bundle);

    TGlobalMailPropForm form(TGlobalMailPropForm::mmServers, m_transports);
    Child<QLineEdit>(form, u"edPop3Host"_s).setText(u"127.0.0.1:%1"_s.arg(pop3.Pop3Port()));
    Child<QLineEdit>(form, u"edPop3User"_s).setText(pop3.User());
    Child<QLineEdit>(form, u"edPop3Password"_s).setText(pop3.Password());
    Child<QLineEdit>(form, u"edSmtpHost"_s).setText(u"127.0.0.1:%1"_s.arg(smtp.Port()));
    Child<QCheckBox>(form, u"cbSmtpAuth"_s).setChecked(true);
    Child<QRadioButton>(form, u"rbUseLogin"_s).click();
    Child<QLineEdit>(form, u"edSmtpUser"_s).setText(smtp.User());
    Child<QLineEdit>(form, u"edSmtpPassword"_s).setText(smtp.Password());
    auto &check = Child<QPushButton>(form, u"btnTestConnection"_s);
    check.click();
    ASSERT_EQ(m_messages->Shown(), QStringList{u"Проверка подключения выполнена"_s});

    const QString wrong = u"не-тот-пароль"_s;
    // Only the POP3 password is changed, so the refusal comes from that login while the SMTP data
    // stay right.
    Child<QLineEdit>(form, u"edPop3Password"_s).setText(wrong);
    check.click();
    // Messages add up over the test: the success message is at index 0 and the failure at index 1.
    // The size is asserted first, because at(1) needs the second entry to exist.
    ASSERT_EQ(m_messages->Shown().size(), 2);
    const QString failure = m_messages->Shown().at(1);
    // Only the fixed beginning is compared, since the text after it is the reason given by the
    // server.
    EXPECT_TRUE(failure.startsWith(u"Не выполнена проверка подключения из-за ошибки: \r\""_s))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(wrong));
    // The check changes the transports in memory only.
    EXPECT_EQ(stored(u"MAILER_POP3HOST"_s), QString());
}

// Without a connection the page loads nothing, stays disabled with its notice, and its saving
// keeps the stored transport settings.
TEST_F(MailPropsTest, PageWithoutConnectionLoadsAndSavesNothing)
{
    // Stored before the page is made, so that a save which wrote the unloaded controls would be
    // noticed: it would replace the method and the folder.
    SettingsStore()->SetStr(u"ExchangeMethod"_s, u"CommFolders"_s);
    SettingsStore()->SetStr(u"COMMFOLDERS_EXPORTDIR"_s, u"/srv/out/"_s);
    TPageOnlyHost host;
    TExchangeSettingsPage page(host);
    page.LoadPage(false);
    // Asks for the page to be made usable, as its page set would; the missing connection has to
    // outweigh that request.
    page.SetPageUsable(true);
    EXPECT_FALSE(Child<QWidget>(page, u"cbxUseFolders"_s).isEnabled());
    EXPECT_NE(page.findChild<QLabel *>(u"lblNeedsConnection"_s), nullptr);
    // Must neither write nor throw. The refusal for a missing transport, which the dialog raises
    // when no button is checked, would fail the test here.
    page.SavePage(false);
    EXPECT_EQ(stored(u"ExchangeMethod"_s), u"CommFolders"_s);
    EXPECT_EQ(stored(u"COMMFOLDERS_EXPORTDIR"_s), u"/srv/out/"_s);
}

} // namespace
} // namespace tarn::test
