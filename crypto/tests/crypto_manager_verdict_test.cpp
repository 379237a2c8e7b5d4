// One verdict per signature, as the receivers read it: only a signature the library finds
// valid, by a key of the depository's list, is the depository's.

#include "crypto_manager_fixture.h"

#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

using CryptoManagerVerdicts = CryptoManagerTest;

TEST_P(CryptoManagerVerdicts, EachSignatureCarriesItsOwnStatusAndOnlyAGoodOneIsTheDepositorys)
{
    // The lists come from table crl: the profile's store holds none.
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"0"_s);
    // Has to be in the table before Initialize(). Without this list nothing would mark the
    // "revoked" certificate as revoked.
    m_env->AddCrlRow();
    m_env->Initialize();
    struct Case
    {
        const char *name;
        const char16_t *signer;
        bool tamper;
        bool withCertificate;
        uint32_t status;
        const char16_t *owner;
    };
    // "strangerdepo" bears the depository's name but comes from a root the store does not trust:
    // the owner reads "Depository" and the signature still must not count as the depository's.
    // Signed without its certificate, it has no owner at all.
    const Case cases[] = {
        {"good", u"depo", false, true, VCERT_SIG_VALID, u"Depository"},
        {"tampered", u"depo", true, true, VCERT_SIG_BAD, u"Depository"},
        {"untrusted root", u"stranger", false, true, VCERT_SIG_UNTRUSTED, u"Stranger"},
        {"named like the depository", u"strangerdepo", false, true, VCERT_SIG_UNTRUSTED,
         u"Depository"},
        {"expired", u"expired", false, true, VCERT_SIG_EXPIRED, u"Expired Participant"},
        {"revoked by the table's list", u"revoked", false, true, VCERT_SIG_REVOKED,
         u"Revoked Participant"},
        {"no certificate", u"strangerdepo", false, false, VCERT_SIG_NO_CERT, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool good = c.status == VCERT_SIG_VALID;
        // Written anew for every case, which also undoes the change made by the "tampered" one.
        const QString data = WriteFile(u"order.xml"_s, SomeData(4000));
        QFile::remove(File(u"order.SGN"_s));
        ASSERT_EQ(OpensslSign(QString::fromUtf16(c.signer), data, File(u"order.SGN"_s),
                              c.withCertificate),
                  0);
        // Changed after signing, at the same length: byte 10 is 79190 >> 3 = 9898, low byte 0xAA,
        // and becomes 0x21.
        if (c.tamper)
            WriteFile(u"order.xml"_s, SomeData(4000).replace(10, 1, "!"));
        TSignCheckArray checks;
        Manager().VerifyFile(data, checks, false);
        ASSERT_EQ(checks.size(), 1);
        const TSignCheck &check = checks.front();
        EXPECT_EQ(check.Status, int(c.status));
        // Counted from 0, whereas the report numbers the same signature 1.
        EXPECT_EQ(check.Index, 0);
        // The report, the depository check and CheckFileSign must all agree with the status, so no
        // bad signature passes by any of these ways.
        EXPECT_EQ(TCryptoManager::SignCheckReport(checks).contains(u"Подпись верна"_s), good);
        EXPECT_EQ(Manager().IsDepositorySignature(check), good);
        EXPECT_EQ(Manager().CheckFileSign(data, false), good);
        EXPECT_EQ(check.OwnerId, QString::fromUtf16(c.owner));
        // Without a certificate these two fields hold a fixed text instead of staying empty, so
        // code must not test them for emptiness; OwnerId is empty in that case.
        EXPECT_EQ(check.KeyId == u"<Нет данных>"_s, !c.withCertificate);
        EXPECT_EQ(check.SignerName == u"<Нет данных>"_s, !c.withCertificate);
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, CryptoManagerVerdicts, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

} // namespace tarn::test
