#include <ownerlists/copy/owner_copy.h>
#include <ownerlists/directory/owner_directory.h>
#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/order62_model.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/qvt_query.h>
#include <documents/manager/doc_numbers.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/locks.h>
#include <platform/core/exceptions.h>

#include <tests/support/scripted_messages.h>

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The directory holds owner 10 "ABC" (two phones, a depo account 01/A-1). Document 500's list:
// register list 1 "ADD" with shareholder 11 " abc " (the same owner typed otherwise, the same
// phones) and 12 "NEWONE" (a legal entity with an INN the notice says not to fill, a phone, a
// trust-management account 03/T-1 with its object, rouble requisites); register list 2 "DEL"
// with shareholder 21 "SKIPPED". The user may edit directories.
class OwnerCopy : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        DocStoreTest::SetUp();
        if (!m_ready)
            return;
        Exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, name) values "
             "(10, 'ABC', 'INDV', 'Иванов')"_s);
        Exec(u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
             "values (1, 10, 'DO', 'W', '111'), (2, 10, 'DO', 'M', '222')"_s);
        Exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code) values (1, 10, '01', 'A-1')"_s);
        Exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'DEL')"_s);
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category, individual_or_entity, tax_status_code, name, inn, "
             "account_type, account_code, object_name, pay_account_code, pay_name, bank_name) "
             "values (11, 1, ' abc ', 'ADD', 'INDV', '1', 'Иванов И.', null, '01', 'A-1', null, "
             "null, null, null), "
             "(12, 1, 'NEWONE', 'ADD', 'LEGL', '1', 'ООО Новое', '7777', '03', 'T-1', 'Объект', "
             "'40817', 'ООО Новое', 'Банк'), "
             "(21, 2, 'SKIPPED', 'ADD', 'INDV', '1', 'Пропуск', null, '01', 'S-1', null, null, "
             "null, null)"_s);
        Exec(u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
             "values (11, 11, 'O2', 'W', '111'), (12, 11, 'O2', 'M', '222'), "
             "(13, 12, 'O2', 'W', '333'), (14, 21, 'O2', 'W', '444')"_s);
        // Corporate action 7, its newest notice 800: INN is not used for resident legal
        // entities.
        Exec(u"insert into ol_corp_actions (corp_action_id, doc_id) values (7, 700)"_s);
        Exec(u"insert into ol_order62 (doc_id, corp_action_id) values (500, 7)"_s);
        Exec(u"insert into ol_advice (doc_id, corp_action_id, report_id) values (800, 7, 1)"_s);
        Exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
             "('Owner/INN', 'inn', 'ol_shareholders')"_s);
        Exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
             "jury_res, pers_res, jury_nres, pers_nres) values "
             "(1, 800, 'Owner/INN', 'ИНН', 'N', 'M', 'M', 'M')"_s);
        for (const char *key : {"owner_list_id", "bank_prop_id", "bank_prop_acc_id",
                                "owner_account_id", "person_reg_doc_id", "phone_id",
                                "tax_exemption_id", "ol_codes_id", "ol_shareholder_id",
                                "ol_register_id", "ol_sec_balance_id", "ol_blocked_id"})
            Exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
        Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
             {{u"u"_s, test::kDocTestUserId}});
        ClearLastAdviceCache();
    }

    void TearDown() override
    {
        FreeCounterList();
        ClearLastAdviceCache();
        DocStoreTest::TearDown();
    }

    // The directory as "code:name:inn" of every owner, by code.
    QStringList owners() const
    {
        QSqlQuery query(m_db->db());
        query.exec(u"select person_code, name, inn from rd_owner_list order by person_code"_s);
        QStringList out;
        while (query.next())
            out << u"%1:%2:%3"_s.arg(query.value(0).toString(), query.value(1).toString(),
                                     query.value(2).toString());
        return out;
    }

    int count(const QString &sql) const { return Value(sql).toInt(); }
};

TEST_P(OwnerCopy, NewOwnersGoIntoTheDirectoryOnceAndKnownOnesAreUpdated)
{
    TDBOrder62 order(500);
    ASSERT_TRUE(PutOwnersToDirectory(order));
    EXPECT_EQ(owners(), (QStringList{u"ABC:Иванов И.:"_s, u"NEWONE:ООО Новое:"_s}))
        << "a code in another case and with blanks updates its owner; a not-used INN stays "
           "empty; the \"DEL\" list's shareholder is not put";
    EXPECT_EQ(count(u"select count(*) from phones where person_id = 10 and person_type = 'DO' "
                    "and phone_id in (1, 2)"_s), 2)
        << "unchanged phones write nothing";
    const int newOwner =
        Value(u"select owner_list_id from rd_owner_list where person_code = 'NEWONE'"_s).toInt();
    EXPECT_EQ(Value(u"select phone_num from phones where person_type = 'DO' and person_id = :o"_s,
                    {{u"o"_s, newOwner}}).toString(), u"333"_s);
    EXPECT_EQ(Value(u"select object_name from rd_owner_account where owner_list_id = :o and "
                    "account_type = '03' and account_code = 'T-1'"_s,
                    {{u"o"_s, newOwner}}).toString(), u"Объект"_s)
        << "the trust object of a trust-management account";
    EXPECT_EQ(Value(u"select p.bank_prop_type || '/' || p.pay_accoun || '/' || a.account_code "
                    "from rd_bank_prop p inner join rd_bank_prop_acc a on p.bank_prop_id = "
                    "a.bank_prop_id where p.owner_list_id = :o"_s,
                    {{u"o"_s, newOwner}}).toString(), u"R/40817/T-1"_s);
    EXPECT_EQ(count(u"select count(*) from rd_owner_account where owner_list_id = 10"_s), 1)
        << "the known account is found";
    EXPECT_EQ(count(u"select count(*) from rd_bank_prop where owner_list_id = 10"_s), 0)
        << "no rouble account number, no requisites";

    // One changed phone rewrites the owner's phones with new keys.
    ASSERT_TRUE(order.GetDataSet(TDBOrder62::dsRegisterLists).Locate(u"ol_register_id"_s, 1));
    ASSERT_TRUE(order.GetDataSet(TDBOrder62::dsShareholders).Locate(u"ol_shareholder_id"_s, 11));
    auto &phones = order.GetDataSet(TDBOrder62::dsPhones);
    phones.Last();
    phones.Edit();
    phones.FieldByName(u"phone_num"_s).SetValue(u"999"_s);
    phones.Post();
    ASSERT_TRUE(PutOwnersToDirectory(order));
    EXPECT_EQ(count(u"select count(*) from phones where person_id = 10 and person_type = 'DO'"_s), 2);
    EXPECT_EQ(count(u"select count(*) from phones where person_id = 10 and person_type = 'DO' "
                    "and phone_id in (1, 2)"_s), 0);
    EXPECT_EQ(count(u"select count(*) from phones where person_id = 10 and phone_num = '999'"_s), 1);
    EXPECT_EQ(owners().size(), 2);
}

// Without the right, while another workstation holds a lock that excludes "DICT_EDIT" (it
// applies a directory update), or when a row fails to be written, the directory stays as it
// was.
TEST_P(OwnerCopy, NothingIsWrittenWithoutTheRightTheLockOrOnFailure)
{
    const QStringList before = owners();
    const int phones = count(u"select count(*) from phones"_s);
    TDBOrder62 order(500);

    Exec(u"delete from s_perm_items"_s);
    EXPECT_THROW(PutOwnersToDirectory(order), Exception);
    {
        TDBOwnerList directory;
        EXPECT_THROW(PutOwnerToDirectory(order, directory), Exception);
    }
    Exec(u"insert into s_perm_items (object_id, permission_id) values (:u, 'EDITDIRECTORY')"_s,
         {{u"u"_s, test::kDocTestUserId}});
    {
        const test::ScopedScriptedMessages messages;
        const TLock elsewhere(TLockType::DICT_UPDATE, {}, {3, u"PC-3"_s});
        EXPECT_FALSE(PutOwnersToDirectory(order));
        EXPECT_EQ(messages->Shown().size(), 1);
        EXPECT_EQ(GetDirectoryLock().Count(), 0);
    }
    // The new owner's key is taken: the second owner fails after the first was copied. (Taken
    // once the counter list is open: at its opening it raises a counter past its table. The
    // put draws its keys in a block just past the counter's stored value.)
    ASSERT_EQ(DocCounters().NextId(u"owner_list_id"_s), 1001);
    const int newKey = count(u"select counter_value from s_counters "
                             "where upper(counter_id) = 'OWNER_LIST_ID'"_s) + 1;
    Exec(u"insert into rd_owner_list (owner_list_id, person_code) values (:id, 'TAKEN')"_s,
         {{u"id"_s, newKey}});
    EXPECT_THROW(PutOwnersToDirectory(order), Exception);
    Exec(u"delete from rd_owner_list where owner_list_id = :id"_s, {{u"id"_s, newKey}});
    EXPECT_EQ(owners(), before);
    EXPECT_EQ(count(u"select count(*) from phones"_s), phones);
    EXPECT_EQ(GetDirectoryLock().Count(), 0);
}

// Each draw of a counter is a transaction with a disk sync of its own: a put of many new owners
// draws each owner key for all of them at once, not in blocks growing from a small one, and
// hands out every key once.
TEST_P(OwnerCopy, APutDrawsEachOwnerKeyOnceForAllItsNewOwners)
{
    constexpr int kMore = 40;
    for (int n = 1; n <= kMore; ++n)
        Exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_category, individual_or_entity, name, account_type, account_code, "
             "pay_account_code, pay_name, bank_name) values (:id, 1, :code, 'ADD', 'INDV', "
             ":code, '01', :code, '40817', :code, 'Банк')"_s,
             {{u"id"_s, 100 + n}, {u"code"_s, u"N%1"_s.arg(n, 2, 10, QChar(u'0'))}});
    const int newShareholders = kMore + 2; // " abc " and "NEWONE" too
    TDBOrder62 order(500);
    ASSERT_TRUE(PutOwnersToDirectory(order));
    for (const auto &[counter, table, key] :
         {std::tuple{u"owner_list_id"_s, u"rd_owner_list"_s, u"owner_list_id"_s},
          std::tuple{u"owner_account_id"_s, u"rd_owner_account"_s, u"owner_account_id"_s},
          std::tuple{u"bank_prop_id"_s, u"rd_bank_prop"_s, u"bank_prop_id"_s},
          std::tuple{u"bank_prop_acc_id"_s, u"rd_bank_prop_acc"_s, u"bank_prop_acc_id"_s}}) {
        SCOPED_TRACE(counter.toStdString());
        EXPECT_EQ(count(u"select counter_value from s_counters where counter_id = '%1'"_s.arg(
                      counter)),
                  1000 + newShareholders)
            << "one block the size of the put";
        EXPECT_EQ(count(u"select count(*) from %1 where %2 > 1000"_s.arg(table, key)),
                  kMore + 1)
            << "a new row for every owner the directory lacked";
        EXPECT_EQ(count(u"select count(distinct %2) from %1 where %2 > 1000 and %2 <= %3"_s.arg(
                      table, key, QString::number(1000 + newShareholders))),
                  kMore + 1)
            << "keys from the block, each once";
    }
}

TEST_P(OwnerCopy, OneRecordCopiesMappedAndLikeNamedFieldsOutsideTheExclusions)
{
    TDBOrder62 order(500);
    TDBOwnerList directory;
    auto &holder = order.GetDataSet(TDBOrder62::dsShareholders);
    ASSERT_TRUE(holder.Locate(u"ol_shareholder_id"_s, 12));
    ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
    struct Case
    {
        const char *what;
        QStringList exclusions;
        QString name, code, tax;
    };
    for (const Case &c : {Case{"all", {}, u"ООО Новое"_s, u"NEWONE"_s, u"1"_s},
                          Case{"one name excluded", {u"name"_s}, u"Иванов"_s, u"NEWONE"_s, u"1"_s},
                          Case{"a mapped list field excluded", {u"SH_DTL_CODE"_s, u"tax_status_code"_s},
                               u"ООО Новое"_s, u"ABC"_s, {}}}) {
        SCOPED_TRACE(c.what);
        directory.CancelUpdates();
        ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
        EXPECT_TRUE(CopyOwnerRecordToDirectory(otkOwner, directory.Owners(), holder, c.exclusions));
        EXPECT_EQ(directory.Owners().GetStr(u"name"_s), c.name);
        EXPECT_EQ(directory.Owners().GetStr(u"person_code"_s), c.code);
        EXPECT_EQ(directory.Owners().GetStr(u"tax_category"_s), c.tax);
        EXPECT_EQ(directory.Owners().GetStr(u"add_info"_s), QString()) << "never copied";
    }
    directory.CancelUpdates();
    try {
        CopyRecordDictToOrder(9, directory.Owners(), holder, {}, 0, false, false);
        ADD_FAILURE() << "an unknown kind must stop the copy";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Указан неизвестный TableKind в _CopyRecordDictToOrder"_s);
    }
}

// NEWONE, a legal entity paid on its trust-management account (the payer's INN its own), names
// the trust object in its payee name once: putting the list into the directory and refreshing
// the list from it, again and again, leaves the name as the first refresh made it.
TEST_P(OwnerCopy, APayeeNamedAfterItsTrustObjectKeepsItsNameRoundAfterRound)
{
    // The INN is used for this owner.
    Exec(u"delete from ol_advice_fields"_s);
    Exec(u"update ol_shareholders set pay_inn = '7777' where ol_shareholder_id = 12"_s);
    TDBOrder62 order(500);
    const auto listPayee = [&order] {
        TDataSet &lists = order.GetDataSet(TDBOrder62::dsRegisterLists);
        TDataSet &holders = order.GetDataSet(TDBOrder62::dsShareholders);
        EXPECT_TRUE(lists.Locate(u"ol_register_id"_s, 1));
        EXPECT_TRUE(holders.Locate(u"ol_shareholder_id"_s, 12));
        return holders.FieldByName(u"pay_name"_s).AsString();
    };
    const auto directoryPayee = [this] {
        return Value(u"select p.pay_name from rd_bank_prop p inner join rd_owner_list o on "
                     "o.owner_list_id = p.owner_list_id where o.person_code = 'NEWONE'"_s)
            .toString();
    };
    const auto refreshedAs = [](const TRefreshReport &report) {
        for (const auto &[lines, outcome] : {std::pair{&report.Updated, "updated"},
                                             {&report.Same, "same"},
                                             {&report.NotFound, "not found"},
                                             {&report.NoAccount, "no account"}})
            for (const QString &line : *lines)
                if (line.startsWith(u"NEWONE"_s))
                    return std::string(outcome);
        return std::string("absent");
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(PutOwnersToDirectory(order));
        EXPECT_EQ(directoryPayee(), round == 1 ? u"ООО Новое"_s : u"ООО Новое Объект"_s);
        const TRefreshReport report = RefreshOwnersFromDirectory(order);
        EXPECT_EQ(listPayee(), u"ООО Новое Объект"_s);
        EXPECT_EQ(refreshedAs(report), round == 1 ? "updated" : "same");
    }
}

// The trust object goes into the payee name only while the name fits the payee's column of 160
// characters; a longer one stays as it is and the user is told.
TEST_P(OwnerCopy, APayeeNameLongerThanItsColumnIsNotExtended)
{
    Exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, inn, "
         "pay_accoun, pay_name) values (5, 10, 'R', '7777', '40817', 'x')"_s);
    TDBOrder62 order(500);
    TDataSet &holder = order.GetDataSet(TDBOrder62::dsShareholders);
    ASSERT_TRUE(holder.Locate(u"ol_shareholder_id"_s, 12));
    struct Case
    {
        const char *name;
        QString payee;
        QString expected; // empty: the payee as it was
        bool told;
    };
    const QString fits(153, u'Н'); // with " Объект": 160
    const QString over(154, u'Н');
    for (const Case &c :
         {Case{"fits exactly", fits, fits + u" Объект"_s, false}, Case{"one over", over, {}, true},
          Case{"named already", u"ООО Новое Объект"_s, {}, false}}) {
        SCOPED_TRACE(c.name);
        Exec(u"update rd_bank_prop set pay_name = :p where bank_prop_id = 5"_s,
             {{u"p"_s, c.payee}});
        TDBOwnerList directory;
        ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
        TQVTADOQuery &props = directory.GetDataSet(TDBOwnerList::dsBankProps);
        ASSERT_EQ(props.GetStr(u"pay_name"_s), c.payee);
        const test::ScopedScriptedMessages messages;
        CopyOwnerRecordToList(otkBankProps, holder, props, {});
        EXPECT_EQ(holder.FieldByName(u"pay_name"_s).AsString(),
                  c.expected.isEmpty() ? c.payee : c.expected);
        ASSERT_EQ(messages->Shown().size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(messages->Shown().first().contains(u"NEWONE"_s));
            EXPECT_TRUE(messages->Shown().first().contains(u"160"_s));
        }
    }
}

// A payee name the list holds longer than the directory's column does not stop the put: every
// new owner reaches the directory, that one without its payee name, and the user is told whose.
TEST_P(OwnerCopy, APayeeNameTooLongForTheDirectoryIsLeftOutAndSaid)
{
    const QString longName(170, u'Я');
    Exec(u"update ol_shareholders set pay_name = :p where ol_shareholder_id = 12"_s,
         {{u"p"_s, longName}});
    TDBOrder62 order(500);
    const test::ScopedScriptedMessages messages;
    ASSERT_TRUE(PutOwnersToDirectory(order));
    EXPECT_EQ(owners(), (QStringList{u"ABC:Иванов И.:"_s, u"NEWONE:ООО Новое:"_s}));
    EXPECT_EQ(Value(u"select p.pay_accoun || '/' || coalesce(p.pay_name, '-') from rd_bank_prop "
                    "p inner join rd_owner_list o on o.owner_list_id = p.owner_list_id where "
                    "o.person_code = 'NEWONE'"_s)
                  .toString(),
              u"40817/-"_s);
    ASSERT_EQ(messages->Shown().size(), 1);
    EXPECT_TRUE(messages->Shown().first().contains(u"NEWONE"_s));
    EXPECT_TRUE(messages->Shown().first().contains(u"160"_s));
}

INSTANTIATE_TEST_SUITE_P(Databases, OwnerCopy,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
