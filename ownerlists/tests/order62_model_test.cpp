#include <ownerlists/lookups/corp_action_lookups.h>
#include <ownerlists/model/cursor_clone.h>
#include <ownerlists/model/order62_model.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/counters.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include "owner_list_rows.h"

#include <QSqlQuery>

#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Owner list of document 500: two rests, register lists 1 "ADD" and 2 "REP"; shareholders 11
// (list 1) and 21 (list 2), each with a document, a phone, a tax exemption, a code, currency
// requisites and a balance with one blocked, one frozen and one storage-place row. Document
// 900's list (register list 9, shareholder 91 with a phone) must never change.
class Order62Model : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        exec(u"insert into ol_order62_rest (ol_order62_rest_id, doc_id, security_code, short_name, "
             "rest) values (1, 500, 'SEC1', 'Бумага 1', 100), (2, 500, 'SEC2', 'Бумага 2', 50)"_s);
        exec(u"insert into ol_register_list (ol_register_id, doc_id, register_list_category) "
             "values (1, 500, 'ADD'), (2, 500, 'REP'), (9, 900, 'ADD')"_s);
        exec(u"insert into ol_shareholders (ol_shareholder_id, ol_register_id, sh_dtl_code, "
             "shareholder_code, shareholder_category, \"index\") values "
             "(11, 1, 'OWNER-ONE', 'OWNER-ONE', 'ADD', '101000'), "
             "(21, 2, 'OWNER-TWO', 'OWNER-TWO', 'DEL', '102000'), "
             "(91, 9, 'OTHER', 'OTHER', 'ADD', null)"_s);
        for (int id : {11, 21}) {
            const QString n = QString::number(id);
            exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_num) "
                 "values (%1, %1, 'O2', 'D%1')"_s.arg(n));
            exec(u"insert into phones (phone_id, person_id, person_type, phone_num) values "
                 "(%1, %1, 'O2', 'P%1')"_s.arg(n));
            exec(u"insert into ol_tax_exempts (ol_tax_exempt_id, ol_shareholder_id, "
                 "tax_document_type_code) values (%1, %1, 'T%1')"_s.arg(n));
            exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id) values "
                 "(%1, %1, 'O2', 'C%1')"_s.arg(n));
            exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, "
                 "currency_c) values (%1, %1, 'O2', 'C', 'USD')"_s.arg(n));
            exec(u"insert into ol_sec_balances (ol_sec_balance_id, ol_shareholder_id, "
                 "proprietary_security_code, total_quantity) values (%1, %1, 'SEC1', 10)"_s.arg(n));
            exec(u"insert into ol_blocked (ol_blocked_id, ol_sec_balance_id, blocked_category, "
                 "blocked_quantity) values (%1, %2, 'BLK', 1), (%3, %2, 'FRZ', 2), "
                 "(%4, %2, 'SPB', 3)"_s.arg(id * 10).arg(id).arg(id * 10 + 1).arg(id * 10 + 2));
        }
        exec(u"insert into phones (phone_id, person_id, person_type, phone_num) values "
             "(91, 91, 'O2', 'P91')"_s);
        for (const char *key : {"ol_register_id", "ol_shareholder_id", "ol_sec_balance_id",
                                "ol_blocked_id", "ol_tax_exempt_id", "ol_order62_rest_id",
                                "ol_codes_id", "bank_prop_id", "person_reg_doc_id", "phone_id"})
            exec(u"insert into s_counters (counter_id, counter_value, system) values ('%1', 1000, "
                 "'Y')"_s.arg(QString::fromLatin1(key)));
    }

    void TearDown() override
    {
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Every row of a document's list in the database, table by table, keys left out.
    QStringList stored(int docId) const { return test::StoredOwnerListRows(m_db->db(), docId); }

    static int pending(const TDBOrder62 &model)
    {
        int count = 0;
        for (TDataSet *set : model.DataSets())
            count += set->ChangeCount();
        return count;
    }
};

TEST_P(Order62Model, LoadsEveryKindOfRowAndFollowsTheCurrentShareholder)
{
    TDBOrder62 model(500);
    EXPECT_EQ(model.GetDataSet(TDBOrder62::dsRests).RecordCount(), 2);
    EXPECT_EQ(model.GetSecurityName(u"SEC2"_s), u"Бумага 2"_s);
    EXPECT_EQ(model.GetDataSet(TDBOrder62::dsRegisterLists).RecordCount(), 2);
    EXPECT_FALSE(model.HasCorpAction());
    auto &lists = model.GetDataSet(TDBOrder62::dsRegisterLists);
    auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    for (const auto &[category, holder] : {std::pair{"ADD", 11}, std::pair{"REP", 21}}) {
        SCOPED_TRACE(category);
        ASSERT_TRUE(lists.Locate(u"register_list_category"_s, QString::fromLatin1(category)));
        ASSERT_EQ(holders.RecordCount(), 1);
        EXPECT_EQ(holders.FieldByName(u"ol_shareholder_id"_s).AsInteger(), holder);
        EXPECT_EQ(model.IndexList().GetIndex(u"ol_shareholder_id"_s), holder);
        for (int index = TDBOrder62::dsSecBalances; index < TDBOrder62::kDataSetCount; ++index)
            EXPECT_EQ(model.GetDataSet(index).RecordCount(), 1) << index;
        EXPECT_EQ(model.GetDataSet(TDBOrder62::dsStoragePlaces)
                      .FieldByName(u"blocked_category"_s).AsString(), u"SPB"_s);
    }
    EXPECT_TRUE(model.HasShareholders());
    EXPECT_FALSE(model.IsModified());
}

TEST_P(Order62Model, AnEndedBlockReadNamesTheRowsItLeftCurrent)
{
    TDBOrder62 model(500);
    auto &lists = model.GetDataSet(TDBOrder62::dsRegisterLists);
    const auto index = [&](const QString &name) { return model.IndexList().GetIndex(name); };
    // Scrolls inside nested blocks, the last one after the inner block ended.
    for (const auto &[first, last, holder] :
         {std::tuple{"ADD", "REP", 21}, std::tuple{"REP", "ADD", 11}}) {
        SCOPED_TRACE(last);
        model.BeginBlockRead();
        model.BeginBlockRead();
        ASSERT_TRUE(lists.Locate(u"register_list_category"_s, QString::fromLatin1(first)));
        model.EndBlockRead();
        ASSERT_TRUE(lists.Locate(u"register_list_category"_s, QString::fromLatin1(last)));
        model.EndBlockRead();
        EXPECT_EQ(index(u"ol_shareholder_id"_s), holder);
        EXPECT_EQ(index(u"ol_sec_balance_id"_s), holder);
    }
}

// Changed through the model, saved, read again: equal. A save point rolls every change back.
TEST_P(Order62Model, SavesAndReopensEqualAndRollsBackToASavePoint)
{
    const QStringList before = stored(500);
    const QStringList other = stored(900);
    {
        TDBOrder62 model(500);
        const QList<int> points = model.GetSavePoints();
        auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
        holders.Edit();
        holders.FieldByName(u"index"_s).SetValue(u"999999"_s);
        holders.Post();
        model.DeleteCurrentShareholder();
        model.AddShareholder(TShareholderCategory::Add, true);
        EXPECT_EQ(model.GetDataSet(TDBOrder62::dsSecBalances).RecordCount(), 2)
            << "a balance for each rest";
        model.SetSavePoints(points);
        model.ApplyUpdates();
        EXPECT_EQ(pending(model), 0);
    }
    EXPECT_EQ(stored(500), before) << "rolled back: nothing written";

    {
        TDBOrder62 model(500);
        auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
        holders.Edit();
        holders.FieldByName(u"index"_s).SetValue(u"999999"_s);
        holders.Post();
        model.AddShareholder(TShareholderCategory::Add, false);
        holders.FieldByName(u"sh_dtl_code"_s).SetValue(u"NEW"_s);
        holders.Post();
        model.AddMissingSecBalances();
        auto &phones = model.GetDataSet(TDBOrder62::dsPhones);
        phones.Append();
        phones.FieldByName(u"phone_id"_s).SetValue(5000);
        phones.FieldByName(u"phone_num"_s).SetValue(u"NEWPHONE"_s);
        phones.Post();
        model.ApplyUpdates();
    }
    QStringList expected = before;
    expected[2] = u"NEW/-/ADD/-,OWNER-ONE/OWNER-ONE/ADD/999999,OWNER-TWO/OWNER-TWO/DEL/102000"_s;
    expected[3] = u"SEC1/0,SEC1/10,SEC1/10,SEC2/0"_s;
    expected[6] = u"NEWPHONE,P11,P21"_s;
    EXPECT_EQ(stored(500), expected);
    EXPECT_EQ(value(u"select count(*) from phones ph inner join ol_shareholders sh on "
                    "ph.person_id = sh.ol_shareholder_id where ph.phone_id = 5000 and "
                    "ph.person_type = 'O2' and sh.sh_dtl_code = 'NEW'"_s).toInt(), 1)
        << "the new phone belongs to the new shareholder";
    EXPECT_EQ(stored(900), other);

    TDBOrder62 again(500);
    auto &lists = again.GetDataSet(TDBOrder62::dsRegisterLists);
    ASSERT_TRUE(lists.Locate(u"register_list_category"_s, u"ADD"_s));
    EXPECT_EQ(again.GetDataSet(TDBOrder62::dsShareholders).RecordCount(), 2);
}

// A failure in the eleventh dataset (the codes) leaves the database as it was and every change
// pending; the retry writes each row once.
TEST_P(Order62Model, AFailureInTheEleventhDataSetChangesNothing)
{
    const QStringList before = stored(500);
    TDBOrder62 model(500);
    auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    holders.Edit();
    holders.FieldByName(u"index"_s).SetValue(u"777777"_s);
    holders.Post();
    auto &codes = model.GetDataSet(TDBOrder62::dsCodes);
    codes.Append();
    codes.FieldByName(u"ol_codes_id"_s).SetValue(7000);
    codes.FieldByName(u"id"_s).SetValue(u"NEWCODE"_s);
    codes.Post();
    ASSERT_EQ(model.DataSets().at(10), &codes);
    exec(u"insert into ol_codes (ol_codes_id, person_id, person_type, id) values "
         "(7000, 91, 'O2', 'TAKEN')"_s);
    EXPECT_THROW(model.ApplyUpdates(), Exception);
    EXPECT_EQ(stored(500), before);
    EXPECT_TRUE(model.IsModified());
    EXPECT_EQ(pending(model), 2);
    exec(u"delete from ol_codes where ol_codes_id = 7000"_s);
    model.ApplyUpdates();
    EXPECT_EQ(pending(model), 0);
    EXPECT_EQ(value(u"select count(*) from ol_codes where id = 'NEWCODE'"_s).toInt(), 1);
    EXPECT_EQ(value(u"select count(*) from ol_shareholders where \"index\" = '777777'"_s).toInt(), 1);
}

// A shareholder undone from its packed form keeps its storage-place rows; deleting one
// shareholder leaves the other's rows.
TEST_P(Order62Model, PackedShareholdersKeepTheirStoragePlaceRows)
{
    {
        TDBOrder62 model(500);
        const TShareholderPack pack = model.GetShareholderData();
        ASSERT_EQ(pack.Balances.size(), 1);
        EXPECT_EQ(pack.Balances.front().StoragePlaces.size(), 1);
        // The dialog changed everything under the shareholder, then was cancelled.
        model.DeleteCurrentShareholder();
        EXPECT_TRUE(model.GetDataSet(TDBOrder62::dsShareholders).IsEmpty());
        model.AddShareholder(TShareholderCategory::Add, true);
        model.SetShareholderData(pack);
        model.ApplyUpdates();
    }
    const QStringList after = stored(500);
    EXPECT_EQ(after[4], u"BLK/1,BLK/1,FRZ/2,FRZ/2,SPB/3,SPB/3"_s);
    EXPECT_EQ(after[2], u"OWNER-ONE/OWNER-ONE/ADD/101000,OWNER-TWO/OWNER-TWO/DEL/102000"_s);

    {
        TDBOrder62 model(500);
        model.DeleteCurrentShareholder();
        model.ApplyUpdates();
    }
    const QStringList left = stored(500);
    EXPECT_EQ(left[2], u"OWNER-TWO/OWNER-TWO/DEL/102000"_s);
    EXPECT_EQ(left[4], u"BLK/1,FRZ/2,SPB/3"_s);
    EXPECT_EQ(left[6], u"P21"_s);
    EXPECT_EQ(value(u"select count(*) from phones where phone_id = 91"_s).toInt(), 1);
}

// Copying a list into a new document renews the shareholder codes: a 25-character owner code
// and id 123456 give its first 13 characters, "_" and the id.
TEST_P(Order62Model, ACopiedListGetsRenewedCodesAndEveryRow)
{
    exec(u"update ol_shareholders set sh_dtl_code = 'ABCDEFGHIJKLMNOPQRSTUVWXY' where "
         "ol_shareholder_id = 11"_s);
    exec(u"update s_counters set counter_value = 123455 where counter_id = 'ol_shareholder_id'"_s);
    {
        TDBOrder62 source(500);
        const QList<TRegisterListPack> lists = source.GetRegisterListsData();
        ASSERT_EQ(lists.size(), 2);
        TDBOrder62 target(600);
        target.RenewShareholderCodes = true;
        target.SetRegisterListsData(lists);
        target.ApplyUpdates();
    }
    const QStringList copied = stored(600);
    const QStringList original = stored(500);
    for (int i = 3; i < copied.size(); ++i)
        EXPECT_EQ(copied[i], original[i]) << i;
    EXPECT_EQ(copied[1], u"ADD,REP"_s);
    EXPECT_EQ(value(u"select shareholder_code from ol_shareholders where sh_dtl_code = "
                    "'ABCDEFGHIJKLMNOPQRSTUVWXY' and ol_shareholder_id = 123456"_s).toString(),
              u"ABCDEFGHIJKLM_123456"_s);
}

// A clone of the shareholder cursor shows the whole list, whatever register list the model's
// cursor is on; an edit, a new row or a deletion through either cursor is seen by the other at
// once, and both stay usable when the row under one of them goes.
TEST_P(Order62Model, CursorClonesShareTheRowsOfTheList)
{
    TDBOrder62 model(500);
    auto &lists = model.GetDataSet(TDBOrder62::dsRegisterLists);
    auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    TCursorClone &clone = model.GetCloneDataSet(TDBOrder62::dsShareholders);
    const std::unique_ptr<TCursorClone> other = model.CloneCursor(TDBOrder62::dsShareholders);
    EXPECT_EQ(&model.GetCloneDataSet(TDBOrder62::dsShareholders), &clone) << "made once";
    ASSERT_EQ(holders.RecordCount(), 1) << "the model's cursor: register list 1 only";
    ASSERT_EQ(clone.RecordCount(), 2);
    EXPECT_FALSE(clone.FindField(TCursorClone::SourceBookmarkField())->Visible);
    const auto codeOf = [](TDataSet &set, int id) {
        return set.Lookup(u"ol_shareholder_id"_s, id, u"sh_dtl_code"_s).toString();
    };

    // The model's edit, seen by both clones; the clone's own index finds the row.
    holders.Edit();
    holders.FieldByName(u"sh_dtl_code"_s).SetValue(u"EDITED-ONE"_s);
    EXPECT_EQ(codeOf(clone, 11), u"OWNER-ONE"_s) << "not posted yet";
    holders.Post();
    EXPECT_EQ(codeOf(clone, 11), u"EDITED-ONE"_s);
    EXPECT_EQ(codeOf(*other, 11), u"EDITED-ONE"_s);
    ASSERT_TRUE(clone.FindKey(TDBOrder62::ShareholderCloneIndexName(),
                              QVariantList{u"EDITED-ONE"_s, QVariant(), u"ADD"_s}));
    EXPECT_EQ(clone.FieldByName(u"ol_shareholder_id"_s).AsInteger(), 11);

    // An edit through the clone of a row outside the model's range: in the model's change log.
    ASSERT_TRUE(clone.Locate(u"ol_shareholder_id"_s, 21));
    clone.Edit();
    clone.FieldByName(u"sh_dtl_code"_s).SetValue(u"EDITED-TWO"_s);
    clone.Post();
    EXPECT_EQ(codeOf(*other, 21), u"EDITED-TWO"_s);
    EXPECT_EQ(holders.FieldByName(u"ol_shareholder_id"_s).AsInteger(), 11) << "the model's cursor stays";
    ASSERT_TRUE(lists.Locate(u"register_list_category"_s, u"REP"_s));
    EXPECT_EQ(holders.FieldByName(u"sh_dtl_code"_s).AsString(), u"EDITED-TWO"_s);
    EXPECT_EQ(holders.UpdateStatus(), TUpdateStatus::Modified);

    // A new row through the clone lands in its register list's range of the model.
    clone.Append();
    clone.FieldByName(u"ol_shareholder_id"_s).SetValue(5000);
    clone.FieldByName(u"ol_register_id"_s).SetValue(2);
    clone.FieldByName(u"sh_dtl_code"_s).SetValue(u"NEW-ROW"_s);
    clone.FieldByName(u"shareholder_category"_s).SetValue(u"ADD"_s);
    clone.Post();
    EXPECT_EQ(holders.RecordCount(), 2);
    EXPECT_EQ(codeOf(holders, 5000), u"NEW-ROW"_s);
    EXPECT_EQ(other->RecordCount(), 3);

    // The model deletes the row both clones stand on: they move on and stay usable.
    ASSERT_TRUE(clone.Locate(u"ol_shareholder_id"_s, 21));
    ASSERT_TRUE(other->Locate(u"ol_shareholder_id"_s, 21));
    ASSERT_TRUE(holders.Locate(u"ol_shareholder_id"_s, 21));
    model.DeleteCurrentShareholder();
    for (TCursorClone *c : {&clone, other.get()}) {
        EXPECT_EQ(c->RecordCount(), 2);
        ASSERT_GE(c->CurrentRow(), 0);
        EXPECT_NE(c->FieldByName(u"ol_shareholder_id"_s).AsInteger(), 21);
        EXPECT_EQ(c->SourceBookmark(), c->FieldByName(TCursorClone::SourceBookmarkField()).AsLargeInt());
    }

    // The clone deletes the row the model's cursor stands on: the model's cursor moves on.
    ASSERT_TRUE(holders.Locate(u"ol_shareholder_id"_s, 5000));
    ASSERT_TRUE(clone.Locate(u"ol_shareholder_id"_s, 5000));
    clone.Delete();
    EXPECT_TRUE(holders.IsEmpty());
    EXPECT_EQ(holders.CurrentRow(), -1);
    EXPECT_EQ(other->RecordCount(), 1);
    EXPECT_EQ(clone.FieldByName(u"ol_shareholder_id"_s).AsInteger(), 11);

    // What the model changes with its controls disabled is seen once they are enabled; a
    // save point's roll-back as well.
    const QList<int> points = model.GetSavePoints();
    ASSERT_TRUE(lists.Locate(u"register_list_category"_s, u"ADD"_s));
    holders.DisableControls();
    holders.Edit();
    holders.FieldByName(u"sh_dtl_code"_s).SetValue(u"QUIET"_s);
    holders.Post();
    holders.EnableControls();
    EXPECT_EQ(codeOf(clone, 11), u"QUIET"_s);
    model.SetSavePoints(points);
    EXPECT_EQ(codeOf(clone, 11), u"EDITED-ONE"_s);
    EXPECT_EQ(codeOf(*other, 11), u"EDITED-ONE"_s);

    // Saved: the edits made through the clone are written as the model's own.
    model.ApplyUpdates();
    EXPECT_EQ(value(u"select count(*) from ol_shareholders where sh_dtl_code = 'EDITED-ONE'"_s).toInt(), 1);
    EXPECT_EQ(value(u"select count(*) from ol_shareholders where ol_shareholder_id in (21, 5000)"_s).toInt(), 0);
}

// The totals of the rests over the whole list. Balances: shareholder 11 ("ADD") 10 of SEC1 with
// 2 frozen, shareholder 21 ("DEL") 10 of SEC1 with 2 frozen. Rest SEC1 100, opened 30.
TEST_P(Order62Model, RecountRestsCountsTheWholeListAsTheCorporateActionSees)
{
    exec(u"insert into ol_corp_actions (corp_action_id, doc_id) values (7, 700)"_s);
    exec(u"insert into ol_order62 (doc_id, corp_action_id) values (500, 7)"_s);
    exec(u"update ol_order62_rest set opened = 30 where ol_order62_rest_id = 1"_s);
    exec(u"update ol_blocked set order_reg_num = 'R-' || ol_blocked_id where blocked_category = 'FRZ'"_s);
    struct Case
    {
        const char *what;
        const char *messageFunction;
        const char *listedRegNo; // a type-4 rest of SEC1 with this registration number
        const char *rest;
        QString added, deleted, total;
    };
    const Case cases[] = {
        // added 10 - 2 = 8, deleted 8; total = 100 - 8 + 8
        {"new list", "NEWM", nullptr, "100", u"8"_s, u"8"_s, u"100"_s},
        {"amendment subtracts opened", "AMND", nullptr, "100", u"8"_s, u"8"_s, u"70"_s},
        // shareholder 11's frozen row (id 111) is listed: its 2 are not subtracted
        {"listed frozen row", "NEWM", "R-111", "100", u"10"_s, u"8"_s, u"98"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(u"delete from ol_corp_action_rests"_s);
        if (c.listedRegNo)
            exec(u"insert into ol_corp_action_rests (ol_carest_id, corp_action_id, "
                 "security_c, rest_type, reg_no) values (1, 7, 'SEC1', '4', '%1')"_s
                     .arg(QString::fromLatin1(c.listedRegNo)));
        exec(u"update ol_order62_rest set rest = %1 where ol_order62_rest_id = 1"_s.arg(QString::fromLatin1(c.rest)));
        TDBOrder62 model(500);
        EXPECT_EQ(model.CorpActionID(), 7);
        model.SetMessageFunction(QString::fromLatin1(c.messageFunction));
        const TDBOrder62::TRecountResult counts = model.RecountRests();
        EXPECT_EQ(counts.AddedCount, 1);
        EXPECT_EQ(counts.DeletedCount, 1);
        EXPECT_EQ(counts.AddedOutsideChanges, 1);
        auto &rests = model.GetDataSet(TDBOrder62::dsRests);
        ASSERT_TRUE(rests.Locate(u"security_code"_s, u"SEC1"_s));
        EXPECT_EQ(GetFieldBCD(rests, u"added"_s).Normalized().ToText(), c.added);
        EXPECT_EQ(GetFieldBCD(rests, u"deleted"_s).Normalized().ToText(), c.deleted);
        EXPECT_EQ(GetFieldBCD(rests, u"total"_s).Normalized().ToText(), c.total);
        ASSERT_TRUE(rests.Locate(u"security_code"_s, u"SEC2"_s));
        EXPECT_EQ(GetFieldBCD(rests, u"total"_s).Normalized().ToText(), u"50"_s);
    }

    // A total that does not fit is an error naming the security, and no rest row changes.
    TDBOrder62 model(500);
    auto &holders = model.GetDataSet(TDBOrder62::dsShareholders);
    auto &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    ASSERT_EQ(holders.FieldByName(u"shareholder_category"_s).AsString(), u"ADD"_s);
    balances.Edit();
    balances.FieldByName(u"total_quantity"_s).SetValue(u"1234567890123456789"_s);
    balances.Post();
    const int before = model.GetDataSet(TDBOrder62::dsRests).ChangeCount();
    try {
        model.RecountRests();
        ADD_FAILURE() << "an overflow must not pass";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(u"SEC1"_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(model.GetDataSet(TDBOrder62::dsRests).ChangeCount(), before);
}

// A new balance copies the current rest's code, registration number, ISIN and name; the rests
// read again on columns in other places (their fields made anew) are copied from the new
// fields.
TEST_P(Order62Model, ANewBalanceCopiesTheRestAlsoAfterItsFieldsWereMadeAnew)
{
    TDBOrder62 model(500);
    TQVTADOClientDataSet &rests = model.GetDataSet(TDBOrder62::dsRests);
    TQVTADOClientDataSet &balances = model.GetDataSet(TDBOrder62::dsSecBalances);
    exec(u"update ol_order62_rest set state_regi = 'R-' || security_code, isin_code = 'I-' || "
         "security_code where doc_id = 500"_s);
    struct TStep
    {
        const char *Columns; // null: as loaded
        int RestRow;
        QString Expected; // code|reg. number|ISIN|name
    };
    const TStep steps[] = {
        {nullptr, 1, u"SEC1|||Бумага 1"_s},
        {"isin_code, short_name, rest, state_regi, security_code, ol_order62_rest_id, doc_id", 2,
         u"SEC2|R-SEC2|I-SEC2|Бумага 2"_s},
        {"*", 1, u"SEC1|R-SEC1|I-SEC1|Бумага 1"_s},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Columns ? step.Columns : "as loaded");
        if (step.Columns) {
            const quint64 before = rests.FieldsGeneration();
            rests.Close();
            rests.SetSQL(u"select "_s + QString::fromUtf8(step.Columns) +
                         u" from ol_order62_rest where doc_id = :doc_id order by "
                         "ol_order62_rest_id"_s);
            rests.OpenData();
            ASSERT_NE(rests.FieldsGeneration(), before);
        }
        rests.SetRecNo(step.RestRow);
        model.AddSecBalance(true);
        QStringList copied;
        for (const char *field :
             {"proprietary_security_code", "state_reg_num", "isin_identifier", "short_name"})
            copied << balances.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
        EXPECT_EQ(copied.join(u'|'), step.Expected);
        EXPECT_EQ(balances.FieldByName(u"ps_issuer"_s).AsString(), u"QAVT"_s);
    }
}

TEST(Order62Codes, ConvertAsTheListStoresThem)
{
    EXPECT_EQ(StrToShareholderCategory(u"add"_s), TShareholderCategory::Add);
    EXPECT_EQ(StrToShareholderCategory(u"DEL"_s), TShareholderCategory::Del);
    try {
        StrToShareholderCategory(u"XXX"_s);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"StrToShareholderCategory, неправильное значение [XXX]"_s);
    }
    EXPECT_EQ(StrToRegisterListCategory(u"chn"_s), TRegisterListCategory::Chn);
    EXPECT_EQ(StrToRegisterListCategory(u"???"_s), TRegisterListCategory::None);
    struct Case
    {
        int function;
        const char *code;
        QString caption;
    };
    for (const Case &c : {Case{1, "DEL", u"Список владельцев ценных бумаг"_s},
                          Case{1, "", u"Список владельцев ценных бумаг"_s}, Case{2, "", {}},
                          Case{2, "REP", u"Замена"_s}, Case{0, "CHN", u"Изменение данных"_s},
                          Case{2, "XYZ", u"XYZ"_s}})
        EXPECT_EQ(GetRegisterListCaption(c.function, QString::fromLatin1(c.code)), c.caption)
            << c.function << c.code;
}

// Everything of the list goes, the children of every shareholder too, and the header's rows;
// document 900's list stays.
TEST_P(Order62Model, ClearEmptiesTheListAndTheHeader)
{
    TDBOrder62 model(500);
    TMemoryDataSet header;
    header.AddField(u"currency_code"_s, TFieldType::String, 3);
    header.AppendRecord({u"RUB"_s});
    header.AppendRecord({u"USD"_s});
    model.SetOrderDataSet(&header);
    model.Clear();
    EXPECT_EQ(header.RecordCount(), 0);
    EXPECT_FALSE(model.HasShareholders());
    EXPECT_TRUE(model.GetDataSet(TDBOrder62::dsRests).IsEmpty());
    model.ApplyUpdates();
    for (const auto &[table, left] :
         {std::pair{"ol_order62_rest", 0}, {"ol_register_list", 1}, {"ol_shareholders", 1},
          {"ol_sec_balances", 0}, {"ol_blocked", 0}, {"person_reg_docs", 0}, {"phones", 1},
          {"ol_tax_exempts", 0}, {"ol_codes", 0}, {"bank_props", 0}})
        EXPECT_EQ(value(u"select count(*) from %1"_s.arg(QString::fromLatin1(table))).toInt(), left)
            << table;
}

// Paid through the nominee only when the shareholder asks for it and the corporate action
// allows it; no corporate action, no nominee payment, and the action is forgotten.
TEST_P(Order62Model, NomineePaymentNeedsTheActionAndTheShareholder)
{
    exec(u"insert into ol_corp_actions (corp_action_id, doc_id, reference) values "
         "(7, 700, 'KD-7')"_s);
    struct Case
    {
        const char *transfer, *holder;
        bool has, nominee;
    };
    for (const Case &c : {Case{"Y", "Y", true, true}, Case{"N", "Y", true, false},
                          Case{"Y", "N", true, false}, Case{"Y", nullptr, true, false},
                          Case{"Y", "Y", false, false}}) {
        SCOPED_TRACE(std::string(c.transfer) + (c.holder ? c.holder : "null") +
                     (c.has ? "+" : "-"));
        exec(u"update ol_corp_actions set transf_pro = '%1'"_s.arg(
            QString::fromLatin1(c.transfer)));
        exec(c.holder ? u"update ol_shareholders set payment_from_nominee = '%1'"_s.arg(
                            QString::fromLatin1(c.holder))
                      : u"update ol_shareholders set payment_from_nominee = null"_s);
        TDBOrder62 model(500);
        ASSERT_TRUE(model.GetDataSet(TDBOrder62::dsRegisterLists)
                        .Locate(u"register_list_category"_s, u"ADD"_s));
        model.SetCorpActionID(7);
        EXPECT_TRUE(model.HasCorpAction());
        model.SetHasCorpAction(c.has);
        EXPECT_EQ(model.NomineePayment(), c.nominee);
        EXPECT_EQ(model.HasCorpAction(), c.has);
        EXPECT_EQ(model.CorpActionID(), c.has ? 7 : -1);
        EXPECT_EQ(model.CorpActionDocID(), c.has ? 700 : -1);
    }
}

// A clone over a list of five rows in memory (id 1..5, code "C1".."C5"), with cached updates
// so that save points and cancelled updates have something to undo.
class CursorClone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_source.AddField(u"id"_s, TFieldType::Integer);
        m_source.AddField(u"code"_s, TFieldType::String, 20);
        start(true);
    }

    // The five rows as read, and a new clone over them.
    void start(bool cachedUpdates)
    {
        m_clone.reset();
        m_source.Close();
        m_source.SetCachedUpdates(cachedUpdates);
        for (int id = 1; id <= 5; ++id)
            m_source.AppendRecord({id, u"C%1"_s.arg(id)});
        m_source.ApplyUpdates();
        m_clone = std::make_unique<TCursorClone>(m_source);
        QObject::connect(m_clone.get(), &TDataSet::layoutReset, m_clone.get(),
                         [this] { ++m_cloneResets; });
        m_cloneResets = 0;
    }

    // The rows by the source's bookmark, as "id code".
    static std::map<TBookmark, QString> rowsOf(const TDataSet &set, bool clone)
    {
        std::map<TBookmark, QString> rows;
        set.ForEveryRecord([&](TBookmark bookmark, const QList<QVariant> &values) {
            const TBookmark key = clone ? TBookmark(values.constLast().toLongLong()) : bookmark;
            rows[key] = values.at(0).toString() + u' ' + values.at(1).toString();
        });
        return rows;
    }

    // The clone's bookmark of each source row: a row read again gets a new one.
    std::map<TBookmark, TBookmark> cloneBookmarks() const
    {
        std::map<TBookmark, TBookmark> bookmarks;
        m_clone->ForEveryRecord([&](TBookmark mine, const QList<QVariant> &values) {
            bookmarks[TBookmark(values.constLast().toLongLong())] = mine;
        });
        return bookmarks;
    }

    void expectSameRows() const { EXPECT_EQ(rowsOf(*m_clone, true), rowsOf(m_source, false)); }

    // The source rows whose clone row kept its bookmark.
    static int keptBookmarks(const std::map<TBookmark, TBookmark> &before,
                             const std::map<TBookmark, TBookmark> &after)
    {
        int kept = 0;
        for (const auto &[source, mine] : after) {
            const auto it = before.find(source);
            kept += it != before.end() && it->second == mine ? 1 : 0;
        }
        return kept;
    }

    TMemoryDataSet m_source;
    std::unique_ptr<TCursorClone> m_clone;
    int m_cloneResets = 0;
};

// A reset of the source that changes no row (it only shows other rows or the same in another
// order) leaves the clone's rows, bookmarks and cursor as they are, and resets no view of it.
TEST_F(CursorClone, ASourceResetThatChangesNoRowLeavesTheCloneAlone)
{
    struct Case
    {
        const char *name;
        std::function<void(TDataSet &)> reset;
    };
    const Case cases[] = {
        {"filter",
         [](TDataSet &s) {
             s.SetFilter(u"id > 2"_s);
             s.SetFiltered(true);
         }},
        {"restriction",
         [](TDataSet &s) {
             s.SetRestriction([](TDataSet &d) { return d.FieldByName(u"id"_s).AsInteger() != 3; });
         }},
        {"sort", [](TDataSet &s) { s.SortByField(u"code"_s, true); }},
        {"controls enabled again",
         [](TDataSet &s) {
             s.DisableControls();
             s.Last();
             s.EnableControls();
         }},
        {"cancelled edit",
         [](TDataSet &s) {
             s.Edit();
             s.FieldByName(u"code"_s).SetValue(u"X"_s);
             s.Cancel();
             s.Refilter();
         }},
    };
    ASSERT_TRUE(m_clone->Locate(u"id"_s, 4));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = cloneBookmarks();
        const int resets = m_cloneResets;
        c.reset(m_source);
        expectSameRows();
        EXPECT_EQ(keptBookmarks(before, cloneBookmarks()), 5);
        EXPECT_EQ(m_cloneResets, resets);
        EXPECT_EQ(m_clone->FieldByName(u"id"_s).AsInteger(), 4);
    }
}

// Every change of the source's rows, told row by row or only by a reset, reaches the clone's
// rows; the rows it left alone keep their bookmarks in the clone (nothing is read again), and a
// later reset that changes no row still leaves the clone alone.
TEST_F(CursorClone, FollowsEveryChangeOfTheRowsAndTakesOnlyTheRowsThatDiffer)
{
    const auto locate = [](TDataSet &s, int id) {
        if (!s.Locate(u"id"_s, id))
            throw std::runtime_error("no row");
    };
    const auto setCode = [&](TDataSet &s, int id, const QString &code) {
        locate(s, id);
        s.Edit();
        s.FieldByName(u"code"_s).SetValue(code);
        s.Post();
    };
    struct Case
    {
        const char *name;
        bool cached;
        std::function<void(TDataSet &source, TCursorClone &clone)> change;
        int kept; // source rows whose clone bookmark stays
    };
    const Case cases[] = {
        {"delete through the source", true,
         [&](TDataSet &s, TCursorClone &) {
             locate(s, 2);
             s.Delete();
         },
         4},
        {"delete through the source, written at once", false,
         [&](TDataSet &s, TCursorClone &) {
             locate(s, 5);
             s.Delete();
         },
         4},
        {"delete by bookmark in the source", true,
         [](TDataSet &s, TCursorClone &) { s.DeleteRecord(s.RowBookmark(0)); }, 4},
        {"delete through the clone", true,
         [&](TDataSet &, TCursorClone &c) {
             locate(c, 3);
             c.Delete();
         },
         4},
        {"edit through the clone", false,
         [&](TDataSet &, TCursorClone &c) { setCode(c, 3, u"E3"_s); }, 5},
        {"append through the clone", true,
         [](TDataSet &, TCursorClone &c) {
             c.Append();
             c.FieldByName(u"id"_s).SetValue(6);
             c.Post();
         },
         5},
        {"edit and append in the source", true,
         [&](TDataSet &s, TCursorClone &) {
             setCode(s, 1, u"E1"_s);
             s.Append();
             s.FieldByName(u"id"_s).SetValue(6);
             s.FieldByName(u"code"_s).SetValue(u"C6"_s);
             s.Post();
         },
         5},
        {"insert cancelled in the source", true,
         [](TDataSet &s, TCursorClone &) {
             s.Insert();
             s.FieldByName(u"id"_s).SetValue(9);
             s.Cancel();
         },
         5},
        {"changes with the source's controls disabled", true,
         [&](TDataSet &s, TCursorClone &) {
             s.DisableControls();
             setCode(s, 4, u"Q4"_s);
             locate(s, 1);
             s.Delete();
             s.Append();
             s.FieldByName(u"id"_s).SetValue(7);
             s.Post();
             s.EnableControls();
         },
         4},
        {"roll-back to a save point", true,
         [&](TDataSet &s, TCursorClone &c) {
             setCode(s, 2, u"E2"_s);
             const int point = s.SavePoint();
             setCode(s, 1, u"E1"_s);
             locate(s, 2);
             s.Delete();
             locate(c, 5);
             c.Delete();
             s.Append();
             s.FieldByName(u"id"_s).SetValue(8);
             s.Post();
             s.RollBackToSavePoint(point);
         },
         3},
        {"cancelled updates", true,
         [&](TDataSet &s, TCursorClone &c) {
             setCode(s, 2, u"E2"_s);
             locate(c, 4);
             c.Delete();
             s.Append();
             s.FieldByName(u"id"_s).SetValue(8);
             s.Post();
             s.CancelUpdates();
         },
         4},
        {"a source change while the clone edits", true,
         [&](TDataSet &s, TCursorClone &c) {
             locate(c, 1);
             c.Edit();
             c.FieldByName(u"code"_s).SetValue(u"K1"_s);
             setCode(s, 2, u"E2"_s);
             locate(s, 3);
             s.Delete();
             c.Post();
         },
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.cached);
        const auto before = cloneBookmarks();
        c.change(m_source, *m_clone);
        expectSameRows();
        EXPECT_EQ(keptBookmarks(before, cloneBookmarks()), c.kept);
        EXPECT_EQ(m_cloneResets, 0);

        const auto taken = cloneBookmarks();
        m_source.SortByField(u"code"_s, true);
        m_source.SetFilter(u"id <> 1"_s);
        m_source.SetFiltered(true);
        EXPECT_EQ(cloneBookmarks(), taken);
        m_source.SetFiltered(false);
        m_source.SortByField({});
    }
}

// Many rows changed at once with the source's controls disabled (a bulk load) are read again
// whole, and the clone's cursor stays on its row.
TEST_F(CursorClone, ManyChangedRowsAreReadAgainWhole)
{
    ASSERT_TRUE(m_clone->Locate(u"id"_s, 2));
    m_source.DisableControls();
    for (int id = 6; id <= 1005; ++id)
        m_source.AppendRecord({id, u"C%1"_s.arg(id)});
    ASSERT_TRUE(m_source.Locate(u"id"_s, 3));
    m_source.Delete();
    m_source.EnableControls();
    expectSameRows();
    EXPECT_EQ(m_clone->RecordCount(), 1004);
    EXPECT_EQ(m_clone->FieldByName(u"id"_s).AsInteger(), 2);
}

INSTANTIATE_TEST_SUITE_P(Databases, Order62Model,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
