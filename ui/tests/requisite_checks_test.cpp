/*
 * Exercises the validators for bank codes, account numbers, SWIFT codes, depository accounts and
 * the match of security, group and issuer. The plain validators take strings and return a verdict
 * with a message, so tables of cases compare both. The variants that work on edits, and the
 * directory check, add their findings to the shared SyntaxChecker() instead. That is why
 * BeginCheck precedes each such check, so that the results counted belong to it alone, and
 * EndCheck clears the shared list at the end. Valid account numbers are built by a small key
 * calculation of the tests' own, so they do not lean on the code under test.
 */
#include <ui/checks/requisite_checks.h>

#include <platform/core/exceptions.h>
#include <tests/support/test_databases.h>
#include <ui/checks/order_syntax_checker.h>

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Two parts of this code matter below: digits 5-6, "25", enter the key of a correspondent account
// as "025", and the last three, "225", enter the key of a settlement account.
const QString bik = u"044525225"_s;

// account with its key digit (position 9) set from the key digits by the weighted rule,
// worked out here independently of the validator.
QString withKey(const QString &keyDigits, QString account)
{
    // The key position must count as zero while the sum is taken. It also holds the placeholder X,
    // whose digitValue would be -1.
    account[8] = u'0';
    const QString all = keyDigits + account;
    // 24 weights cover the 23 digits: three key digits and an account of 20.
    const QString weights = u"713"_s.repeated(8);
    int sum = 0;
    for (int i = 0; i < all.size(); ++i)
        sum += all[i].digitValue() * weights[i].digitValue() % 10;
    // The key digit itself has weight 3, and 3 * 3 + 1 = 10, so three times the sum's last digit
    // brings the full sum to a multiple of 10. For corr the sum is 38, the key is 8 * 3 % 10 = 4,
    // and 38 plus the last digit of 4 * 3 gives 40.
    account[8] = QChar(u'0' + sum % 10 * 3 % 10);
    return account;
}

// The key digit changed to the next digit: the key no longer fits.
QString withWrongKey(QString account)
{
    // One step moves the weighted sum by 3 modulo 10, so the result can never fit by chance; a 9
    // wraps to 0 and stays a digit.
    account[8] = QChar(u'0' + (account[8].digitValue() + 1) % 10);
    return account;
}

const QString corr = withKey(u"025"_s, u"30101810X00000000225"_s);
// The sum is 52 here, so the key is 6. Over "025" the same account would get the key 4, a
// difference that the test of a bank's own account relies on.
const QString settlement = withKey(u"225"_s, u"40702810X38000000123"_s);

// Kind 0 is keyed as a correspondent account and kind 1 as a settlement account; last3 asks in
// addition that the account ends in the same three digits as the BIK.
TEST(RequisiteChecks, BikAndAccountsFollowTheirRules)
{
    const QString badCorr = withWrongKey(corr);
    const QString badSettlement = withWrongKey(settlement);
    struct Case
    {
        QString bik, account;
        int kind;
        bool last3, ok;
        QString text;
    };
    // An account of zeros passes even with last3 set, although 000 differs from 225, and a blank
    // one passes too. The last two rows separate the format checks: 19 digits fail on length,
    // while 20 characters with a letter get past the length and fail on content.
    const Case cases[] = {
        {bik, QString(20, u'0'), 0, true, true, {}},
        {bik, u"  "_s, 1, false, true, {}},
        {bik, corr, 0, true, true, {}},
        {bik, badCorr, 0, true, false,
         u"Неверно указан контрольный ключ в счете \""_s + badCorr + u"\""_s},
        {u"044525999"_s, corr, 0, true, false,
         u"Последние 3 цифры в поле БИК \"999\" должны совпадать с последними 3 цифрами в "
         "счете \"225\""_s},
        {u"044525999"_s, corr, 0, false, true, {}}, // the key uses BIK digits 5-6 only
        {bik, settlement, 1, false, true, {}},
        {bik, badSettlement, 1, false, false,
         u"Неверно указан контрольный ключ в счете \""_s + badSettlement + u"\""_s},
        {u"0445"_s, badSettlement, 1, false, true, {}}, // no key digits in the BIK
        {u"04452"_s, corr, 0, false, false,
         u"Невозможно проверить контрольный ключ в счете \""_s + corr +
             u"\": неверно указан БИК"_s},
        {bik, u"4070281093800000012"_s, 1, false, false,
         u"При заполнении номера счета \"4070281093800000012\" необходимо указать 20 цифр"_s},
        {bik, u"4070281093800000012A"_s, 1, false, false,
         u"Номер счета \"4070281093800000012A\" должен состоять из цифр"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.bik + u' ' + c.account).toStdString());
        // A fresh string for each case, so an empty expected text also proves that a passing check
        // leaves no message.
        QString text;
        EXPECT_EQ(CheckAccountNumber(c.bik, c.account, c.kind, c.last3, text), c.ok);
        EXPECT_EQ(text, c.text);
    }
    QString text;
    // A kind other than the two known ones is an error of the caller, so it throws instead of
    // returning a message for the user.
    EXPECT_THROW(CheckAccountNumber(bik, corr, 2, false, text), Exception);

    struct BikCase
    {
        QString bik;
        bool ok;
        QString text;
    };
    // An empty BIK passes, so a caller that requires one must check for that itself. Length is
    // reported before content: 8 digits fail on length, 9 characters with a letter on content.
    const BikCase biks[] = {
        {{}, true, {}},
        {bik, true, {}},
        {u"04452522"_s, false, u"При заполнении БИК необходимо указать 9 цифр"_s},
        {u"04452522A"_s, false, u"БИК должен состоять из цифр"_s},
    };
    for (const BikCase &c : biks) {
        SCOPED_TRACE(c.bik.toStdString());
        QString bikText;
        EXPECT_EQ(CheckBIK(c.bik, bikText), c.ok);
        EXPECT_EQ(bikText, c.text);
    }
}

TEST(RequisiteChecks, BankRequisitesNameTheFailingField)
{
    const QString zeros(20, u'0');
    const QString badSettlement = withWrongKey(settlement);
    // A bank's own account beginning with 4 under a zero correspondent account is keyed as a
    // correspondent account: over "0" and BIK digits 5-6.
    const QString bankOwn = withKey(u"025"_s, u"40702810X38000000123"_s);
    struct Case
    {
        QString bik, corr, account;
        bool ok;
        int field;
        QString text;
    };
    // The field number is 0 on success, 1 for equal accounts, 2 for the BIK and 3 for the account.
    // When both accounts have wrong keys, the messages are joined by a carriage return and the
    // number is 3. A short BIK is reported alone, with no complaint about keys.
    const Case cases[] = {
        {bik, corr, settlement, true, 0, {}},
        {bik, corr, corr, false, 1,
         u"Значение лицевого и корреспондентского счета не должны совпадать"_s},
        {u"04452"_s, corr, settlement, false, 2, u"При заполнении БИК необходимо указать 9 цифр"_s},
        {bik, withWrongKey(corr), badSettlement, false, 3,
         u"Неверно указан контрольный ключ в счете \""_s + withWrongKey(corr) +
             u"\"\rНеверно указан контрольный ключ в счете \""_s + badSettlement + u"\""_s},
        {bik, zeros, bankOwn, true, 0, {}},
        {bik, zeros, settlement, false, 3,
         u"Неверно указан контрольный ключ в счете \""_s + settlement + u"\""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.corr + u' ' + c.account).toStdString());
        int field = 0;
        QString text;
        EXPECT_EQ(CheckBankRequisites(c.bik, c.corr, c.account, field, text), c.ok);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(text, c.text);
    }
}

TEST(RequisiteChecks, BankRequisiteEditsReportOnTheirOwnEdits)
{
    QWidget form;
    // Spaces around the BIK must not count as an error: the first check reports the correspondent
    // account only.
    auto *edBik = new QLineEdit(u" "_s + bik + u" "_s, &form);
    auto *edCorr = new QLineEdit(withWrongKey(corr), &form);
    auto *edAccount = new QLineEdit(settlement, &form);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(CheckBankRequisiteEdits(edBik, edCorr, edAccount));
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Control, edCorr);

    edCorr->setText(corr);
    edBik->setText(u"12345"_s);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(CheckBankRequisiteEdits(edBik, edCorr, edAccount));
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Control, edBik);

    edBik->setText(bik);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_TRUE(CheckBankRequisiteEdits(edBik, edCorr, edAccount));
    // The results refer to edits that the form destroys at the end of this scope, so the shared
    // checker is emptied first.
    SyntaxChecker().EndCheck();
}

TEST(RequisiteChecks, SwiftAndDepoAccounts)
{
    struct Case
    {
        QString swift;
        bool ok;
        QString text;
    };
    // The placeholder %s stays unfilled in the returned text; putting the field's name in is left
    // to the caller. The same message serves a digit among the first six characters and small
    // letters after them.
    const QString letters =
        u"В поле \"%s\" первые 6 символов должны быть заглавными латинскими буквами, остальные "
        "заглавными латинскими буквами или цифрами."_s;
    const Case swifts[] = {
        {{}, true, {}},
        {u"SABRRUMM"_s, true, {}},
        {u"SABRRUMM012"_s, true, {}},
        {u"SABRRUMMX"_s, false, u"Поле \"%s\" должно содержать 8 или 11 символов"_s},
        {u"SABR1UMM"_s, false, letters},
        {u"SABRRUmm"_s, false, letters},
    };
    for (const Case &c : swifts) {
        SCOPED_TRACE(c.swift.toStdString());
        QString text;
        EXPECT_EQ(CheckSWIFT(c.swift, text), c.ok);
        EXPECT_EQ(text, c.text);
    }

    struct Depo
    {
        QString account;
        bool ok;
    };
    // Valid accounts are two capital letters, nine digits and a control character, which is the
    // number modulo 13 written as a capital hexadecimal digit: 12 gives C, 13 gives 0. So
    // 000000013 with C fails, as do a small c, a letter among the nine digits and a number one
    // digit short.
    const Depo accounts[] = {
        {u"AB000000012C"_s, true},  {u"AB000000012c"_s, false}, {u"AB000000013C"_s, false},
        {u"AB0000000130"_s, true},  {u"Ab000000012C"_s, false}, {u"AB00000012C"_s, false},
        {u"AB00000001AC"_s, false}, {u"ZZ999999999B"_s, true}, // 999999999 mod 13 = 11
    };
    for (const Depo &c : accounts) {
        SCOPED_TRACE(c.account.toStdString());
        EXPECT_EQ(CheckDepoAccount(c.account), c.ok);
    }

    QLineEdit edit(u"AB000000012c"_s);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(CheckDepoAccountEdit(&edit));
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    const TRecError &error = SyntaxChecker().Results().GetItem(0);
    EXPECT_EQ(error.Text, u"Неверно указан счет депо \"AB000000012c\""_s);
    // The caller passes no page, yet the result is filed under page 1. An emptied edit passes.
    EXPECT_EQ(error.PageIndex, 1);
    edit.clear();
    EXPECT_TRUE(CheckDepoAccountEdit(&edit));
    SyntaxChecker().EndCheck();
}

class SecurityGroupIssuer : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        // A skip inside the base SetUp returns only from that function, so it is tested here
        // before the database is used.
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // Group G1 occurs with ISS1 only, G2 with both issuers, and each security has one group
        // and one issuer. The cases below are built from these gaps.
        exec(u"insert into securities (security_c, sec_type_07, issuer_code) values "
             "('RU0001', 'G1', 'ISS1'), ('RU0002', 'G2', 'ISS1'), ('RU0003', 'G2', 'ISS2')"_s);
    }
};

TEST_P(SecurityGroupIssuer, ReportsCombinationsTheDirectoryDoesNotHold)
{
    const QString all = u"В полях \"Код ценной бумаги\", \"Группа ц/б для выплаты доходов\", "
                        "\"Эмитент\" введены несоответствующие друг другу значения"_s;
    // Pasted into an SQL condition, this text would make it true for every row. Bound as a plain
    // value it equals no code in the table, so it drops out like any unknown one.
    const QString injected = u"' or '1'='1"_s;
    enum { None, Group, Security };
    struct Case
    {
        QString security, group, issuer;
        QString text;
        int control;
    };
    // With all three values known, any mismatch gives the common message on the security edit:
    // RU0001 and G2 both occur with ISS1, but not in one row. With two values left, the message
    // names just that pair, and the group edit is marked whenever the group is one of them.
    const Case cases[] = {
        {u"RU0001"_s, u"G1"_s, u"ISS1"_s, {}, None},
        {u"RU0001"_s, u"G2"_s, u"ISS1"_s, all, Security},
        {u"RU0001"_s,
         u"G2"_s,
         {},
         u"\"Группа ц/б для выплаты доходов\" не соответствует "
         "указанному \"Коду ценной бумаги\""_s,
         Group},
        {{},
         u"G1"_s,
         u"ISS2"_s,
         u"\"Группа ц/б для выплаты доходов\" не соответствует "
         "указанному \"Эмитенту\""_s,
         Group},
        {u"RU0003"_s,
         {},
         u"ISS1"_s,
         u"\"Код ценной бумаги\" не соответствует указанному "
         "\"Эмитенту\""_s,
         Security},
        // Values the directory does not hold drop out of the comparison.
        {u"RU0003"_s, u"G9"_s, u"ISS1"_s,
         u"\"Код ценной бумаги\" не соответствует указанному "
         "\"Эмитенту\""_s,
         Security},
        {injected, injected, injected, {}, None},
        {u"RU0001"_s, injected, u"ISS1"_s, {}, None},
    };
    QLineEdit groupEdit;
    QLineEdit securityEdit;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.security + u'/' + c.group + u'/' + c.issuer).toStdString());
        SyntaxChecker().BeginCheck(nullptr);
        EXPECT_EQ(
            CheckSecurityGroupIssuer(c.security, c.group, c.issuer, &groupEdit, &securityEdit),
            c.text.isEmpty());
        const TListError &results = SyntaxChecker().Results();
        ASSERT_EQ(results.Count(), c.text.isEmpty() ? 0 : 1);
        if (c.text.isEmpty())
            continue;
        EXPECT_EQ(results.GetItem(0).Text, c.text);
        EXPECT_EQ(results.GetItem(0).Level, lvError);
        EXPECT_EQ(results.GetItem(0).Control, c.control == Group ? &groupEdit : &securityEdit);
    }
    SyntaxChecker().EndCheck();
    // The directory must still hold its three rows after all the cases, including those whose
    // values contain quotes.
    EXPECT_EQ(value(u"select count(*) from securities"_s).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Databases, SecurityGroupIssuer,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
