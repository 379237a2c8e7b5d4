// What the crypto manager signs, encrypts and hashes, checked by openssl cms with the GOST
// engine; what openssl signs and encrypts, checked by the manager.

#include "crypto_manager_fixture.h"

#include <crypto/vcert_errors.h>

#include <QFile>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

using CryptoManagerSigning = CryptoManagerTest;

TEST_P(CryptoManagerSigning, SignaturesDetachedTwiceAndInsideVerifyWithOpenssl)
{
    // Signing needs the session that Initialize() opens, so it comes before the first SignFile.
    m_env->Initialize();
    const QByteArray bytes = SomeData(200000);
    const QString data = WriteFile(u"order.xml"_s, bytes);
    // With false no dialog is shown: the signature goes beside the data, with the extension
    // replaced, order.xml to order.SGN.
    Manager().SignFile(data, false);
    ASSERT_TRUE(QFile::exists(File(u"order.SGN"_s)));
    // Another program wrote the extension in lower case: that file gains the second signature.
    ASSERT_TRUE(QFile::rename(File(u"order.SGN"_s), File(u"order.sgn"_s)));
    Manager().SignFile(data, false);
    // Had the manager looked for the upper-case name alone, it would have made a new order.SGN
    // here. The check relies on a file system that tells upper and lower case apart.
    EXPECT_FALSE(QFile::exists(File(u"order.SGN"_s)));
    // openssl checks every signer in the message, so 0 means that both signatures hold over the
    // data.
    EXPECT_EQ(OpensslVerify(File(u"order.sgn"_s), data, File(u"out.bin"_s)), 0);
    TSignCheckArray checks;
    Manager().VerifyFile(data, checks, false);
    // One entry per signature in the file: a second signature that replaced the first would give
    // 1.
    ASSERT_EQ(checks.size(), 2);
    for (const TSignCheck &check : checks) {
        EXPECT_EQ(check.Status, 0);
        EXPECT_EQ(check.OwnerId, u"Own Participant"_s);
    }

    // Inside the file: the dialog's "separate signature" box left unchecked.
    const QString inside = WriteFile(u"inside.xml"_s, bytes);
    // Has to precede SignFile: the dialog's exec() does not return until something accepts it, and
    // this handler does.
    ChooseInNextFileDialog(inside);
    Manager().SignFile(inside, true);
    // The signed message has taken the place of the data in inside.xml, so openssl gets no
    // separate content and writes out what it finds inside.
    EXPECT_EQ(OpensslVerify(inside, {}, File(u"content.bin"_s)), 0);
    EXPECT_EQ(ReadFile(File(u"content.bin"_s)), bytes);
    // With both names empty the content goes back to the same path and the signature to
    // inside.SGN, which the next two checks read.
    Manager().DetachSignFile(inside, {}, {});
    EXPECT_EQ(ReadFile(inside), bytes);
    EXPECT_EQ(OpensslVerify(File(u"inside.SGN"_s), inside, File(u"out.bin"_s)), 0);
    // The reverse step: the signature beside the data is used without being named, and the joined
    // message goes to the third name, leaving the data file as it is.
    Manager().AttachSignFile(inside, {}, File(u"again.p7s"_s));
    EXPECT_EQ(OpensslVerify(File(u"again.p7s"_s), {}, File(u"again.bin"_s)), 0);
    EXPECT_EQ(ReadFile(File(u"again.bin"_s)), bytes);
    // Covers all the steps above, with and without the dialog: a signing that succeeds shows no
    // box.
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'|').toStdString();

    const QByteArray text = "Поручение 35/1\tDEP000000001\n";
    // SignText returns the raw bytes of a detached signature. The text is written to its file
    // unchanged, because one differing byte, a line end for example, would fail the verification.
    const QString sign = WriteFile(u"text.sig"_s, Manager().SignText(text));
    EXPECT_EQ(OpensslVerify(sign, WriteFile(u"text.txt"_s, text), File(u"text.out"_s)), 0);
}

// The recipients' certificates reach the store from table certificates alone: the profile's
// store holds the trusted root only.
class CryptoManagerEnvelopes : public CryptoManagerTest
{
protected:
    QString LocalStoreName() const override { return {}; }
};

// For the depository, for named recipients; as an envelope and in the container form (the
// GOST 2001 period, which starts at GOST2001_SKZI_DT).
TEST_P(CryptoManagerEnvelopes, ForTheDepositoryAndNamedRecipientsOpenWithOpenssl)
{
    // Goes into the table before Initialize() in the loop, which carries the certificates to the
    // store; otherwise "Own Participant" could not be found by name.
    m_env->AddCertificateRow(u"OWN000000001"_s, u"DEP000000001"_s, u"Own Participant"_s,
                             u"own.pem"_s, DaysFromNow(-1), DaysFromNow(-1), DaysFromNow(100));
    struct Case
    {
        const char16_t *switchDate;
        bool container;
    };
    // The first date has passed, so the container form is in use; the second is far ahead, so the
    // envelope form still is.
    const Case cases[] = {{u"15.07.2008", true}, {u"01.01.2999", false}};
    const QByteArray bytes = SomeData(150000);
    const QString data = WriteFile(u"package.zip"_s, bytes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.container ? "container" : "envelope");
        TCryptoTestEnv::SetSysParam(u"GOST2001_SKZI_DT"_s, QString::fromUtf16(c.switchDate));
        // Runs again in each round, after the parameter is set, so that the manager takes up the
        // new date; the Gost2001Mode() check below proves that it did.
        Manager().Initialize(true, true);
        EXPECT_EQ(Manager().Gost2001Mode(), c.container);
        EXPECT_EQ(Manager().DepositoryKeys(), u"Depository"_s);
        // A package.CRY left from the previous round could otherwise pass for the output of this
        // one.
        QFile::remove(File(u"package.CRY"_s));
        Manager().EncryptFileForDepository(data);
        EXPECT_EQ(OpensslDecrypt(File(u"package.CRY"_s), u"depo"_s, File(u"depo.bin"_s)), 0);
        EXPECT_EQ(ReadFile(File(u"depo.bin"_s)), bytes);
        // Names are separated by line breaks, and the last argument names the output instead of
        // the default package.CRY.
        Manager().EncryptFileForRecipients(u"Depository\r\nOwn Participant"_s, data, false,
                                           File(u"named.cry"_s));
        // Both open the same file, each with its own private key alone, so every named recipient
        // must have been included.
        for (const QString &recipient : {u"depo"_s, u"own"_s}) {
            EXPECT_EQ(OpensslDecrypt(File(u"named.cry"_s), recipient, File(u"named.bin"_s)), 0);
            EXPECT_EQ(ReadFile(File(u"named.bin"_s)), bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SQLite, CryptoManagerEnvelopes, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

TEST_P(CryptoManagerSigning, RecipientsWithoutTheDepositoryUsageAreRefusedWithAdvice)
{
    m_env->Initialize();
    const QString data = WriteFile(u"package.zip"_s, SomeData(1000));
    try {
        // Neither name leads to a certificate that may be used, so the recipient list ends up
        // empty and the call must fail rather than write a file nobody can open.
        Manager().EncryptFileForRecipients(u"Other Participant\r\nNobody"_s, data, false, {});
        // FAIL() records the failure and returns; it does not throw, so the handler below cannot
        // swallow it.
        FAIL() << "encrypted for recipients none of whom may receive it";
    } catch (const EInfoException &e) {
        EXPECT_EQ(e.Message(),
                  u"Ошибка при шифровании файла.\rСертификаты всех пользователей "
                  "Участника-получателя закончили действие, либо находятся в СОС.\r\n"
                  "Следующие сертификаты не найдены в справочнике:\r\nOther Participant\r\n"
                  "Nobody\r\nДля получения сертификатов отправьте \"Запрос сертификатов\" из "
                  "справочника \"Участники транзита\""_s);
    }
    // The output name was left empty, so this is where the file would have gone; a refusal leaves
    // nothing there.
    EXPECT_FALSE(QFile::exists(File(u"package.CRY"_s)));
}

TEST_P(CryptoManagerSigning, OpensslSignaturesAndEnvelopesToTheOwnKeyAreReadBack)
{
    m_env->Initialize();
    const QByteArray bytes = SomeData(60000);
    const QString data = WriteFile(u"report.dbf"_s, bytes);
    // The name is the one the manager looks for beside report.dbf, so the calls below need no path
    // to the signature.
    ASSERT_EQ(OpensslSign(u"own"_s, data, File(u"report.SGN"_s)), 0);
    EXPECT_TRUE(Manager().CheckFileSign(data, false));
    TSignCheckArray checks;
    Manager().VerifyFile(data, checks, false);
    ASSERT_EQ(checks.size(), 1);
    // Only the beginning and the end are compared, because a time that differs from run to run
    // stands between them. The report counts signatures from 1.
    EXPECT_TRUE(TCryptoManager::SignCheckReport(checks).startsWith(u"1. Own Participant - "_s));
    EXPECT_TRUE(TCryptoManager::SignCheckReport(checks).endsWith(u" GMT\rПодпись верна"_s));

    const QByteArray text = "Поручение 35/1\tDEP000000001\t1500,5\n";
    const QString textFile = WriteFile(u"text.txt"_s, text);
    ASSERT_EQ(OpensslSign(u"own"_s, textFile, File(u"text.sig"_s)), 0);
    EXPECT_TRUE(Manager().CheckStringSign(text, ReadFile(File(u"text.sig"_s)), false));
    // One added blank is enough to fail, and a mismatch comes back as false, not as an exception.
    EXPECT_FALSE(Manager().CheckStringSign(text + ' ', ReadFile(File(u"text.sig"_s)), false));

    // The certificate at the end of the arguments names the recipient, here the key the manager
    // has loaded.
    ASSERT_EQ(
        Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data, u"-outform"_s,
                 u"DER"_s, u"-out"_s, File(u"report.cry"_s), Pki(u"own.pem"_s)}),
        0);
    Manager().DecryptFileTo(File(u"report.cry"_s), File(u"plain.dbf"_s));
    EXPECT_EQ(ReadFile(File(u"plain.dbf"_s)), bytes);
    // Without a target name the manager picks one itself: report.cry becomes report.zip, although
    // the content was a dbf file.
    Manager().DecryptFile(File(u"report.cry"_s), false);
    EXPECT_EQ(ReadFile(File(u"report.zip"_s)), bytes);

    // Not for us: a program hears it, a user is told.
    ASSERT_EQ(
        Openssl({u"cms"_s, u"-encrypt"_s, u"-binary"_s, u"-gost89"_s, u"-in"_s, data, u"-outform"_s,
                 u"DER"_s, u"-out"_s, File(u"other.cry"_s), Pki(u"participant.pem"_s)}),
        0);
    // With false the failure reaches the caller as an exception and no box stands in for it;
    // DecryptFileTo, which has no such switch, throws as well.
    EXPECT_THROW(Manager().DecryptFile(File(u"other.cry"_s), false), EVCertError);
    EXPECT_THROW(Manager().DecryptFileTo(File(u"other.cry"_s), File(u"x.bin"_s)), EVCertError);
}

TEST_P(CryptoManagerSigning, HashIsTheGostDigestInUpperCaseHex)
{
    m_env->Initialize();
    // 123457 is 1929 * 64 + 1, so the last 64-byte block of the digest holds a single byte and the
    // padding is tested too.
    const QString data = WriteFile(u"data.bin"_s, SomeData(123457));
    QByteArray digest;
    ASSERT_EQ(m_env->Pki().Openssl({u"dgst"_s, u"-md_gost12_256"_s, u"-r"_s, data}, &digest), 0);
    // With -r openssl prints the digest first, then a blank and the file name, so the part before
    // the first blank is the digest, in lower case until toUpper().
    EXPECT_EQ(Manager().HashFile(data), QString::fromLatin1(digest.split(' ').value(0).toUpper()));
}

// An unverified file is never valid: with the lists updated at each check and the update
// failing, nothing is verified and nothing reads as verified.
TEST_P(CryptoManagerSigning, AFailedRevocationUpdateLeavesTheFileUnverified)
{
    // Set before Initialize(), which reads it; the ASSERT below stops the test if the mode did not
    // arrive.
    TCryptoTestEnv::SetSysParam(u"CRL_UPDATE_MODE"_s, u"3"_s);
    m_env->Initialize();
    ASSERT_EQ(Manager().CrlUpdateMode(), 3);
    const QString data = WriteFile(u"order.xml"_s, SomeData(5000));
    ASSERT_EQ(OpensslSign(u"own"_s, data, File(u"order.SGN"_s)), 0);
    // Switched on only after Initialize(), so the session opens normally and the failure falls on
    // the checks.
    m_env->Wrapper().FailCrlUpdate = true;
    // Starts with one entry to show that VerifyFile empties the array even when it throws; a
    // leftover entry could be read as a verdict.
    TSignCheckArray checks(1);
    EXPECT_THROW(Manager().VerifyFile(data, checks, false), Exception);
    EXPECT_TRUE(checks.isEmpty());
    // Unlike VerifyFile, this call turns the failure into false, so a caller that looks at the
    // result alone still does not accept the file.
    EXPECT_FALSE(Manager().CheckFileSign(data, false));
    // Each handler serves one dialog, so it is set again before every call that opens one.
    ChooseInNextFileDialog(data, true);
    EXPECT_FALSE(Manager().CheckFileSign(data, true));
    EXPECT_TRUE(Shown(u"Ошибка при обновлении Списка Отозванных Сертификатов"_s));
    // Shown() searches all boxes since the start of the test, so no earlier box may have said it
    // either.
    EXPECT_FALSE(Shown(u"Подпись верна"_s));

    const QString plain = WriteFile(u"plain.xml"_s, "<order/>");
    // The update still fails at this point, yet for a file without a signature the user must hear
    // that it is not signed.
    ChooseInNextFileDialog(plain, true);
    EXPECT_FALSE(Manager().CheckFileSign(plain, true));
    EXPECT_TRUE(Shown(u"Файл «%1» не подписан."_s.arg(plain)));
}

INSTANTIATE_TEST_SUITE_P(SQLite, CryptoManagerSigning, ::testing::Values(TestDbKind::SQLite),
                         TestDbKindName);

} // namespace tarn::test
