// The security card's database routines and the securities columns it edits, on both
// databases: free codes, new issuers and their removal, the own distribution centre, and the
// key the directory update and the lookups keep using.

#include <directories/securities/security_codes.h>

#include <foundation/dm/system_settings.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The draw begins at the number the callback returns and moves up past taken codes. After 9999 it
// goes on at 1, not 0: from 9998 with 9998, 9999 and 0001 taken, the answer is SECR0002. The
// callback fixes the start, so the result doesn't depend on chance.
TEST(SecurityCodes, TheDrawAdvancesAndWrapsToOne)
{
    struct Case
    {
        int start;
        QStringList taken;
        const char16_t *expected;
    };
    const Case cases[] = {
        {17, {}, u"SECR0017"},
        {17, {u"SECR0017"_s, u"SECR0018"_s}, u"SECR0019"},
        {9999, {u"SECR9999"_s}, u"SECR0001"},
        {9998, {u"SECR9998"_s, u"SECR9999"_s, u"SECR0001"_s}, u"SECR0002"},
    };
    for (const Case &c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        EXPECT_EQ(DrawFreeCode(u"SECR"_s, taken, [&c] { return c.start; }),
                  QString::fromUtf16(c.expected));
    }
}

class SecurityCodesOnDatabases : public test::OnBothDatabasesWithDataModule
{
protected:
    QString issuers() const { return value(u"select count(*) from issuers"_s).toString(); }
};

TEST_P(SecurityCodesOnDatabases, NewIssuersTakeFreeCodesAndGoAway)
{
    // The second code is in lower case on purpose. A draw from 5 must step over both rows and give
    // ISSR0007, so case doesn't make a code free.
    exec(u"insert into issuers (person_code, short_name) values ('ISSR0005', 'Первый'), "
         "('issr0006', 'Второй')"_s);
    const auto fromFive = [] { return 5; };
    // A name of blanks gives an empty code and adds no row; the count of 2 at the end would show
    // one.
    EXPECT_EQ(InsertIssuer(u"   "_s, fromFive), QString());
    // Double quotes and an apostrophe together have to come back unchanged from the column.
    const QString name = u"ООО \"Рога\" и O'Brien"_s;
    const QString code = InsertIssuer(name, fromFive);
    EXPECT_EQ(code, u"ISSR0007"_s);
    EXPECT_EQ(value(u"select short_name from issuers where person_code = :c"_s, {{u"c"_s, code}})
                  .toString(),
              name);
    // The second entry is a code that no issuer has. Joined into the statement's text it would
    // match the two seeded rows as well, so the two left over show that codes are compared as
    // values.
    DeleteIssuers({code, u"x' or '1'='1"_s});
    EXPECT_EQ(issuers(), u"2"_s);
}

TEST_P(SecurityCodesOnDatabases, AllTenThousandIssuerCodesTakenGiveNoCode)
{
    // Codes 0000 to 9999 go in as ten inserts of a thousand rows, which keeps a single statement
    // moderate in length. The number is padded to four digits: 7 becomes ISSR0007.
    for (int block = 0; block < 10; ++block) {
        QStringList rows;
        for (int i = block * 1000; i < (block + 1) * 1000; ++i)
            rows.append(u"('ISSR%1', 'x')"_s.arg(i, 4, 10, QChar(u'0')));
        exec(u"insert into issuers (person_code, short_name) values "_s + rows.join(u", "_s));
    }
    // With no free number left the search has to end with an empty code instead of circling on.
    // InsertIssuer then adds nothing, and the count stays at 10000.
    EXPECT_EQ(NewIssuerCode(), QString());
    EXPECT_EQ(InsertIssuer(u"Новый"_s), QString());
    EXPECT_EQ(issuers(), u"10000"_s);
}

TEST_P(SecurityCodesOnDatabases, TheOwnCentreIsEnteredOnceUnderItsQuotedName)
{
    exec(u"insert into persons (person_code, short_name, is_deponent) values "
         "('DEP000000001', 'ООО \"Рога\" и O''Brien', 'Y')"_s);
    // The own code must be set before the centre is entered: the new row takes its person code and
    // name from the depositor that this variable points to.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"DEP000000001"_s);
    EnsureOwnDistributionCentre();
    EnsureOwnDistributionCentre();
    EXPECT_EQ(value(u"select count(*) from distribution_centers"_s).toInt(), 1);
    EXPECT_EQ(value(u"select person_code || '|' || name from distribution_centers "
                    "where distribution_center = 'SLF'"_s)
                  .toString(),
              u"DEP000000001|ООО \"Рога\" и O'Brien"_s);
}

TEST_P(SecurityCodesOnDatabases, TheCardsColumnsKeepTheCodeAsKey)
{
    // The face value is written as quoted text. A double keeps about 15 to 17 significant digits,
    // so 18 digits could come back altered if they passed through one.
    exec(u"insert into securities (security_c, short_name, state_regi, dc, state_reg_date, "
         "issue_type, issue_category, regulation_num, pif_name, dcc_code, rts_code, "
         "exchange_code, face_value, face_currency, security_type, serial_number, "
         "proprietary_security_code, security_classification_cfi, financial_instrument_type) "
         "values ('SEC1', 'Акция', '1-01-00001-A', 'QVT', '2009-06-01 00:00:00', 'SHAR', "
         "'PRF', 'R1', null, 'D1', 'R1', 'X1', '12345678901234.1234', 'RUB', 'ES', 12345, "
         "'P1', 'ESVUFR', 'INST1')"_s);
    // The directory update and the lookups find and change a security by its code.
    exec(u"update securities set short_name = 'Акция обыкновенная' where security_c = 'SEC1'"_s);
    EXPECT_EQ(value(u"select short_name || '|' || face_currency || '|' || serial_number "
                    "from securities where security_c = 'SEC1'"_s)
                  .toString(),
              u"Акция обыкновенная|RUB|12345"_s);
    // Eighteen digits, four of them after the point.
    EXPECT_EQ(value(u"select cast(face_value as varchar(30)) from securities "
                    "where security_c = 'SEC1'"_s)
                  .toString(),
              u"12345678901234.1234"_s);
    // The same code under another centre or number is the same security: refused.
    const QString again =
        test::ExecSql(m_db->db(), u"insert into securities (security_c, dc, state_regi) values "
                                  "('SEC1', 'RZQ', '2')"_s);
    // ExecSql returns the error text, so a text that isn't empty means the insert was refused.
    // Only the code repeats here, while centre and number differ, so the code by itself is the
    // key.
    EXPECT_FALSE(again.isEmpty());
    EXPECT_EQ(value(u"select count(*) from q_issuers"_s).toInt(), 0);
}

// The TEST_P cases run once per database. The draw test above is a plain TEST, needs no database
// and runs once.
INSTANTIATE_TEST_SUITE_P(Databases, SecurityCodesOnDatabases,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
