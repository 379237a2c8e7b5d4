/*
 * Checks the grouping of a client's accounts by type, and the lookups built on it, against a small
 * directory written to a real database. SetUp inserts the rows deliberately out of order, and each
 * test then fills a collection by client code and compares what it answers. Every test runs once
 * per database kind.
 */
#include <ownerlists/select/account_types.h>

#include <documents/tests/doc_test_database.h>
#include <tests/support/qt_printers.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The directory holds ONE (type 01, one account), TWO (type 02, two accounts), MANY (types 01
// and 03) and O'Q (a quote in the code, type 01); the dictionary names types 01 and 02.
class AccountTypes : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        // Type 03 is present but not in use, and code 01 also exists in another dictionary. The
        // tests expect neither of these two names to turn up.
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "in_use) values ('ACCT', 'A1', '01', 'Счет владельца', 'Y'), ('ACCT', 'A2', '02', "
             "'Счет доверительного управляющего', 'Y'), ('ACCT', 'A3', '03', 'Не используется', "
             "'N'), ('BASE', 'B1', '01', 'Чужой словарь', 'Y')"_s);
        int id = 1;
        // T-2 goes in before T-1 and type 03 before 01, so the order the tests expect can't come
        // from the order of insertion.
        for (const auto &[code, type, account] :
             {std::tuple{u"ONE"_s, u"01"_s, u"ONE_01"_s}, std::tuple{u"TWO"_s, u"02"_s, u"T-2"_s},
              std::tuple{u"TWO"_s, u"02"_s, u"T-1"_s}, std::tuple{u"MANY"_s, u"03"_s, u"M-3"_s},
              std::tuple{u"MANY"_s, u"01"_s, u"M-1"_s}, std::tuple{u"O'Q"_s, u"01"_s, u"Q-1"_s}}) {
            // TWO and MANY come twice, and the condition keeps the second pass from adding the
            // client again. Id 3 (T-1) therefore makes an account row but no client row.
            Exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type) select "
                 ":id, :code, 'INDV' where not exists (select 1 from rd_owner_list where "
                 "person_code = :code2)"_s,
                 {{u"id"_s, id}, {u"code"_s, code}, {u"code2"_s, code}});
            // The owner is found by its code and not by id: account 3 belongs to the client row
            // with id 2.
            Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
                 "account_code) select :id, owner_list_id, :type, :account from rd_owner_list "
                 "where person_code = :code"_s,
                 {{u"id"_s, id}, {u"type"_s, type}, {u"account"_s, account}, {u"code"_s, code}});
            ++id;
        }
    }
};

// One type is filled in with its account only when it has one; several types fill nothing.
TEST_P(AccountTypes, OneTypeIsTakenAndItsAccountOnlyWhenAlone)
{
    struct Case
    {
        QString Code;
        bool Single;
        QString Type;
        QString Account;
        QString TypeRows;
    };
    // The row text of MANY ends in a blank because type 03 has no name. NONE is a client that
    // doesn't exist.
    for (const Case &c : {Case{u"ONE"_s, true, u"01"_s, u"ONE_01"_s, u"01 Счет владельца"_s},
                          Case{u"TWO"_s, true, u"02"_s, u""_s,
                               u"02 Счет доверительного управляющего"_s},
                          Case{u"MANY"_s, false, u""_s, u""_s, u"01 Счет владельца; 03 "_s},
                          Case{u"O'Q"_s, true, u"01"_s, u"Q-1"_s, u"01 Счет владельца"_s},
                          Case{u"NONE"_s, false, u""_s, u""_s, u""_s}}) {
        SCOPED_TRACE(c.Code.toStdString());
        TAccountTypeCollection types;
        types.Fill(c.Code);
        // Both start as "x", so an output that SingleType left untouched would show.
        QString type = u"x"_s;
        QString account = u"x"_s;
        EXPECT_EQ(types.SingleType(type, account), c.Single);
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(account, c.Account);
        QStringList rows;
        for (const auto &[code, name] : types.TypeRows())
            rows << code + u" "_s + name;
        EXPECT_EQ(rows.join(u"; "_s), c.TypeRows);
    }
}

TEST_P(AccountTypes, AccountsOfATypeAndItsName)
{
    TAccountTypeCollection types;
    types.Fill(u"TWO"_s);
    EXPECT_EQ(types.SingleAccount(u"02"_s), u""_s) << "two accounts";
    EXPECT_EQ(types.AccountRows(u"02"_s),
              (QList<QPair<QString, QString>>{{u"T-1"_s, u"Счет доверительного управляющего"_s},
                                              {u"T-2"_s, u"Счет доверительного управляющего"_s}}));
    EXPECT_EQ(types.FindType(u"01"_s), nullptr);
    // The same object is filled again; the empty rows for type 02 below show that nothing of TWO
    // stays behind.
    types.Fill(u"MANY"_s);
    EXPECT_EQ(types.SingleAccount(u"03"_s), u"M-3"_s);
    EXPECT_EQ(types.TypeName(u"03"_s), u""_s) << "a type not in use has no name";
    EXPECT_TRUE(types.AccountRows(u"02"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Databases, AccountTypes,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
