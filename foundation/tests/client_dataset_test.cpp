/*
 * Tests client datasets that hold their edits in memory until ApplyClientDataSetUpdates writes
 * several of them together. Each test starts from one list and one holder that refers to it, edits
 * through the datasets, then reads the tables with separate SQL to see what was really stored. The
 * foreign key makes the order of writing matter, and the unique title supplies a row that can
 * never be written.
 */
#include <platform/core/exceptions.h>
#include <foundation/data/client_dataset.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A master table and its details, the details bound by a foreign key, on both databases.
class ClientDataSets : public test::OnBothDatabasesWithDataModule
{
protected:
    // The base class may skip the test when it sets up; the tables and datasets must then be left
    // alone, hence the check right after the call.
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        // SQLite enforces foreign keys only on a connection where this is switched on. Without it
        // a holder of a list that does not exist would be accepted at once, and the test of the
        // rounds would prove nothing.
        if (!m_db->isPostgres())
            exec(u"pragma foreign_keys = on"_s);
        createScratchTable(u"reg_list"_s,
                           u"list_id integer primary key, title varchar(40) not null unique"_s);
        createScratchTable(u"holder"_s, u"holder_id integer primary key, list_id integer not null "
                                        "references reg_list (list_id), full_name varchar(60)"_s);
        exec(u"insert into reg_list values (1, 'Первый список')"_s);
        exec(u"insert into holder values (10, 1, 'Иванов Иван')"_s);

        m_lists.OpenSQL(u"select * from reg_list order by list_id"_s, m_db->connectionName(),
                        {u"list_id"_s});
        m_holders.OpenSQL(u"select holder_id, list_id, full_name as name from holder order by holder_id"_s,
                          m_db->connectionName(), {u"holder_id"_s});
        // The names go in pairs, the table's column first and then the dataset's field. The select
        // shows full_name as name, and an update needs the column's own name.
        m_holders.RenamedFields = {u"full_name"_s, u"name"_s};
    }

    // Asks the database directly, so pending edits of the datasets do not show in the answer.
    QVariant stored(const QString &sql) const { return test::QueryValue(m_db->db(), sql); }

    TQVTADOClientDataSet m_lists;
    TQVTADOClientDataSet m_holders;
};

TEST_P(ClientDataSets, DetailsBeforeTheirMasterGoInOnTheSecondRound)
{
    // The detail comes first and its master does not exist yet: round 1 writes the master,
    // round 2 the detail.
    m_holders.Append();
    m_holders.FieldByName(u"holder_id"_s).SetValue(11);
    // List 2 is only added further down, so this row breaks the foreign key until that list is
    // written.
    m_holders.FieldByName(u"list_id"_s).SetValue(2);
    m_holders.FieldByName(u"name"_s).SetValue(u"Петров Пётр"_s);
    m_holders.Post();
    // Back to holder 10: the same dataset now has both an insert that must wait and an update that
    // can go in at once.
    m_holders.First();
    m_holders.Edit();
    m_holders.FieldByName(u"name"_s).SetValue(u"Иванов И. И."_s);
    m_holders.Post();
    m_lists.Append();
    m_lists.FieldByName(u"list_id"_s).SetValue(2);
    m_lists.FieldByName(u"title"_s).SetValue(u"Второй список"_s);
    m_lists.Post();
    EXPECT_TRUE(ClientDataSetsChanged({&m_holders, &m_lists}));

    // The details are passed first on purpose. In the opposite order every row would go in at the
    // first attempt and no second round would be needed.
    ApplyClientDataSetUpdates({&m_holders, &m_lists});

    EXPECT_FALSE(ClientDataSetsChanged({&m_holders, &m_lists}));
    EXPECT_EQ(stored(u"select full_name from holder where holder_id = 11"_s).toString(), u"Петров Пётр"_s);
    EXPECT_EQ(stored(u"select full_name from holder where holder_id = 10"_s).toString(),
              u"Иванов И. И."_s) << "the renamed field is written under its column";
}

// One transaction for every dataset: a row that still fails after the rounds leaves nothing
// written, and every change pending for a retry.
TEST_P(ClientDataSets, AFailingRowIsReportedAndNothingIsWritten)
{
    m_lists.Append();
    m_lists.FieldByName(u"list_id"_s).SetValue(3);
    m_lists.FieldByName(u"title"_s).SetValue(u"Первый список"_s); // the title is unique: refused
    m_lists.Post();
    // This edit is valid by itself; it is here to show that one dataset's failure also holds back
    // another's good row.
    m_holders.First();
    m_holders.Edit();
    m_holders.FieldByName(u"name"_s).SetValue(u"Сидоров"_s);
    m_holders.Post();

    try {
        ApplyClientDataSetUpdates({&m_lists, &m_holders});
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        // Only the opening of the message is compared; what follows it is left open.
        EXPECT_TRUE(e.Message().startsWith(u"Проблемы с обновлением CDS данных. \n"_s));
    }
    EXPECT_EQ(m_lists.ChangeCount(), 1) << "the failed row stays pending";
    EXPECT_EQ(m_holders.ChangeCount(), 1) << "so does the row that could be written";
    // The old name proves that the holder's update was undone, or never made, together with the
    // refused list.
    EXPECT_EQ(stored(u"select full_name from holder where holder_id = 10"_s).toString(),
              u"Иванов Иван"_s);
    EXPECT_EQ(stored(u"select count(*) from reg_list"_s).toInt(), 1);
}

TEST_P(ClientDataSets, ReloadDropsPendingChangesAndRenamedFieldsMustPair)
{
    m_holders.Edit();
    m_holders.FieldByName(u"name"_s).SetValue(u"черновик"_s);
    m_holders.Post();
    m_holders.Reload();
    EXPECT_EQ(m_holders.ChangeCount(), 0);
    EXPECT_EQ(GetFieldStr(m_holders, u"name"_s), u"Иванов Иван"_s);

    // Three names leave "odd" without a partner. Neither the assignment nor Post objects; the list
    // is checked when the updates are applied.
    m_holders.RenamedFields = {u"full_name"_s, u"name"_s, u"odd"_s};
    m_holders.Edit();
    m_holders.FieldByName(u"name"_s).SetValue(u"x"_s);
    m_holders.Post();
    try {
        m_holders.ApplyUpdates(0);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"В проперти RenamedFields надо указать имя оригинальное, и, переименнование"_s);
    }
}

TEST_P(ClientDataSets, LocatesCyrillicByTheProgramsRules)
{
    // The new row is never applied, so Locate has to find it among the rows in memory. It is also
    // not the first row, so a hit must really move the cursor to holder 12.
    m_holders.Append();
    m_holders.FieldByName(u"holder_id"_s).SetValue(12);
    m_holders.FieldByName(u"list_id"_s).SetValue(1);
    m_holders.FieldByName(u"name"_s).SetValue(u"Ёлкина Анна"_s);
    m_holders.Post();
    // The first option ignores case and the second accepts a part of the text. With both set,
    // "лкина" is found inside "Ёлкина Анна"; with neither, "Ёлкина" fails because the surname is
    // not the whole value.
    struct Case { QString key; TLocateOptions options; bool found; };
    const Case cases[] = {
        {u"ёлкина анна"_s, {true, false}, true},
        {u"лкина"_s, {false, true}, true},   // anywhere in the text, as it is
        {u"ЛКИНА"_s, {false, true}, false},  // ...but with its case
        {u"лкина"_s, {true, true}, true},
        {u"Ёлкина"_s, {}, false},            // the whole text must match
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(m_holders.Locate(u"name"_s, c.key, c.options), c.found);
        if (c.found)
            EXPECT_EQ(GetFieldInt(m_holders, u"holder_id"_s), 12);
        else
            EXPECT_TRUE(m_holders.Eof()) << "not found leaves the cursor past the last row";
    }
}

// Every test of the class runs once on each database, so an expectation has to hold for both.
INSTANTIATE_TEST_SUITE_P(Databases, ClientDataSets,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
