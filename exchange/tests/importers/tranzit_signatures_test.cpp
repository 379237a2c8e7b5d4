// The signatures of a transit document's files as the recipient judges them: whose the
// sender's are, and whether an agreement's parameters file makes its new version agreed.

#include <exchange/importers/tranzit_signatures.h>

#include <crypto/crypto_manager.h>
#include <crypto/tests/crypto_workstation_fixture.h>
#include <foundation/dm/data_module.h>
#include <xml/checks/registrar_doc_errors.h>

#include <QFile>

#include <gtest/gtest.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kSender[] = u"DEP000000002";

class TranzitSignaturesTest : public CryptoWorkstationTest
{
protected:
    // A parameters file with one detached signature holding those of the test PKI's signers,
    // made as the depository's peer makes them (openssl cms -sign, DER).
    QString Signed(const QString &name, const QStringList &signers) const
    {
        const QString file = m_env->WriteFile(name + u".XML"_s, "<TRZT_PRM>sale</TRZT_PRM>");
        QStringList arguments{u"cms"_s, u"-sign"_s, u"-binary"_s};
        arguments << u"-in"_s << file << u"-outform"_s << u"DER"_s << u"-out"_s
                  << File(name + u".SGN"_s);
        for (const QString &signer : signers)
            arguments << u"-signer"_s << m_env->Pki().File(signer + u".pem"_s) << u"-inkey"_s
                      << m_env->Pki().File(signer + u".key"_s);
        EXPECT_EQ(m_env->Pki().Openssl(arguments), 0) << signers.join(u',').toStdString();
        return file;
    }

    // The sender's entry of the participants' directory, listing these certificate names.
    static void ListSenderCertificates(const QStringList &names)
    {
        QString certificates = u"<certs>"_s;
        for (const QString &name : names)
            certificates += u"<cert><name>%1</name></cert>"_s.arg(name);
        ExecSQLFmt(u"delete from tranzit_contragents where person_code = :code"_s,
                   QVariantMap{{u"code"_s, QString::fromUtf16(kSender)}});
        ExecSQLFmt(u"insert into tranzit_contragents (person_code, name, tranzit_contragent_id, "
                   "certificates) values (:code, 'Другой депонент', 1, :certs)"_s,
                   {{u"code"_s, QString::fromUtf16(kSender)},
                    {u"certs"_s, QString(certificates + u"</certs>"_s)}});
    }
};

// A directory that lists the depository's certificate name for the sender never lets the
// depository's countersignature stand for the sender's: without the sender's own listed
// certificate the check says the certificates do not match; with it, the check passes.
TEST_P(TranzitSignaturesTest, TheDepositorysCountersignatureNeverPassesAsTheSenders)
{
    struct Case
    {
        const char *name;
        QStringList listed;
        QStringList signers;
        bool passes;
    };
    const Case cases[] = {
        {"the depository listed, its signature alone", {u"Depository"_s}, {u"depo"_s}, false},
        {"the depository listed, countersigning the sender", {u"Depository"_s},
         {u"peer"_s, u"depo"_s}, false},
        {"the sender listed, countersigned", {u"Peer Participant"_s}, {u"peer"_s, u"depo"_s},
         true},
    };
    TCryptoManager &crypto = m_env->Manager();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListSenderCertificates(c.listed);
        const QString file = Signed(u"S%1"_s.arg(++n), c.signers);
        TRegistrarDocErrors errors;
        CheckTranzitSenderSign([&crypto]() -> TCryptoManager & { return crypto; },
                               QString::fromUtf16(kSender), file, errors);
        EXPECT_EQ(errors.MaxSeverity(), c.passes ? 0 : 2);
        QStringList texts;
        errors.ForEachError([&texts](const QString &text) { texts << text; });
        if (!c.passes) {
            EXPECT_TRUE(texts.join(u'\n').contains(u"не соответствует коду отправителя"_s))
                << texts.join(u'\n').toStdString();
        }
    }
}

// An acceptance is agreed as its parameters file says: more than two valid signatures and none
// failing, the depository's with its usage, the acceptor's and the offerer's among them. A file
// carrying the offerer's signature, or the offer's text unchanged, is an acceptance whatever its
// count, so an acceptance of two signatures is judged and said as one of three; a counter-offer
// of two signatures is no acceptance and says nothing. What the workstation doubts is a finding
// in words; why an acceptance is not agreed is its refusal.
TEST_P(TranzitSignaturesTest, AnAcceptanceIsAgreedByItsSignaturesAndEveryDoubtIsSaid)
{
    // The key id of this side's signature on its offer.
    const QStringList offerer = [this] {
        TSignCheckArray checks;
        m_env->Manager().VerifyFile(Signed(u"OFFER"_s, {u"own"_s}), checks, false);
        return checks.size() == 1 ? QStringList{checks[0].KeyId} : QStringList{};
    }();
    ASSERT_EQ(offerer.size(), 1);
    struct Case
    {
        const char *name;
        QStringList signers;
        QStringList listed;
        bool ofOurOffer; // the offer's signers are known
        bool unchanged;  // the version changes nothing of the offer
        bool acceptance;
        bool agreed;
        QStringList findings; // parts of each finding, in order
        QString refusal;      // a part of it; empty: none
    };
    const QString unlisted =
        u"Сертификат «Peer Participant», которым подписан файл параметров договора, не найден в "
        "справочнике «Участники транзита» для «DEP000000002»"_s;
    // clang-format off
    const Case cases[] = {
        {"offerer, acceptor and depository", {u"own"_s, u"peer"_s, u"depo"_s},
         {u"Peer Participant"_s}, true, false, true, true, {}, {}},
        {"the same, the offer's signers unknown", {u"own"_s, u"peer"_s, u"depo"_s},
         {u"Peer Participant"_s}, false, false, true, true, {}, {}},
        {"the acceptor's certificate unlisted", {u"own"_s, u"peer"_s, u"depo"_s},
         {u"Someone Else"_s}, true, false, true, true, {unlisted}, {}},
        {"a counter-offer: two signatures", {u"peer"_s, u"depo"_s}, {u"Peer Participant"_s},
         true, false, false, false, {}, {}},
        {"the offer's text signed by the acceptor and the depository alone", {u"peer"_s,
         u"depo"_s}, {u"Peer Participant"_s}, true, true, true, false, {},
         u"Договор не отмечен как согласованный: на файле параметров договора нет подписи "
         "участника «DEP000000001»"_s},
        {"an acceptance of two signatures, the acceptor's missing", {u"own"_s, u"depo"_s},
         {u"Peer Participant"_s}, true, false, true, false, {},
         u"Договор не отмечен как согласованный: на файле параметров договора нет подписи "
         "участника «DEP000000002»"_s},
        {"an acceptance of two signatures, the depository's missing", {u"own"_s, u"peer"_s},
         {u"Peer Participant"_s}, true, false, true, false, {}, u"нет действующей подписи ЖВТ"_s},
        {"the acceptor's signature by an untrusted certificate", {u"own"_s, u"stranger"_s,
         u"depo"_s}, {u"Peer Participant"_s}, true, false, true, false,
         {u"Подпись файла параметров договора неверна и не учитывается при согласовании. "
          "Сертификат - «Stranger»."_s},
         u"есть неверная подпись"_s},
        {"a failing signature beside valid ones", {u"own"_s, u"peer"_s, u"depo"_s,
         u"stranger"_s}, {u"Peer Participant"_s}, true, false, true, false,
         {u"Сертификат - «Stranger»."_s}, u"есть неверная подпись"_s},
        {"the depository's name without its usage", {u"own"_s, u"peer"_s, u"deponoeku"_s},
         {u"Peer Participant"_s}, true, false, true, false,
         {u"не имеет расширенной области применения «ЭДО ЖВТ»"_s},
         u"нет действующей подписи ЖВТ"_s},
        {"a depository of another root", {u"own"_s, u"peer"_s, u"strangerdepo"_s},
         {u"Peer Participant"_s}, true, false, true, false,
         {u"Подпись файла параметров договора неверна и не учитывается при согласовании. "
          "Сертификат - «Depository»."_s},
         u"есть неверная подпись"_s},
    };
    // clang-format on
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListSenderCertificates(c.listed);
        const TOfferOnRecord offer{c.ofOurOffer ? offerer : QStringList{}, c.unchanged,
                                   u"DEP000000001"_s};
        const TAgreementVerdict verdict =
            JudgeAgreement(m_env->Manager(), QString::fromUtf16(kSender),
                           Signed(u"A%1"_s.arg(++n), c.signers), offer);
        EXPECT_EQ(verdict.Acceptance, c.acceptance);
        EXPECT_EQ(verdict.Agreed, c.agreed);
        ASSERT_EQ(verdict.Findings.size(), c.findings.size())
            << verdict.Findings.join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.findings.size(); ++i)
            EXPECT_TRUE(verdict.Findings[i].contains(c.findings[i]))
                << verdict.Findings[i].toStdString();
        EXPECT_EQ(verdict.Refusal.isEmpty(), c.refusal.isEmpty()) << verdict.Refusal.toStdString();
        EXPECT_TRUE(verdict.Refusal.contains(c.refusal)) << verdict.Refusal.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitSignaturesTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace

} // namespace tarn::test
