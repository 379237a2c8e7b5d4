/*
 * Checks the owner directory data object on SQLite and on PostgreSQL. A test first calls
 * FindOwner, which makes one owner current, and the detail data sets then show that owner's rows.
 * Edits stay pending in the data object until ApplyUpdates, so the tests compare two views: the
 * data sets for what is pending, and direct SQL counts and values for what has reached the
 * database. Rows with person_type 'O2' share person_id 10 with the owner and are counted after
 * each kind of write, to show that the person type is part of the link.
 */
#include <ownerlists/directory/owner_directory.h>

#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A directory of three owners: 10 "ABC" (active, a passport, two phones, a code, rouble
// requisites serving account 01/A-1 and currency ones serving 01/A-2, a depo account with two
// tax exemptions), 20 "XYZ" (inactive, nothing under it), 30 "QQ" (state "X"). Owner-list rows
// ('O2') whose person_id equals 10 must never show or change.
class OwnerDirectory : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        // The base class goes first because the inserts below need its database. A skip raised
        // there returns only from the base method, so the test has to ask IsSkipped() itself
        // before it touches the database.
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // The three state letters cover the three ways a state is shown: 'A' and 'D' have words of
        // their own, while 'X' has none and appears as stored.
        exec(u"insert into rd_owner_list (owner_list_id, person_code, person_type, state, name, "
             "inn) values (10, 'ABC', 'INDV', 'A', 'Иванов', '7701'), "
             "(20, 'XYZ', 'LEGL', 'D', 'ООО Ромашка', '7702'), "
             "(30, 'QQ', 'LEGL', 'X', 'АО Лютик', '7703')"_s);
        // Document 2 carries the same person_id as document 1 and differs in person_type, so a
        // lookup by id alone would bring in number 999.
        exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num, doc_ser, doc_date) values (1, 10, 'DO', '21', '123456', '4501', "
             "'2001-02-03'), (2, 10, 'O2', '21', '999', '99', null)"_s);
        exec(u"insert into phones (phone_id, person_id, person_type, phone_type, phone_num) "
             "values (1, 10, 'DO', 'W', '111'), (2, 10, 'DO', 'M', '222'), "
             "(3, 10, 'O2', 'W', '333')"_s);
        exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id, scheme_name) "
             "values (1, 10, 'DO', 'C-1', 'S'), (2, 10, 'O2', 'C-2', 'S')"_s);
        exec(u"insert into rd_bank_prop (bank_prop_id, owner_list_id, bank_prop_type, "
             "currency_c, bank_name) values (1, 10, 'R', '', 'Банк'), "
             "(2, 10, 'C', 'USD', 'Bank')"_s);
        // Requisites are tied to an account by its type and code, not by the key of
        // rd_owner_account. That is why A-2 can be served here although only A-1 gets an account
        // row below.
        exec(u"insert into rd_bank_prop_acc (bank_prop_acc_id, bank_prop_id, account_type, "
             "account_code) values (1, 1, '01', 'A-1'), (2, 2, '01', 'A-2')"_s);
        exec(u"insert into rd_owner_account (owner_account_id, owner_list_id, account_type, "
             "account_code) values (1, 10, '01', 'A-1')"_s);
        exec(u"insert into rd_tax_exemption (tax_exemption_id, owner_account_id, tax_exemption) "
             "values (1, 1, 'T1'), (2, 1, 'T2')"_s);
        // New rows draw their keys past the rows above.
        for (const char *key : {"owner_list_id", "bank_prop_id", "bank_prop_acc_id",
                                "owner_account_id", "person_reg_doc_id", "phone_id",
                                "tax_exemption_id", "ol_codes_id"})
            exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
    }

    void TearDown() override
    {
        // The counter list is freed before the base class takes its own part down, the reverse of
        // the order in which they came up.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Every row of owner 10 in the database, table by table, as "table:count".
    QStringList storedOfOwner10() const
    {
        // The counts come straight from the database, so pending edits do not show here.
        // Requisites accounts and exemptions hold no owner id and are reached through their parent
        // rows. For the rows above the result is owner:1, docs:1, phones:2, codes:1, props:2,
        // propaccs:2, accounts:1, exemptions:2.
        return {
            u"owner:%1"_s.arg(value(u"select count(*) from rd_owner_list where owner_list_id = 10"_s).toInt()),
            u"docs:%1"_s.arg(value(u"select count(*) from person_reg_docs where person_id = 10 and person_type = 'DO'"_s).toInt()),
            u"phones:%1"_s.arg(value(u"select count(*) from phones where person_id = 10 and person_type = 'DO'"_s).toInt()),
            u"codes:%1"_s.arg(value(u"select count(*) from ol_codes where person_id = 10 and person_type = 'DO'"_s).toInt()),
            u"props:%1"_s.arg(value(u"select count(*) from rd_bank_prop where owner_list_id = 10"_s).toInt()),
            u"propaccs:%1"_s.arg(value(u"select count(*) from rd_bank_prop_acc a inner join rd_bank_prop p on a.bank_prop_id = p.bank_prop_id where p.owner_list_id = 10"_s).toInt()),
            u"accounts:%1"_s.arg(value(u"select count(*) from rd_owner_account where owner_list_id = 10"_s).toInt()),
            u"exemptions:%1"_s.arg(value(u"select count(*) from rd_tax_exemption t inner join rd_owner_account a on t.owner_account_id = a.owner_account_id where a.owner_list_id = 10"_s).toInt()),
        };
    }

    int listRows() const
    {
        // One phone, one document and one code are seeded with 'O2', so an untouched database
        // gives 1 + 1 + 1 = 3. The sum notices added or lost rows, not changed values.
        return value(u"select count(*) from phones where person_type = 'O2'"_s).toInt() +
               value(u"select count(*) from person_reg_docs where person_type = 'O2'"_s).toInt() +
               value(u"select count(*) from ol_codes where person_type = 'O2'"_s).toInt();
    }
};

TEST_P(OwnerDirectory, ShowsTheStateAndTheOwnersDocumentWithoutWriting)
{
    // One data object serves all three owners, so the details have to follow the current owner:
    // after "ABC" with its two phones, "XYZ" must show none.
    TDBOwnerList directory;
    TQVTADOQuery &owners = directory.Owners();
    struct Case
    {
        const char *code;
        QString state, docNum, docDate;
        int phones;
    };
    // State 'A' reads as "Да", 'D' as "Нет", and 'X' stays "X". The stored date 2001-02-03 is
    // displayed day first, as 03.02.2001. The empty braces are null strings, which compare equal
    // to the empty text of an owner without a document.
    for (const Case &c : {Case{"ABC", u"Да"_s, u"123456"_s, u"03.02.2001"_s, 2},
                          Case{"XYZ", u"Нет"_s, {}, {}, 0}, Case{"QQ", u"X"_s, {}, {}, 0}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(directory.FindOwner(QString::fromLatin1(c.code)));
        EXPECT_EQ(owners.FieldByName(u"state_str"_s).DisplayText(), c.state);
        EXPECT_EQ(owners.FieldByName(u"doc_num"_s).DisplayText(), c.docNum);
        EXPECT_EQ(owners.FieldByName(u"doc_date"_s).DisplayText(), c.docDate);
        EXPECT_EQ(directory.GetDataSet(TDBOwnerList::dsPhones).RecordCount(), c.phones)
            << "only the owner's own 'DO' rows";
    }
    // A code typed with blanks and in another case still finds its owner.
    EXPECT_TRUE(directory.FindOwner(u"  abc "_s));
    EXPECT_EQ(owners.GetInt(u"owner_list_id"_s), 10);
    // "AB" is the beginning of "ABC" and still finds nothing: the whole code has to match.
    EXPECT_FALSE(directory.FindOwner(u"AB"_s));
    // Moving between owners, opening their details and a search that fails must leave no pending
    // change behind.
    EXPECT_FALSE(directory.IsModified());
}

// Changes through the details are written in one unit: the owner row, a new phone with the
// owner's id and 'DO', an edited exemption; the data object read again shows them. A failure
// leaves everything pending and a retry writes each row once.
TEST_P(OwnerDirectory, SavesEveryTableInOneUnitAndKeepsChangesOnFailure)
{
    {
        // The inner block ends the life of this object before the final checks, so those can see
        // only what was saved.
        TDBOwnerList directory;
        ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
        TQVTADOQuery &owners = directory.Owners();
        owners.Edit();
        owners.FieldByName(u"name"_s).SetValue(u"Иванов И.И."_s);
        owners.Post();
        TQVTADOQuery &phones = directory.GetDataSet(TDBOwnerList::dsPhones);
        // Only the key and the number are given. The owner's id and 'DO' have to be filled in by
        // the data set, which the "10/DO/555" check further down confirms.
        phones.Append();
        phones.FieldByName(u"phone_id"_s).SetValue(50);
        phones.FieldByName(u"phone_num"_s).SetValue(u"555"_s);
        phones.Post();
        TQVTADOQuery &exemptions = directory.GetDataSet(TDBOwnerList::dsTaxExemptions);
        ASSERT_EQ(exemptions.RecordCount(), 2);
        // Last() has to land on exemption 2, because the stored comment is later read back under
        // that key.
        exemptions.Last();
        exemptions.Edit();
        exemptions.FieldByName(u"comment"_s).SetValue(u"изменено"_s);
        exemptions.Post();
        EXPECT_TRUE(directory.IsModified());

        // This row takes key 50 behind the data object's back, so the pending insert of phone 50
        // collides with it and the whole save fails.
        exec(u"insert into phones (phone_id, person_id, person_type) values (50, 1, 'O2')"_s);
        EXPECT_THROW(directory.ApplyUpdates(), EDatabaseError);
        // The old name shows that the owner's update did not survive the failure of the phone, in
        // whatever order the tables were written.
        EXPECT_EQ(value(u"select name from rd_owner_list where owner_list_id = 10"_s).toString(),
                  u"Иванов"_s);
        EXPECT_TRUE(directory.IsModified());
        // With the rival row gone, the same pending changes are applied again without being
        // re-entered. Leaving it in place would also raise the 'O2' count at the end to 4.
        exec(u"delete from phones where phone_id = 50"_s);
        directory.ApplyUpdates();
        EXPECT_FALSE(directory.IsModified());
    }
    EXPECT_EQ(value(u"select person_id || '/' || person_type || '/' || phone_num from phones "
                    "where phone_id = 50"_s).toString(), u"10/DO/555"_s);
    EXPECT_EQ(value(u"select comment from rd_tax_exemption where tax_exemption_id = 2"_s).toString(),
              u"изменено"_s);
    TDBOwnerList again;
    ASSERT_TRUE(again.FindOwner(u"ABC"_s));
    EXPECT_EQ(again.Owners().GetStr(u"name"_s), u"Иванов И.И."_s);
    EXPECT_EQ(again.GetDataSet(TDBOwnerList::dsPhones).RecordCount(), 3);
    EXPECT_EQ(listRows(), 3) << "the owner list's rows are untouched";
}

// Cancel in the owner editor: whatever was changed under the owner (a requisites row added
// with an account, an account deleted, a phone changed, a code added, the name) is as it was
// once restored and saved, though the restored child rows get new keys.
TEST_P(OwnerDirectory, RestoreOwnerPutsTheOwnerAndEveryChildBack)
{
    const QStringList before = storedOfOwner10();
    {
        TDBOwnerList directory;
        ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
        // The snapshot has to be taken before the first edit, since RestoreOwner returns to the
        // state of this moment.
        directory.StoreOwner();

        TQVTADOQuery &owners = directory.Owners();
        owners.Edit();
        owners.FieldByName(u"name"_s).SetValue(u"Другое имя"_s);
        owners.Post();
        TQVTADOQuery &props = directory.GetDataSet(TDBOwnerList::dsBankProps);
        props.Append();
        props.FieldByName(u"bank_prop_id"_s).SetValue(70);
        props.Post();
        TQVTADOQuery &accs = directory.GetDataSet(TDBOwnerList::dsBankPropAccounts);
        // The new account row goes under requisites row 70, current since its Post, so the restore
        // has to remove a parent together with its child.
        accs.Append();
        accs.FieldByName(u"bank_prop_acc_id"_s).SetValue(70);
        accs.Post();
        TQVTADOQuery &accounts = directory.GetDataSet(TDBOwnerList::dsAccounts);
        // The exemptions hang under the current account, so they are deleted while that account is
        // still there.
        directory.DeleteTaxExemptions();
        accounts.Delete();
        TQVTADOQuery &phones = directory.GetDataSet(TDBOwnerList::dsPhones);
        phones.First();
        phones.Edit();
        phones.FieldByName(u"phone_num"_s).SetValue(u"000"_s);
        phones.Post();
        TQVTADOQuery &codes = directory.GetDataSet(TDBOwnerList::dsCodes);
        codes.Append();
        codes.FieldByName(u"ol_codes_id"_s).SetValue(70);
        codes.Post();

        directory.RestoreOwner();
        // Nothing was saved between StoreOwner and this call, so the database receives only the
        // net result of the edits and the restore.
        directory.ApplyUpdates();
    }
    // Equal counts alone would not notice a wrong value, so the checks below also look at
    // contents: the phone changed to '000' has its number again, and the deleted 'T1' and 'T2' are
    // back. Keys are not compared, as restored children get new ones.
    EXPECT_EQ(storedOfOwner10(), before);
    EXPECT_EQ(value(u"select name from rd_owner_list where owner_list_id = 10"_s).toString(),
              u"Иванов"_s);
    EXPECT_EQ(value(u"select count(*) from phones where person_id = 10 and person_type = 'DO' "
                    "and phone_num in ('111', '222')"_s).toInt(), 2);
    EXPECT_EQ(value(u"select count(*) from rd_bank_prop_acc where account_code = 'A-2'"_s).toInt(), 1);
    EXPECT_EQ(value(u"select count(*) from rd_tax_exemption where tax_exemption in ('T1', 'T2')"_s).toInt(), 2);
    EXPECT_EQ(listRows(), 3);
}

TEST_P(OwnerDirectory, DeleteOwnerLeavesNoRowOfItAndTouchesNoOtherPerson)
{
    TDBOwnerList directory;
    ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
    directory.DeleteOwner();
    // The pending state is checked before saving. Data sets without an owner_list_id field are
    // passed over here and are covered by the database counts after ApplyUpdates.
    for (int i = 0; i < TDBOwnerList::kDataSetCount; ++i) {
        TQVTADOQuery &set = directory.GetDataSet(i);
        for (int row = 0; row < set.RecordCount(); ++row) {
            const TField *owner = set.FindField(u"owner_list_id"_s);
            if (owner) {
                EXPECT_NE(set.RowValue(row, owner->Index()).toInt(), 10)
                    << set.objectName().toStdString();
            }
        }
    }
    directory.ApplyUpdates();
    EXPECT_EQ(storedOfOwner10(), (QStringList{u"owner:0"_s, u"docs:0"_s, u"phones:0"_s,
                                              u"codes:0"_s, u"props:0"_s, u"propaccs:0"_s,
                                              u"accounts:0"_s, u"exemptions:0"_s}));
    EXPECT_EQ(value(u"select count(*) from rd_owner_list"_s).toInt(), 2);
    EXPECT_EQ(listRows(), 3);
}

TEST_P(OwnerDirectory, AnAccountServedByAnotherRequisitesRowOfTheSameCurrencyIsFound)
{
    TDBOwnerList directory;
    ASSERT_TRUE(directory.FindOwner(u"ABC"_s));
    struct Case
    {
        const char *code;
        const char *currency;
        // The bank_prop_acc_id of the row being edited, which must not count as a duplicate of
        // itself; 0 leaves no row out.
        int editedAccId;
        bool exists;
    };
    // A-1 is served by rouble requisites stored with an empty currency, so both "RUB" and "" find
    // it. Leaving out row 1, the only one serving it, finds nothing. A-2 is served in USD, so an
    // empty currency does not match it, and A-3 is served by no row.
    for (const Case &c : {Case{"A-1", "RUB", 0, true}, Case{"A-1", "", 0, true},
                          Case{"A-1", "RUB", 1, false}, Case{"A-1", "USD", 0, false},
                          Case{"A-2", "USD", 0, true}, Case{"A-2", "", 0, false},
                          Case{"A-3", "", 0, false}}) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.currency);
        EXPECT_EQ(directory.OwnerBankAccountExists(QString::fromLatin1(c.code), u"01"_s,
                                                   QString::fromLatin1(c.currency), c.editedAccId),
                  c.exists);
    }
    // The search covers the current owner only: A-1 was found under "ABC" and must not be found
    // from here.
    ASSERT_TRUE(directory.FindOwner(u"XYZ"_s));
    EXPECT_FALSE(directory.OwnerBankAccountExists(u"A-1"_s, u"01"_s, {}, 0)) << "another owner";
}

INSTANTIATE_TEST_SUITE_P(Databases, OwnerDirectory,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
