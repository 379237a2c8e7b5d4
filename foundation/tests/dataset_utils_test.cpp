/*
 * Exercises the helpers that write, copy and classify datasets, and checks most results with
 * queries sent straight to the database. The fixture opens a master and a detail dataset with one
 * row each. Its tests edit them in memory, call a helper to write the changes and then compare the
 * tables with what was expected. Those tests run against both SQLite and PostgreSQL. The last test
 * stands apart, with its own temporary SQLite database, its own counter row, and its own setup and
 * release of the thread's state.
 */
#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/data/qvt_table.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A master and its details bound by a foreign key, both edited in batch mode.
class BatchDataSets : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base only returns from the base's SetUp, so it has to be checked here
        // before m_db is used.
        if (IsSkipped())
            return;
        // SQLite does not enforce foreign keys by default, and the setting belongs to the
        // connection. Without it, writes in the wrong order would succeed and the failure test
        // would see no exception.
        if (!m_db->isPostgres())
            exec(u"pragma foreign_keys = on"_s);
        createScratchTable(u"master"_s, u"m_id integer primary key, title varchar(40)"_s);
        createScratchTable(u"detail"_s, u"d_id integer primary key, m_id integer not null "
                                        "references master (m_id), note varchar(40)"_s);
        exec(u"insert into master values (1, 'Старый')"_s);
        exec(u"insert into detail values (10, 1, 'строка')"_s);
        m_master.OpenSQL(u"select * from master order by m_id"_s, m_db->connectionName(), {u"m_id"_s});
        m_detail.OpenSQL(u"select * from detail order by d_id"_s, m_db->connectionName(), {u"d_id"_s});
    }

    // Counts what the database holds, so changes still pending in the datasets do not show.
    int count(const QString &table) const
    {
        return test::QueryValue(m_db->db(), u"select count(*) from "_s + table).toInt();
    }

    TQVTADOClientDataSet m_master;
    TQVTADOClientDataSet m_detail;
};

TEST_P(BatchDataSets, DeletionsGoDetailFirstAndInsertionsMasterFirst)
{
    // Replace the master and its detail: the old detail must go before the old master, the new
    // master must be in before the new detail.
    m_detail.Delete();
    m_master.Delete();
    m_master.Append();
    m_master.FieldByName(u"m_id"_s).SetValue(2);
    // The quotes inside the title check that a value holding the SQL string delimiter arrives
    // unchanged.
    m_master.FieldByName(u"title"_s).SetValue(u"Новый 'мастер'"_s);
    m_detail.Append();
    m_detail.FieldByName(u"d_id"_s).SetValue(20);
    m_detail.FieldByName(u"m_id"_s).SetValue(2);
    m_detail.Edit(); // still editing: posted first
    m_detail.FieldByName(u"note"_s).SetValue(u"новая"_s);
    EXPECT_TRUE(DataSetsModified({&m_master, &m_detail}));

    // The list names the master first, so one fixed direction cannot serve both kinds of change.
    // Deleting master 1 while detail 10 exists, or inserting detail 20 before master 2, would
    // break the foreign key.
    UpdateBatchDataSets({&m_master, &m_detail});

    EXPECT_FALSE(DataSetsModified({&m_master, &m_detail}));
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select title from master"_s).toString(),
              u"Новый 'мастер'"_s);
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select note from detail where m_id = 2"_s).toString(),
              u"новая"_s);
    EXPECT_EQ(count(u"detail"_s), 1);
}

TEST_P(BatchDataSets, AFailureIsThrownAndStaysPending)
{
    m_master.Delete(); // its detail still refers to it
    EXPECT_THROW(UpdateBatchDataSets({&m_master, &m_detail}), EDatabaseError);
    // The deletion stays in the change log, so a later save can try it again.
    EXPECT_EQ(m_master.ChangeCount(), 1);
    EXPECT_EQ(count(u"master"_s), 1);
    EXPECT_FALSE(m_master.ControlsDisabled()) << "controls are enabled again after a failure";
}

TEST_P(BatchDataSets, ChangesGoIntoAnotherTableByKeyAndMap)
{
    // The archive has both a caption and a title column, so a value written under its source name
    // instead of its mapped one would be noticed.
    createScratchTable(u"archive"_s,
                       u"m_id integer primary key, caption varchar(40), title varchar(40)"_s);
    exec(u"insert into archive values (1, 'Старый', 'x')"_s);
    m_master.Edit();
    m_master.FieldByName(u"title"_s).SetValue(u"Изменён"_s);
    m_master.Post();
    m_master.Append();
    m_master.FieldByName(u"m_id"_s).SetValue(5);
    m_master.FieldByName(u"title"_s).SetValue(u"Пятый"_s);
    m_master.Post();

    // The map reads source=target: the master's title goes into caption. Key 1 is already in the
    // archive and its row is updated, while key 5 is new and gets inserted.
    ApplyChangesToTable(m_master, u"archive"_s, u"m_id"_s, u"title=caption"_s, QString());
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select caption from archive where m_id = 1"_s).toString(),
              u"Изменён"_s);
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select title from archive where m_id = 1"_s).toString(),
              u"x"_s) << "a mapped field goes only where the map says";
    EXPECT_EQ(test::QueryValue(m_db->db(), u"select caption from archive where m_id = 5"_s).toString(),
              u"Пятый"_s);
}

TEST_P(BatchDataSets, ArraysRoundTripAndReadOnlyKinds)
{
    const QList<TRecordSnapshot> rows = DataSetToVarArray(m_master);
    ASSERT_EQ(rows.size(), 1);
    ClearDataSet(m_detail);
    EXPECT_TRUE(m_detail.IsEmpty());
    EXPECT_TRUE(DataSetToVarArray(m_detail).isEmpty());

    TQVTADOQuery query;
    TQVTADOTable table;
    // Neither object has been opened, so the answer cannot depend on loaded data.
    EXPECT_FALSE(IsDataSetReadOnly(&query));
    EXPECT_FALSE(IsDataSetReadOnly(&table));
    table.SetReadOnly(true);
    EXPECT_TRUE(IsDataSetReadOnly(&table));
    // A null dataset counts as read-only.
    EXPECT_TRUE(IsDataSetReadOnly(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Databases, BatchDataSets,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(BatchArrays, RecordsComeBackWithNewIdsAndFixedValues)
{
    test::TempSqliteDatabase db;
    InitThreadDU(db.connectionName());
    // A table of its own: the schema's phones table has other columns.
    ASSERT_EQ(test::ExecSql(db.db(), u"create table batch_phones (phone_id integer primary key, kind varchar(5), number varchar(20))"_s), QString());
    ASSERT_EQ(test::ExecSql(db.db(), u"insert into batch_phones values (1, 'w', '111'), (2, 'w', '222')"_s), QString());
    // The counter stands at 100, well clear of the existing ids 1 and 2, so a new id cannot be
    // mistaken for an old one.
    ASSERT_EQ(test::ExecSql(db.db(), u"insert into s_counters (counter_id, counter_value, period) values ('phone_id', 100, '0')"_s), QString());
    TQVTADOClientDataSet phones;
    phones.OpenSQL(u"select * from batch_phones order by phone_id"_s, db.connectionName(), {u"phone_id"_s});
    const QList<TRecordSnapshot> rows = DataSetToVarArray(phones);

    // The dataset still holds the two rows the arrays were taken from. Loading replaces them,
    // which is why the count below is 2 and not 4. Each kind changes from w to m, while the
    // numbers 111 and 222 come back as they were.
    VarArrayToDataSet(phones, rows, u"phone_id"_s, {u"kind"_s, u"m"_s}, u"phone_id"_s);
    ASSERT_EQ(phones.RecordCount(), 2);
    QStringList seen;
    for (phones.First(); !phones.Eof(); phones.Next())
        seen.append(phones.FieldByName(u"kind"_s).AsString() + phones.FieldByName(u"number"_s).AsString());
    EXPECT_EQ(seen, (QStringList{u"m111"_s, u"m222"_s}));
    // The loop has run to Eof with the cursor left on the last row, so this reads the second row's
    // id, two steps on from 100.
    EXPECT_EQ(phones.FieldByName(u"phone_id"_s).AsInteger(), 102) << "ids come from the counter";
    FreeCounterList();
    FreeThreadDU();
}

} // namespace tarn
