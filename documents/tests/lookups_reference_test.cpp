/*
 * Checks the reference lookups against rows seeded into a test database, once on SQLite and once
 * on PostgreSQL. The fixture inserts a small fixed data set before each test; the tests call the
 * lookup functions and compare the answers, where a missing row reads as an empty string, an empty
 * optional or -1. The name caches belong to the caller, so a test can change the table between two
 * calls and tell from the answer whether it came from the cache or from the database.
 */
#include "lookups_database_test.h"

#include <documents/lookups/name_cache.h>
#include <documents/lookups/reference_lookups.h>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

class LookupsReference : public LookupsTest
{
protected:
    // Seeds only when the base set-up has left m_ready true, so it must run after
    // LookupsTest::SetUp.
    void SetUp() override
    {
        LookupsTest::SetUp();
        if (!m_ready)
            return;
        // The doubled quotes are SQL escapes: the stored name is Акции 'А'. RU0002 has a null
        // registrator_code, so a null column and a missing row can both be shown to read as empty.
        Exec(u"insert into securities (security_c, short_name, sec_type_07, state_regi, "
             "registrator_code) values ('RU0001', 'Акции ''А''', '1', '1-01-00001-A', 'R01'), "
             "('RU0002', 'Облигации Б', '2', '4-02-00002-B', null)"_s);
        // The two codes differ only in letter case. A query that ignored case could answer ISS1
        // with the other register's name.
        Exec(u"insert into issuers (person_code, short_name) values ('ISS1', 'ОАО \"Эмитент\"'), "
             "('iss1', 'другой регистр')"_s);
        Exec(u"insert into accounts (person_code, account_type, account_code) values "
             "('DEP1', 'OWN', 'A001'), ('DEP1', 'NOM', 'N001')"_s);
        // One id is longer than four characters and one shorter, so that shortening changes ABCDEF
        // to ABCD but leaves XYZ whole.
        Exec(u"insert into sig_keys (key_id, person_code) values ('ABCDEF', 'DEP1'), "
             "('XYZ', 'DEP1'), ('QQQQQQ', 'DEP2')"_s);
        Exec(u"insert into trzt_contragents (person_code, inn, contragent_type, location, "
             "address) values ('DEP1', '7701', 'D', 'Москва', 'ул. Первая'), "
             "('CLI1', '7702', 'C', 'Тверь', 'ул. Вторая'), "
             "('DEP3', '7703', 'C', 'Омск', 'ул. Третья')"_s);
        Exec(u"insert into s_users (user_id, user_code, user_name, user_status) values "
             "(41, 'ivanov', 'Иванов', 'A')"_s);
    }
};

TEST_P(LookupsReference, SecurityReadersAnswerTheFirstRowOrEmpty)
{
    EXPECT_EQ(GetSecurityType07(u"RU0002"_s), u"2"_s);
    EXPECT_EQ(GetSecurityShortName(u"RU0001"_s), u"Акции 'А'"_s);
    EXPECT_EQ(GetSecurityShortNameByRegNum(u"4-02-00002-B"_s), u"Облигации Б"_s);
    EXPECT_EQ(GetSecurityCodeByRegNum(u"1-01-00001-A"_s), u"RU0001"_s);
    EXPECT_EQ(GetSecurityRegistrarCode(u"RU0001"_s), u"R01"_s);
    EXPECT_EQ(GetSecurityRegistrarCode(u"RU0002"_s), QString());
    // A quote in a code is a value, not SQL.
    EXPECT_EQ(GetSecurityShortName(u"x' or '1'='1"_s), QString());
    EXPECT_EQ(GetSecurityType07(u"NONE"_s), QString());
}

TEST_P(LookupsReference, IssuerNamesAreCachedOnlyWhenFound)
{
    TNameCache cache;
    EXPECT_EQ(GetIssuerShortName(u"ISS1"_s, cache), u"ОАО \"Эмитент\""_s);
    // Gone from the table, still answered: the second call, in another case, reads the cache.
    Exec(u"delete from issuers"_s);
    EXPECT_EQ(GetIssuerShortName(u"Iss1"_s, cache), u"ОАО \"Эмитент\""_s);

    EXPECT_EQ(GetIssuerShortName(u"ISS9"_s, cache), QString());
    Exec(u"insert into issuers (person_code, short_name) values ('ISS9', 'Новый')"_s);
    // Had the miss above been cached as an empty name, this row would stay unseen.
    EXPECT_EQ(GetIssuerShortName(u"ISS9"_s, cache), u"Новый"_s);
    // One entry for ISS1, shared by Iss1, and one for ISS9, added when it was finally found.
    EXPECT_EQ(cache.Count(), 2);
}

TEST_P(LookupsReference, IssueTypeNamesUseTheirOwnCache)
{
    Exec(u"insert into security_type_07 (issue_type, issue_name) values ('1', 'Акция')"_s);
    TNameCache issuers;
    TNameCache types;
    EXPECT_EQ(GetIssueTypeName(u"1"_s, types), u"Акция"_s);
    EXPECT_EQ(issuers.Count(), 0);
    // The key 1 is already in the other cache; an entry shared between them would answer Акция
    // here.
    EXPECT_EQ(GetIssuerShortName(u"1"_s, issuers), QString());
}

TEST_P(LookupsReference, AccountKeysContragentsAndUsers)
{
    EXPECT_EQ(GetPersonAccountCode(u"DEP1"_s, u"NOM"_s), u"N001"_s);
    EXPECT_EQ(GetPersonAccountCode(u"DEP1"_s, u"XXX"_s), QString());

    struct Case { bool shortIds; bool fullIds; QString person; QString expected; };
    // The full-id flag wins over the short one: with both set, ABCDEF is not cut. With neither set
    // the ids are whole too.
    const Case cases[] = {
        {true, false, u"DEP1"_s, u"ABCD;XYZ"_s},
        {true, true, u"DEP1"_s, u"ABCDEF;XYZ"_s},
        {false, false, u"DEP2"_s, u"QQQQQQ"_s},
        {false, false, u"NONE"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Keys are read in a slot of their own: the document slot stays usable meanwhile.
        const QString list = GetSigKeyList(c.person, c.shortIds, c.fullIds, u";"_s);
        const QStringList ids = list.split(u';', Qt::SkipEmptyParts);
        QStringList expectedIds = c.expected.split(u';', Qt::SkipEmptyParts);
        // The ids may come in any order, so they are compared as sets. The length check below
        // catches what a set hides, a repeated id or a stray separator: ABCD;XYZ must be 8
        // characters.
        EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()),
                  QSet<QString>(expectedIds.cbegin(), expectedIds.cend()));
        EXPECT_EQ(list.size(), c.expected.size());
    }

    // The person code decides when both arguments are given: 7702 is the INN of CLI1, yet the row
    // of DEP1 is answered.
    const auto depositor = FindTrztContragent(u"DEP1"_s, u"7702"_s);
    ASSERT_TRUE(depositor.has_value());
    EXPECT_EQ(depositor->Location, u"Москва"_s);
    const auto client = FindTrztContragent(QString(), u"7702"_s);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->PersonCode, u"CLI1"_s);
    EXPECT_EQ(client->Address, u"ул. Вторая"_s);
    // A client row is not found by its person code, nor a depositor by its INN.
    EXPECT_FALSE(FindTrztContragent(u"CLI1"_s, QString()).has_value());
    EXPECT_FALSE(FindTrztContragent(QString(), u"7701"_s).has_value());

    EXPECT_EQ(GetUserCode(41), u"ivanov"_s);
    EXPECT_EQ(GetUserCode(4242), QString());
    EXPECT_EQ(GetUserIdByCode(u"ivanov"_s), 41);
    EXPECT_EQ(GetUserIdByCode(u"nobody"_s), -1);
}

INSTANTIATE_TEST_SUITE_P(Db, LookupsReference,
                         ::testing::Values(TestDbKind::SQLite, TestDbKind::PostgreSQL),
                         TestDbKindName);

} // namespace tarn::test
