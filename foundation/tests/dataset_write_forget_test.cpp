#include <foundation/data/client_dataset.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Twelve tables edited in twelve client datasets, as an owner list's model holds them, on the
// thread's connection; each table starts with one row.
class WriteThenForget : public test::OnBothDatabasesWithDataModule
{
protected:
    static constexpr int kSets = 12;

    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; i < kSets; ++i) {
            const QString table = tableName(i);
            createScratchTable(table, u"id integer primary key, val varchar(20)"_s);
            exec(u"insert into %1 values (1, 'старое')"_s.arg(table));
            auto set = std::make_unique<TQVTADOClientDataSet>();
            set->OpenSQL(u"select id, val from %1 order by id"_s.arg(table), m_db->connectionName(),
                         {u"id"_s});
            m_sets.push_back(std::move(set));
        }
    }

    // Every table back to its one row, every dataset read again.
    void reset()
    {
        for (int i = 0; i < kSets; ++i) {
            exec(u"delete from %1"_s.arg(tableName(i)));
            exec(u"insert into %1 values (1, 'старое')"_s.arg(tableName(i)));
            m_sets[size_t(i)]->Reload();
        }
    }

    static QString tableName(int i) { return u"wf_t%1"_s.arg(i); }

    // One edit, one insert of id 2 and, for the failing case, a row whose key is taken.
    void changeEverySet()
    {
        for (auto &set : m_sets) {
            set->First();
            set->Edit();
            set->FieldByName(u"val"_s).SetValue(u"новое"_s);
            set->Post();
            set->Append();
            set->FieldByName(u"id"_s).SetValue(2);
            set->FieldByName(u"val"_s).SetValue(u"вставка"_s);
            set->Post();
        }
    }

    void injectFailureInto(int index)
    {
        exec(u"insert into %1 values (2, 'занято')"_s.arg(tableName(index)));
    }

    QList<TQVTADOClientDataSet *> sets() const
    {
        QList<TQVTADOClientDataSet *> out;
        for (const auto &set : m_sets)
            out.append(set.get());
        return out;
    }

    QList<TDataSet *> plainSets() const
    {
        QList<TDataSet *> out;
        for (const auto &set : m_sets)
            out.append(set.get());
        return out;
    }

    // "rows/edited/inserted" of every table: what the database holds.
    QStringList stored() const
    {
        QStringList out;
        for (int i = 0; i < kSets; ++i) {
            const QString t = tableName(i);
            out << u"%1/%2/%3"_s.arg(value(u"select count(*) from %1"_s.arg(t)).toInt())
                       .arg(value(u"select count(*) from %1 where val = 'новое'"_s.arg(t)).toInt())
                       .arg(value(u"select count(*) from %1 where val = 'вставка'"_s.arg(t)).toInt());
        }
        return out;
    }

    int pending() const
    {
        int count = 0;
        for (const auto &set : m_sets)
            count += set->ChangeCount();
        return count;
    }

    std::vector<std::unique_ptr<TQVTADOClientDataSet>> m_sets;
};

// Both ways of writing many datasets: a failure in the eleventh leaves the database as it was
// and every change pending, and the retry writes each row once.
TEST_P(WriteThenForget, AFailureInTheEleventhDataSetChangesNothingAndTheRetryWritesOnce)
{
    struct Case
    {
        const char *what;
        bool batch;
    };
    for (const Case c : {Case{"ApplyClientDataSetUpdates", false}, Case{"UpdateBatchDataSets", true}}) {
        SCOPED_TRACE(c.what);
        reset();
        changeEverySet();
        injectFailureInto(10);
        const QStringList before = stored();
        const auto write = [&] {
            if (c.batch)
                UpdateBatchDataSets(plainSets());
            else
                ApplyClientDataSetUpdates(sets());
        };
        EXPECT_THROW(write(), EDatabaseError);
        EXPECT_EQ(stored(), before) << "nothing of the first ten datasets stays written";
        EXPECT_EQ(pending(), 2 * kSets);
        EXPECT_EQ(GetTarnTransaction().Depth(), 0);

        exec(u"delete from %1 where id = 2"_s.arg(tableName(10)));
        write();
        EXPECT_EQ(pending(), 0);
        EXPECT_EQ(stored(), QStringList(kSets, u"2/1/1"_s));
    }
}

// Inside a caller's transaction the logs are cleared only when it commits: a rollback of the
// caller leaves every change pending for the next save.
TEST_P(WriteThenForget, TheCallersTransactionDecidesWhenChangesAreForgotten)
{
    changeEverySet();
    const QStringList before = stored();
    {
        TTransactionScope caller;
        ApplyClientDataSetUpdates(sets());
        EXPECT_EQ(pending(), 2 * kSets) << "written, not forgotten yet";
        // A second save in the same transaction writes nothing twice.
        ApplyClientDataSetUpdates(sets());
        UpdateBatchDataSets(plainSets());
        // The caller fails after the lists were written: its scope rolls back.
    }
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(pending(), 2 * kSets);

    {
        TTransactionScope caller;
        UpdateBatchDataSets(plainSets());
        EXPECT_EQ(pending(), 2 * kSets);
        caller.Commit();
    }
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(stored(), QStringList(kSets, u"2/1/1"_s));
}

// A dataset whose connection is not the thread's would commit outside the unit: refused.
TEST_P(WriteThenForget, ADataSetOnAnotherConnectionIsRefused)
{
    changeEverySet();
    m_sets.front()->SetConnection(u"elsewhere"_s);
    EXPECT_THROW(ApplyClientDataSetUpdates(sets()), Exception);
    m_sets.front()->SetConnection(m_db->connectionName());
    EXPECT_EQ(pending(), 2 * kSets);
}

// Writes of one kind after another in one transaction find the rows written before whatever
// order the dataset holds its rows in (sorted here against the order they were read and added
// in); forgetting them keeps what the write gave back (amounts rounded to their column).
TEST_P(WriteThenForget, WrittenRowsAreKnownInAnyRowOrderAndKeepWhatTheWriteGaveBack)
{
    createScratchTable(u"wf_sorted"_s, u"id integer primary key, amount {decimal(15, 2)}"_s);
    exec(u"insert into wf_sorted values (1, 1), (2, 2), (3, 3)"_s);
    TQVTADOClientDataSet set;
    set.OpenSQL(u"select id, amount from wf_sorted order by id"_s, m_db->connectionName(),
                {u"id"_s});
    ASSERT_TRUE(set.Locate(u"id"_s, 1));
    set.Delete();
    ASSERT_TRUE(set.Locate(u"id"_s, 2));
    set.Edit();
    set.FieldByName(u"amount"_s).SetValue(u"2.125"_s);
    set.Post();
    for (const int id : {4, 5, 6}) {
        set.Append();
        set.FieldByName(u"id"_s).SetValue(id);
        set.FieldByName(u"amount"_s).SetValue(u"%1.555"_s.arg(id));
        set.Post();
    }
    set.SortByField(u"id"_s, true);
    {
        TTransactionScope caller;
        EXPECT_EQ(set.WriteUpdates(-1, {TUpdateStatus::Deleted}), 0);
        EXPECT_EQ(set.WriteUpdates(-1, {TUpdateStatus::Inserted}), 0);
        EXPECT_EQ(set.WriteUpdates(), 0) << "the edit alone is left to write";
        EXPECT_EQ(set.WriteUpdates(), 0) << "nothing is left to write";
        EXPECT_EQ(set.WrittenCount(), 5);
        caller.Commit();
    }
    set.ForgetWrittenUpdates();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(value(u"select count(*) from wf_sorted"_s).toInt(), 5);
    QStringList kept; // the row as read is left out: each database gives its own text
    for (set.First(); !set.Eof(); set.Next()) {
        const QString id = set.FieldByName(u"id"_s).AsString();
        kept << (id == u"3"_s ? id : id + u'=' + set.FieldByName(u"amount"_s).Value().toString());
    }
    EXPECT_EQ(kept.join(u' '), u"6=6.56 5=5.56 4=4.56 3 2=2.13"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, WriteThenForget,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

namespace tarn {

// A column named by a keyword of both databases ("index" of the owner lists' shareholders) is
// written quoted: edits, inserts and deletions of such a table go through.
class KeywordColumns : public test::OnBothDatabasesWithDataModule
{};

TEST_P(KeywordColumns, AreQuotedWhenChangesAreWritten)
{
    createScratchTable(u"kw_rows"_s, u"id integer primary key, \"index\" varchar(10)"_s);
    exec(u"insert into kw_rows values (1, '101000')"_s);
    TQVTADOClientDataSet set;
    set.OpenSQL(u"select id, \"index\" from kw_rows order by id"_s, m_db->connectionName(),
                {u"id"_s});
    set.Edit();
    set.FieldByName(u"index"_s).SetValue(u"190000"_s);
    set.Post();
    set.Append();
    set.FieldByName(u"id"_s).SetValue(2);
    set.FieldByName(u"index"_s).SetValue(u"620000"_s);
    set.Post();
    ApplyClientDataSetUpdates({&set});
    EXPECT_EQ(value(u"select \"index\" from kw_rows where id = 1"_s).toString(), u"190000"_s);
    EXPECT_EQ(value(u"select \"index\" from kw_rows where id = 2"_s).toString(), u"620000"_s);
}

INSTANTIATE_TEST_SUITE_P(Databases, KeywordColumns,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
