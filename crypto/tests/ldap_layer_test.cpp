// The library's network side through the crypto manager, against slapd on loopback: revocation
// lists from the directory, recipients only the directory holds, and a hostile owner name.

#include "crypto_manager_fixture.h"

#include <crypto/vcert_errors.h>
#include <foundation/settings/param_store.h>

#include <tests/support/ldap_peer.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class LdapLayer : public CryptoManagerTest
{
protected:
    // The trusted root alone: everything else comes from the directory.
    QString LocalStoreName() const override { return {}; }

    void SetUp() override
    {
        if (!LdapPeer::SkipReason().isEmpty())
            GTEST_SKIP() << LdapPeer::SkipReason().toStdString();
        CryptoManagerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_peer = std::make_unique<LdapPeer>();
        ASSERT_EQ(m_peer->Error(), QString());
        SettingsStore()->SetStr(u"ldap_path"_s, m_peer->Url());
    }
    void TearDown() override
    {
        m_peer.reset();
        CryptoManagerTest::TearDown();
    }
    QByteArray Der(const QString &name, const char *kind = "x509") const
    {
        QByteArray der;
        EXPECT_EQ(m_env->Pki().Openssl({QString::fromLatin1(kind), u"-in"_s,
                                        Pki(name + u".pem"_s), u"-outform"_s, u"DER"_s},
                                       &der),
                  0);
        return der;
    }

    std::unique_ptr<LdapPeer> m_peer;
};

TEST_P(LdapLayer, RevocationListsComeFromTheDirectory)
{
    m_peer->AddCa(u"root"_s, Der(u"root"_s), Der(u"crl"_s, "crl"));
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"1"_s);
    m_env->Initialize();
    ASSERT_TRUE(Manager().IsInitialized());
    const QString data = WriteFile(u"order.xml"_s, SomeData(4000));
    ASSERT_EQ(OpensslSign(u"revoked"_s, data, File(u"order.SGN"_s)), 0);
    TSignCheckArray checks;
    Manager().VerifyFile(data, checks, false);
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].Status, int(VCERT_SIG_REVOKED));
    EXPECT_TRUE(TCryptoManager::SignCheckReport(checks).contains(u"Подпись неверна"_s));

    // Unreachable, the update fails with the layer's text; checked at each verification,
    // nothing reads valid.
    ASSERT_EQ(OpensslSign(u"own"_s, data, File(u"order.SGN"_s)), 0);
    m_peer->Stop();
    try {
        Manager().UpdateCRLs(false);
        ADD_FAILURE() << "the update succeeded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(u"Сетевой справочник сертификатов недоступен"_s))
            << e.Message().toStdString();
    }
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"3"_s);
    try {
        Manager().Initialize(true, true);
    } catch (const EAbort &) {
    }
    checks.clear();
    try {
        Manager().VerifyFile(data, checks, false);
    } catch (const Exception &) {
    }
    for (const TSignCheck &check : checks)
        EXPECT_NE(check.Status, 0);
}

TEST_P(LdapLayer, RecipientsOnlyTheDirectoryHolds)
{
    // Entries are named as their owners, as the directory is searched.
    m_peer->AddPerson(u"Own Participant"_s, {Der(u"own"_s)});
    m_peer->AddPerson(u"Stranger"_s, {Der(u"stranger"_s)});
    m_peer->AddPerson(u"Peer Participant"_s, {Der(u"peer"_s)});
    // A certificate is valid only with its issuer's current list, fetched at initialisation.
    m_peer->AddCa(u"root"_s, Der(u"root"_s), Der(u"crl"_s, "crl"));
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"1"_s);
    m_env->Initialize();
    ASSERT_TRUE(Manager().IsInitialized());
    ASSERT_EQ(m_env->Wrapper().LdapPath(), m_peer->Url());
    ASSERT_TRUE(m_env->Wrapper().UseLdap());
    const QByteArray bytes = SomeData(20000);
    const QString data = WriteFile(u"package.zip"_s, bytes);

    Manager().EncryptFileForRecipients(u"Own Participant"_s, data, true, File(u"p.cry"_s));
    ASSERT_EQ(OpensslDecrypt(File(u"p.cry"_s), u"own"_s, File(u"p.bin"_s)), 0);
    EXPECT_EQ(ReadFile(File(u"p.bin"_s)), bytes);
    // A participant no local store holds: found only when the directory may be searched.
    m_env->Wrapper().SetUseLdap(false);
    EXPECT_THROW(Manager().EncryptFileForRecipients(u"Peer Participant"_s, data, false,
                                                    File(u"n.cry"_s)),
                 Exception);
    m_env->Wrapper().SetUseLdap(true);
    Manager().EncryptFileForRecipients(u"Peer Participant"_s, data, true, File(u"n.cry"_s));
    ASSERT_EQ(OpensslDecrypt(File(u"n.cry"_s), u"peer"_s, File(u"n.bin"_s)), 0);
    EXPECT_EQ(ReadFile(File(u"n.bin"_s)), bytes);
    // Served by the directory but under a root nobody trusts: not used.
    EXPECT_THROW(
        Manager().EncryptFileForRecipients(u"Stranger"_s, data, true, File(u"s.cry"_s)),
        Exception);
    // Filter characters in a name are values, not syntax: nothing found, and the directory
    // still answers the next search.
    for (const QString &name : {u"*"_s, u"x)(cn=*"_s, u"\\2a"_s, u"Own Participant*"_s}) {
        SCOPED_TRACE(name.toStdString());
        try {
            Manager().EncryptFileForRecipients(name, data, true, File(u"x.cry"_s));
            ADD_FAILURE() << "a recipient was found";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(u"не найдены в справочнике"_s))
                << e.Message().toStdString();
        }
    }
    Manager().EncryptFileForRecipients(u"Own Participant"_s, data, true, File(u"p2.cry"_s));
    EXPECT_EQ(OpensslDecrypt(File(u"p2.cry"_s), u"own"_s, File(u"p2.bin"_s)), 0);
}

// A directory registered with the library and named in no setting serves the session: its
// revocation list is taken at initialisation and a recipient only it holds is found.
TEST_P(LdapLayer, TheRegisteredDirectoryServesWithoutASetting)
{
    SettingsStore()->SetStr(u"ldap_path"_s, QString());
    ASSERT_EQ(TestPki::CertMgr({u"add-store"_s, u"--ini"_s, File(u"mpki.ini"_s), u"--name"_s,
                                m_peer->Url()},
                               {}),
              0);
    m_env->Wrapper().SetProfileFile(File(u"mpki.ini"_s));
    m_peer->AddPerson(u"Peer Participant"_s, {Der(u"peer"_s)});
    m_peer->AddCa(u"root"_s, Der(u"root"_s), Der(u"crl"_s, "crl"));
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"1"_s);
    m_env->Initialize();
    ASSERT_TRUE(Manager().IsInitialized());
    EXPECT_EQ(m_env->Wrapper().LdapPath(), m_peer->Url());
    const QByteArray bytes = SomeData(5000);
    const QString data = WriteFile(u"package.zip"_s, bytes);
    Manager().EncryptFileForRecipients(u"Peer Participant"_s, data, true, File(u"n.cry"_s));
    ASSERT_EQ(OpensslDecrypt(File(u"n.cry"_s), u"peer"_s, File(u"n.bin"_s)), 0);
    EXPECT_EQ(ReadFile(File(u"n.bin"_s)), bytes);
}

INSTANTIATE_TEST_SUITE_P(SQLite, LdapLayer, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

} // namespace tarn::test
