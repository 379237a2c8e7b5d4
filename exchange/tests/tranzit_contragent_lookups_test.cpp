/*
 * Seeds three transit participants with four accounts and checks the lookups over them:
 * certificate names, a named holder's power of attorney on a given day, and the participant behind
 * an account and registry code. The lookups take plain codes and names and read the rows that
 * SetUp stored through the data module, so the expected values below follow directly from those
 * rows. The suite runs on SQLite and on PostgreSQL with the same expectations.
 */
#include <exchange/participants/tranzit_contragent_lookups.h>

#include <foundation/dm/data_module.h>
#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class TranzitContragentLookupsTest : public OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp ends only that function, so without this check the inserts
        // below would still run.
        if (IsSkipped())
            return;
        // Stored as the directory stores it: the "certs" element without declaration.
        AddParticipant(u"DEPO00000001"_s, 1,
                       u"<certs><cert><name>Иванов И.И.</name></cert>"
                       "<cert><name>Петров П.П.</name>"
                       "<dover><dover_num>1</dover_num><dover_date>10.01.2010</dover_date>"
                       "<dover_end_date>31.12.2010</dover_end_date></dover>"
                       "<dover><dover_num>2</dover_num><dover_date>01.01.2011</dover_date>"
                       "<dover_end_date></dover_end_date></dover></cert></certs>"_s);
        AddParticipant(u"DEPO00000002"_s, 2, {});
        AddParticipant(u"DEPO00000003"_s, 3, {});
        // One account without registry code, one held by two participants under one code.
        AddAccount(1, 1, u"40701"_s, {});
        AddAccount(2, 2, u"40701"_s, u"R1"_s);
        // This row and the next share account 40702 and code R2 but belong to participants 3 and
        // 2, which makes the pair ambiguous.
        AddAccount(3, 3, u"40702"_s, u"R2"_s);
        AddAccount(4, 2, u"40702"_s, u"R2"_s);
    }

    // Empty certificates are stored as NULL, not as an empty string, so participants 2 and 3 have
    // no XML at all.
    static void AddParticipant(const QString &code, int id, const QString &certificates)
    {
        ExecSQLFmt(u"insert into tranzit_contragents (person_code, tranzit_contragent_id, "
                   "certificates) values (:c, :i, :x)"_s,
                   {{u"c"_s, code},
                    {u"i"_s, id},
                    {u"x"_s, certificates.isEmpty() ? QVariant() : QVariant(certificates)}});
    }

    static void AddAccount(int id, int participant, const QString &account, const QString &reestr)
    {
        ExecSQLFmt(u"insert into tranzit_contragent_accounts (account_id, tranzit_contragent_id, "
                   "account_code, reestr_code) values (:i, :p, :a, :r)"_s,
                   {{u"i"_s, id},
                    {u"p"_s, participant},
                    {u"a"_s, account},
                    {u"r"_s, reestr.isEmpty() ? QVariant() : QVariant(reestr)}});
    }
};

TEST_P(TranzitContragentLookupsTest, CertificatesAndPowersOfAttorney)
{
    // Names come in the order of the stored certificates, joined by CR LF with none at the end.
    EXPECT_EQ(GetParticipantCertNames(u"DEPO00000001"_s), u"Иванов И.И.\r\nПетров П.П."_s);
    EXPECT_EQ(GetParticipantCertNames(u"DEPO00000002"_s), QString());

    struct Case
    {
        const char16_t *name;
        QDate today;
        bool valid;
        bool hasDovers;
    };
    // On 15.06.2011 the first power of attorney is over (31.12.2010), but the second began on
    // 01.01.2011 and is open-ended. A holder without any, as in the fourth row, is still valid,
    // and the flag tells the two situations apart.
    const Case cases[] = {
        {u"Петров П.П.", QDate(2011, 6, 15), true, true},  // the second one has no end
        {u"Петров П.П.", QDate(2010, 12, 31), true, true}, // the last day counts
        {u"Петров П.П.", QDate(2010, 1, 9), false, true},  // before the first was issued
        {u"Иванов И.И.", QDate(2011, 6, 15), true, false},
        {u"иванов и.и.", QDate(2011, 6, 15), false, false}, // names compare exactly
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString() + " " + c.today.toString().toStdString());
        bool hasDovers = false;
        EXPECT_EQ(HasValidDover(u"DEPO00000001"_s, name, hasDovers, c.today), c.valid);
        // The flag is compared only for valid holders; its value after a refusal is not fixed by
        // this test.
        if (c.valid) {
            EXPECT_EQ(hasDovers, c.hasDovers);
        }
    }
    bool hasDovers = true;
    EXPECT_FALSE(HasValidDover(u"DEPO00000002"_s, u"Иванов И.И."_s, hasDovers));
}

TEST_P(TranzitContragentLookupsTest, ParticipantByAccount)
{
    struct Case
    {
        const char16_t *account;
        const char16_t *reestr;
        const char16_t *person;
        const char16_t *error;
    };
    // An empty registry code matches only an account stored without one: 40701 finds participant
    // 1, while 40702 finds nobody although two rows hold it under R2.
    const Case cases[] = {
        {u"40701", u"", u"DEPO00000001", u""},
        {u"40701", u"R1", u"DEPO00000002", u""},
        {u"40701", u"R9", u"",
         u"Невозможно определить получателя, не найден участник транзита с указанным лицевым "
         u"счетом [40701] и кодом реестра [R9]"},
        {u"40702", u"R2", u"",
         u"Невозможно определить получателя, найдено несколько участников транзита с указанным "
         u"лицевым счетом [40702] и кодом реестра [R2]"},
        {u"40702", u"", u"",
         u"Невозможно определить получателя, не найден участник транзита с указанным лицевым "
         u"счетом [40702] "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.account).toStdString() + "/" +
                     QString::fromUtf16(c.reestr).toStdString());
        // Starts with stale text, so a successful lookup has to clear it to match the empty
        // expectation.
        QString error = u"old"_s;
        QString person;
        EXPECT_EQ(FindParticipantByAccount(QString::fromUtf16(c.account),
                                           QString::fromUtf16(c.reestr), error, person),
                  QString::fromUtf16(c.error).isEmpty());
        EXPECT_EQ(person, QString::fromUtf16(c.person));
        EXPECT_EQ(error, QString::fromUtf16(c.error));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TranzitContragentLookupsTest,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace
} // namespace tarn::test
