// The certificate pickers offscreen: the filters of the settings, the recipients, a network
// directory's page (slapd on loopback), the answers joined by CR LF, and the window of a
// directory that does not answer.

#include "crypto_manager_fixture.h"

#include <crypto/certlist/cert_filters.h>
#include <crypto/widgets/certlist/ldap_cert_list.h>
#include <crypto/widgets/certlist/ldap_ping_status_form.h>
#include <crypto/widgets/certlist/validata_cert_list.h>
#include <crypto/ldap_dictionaries.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/settings/param_store.h>
#include <ui/tests/modal_dialog.h>

#include <tests/support/ldap_peer.h>
#include <tests/support/widget_shot.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// Each test starts with an initialized crypto session and builds its own picker forms on the
// fixture's wrapper.
class CertList : public CryptoManagerTest
{
protected:
    QString LocalStoreName() const override { return u"local.gdbm"_s; }

    void SetUp() override
    {
        CryptoManagerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested before m_env is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env->Initialize();
        ASSERT_TRUE(Manager().IsInitialized());
    }
    static TTARNParamStore &Settings() { return *SettingsStore(); }
    // Sorted, so comparisons ignore the order of the rows; expected lists must be sorted too. An
    // owner listed twice appears twice.
    static QStringList Owners(const TfrmValidataCertList &form)
    {
        QStringList owners;
        const QTreeWidget *list = form.CertListView();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            owners << list->topLevelItem(i)->text(0);
        owners.sort();
        return owners;
    }
    // A network directory registered in the library's settings and configured as the
    // wrapper's.
    void RegisterDirectory(const QString &url)
    {
        // The address doubles as the store's name. The settings file gets its entry before the
        // wrapper is pointed at it.
        ASSERT_EQ(TestPki::CertMgr({u"add-store"_s, u"--ini"_s, File(u"mpki.ini"_s), u"--name"_s,
                                    url},
                                   {}),
                  0);
        m_env->Wrapper().SetProfileFile(File(u"mpki.ini"_s));
        m_env->Wrapper().SetLdapPath(url);
    }
    // Directory entries carry certificates in DER, while the test key set holds PEM files. A
    // failed conversion is recorded, but the test goes on with whatever was output.
    QByteArray Der(const QString &pem) const
    {
        QByteArray der;
        EXPECT_EQ(m_env->Pki().Openssl({u"x509"_s, u"-in"_s, pem, u"-outform"_s, u"DER"_s}, &der),
                  0);
        return der;
    }

    TShotFolder m_shots;
};

// Every case writes all four settings, so nothing carries over from the case before it.
TEST_P(CertList, FilterSettingsDecideTheRows)
{
    struct Case
    {
        const char *name;
        bool valid, qvt, these;
        QString forShow;
        QStringList expected; // empty: everything of the store
    };
    // With validity alone "Expired Participant" drops out while "Revoked Participant" stays, so
    // the expected rows show a filter that does not remove revoked certificates.
    const Case cases[] = {
        {"all off", false, false, false, {}, {}},
        {"only valid", true, false, false, {}, {u"Depository"_s, u"Other Participant"_s,
                                                 u"Own Participant"_s, u"Revoked Participant"_s,
                                                 u"Stranger"_s, u"Test Depository Root"_s}},
        {"only the depository's usage", false, true, false, {},
         {u"Depository"_s, u"Own Participant"_s}},
        // "Own Participant" is only part of a named identifier; the switch goes on at showing.
        {"only these", false, false, false, u"Own Participant 2\r\nDepository"_s,
         {u"Depository"_s}},
    };
    QStringList all;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings().SetBool(QString::fromUtf16(kShowOnlyValidCerts), c.valid);
        Settings().SetBool(QString::fromUtf16(kShowOnlyCertsWithQVTEKU), c.qvt);
        Settings().SetBool(QString::fromUtf16(kShowOnlyTheseCerts), c.these);
        Settings().SetStr(QString::fromUtf16(kCertificatesForShow), c.forShow);
        // Built anew for each case, after the settings are written.
        TfrmValidataCertList form(m_env->Wrapper());
        form.show();
        // An empty expectation means the unfiltered list; it is checked for two known owners, the
        // expired one among them, and not for an exact set.
        if (c.expected.isEmpty()) {
            all = Owners(form);
            EXPECT_TRUE(all.contains(u"Expired Participant"_s));
            EXPECT_TRUE(all.contains(u"Own Participant"_s));
            EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(form, u"cert_list"_s)));
        } else {
            EXPECT_EQ(Owners(form), c.expected);
        }
    }
    // The last case stored false here, so a true value can only come from showing the form with a
    // list of identifiers.
    EXPECT_TRUE(Settings().GetBool(QString::fromUtf16(kShowOnlyTheseCerts)));
    // The last case left the other two switches off, so only the list and its switch need
    // resetting.
    Settings().SetStr(QString::fromUtf16(kCertificatesForShow), {});
    Settings().SetBool(QString::fromUtf16(kShowOnlyTheseCerts), false);
}

TEST_P(CertList, RecipientsHaveTheFlagAndSelectionsJoinWithCrLf)
{
    // A starting value that must be gone afterwards: the choice replaces the text and is not
    // appended to it.
    QString owners = u"old"_s;
    // Registered before the call that opens the dialog, because that call blocks until the dialog
    // closes; the handler does the clicking from inside it.
    WhenModalShown([](QDialog *dialog) {
        auto *form = qobject_cast<TfrmValidataCertList *>(dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), u"Выберите сертификаты получателей"_s);
        QTreeWidget *list = form->CertListView();
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            shown << row->text(0);
            if (row->text(0) == u"Depository"_s || row->text(0) == u"Own Participant"_s)
                row->setSelected(true);
        }
        // The root signs certificates only: its key receives no envelope.
        EXPECT_FALSE(shown.contains(u"Test Depository Root"_s));
        EXPECT_TRUE(shown.contains(u"Other Participant"_s));
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    ASSERT_TRUE(SelectRecipientCertificates(m_env->Wrapper(), owners));
    // The two rows selected by the handler, joined by CR LF with none at the end.
    EXPECT_EQ(owners, u"Depository\r\nOwn Participant"_s);

    WhenModalShown([](QDialog *dialog) {
        QTreeWidget *list = dialog->findChild<QTreeWidget *>(u"tlCertList"_s);
        // Making the row current also selects it. front() relies on the owner being listed.
        list->setCurrentItem(list->findItems(u"Own Participant"_s, Qt::MatchExactly).front());
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    ASSERT_TRUE(SelectCertificates(m_env->Wrapper(), u"Один"_s, owners, false, false));
    // One row chosen gives one name without a separator, and the two earlier names are gone.
    EXPECT_EQ(owners, u"Own Participant"_s);

    WhenModalShown([](QDialog *dialog) { dialog->reject(); });
    // Cancelling returns false and also empties the text, which still held "Own Participant"
    // before the call.
    EXPECT_FALSE(SelectDepositoryCertificates(m_env->Wrapper(), owners));
    EXPECT_TRUE(owners.isEmpty());
}

TEST_P(CertList, NetworkPageListsOneRowPerOwner)
{
    // The test needs a directory server on this machine; where none can run it is skipped, not
    // failed.
    if (!LdapPeer::SkipReason().isEmpty())
        GTEST_SKIP() << LdapPeer::SkipReason().toStdString();
    LdapPeer peer;
    ASSERT_EQ(peer.Error(), QString());
    // A valid certificate of the expired one's owner.
    const QString renewed = File(u"renewed.pem"_s);
    // Self-signed for 30 days with the expired certificate's subject, so that one owner has both
    // an expired and a valid certificate.
    ASSERT_EQ(Openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"gost2012_256"_s, u"-pkeyopt"_s,
                       u"paramset:A"_s, u"-nodes"_s, u"-keyout"_s, File(u"renewed.key"_s),
                       u"-subj"_s, u"/CN=Expired Participant/O=Participants"_s, u"-days"_s,
                       u"30"_s, u"-out"_s, renewed}),
              0);
    // Two values under one entry: the directory serves four certificates of three owners.
    peer.AddPerson(u"expired"_s, {Der(Pki(u"expired.pem"_s)), Der(renewed)});
    peer.AddPerson(u"own"_s, {Der(Pki(u"own.pem"_s))});
    peer.AddPerson(u"participant"_s, {Der(Pki(u"participant.pem"_s))});
    RegisterDirectory(peer.Url());

    QString owners;
    WhenModalShown([this](QDialog *dialog) {
        auto *form = qobject_cast<TfrmValidataCertList *>(dialog);
        ASSERT_NE(form, nullptr);
        // One registered directory gives one page; front() below depends on it.
        ASSERT_EQ(form->LdapPages().size(), 1);
        TLdapCertList *page = form->LdapPages().front();
        dialog->findChild<QTabWidget *>(u"pcVerbaKeys"_s)->setCurrentWidget(page);
        TMemoryDataSet &table = page->Table();
        // Four certificates make three rows, the two of "Expired Participant" sharing one.
        ASSERT_EQ(table.RecordCount(), 3);
        ASSERT_TRUE(table.Locate(u"name"_s, u"Expired Participant"_s));
        // "Y" shows that the owner's row describes the renewed certificate and not the expired
        // one.
        EXPECT_EQ(table.FieldByName(u"not_expired"_s).AsString(), u"Y"_s);
        EXPECT_EQ(table.FieldByName(u"qvt_eku"_s).AsString(), u"N"_s);
        page->SetOnlyQVTEKU(true);
        // Of the three owners only "Own Participant" is among those that the settings test expects
        // for the depository's usage.
        EXPECT_EQ(table.RecordCount(), 1);
        // Lifted again so that selectAll below covers all three rows.
        page->SetOnlyQVTEKU(false);
        // The page just brought to the front lays itself out before the picture.
        QCoreApplication::processEvents();
        EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(*dialog, u"cert_list_ldap"_s)));
        auto *grid = page->findChild<QTableView *>(u"grdCertList"_s);
        grid->selectAll();
        dialog->findChild<QPushButton *>(u"btnOk"_s)->click();
    });
    ASSERT_TRUE(SelectCertificates(m_env->Wrapper(), u"Сетевые"_s, owners, true, true));
    // Nothing is selected on the local list, and the expected text starts with a CR LF before the
    // page's three names.
    EXPECT_EQ(owners, u"\r\nExpired Participant\r\nOther Participant\r\nOwn Participant"_s);

    // Stopped, the directory gets no page, and the warning names it.
    peer.Stop();
    // A second form, created after the stop, so its pages are decided while the server is down.
    TfrmValidataCertList form(m_env->Wrapper());
    form.SetShowLdap(true);
    EXPECT_TRUE(form.LdapPages().isEmpty());
    EXPECT_TRUE(Shown(u"Сетевой справочник по адресу «"_s + peer.Url() + u"» недоступен"_s));
    // The directory stays registered although its server is gone, so it can still be found by its
    // address and passed to the status window.
    const TLDAPDictionary &directory =
        *m_env->Wrapper().LdapCertLists().FindByName(peer.Url())->Dictionary();
    // Both answers are tried: btnOk must give Accepted and btnCancel Rejected. Cancel is the
    // default button each time, and the picture is taken only on the first round.
    for (const bool yes : {true, false}) {
        WhenModalShown([this, yes](QDialog *dialog) {
            EXPECT_TRUE(dialog->findChild<QPushButton *>(u"btnCancel"_s)->isDefault());
            if (yes) {
                EXPECT_TRUE(TShotFolder::HasContent(m_shots.Save(*dialog, u"ldap_ping"_s)));
            }
            dialog->findChild<QPushButton *>(yes ? u"btnOk"_s : u"btnCancel"_s)->click();
        });
        EXPECT_EQ(ShowLdapPingStatus(directory), yes ? QDialog::Accepted : QDialog::Rejected);
    }
}

// TEST_P bodies run only for instantiated parameters; these run on SQLite alone, and the last
// argument names the variant in the test output.
INSTANTIATE_TEST_SUITE_P(SQLite, CertList, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

} // namespace tarn::test
