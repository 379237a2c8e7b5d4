// The network certificate directories: the settings file's stores, the ping, and the reading of
// a real directory (slapd on loopback).

#include "crypto_manager_fixture.h"

#include <crypto/ldap_dictionaries.h>
#include <crypto/ldap_library.h>
#include <foundation/log/tarn_log.h>

#include <tests/support/ldap_peer.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

TEST(LdapDictionaries, OnlyLowerCaseLdapStoresAreDirectories)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"mpki.ini"_s);
    for (const QStringList &store :
         {QStringList{u"ldap://dir.example.ru/o=Depository,c=RU"_s, u"Depository"_s, u"1"_s},
          QStringList{u"LDAP://upper.example.ru"_s, u"Upper"_s, u"0"_s},
          QStringList{u"file:///var/certs"_s, u"Files"_s, u"0"_s},
          QStringList{u"ldap://127.0.0.1:3890"_s, u"Local"_s, u"0"_s}}) {
        // Each run adds one store to the same file. A failed run has to stop the test here, since
        // the counts below rest on all four being there.
        ASSERT_EQ(TestPki::CertMgr({u"add-store"_s, u"--ini"_s, ini, u"--name"_s, store[0],
                                    u"--display"_s, store[1], u"--treeview"_s, store[2]},
                                   {}),
                  0);
    }
    TLDAPDictionaries dictionaries;
    dictionaries.Read(ini);
    ASSERT_EQ(dictionaries.Items().size(), 2u);
    const TLDAPDictionary &first = *dictionaries.Items()[0];
    EXPECT_EQ(first.name, u"ldap://dir.example.ru/o=Depository,c=RU"_s);
    EXPECT_EQ(first.display_name, u"Depository"_s);
    EXPECT_TRUE(first.treeview);
    EXPECT_FALSE(dictionaries.Items()[1]->treeview);
    EXPECT_EQ(dictionaries.Find(u"LDAP://upper.example.ru"_s), nullptr);

    // Rebuilding twice must replace the lists, not add to them: two directories still give two
    // lists, not four.
    TLDAPDictionariesCertLists lists(nullptr);
    lists.Rebuild(dictionaries);
    lists.Rebuild(dictionaries);
    ASSERT_EQ(lists.Lists().size(), 2u);
    // The list refers to the very object held by dictionaries, not to a copy of it.
    EXPECT_EQ(lists.FindByName(u"ldap://127.0.0.1:3890"_s)->Dictionary(),
              dictionaries.Items()[1].get());
    EXPECT_EQ(lists.FindByName(u"LDAP://127.0.0.1:3890"_s), nullptr);
    // Before the first Ping there is no answer to give, so IsAlive raises instead of returning
    // false.
    try {
        (void)first.IsAlive();
        ADD_FAILURE() << "asked before a ping";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  u"Сервер LDAP ldap://dir.example.ru/o=Depository,c=RU еще не пинговался"_s);
    }
}

TEST(LdapDictionaries, EscapesFilterValues)
{
    // Each special character becomes a backslash and its two hex digits: * is 2a, ( is 28, ) is 29
    // and the backslash itself is 5c.
    EXPECT_EQ(LdapFilterEscape("a*b(c)d\\e"), QByteArray("a\\2ab\\28c\\29d\\5ce"));
    // The explicit length keeps the zero byte in the value; built from the bare literal, the array
    // would end after "x".
    EXPECT_EQ(LdapFilterEscape(QByteArray("x\0y", 3)), QByteArray("x\\00y"));
    // Letters outside ASCII pass through unescaped.
    EXPECT_EQ(LdapFilterEscape("Иванов И.И."), QByteArray("Иванов И.И."));
}

// A certificate the directory's syntax check passes but no certificate parser takes: the
// signature algorithm's identifier is no object identifier.
static QByteArray BreakAlgorithm(QByteArray der)
{
    // Size of an element's tag and length field. A first length byte below 0x80 is the length
    // itself, so 2 bytes; 0x82 says that two more length bytes follow, so 4.
    const auto header = [&](qsizetype p) {
        const auto length = static_cast<unsigned char>(der[p + 1]);
        return length < 0x80 ? 2 : 2 + (length & 0x7F);
    };
    // Size of the element's content. The long form is read high byte first: 82 01 0A gives 1 * 256
    // + 10 = 266.
    const auto length = [&](qsizetype p) {
        const auto first = static_cast<unsigned char>(der[p + 1]);
        if (first < 0x80)
            return qsizetype(first);
        qsizetype value = 0;
        for (int i = 0; i < (first & 0x7F); ++i)
            value = value * 256 + static_cast<unsigned char>(der[p + 2 + i]);
        return value;
    };
    // Adding only the header steps into an element; adding header and length steps over it.
    qsizetype p = header(0);                  // the signed certificate
    p += header(p);                           // its body
    // The version is optional in a certificate, so it is skipped only when its tag is there.
    if (static_cast<unsigned char>(der[p]) == 0xA0) // the version
        p += header(p) + length(p);
    p += header(p) + length(p);               // the serial number
    p += header(p);                           // into the algorithm
    // Proves the walk ended on the object identifier's tag before it is overwritten.
    EXPECT_EQ(der[p], '\x06');
    // Only the tag changes, to an octet string. The lengths around it stay right, so the outer
    // structure still reads as well-formed.
    der[p] = '\x04';
    return der;
}

// Gives each test its own running slapd on top of the crypto manager's environment.
class LdapDirectory : public CryptoManagerTest
{
protected:
    void SetUp() override
    {
        // Asked before the base SetUp, so a machine without slapd builds no environment in vain.
        if (!LdapPeer::SkipReason().isEmpty())
            GTEST_SKIP() << LdapPeer::SkipReason().toStdString();
        CryptoManagerTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_peer = std::make_unique<LdapPeer>();
        ASSERT_EQ(m_peer->Error(), QString());
    }
    void TearDown() override
    {
        // The server goes before the environment under it. After a skipped SetUp the pointer is
        // still null and the reset does nothing.
        m_peer.reset();
        CryptoManagerTest::TearDown();
    }
    // Converts a test certificate from PEM to the DER form the directory stores. ASSERT cannot be
    // used in a function that returns a value, so a failed conversion is recorded and the test
    // goes on.
    QByteArray Der(const QString &name) const
    {
        QByteArray der;
        EXPECT_EQ(m_env->Pki().Openssl({u"x509"_s, u"-in"_s, Pki(name + u".pem"_s),
                                        u"-outform"_s, u"DER"_s},
                                       &der),
                  0);
        return der;
    }

    std::unique_ptr<LdapPeer> m_peer;
};

TEST_P(LdapDirectory, PingsReadsEveryCertificateAndSkipsWhatIsNone)
{
    GetTarnLogFile().SetFileName(File(u"tarn.log"_s));
    GetTarnLogFile().SetLogLevel(2);
    // Frees the log at the end of the test, also when an ASSERT returns early.
    struct LogBack
    {
        ~LogBack() { FreeTarnLogFile(); }
    } logBack;
    // Two entries with two certificates each make four values. The broken one is dropped without
    // losing the good one beside it, which leaves the three expected below.
    m_peer->AddPerson(u"own"_s, {Der(u"own"_s), BreakAlgorithm(Der(u"participant"_s))});
    m_peer->AddPerson(u"participant"_s, {Der(u"participant"_s), Der(u"expired"_s)});
    m_env->Initialize();
    ASSERT_TRUE(Manager().IsInitialized());
    ASSERT_EQ(TestPki::CertMgr({u"add-store"_s, u"--ini"_s, File(u"mpki.ini"_s), u"--name"_s,
                                m_peer->Url()},
                               {}),
              0);
    TVcertWrapper &wrapper = m_env->Wrapper();
    // Set after the store was added, so that the profile already names the peer when its list is
    // looked up.
    wrapper.SetProfileFile(File(u"mpki.ini"_s));
    TLDAPDictionaryCertList *list = wrapper.LdapCertLists().FindByName(m_peer->Url());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Dictionary()->Ping());
    EXPECT_TRUE(list->Dictionary()->IsAlive());

    list->ReadCertList(false);
    ASSERT_EQ(list->Count(), 3);
    QStringList owners;
    for (int i = 0; i < list->Count(); ++i)
        owners << list->GetCertificate(i).Owner;
    // A directory promises no order for its entries, so the owners are sorted before comparing.
    owners.sort();
    EXPECT_EQ(owners, (QStringList{u"Expired Participant"_s, u"Other Participant"_s,
                                   u"Own Participant"_s}));
    QFile log(File(u"tarn.log"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The program log is kept in Windows-1251.
    QStringDecoder decoder("windows-1251");
    EXPECT_TRUE(QString(decoder(log.readAll())).contains(u"Сертификат пропущен"_s));
    // Valid indexes are 0 to 2. Index 3 is the first bad one, and the message counts from one,
    // hence "4-й".
    try {
        (void)list->GetCertificate(list->Count());
        ADD_FAILURE() << "index at Count";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Неверный индекс при обрашении к TLDAPDictionaryCertList."
                               "GetCertificate. Всего сертификатов 3, запросили 4-й"_s);
    }

    // Read once; read again only when forced.
    m_peer->AddPerson(u"revoked"_s, {Der(u"revoked"_s)});
    list->ReadCertList(false);
    EXPECT_EQ(list->Count(), 3);
    list->ReadCertList(true);
    EXPECT_EQ(list->Count(), 4);

    m_peer->Stop();
    // Starts as true, so the false below can only come from Ping.
    bool alive = true;
    EXPECT_NO_THROW(alive = list->Dictionary()->Ping());
    EXPECT_FALSE(alive);
    EXPECT_FALSE(list->Dictionary()->IsAlive());
    // Ping turns an unreachable server into false, while a forced read raises.
    EXPECT_THROW(list->ReadCertList(true), ELDAP);
}

INSTANTIATE_TEST_SUITE_P(SQLite, LdapDirectory, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

} // namespace tarn::test
