#include <tests/support/test_pki.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

static QString CertMgrTestCrudini(const QString &ini, const QString &section, const QString &key)
{
    QProcess process;
    process.start(u"crudini"_s, {u"--get"_s, ini, section, key});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(CertMgr, CreatesProfilesInTheIniFileWithAnEmptyLocalStore)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"mpki.ini"_s);
    ASSERT_EQ(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Основной"_s,
                                u"--base"_s, dir.filePath(u"main"_s)},
                               {}),
              0);
    ASSERT_EQ(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Second"_s,
                                u"--base"_s, dir.filePath(u"second"_s)},
                               {}),
              0);
    EXPECT_NE(TestPki::CertMgr({u"create-profile"_s, u"--ini"_s, ini, u"--name"_s, u"Second"_s,
                                u"--base"_s, dir.filePath(u"third"_s)},
                               {}),
              0);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profiles"_s, u"count"_s), u"2"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profiles"_s, u"CurSel"_s), u"0"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profile0"_s, u"ProfileName"_s), u"Основной"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"Profile1"_s, u"BasePath"_s), dir.filePath(u"second/"_s));
    // Named identifiers beside the profiles; registering one again renames it.
    for (const QString &name : {u"Old name"_s, u"ЭДО с ЖВТ"_s}) {
        ASSERT_EQ(TestPki::CertMgr({u"register-oid"_s, u"--ini"_s, ini, u"--oid"_s,
                                    u"1.3.6.1.4.1.32473.1.1"_s, u"--ln"_s, name},
                                   {}),
                  0);
    }
    EXPECT_EQ(CertMgrTestCrudini(ini, u"OIDs"_s, u"count"_s), u"1"_s);
    EXPECT_EQ(CertMgrTestCrudini(ini, u"OID0"_s, u"LN"_s), u"ЭДО с ЖВТ"_s);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"second/local.gdbm"_s)));
    QByteArray listing;
    EXPECT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, dir.filePath(u"second/local.gdbm"_s)}, {},
                               &listing),
              0);
    EXPECT_TRUE(listing.isEmpty());
}

TEST(CertMgr, ListsTheTrustedRootTheCertificatesAndTheCrl)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, pki.File(u"local.gdbm"_s)}, {}, &listing),
              0);
    const QList<QByteArray> lines = listing.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith("root\tTest Depository Root\t"));
    EXPECT_EQ(listing.count("\nroot\t"), 0) << "only the imported root is a trust anchor";
    EXPECT_TRUE(lines[2].startsWith("cert\tOwn Participant\t"));
    EXPECT_TRUE(lines[7].startsWith("crl\t"));
    EXPECT_TRUE(lines[7].endsWith("\t1"));
}

// The password never sits in the store in the clear, the store is its owner's only, and a
// wrong password is refused without being echoed.
TEST(CertMgr, KeepsThePersonalStoreSecret)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    const QString pse = pki.File(u"own.pse"_s);
    EXPECT_EQ(QFileInfo(pse).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    QFile file(pse);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(TestPki::Password()));

    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--pse"_s, pse}, TestPki::Password() + '\n', &listing),
              0);
    EXPECT_TRUE(listing.startsWith("key\tOwn Participant\t"));

    QProcess process;
    process.start(QStringLiteral(TARN_CERTMGR), {u"list"_s, u"--pse"_s, pse});
    process.write("not-the-password-42\n");
    process.closeWriteChannel();
    process.waitForFinished();
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray said = process.readAllStandardError() + process.readAllStandardOutput();
    EXPECT_FALSE(said.contains("not-the-password-42"));
}

TEST(CertMgr, TrustsOnlySelfSignedRoots)
{
    const TestPki &pki = TestPki::Instance();
    ASSERT_TRUE(pki.Ready()) << pki.Error().toStdString();
    QTemporaryDir dir;
    const QString store = dir.filePath(u"local.gdbm"_s);
    EXPECT_NE(
        TestPki::CertMgr(
            {u"import-root"_s, u"--cert"_s, pki.File(u"depo.pem"_s), u"--store"_s, store}, {}),
        0);
    ASSERT_EQ(TestPki::CertMgr({u"import-cert"_s, u"--cert"_s, pki.File(u"strangerroot.pem"_s),
                                u"--store"_s, store},
                               {}),
              0);
    QByteArray listing;
    ASSERT_EQ(TestPki::CertMgr({u"list"_s, u"--store"_s, store}, {}, &listing), 0);
    EXPECT_TRUE(listing.startsWith("cert\tStranger Root\t"));
}

} // namespace tarn::test
