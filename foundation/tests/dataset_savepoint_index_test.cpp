/*
 * Exercises the in-memory dataset's save points, named indexes and master-detail links on small
 * hand-made tables. Save points are rolled back over the change log, while indexes are looked up
 * by key as rows are posted, deleted, undone, filtered or written. A link builds on an index: the
 * detail shows the rows its index finds for the key of the master's current row, even when that
 * key is set but not yet posted. Many tests run through a table of cases or steps; a step starts
 * from the state the one before it left, so the order of steps is part of the test.
 */
#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>
#include <memory>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// A change log of three rows: code, name.
class SavePointsAndIndexes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_set.AddField(u"code"_s, TFieldType::String, 20);
        m_set.AddField(u"name"_s, TFieldType::String, 40);
        m_set.AppendRecord({u"A1"_s, u"Первый"_s});
        m_set.AppendRecord({u"B2"_s, u"Второй"_s});
        m_set.AppendRecord({u"C3"_s, u"Третий"_s});
        // Turned on after the three rows are in, so they count as unchanged and the log starts
        // empty: one rename then makes ChangeCount 1.
        m_set.SetCachedUpdates(true);
    }

    // "code:name status" of every row in row order, deleted rows included as the log holds them.
    QStringList rows()
    {
        // The text has two parts: first the pending changes, with the kind as a number, then the
        // rows a walk from First to Eof shows. The walk leaves the cursor at the end, so callers
        // cannot count on its old place.
        QStringList out;
        for (const TRowChange &change : m_set.PendingChanges())
            out << u"%1:%2 %3"_s.arg(change.Values.at(0).toString(), change.Values.at(1).toString())
                       .arg(int(change.Kind));
        m_set.First();
        for (; !m_set.Eof(); m_set.Next())
            out << m_set.FieldByName(u"code"_s).AsString() + u':' +
                       m_set.FieldByName(u"name"_s).AsString();
        return out;
    }

    void rename(const QString &code, const QString &name)
    {
        // Works by code, which must exist. On a miss the assertion leaves this helper only, and
        // the test goes on. Afterwards the cursor stands on the renamed row.
        ASSERT_TRUE(m_set.Locate(u"code"_s, code));
        m_set.Edit();
        m_set.FieldByName(u"name"_s).SetValue(name);
        m_set.Post();
    }

    TMemoryDataSet m_set;
};

TEST_F(SavePointsAndIndexes, RollingBackRestoresRowsValuesAndPendingChanges)
{
    struct Case
    {
        const char *what;
        // Gets the dataset as an argument, so the table can be written before any save point is
        // taken.
        std::function<void(TMemoryDataSet &)> change;
    };
    const Case cases[] = {
        {"an edited row", [](TMemoryDataSet &s) {
             s.Locate(u"code"_s, u"B2"_s);
             s.Edit();
             s.FieldByName(u"name"_s).SetValue(u"Иной"_s);
             s.Post();
         }},
        {"an inserted row", [](TMemoryDataSet &s) { s.AppendRecord({u"D4"_s, u"Новый"_s}); }},
        {"a deleted row", [](TMemoryDataSet &s) {
             s.Locate(u"code"_s, u"A1"_s);
             s.Delete();
         }},
        {"a row edited twice then deleted", [](TMemoryDataSet &s) {
             // C3 already has a pending change from before the save point. The roll-back must
             // therefore bring back that change and not the row's first values. After the second
             // post the cursor is still on C3, so that is the row deleted.
             for (const QString &name : {u"x"_s, u"y"_s}) {
                 s.Locate(u"code"_s, u"C3"_s);
                 s.Edit();
                 s.FieldByName(u"name"_s).SetValue(name);
                 s.Post();
             }
             s.Delete();
         }},
        {"an edit left unposted", [](TMemoryDataSet &s) {
             // The dataset is still in Edit when the roll-back comes; the typed text must appear
             // neither in the rows nor in the change count.
             s.First();
             s.Edit();
             s.FieldByName(u"name"_s).SetValue(u"не сохранено"_s);
         }},
    };
    // Already pending before the save point: must stay pending as it was.
    rename(u"C3"_s, u"До точки"_s);
    // Taken after the rename, so it holds one pending change; that is why the count must be 1
    // after each case.
    const QStringList before = rows();
    for (const Case &c : cases) {
        // The cases share one dataset: each relies on the roll-back before it. Save points of
        // earlier passes stay in place, so later cases run inside outer ones.
        const int point = m_set.SavePoint();
        c.change(m_set);
        m_set.RollBackToSavePoint(point);
        EXPECT_EQ(rows(), before) << c.what;
        EXPECT_EQ(m_set.ChangeCount(), 1) << c.what;
    }
}

TEST_F(SavePointsAndIndexes, NestedSavePointsRollBackInLayers)
{
    const int outer = m_set.SavePoint();
    rename(u"A1"_s, u"один"_s);
    // The state between the two layers: one rename is done, and it must survive a roll-back to the
    // inner point.
    const QStringList atInner = rows();
    const int inner = m_set.SavePoint();
    rename(u"A1"_s, u"два"_s);
    rename(u"B2"_s, u"два"_s);
    m_set.AppendRecord({u"E5"_s, u"Пятый"_s});

    m_set.RollBackToSavePoint(inner);
    EXPECT_EQ(rows(), atInner);
    // The save point stays usable after a roll-back to it.
    rename(u"C3"_s, u"снова"_s);
    m_set.RollBackToSavePoint(inner);
    EXPECT_EQ(rows(), atInner);

    // Undoes both layers at once, the first rename included. The outer point itself remains, which
    // leaves a count of 1, and the number of the inner one is no longer accepted.
    m_set.RollBackToSavePoint(outer);
    EXPECT_EQ(m_set.ChangeCount(), 0);
    EXPECT_EQ(m_set.SavePointCount(), 1);
    EXPECT_THROW(m_set.RollBackToSavePoint(inner), EDatabaseError) << "later ones are dropped";

    // Applying drops the save points even though the log is empty by now, so there is no rolling
    // back past an apply.
    m_set.ApplyUpdates();
    EXPECT_EQ(m_set.SavePointCount(), 0);
    EXPECT_THROW(m_set.RollBackToSavePoint(outer), EDatabaseError);
}

TEST_F(SavePointsAndIndexes, IndexFindsByKeyAndFollowsChanges)
{
    // The first index ignores case and outer spaces. The second has two key fields and no options,
    // so its key is a list in the same order and must match exactly.
    m_set.AddIndex(u"byCode"_s, u"code"_s, {.CaseInsensitive = true, .Trimmed = true});
    m_set.AddIndex(u"exact"_s, u"code;name"_s);

    struct Case
    {
        const char *index;
        QVariant key;
        QString expectedName; // empty: not found
    };
    // A key matches whole values: "B" does not find "B2". In the exact index "a1" misses because
    // case counts, and a null name does not stand for any name.
    const Case found[] = {
        {"byCode", u"b2"_s, u"Второй"_s},
        {"byCode", u"  C3 "_s, u"Третий"_s},
        {"byCode", u"B"_s, {}},
        {"exact", QVariantList{u"A1"_s, u"Первый"_s}, u"Первый"_s},
        {"exact", QVariantList{u"a1"_s, u"Первый"_s}, {}},
        {"exact", QVariantList{u"A1"_s, QVariant()}, {}},
    };
    for (const Case &c : found) {
        // Puts the cursor on C3 before each lookup, so after a miss it can be seen not to have
        // moved.
        m_set.Last();
        const bool hit = m_set.FindKey(QString::fromLatin1(c.index), c.key);
        EXPECT_EQ(hit, !c.expectedName.isEmpty()) << c.index << c.key.toString().toStdString();
        if (hit)
            EXPECT_EQ(m_set.FieldByName(u"name"_s).AsString(), c.expectedName);
        else
            EXPECT_EQ(m_set.FieldByName(u"code"_s).AsString(), u"C3"_s) << "the cursor stays";
    }

    // Posts, inserts and deletions are followed without building the index again.
    rename(u"B2"_s, u"Переименован"_s);
    // The name is part of this index's key, so the rename must add the new key and take away the
    // old one.
    EXPECT_TRUE(m_set.FindKey(u"exact"_s, QVariantList{u"B2"_s, u"Переименован"_s}));
    EXPECT_FALSE(m_set.FindKey(u"exact"_s, QVariantList{u"B2"_s, u"Второй"_s}));
    // Folded and trimmed, this code gives the same key as "A1", so the key now belongs to two
    // rows, the older one first.
    m_set.AppendRecord({u" a1"_s, u"Двойник"_s});
    const QList<TBookmark> twins = m_set.FindKeyRecords(u"byCode"_s, u"A1"_s);
    ASSERT_EQ(twins.size(), 2);
    EXPECT_EQ(m_set.BookmarkValue(twins.at(0), 1).toString(), u"Первый"_s) << "row order";
    // Locate goes to the original row, so the delete takes that one and leaves the newer twin to
    // answer for the key.
    m_set.Locate(u"code"_s, u"A1"_s);
    m_set.Delete();
    EXPECT_EQ(m_set.FindKeyRecords(u"byCode"_s, u"a1"_s).size(), 1);
    EXPECT_TRUE(m_set.FindKey(u"byCode"_s, u"A1"_s));
    EXPECT_EQ(m_set.FieldByName(u"name"_s).AsString(), u"Двойник"_s);

    // Bulk changes (cancelling every change) are seen too.
    m_set.CancelUpdates();
    // The cancel undid the rename, the added twin and the delete together: the old name is found
    // again, and the one row left under "a1" is the original.
    EXPECT_TRUE(m_set.FindKey(u"exact"_s, QVariantList{u"B2"_s, u"Второй"_s}));
    EXPECT_EQ(m_set.FindKeyRecords(u"byCode"_s, u"a1"_s).size(), 1);

    // A filtered-out row is not moved to, but is found without moving.
    m_set.SetOnFilterRecord(
        [](TDataSet &s) { return s.FieldByName(u"code"_s).AsString() != u"C3"_s; });
    m_set.SetFiltered(true);
    // FindKey has to put the cursor on the row, which a hidden row does not allow; FindKeyRecords
    // just returns bookmarks, so it can report the row.
    EXPECT_FALSE(m_set.FindKey(u"byCode"_s, u"c3"_s));
    EXPECT_EQ(m_set.FindKeyRecords(u"byCode"_s, u"c3"_s).size(), 1);

    EXPECT_THROW(m_set.FindKey(u"none"_s, u"A1"_s), EDatabaseError);
    // A wrong field name is accepted when the index is added; the error comes with the first
    // lookup.
    m_set.AddIndex(u"bad"_s, u"missing"_s);
    EXPECT_THROW(m_set.FindKey(u"bad"_s, u"A1"_s), EDatabaseError);
}

TEST_F(SavePointsAndIndexes, IndexSeesRowsBackAfterARollBack)
{
    m_set.AddIndex(u"byCode"_s, u"code"_s);
    // This lookup also puts the cursor on A1, and the delete below depends on that.
    EXPECT_TRUE(m_set.FindKey(u"byCode"_s, u"A1"_s));
    const int point = m_set.SavePoint();
    m_set.Delete();
    m_set.AppendRecord({u"Z9"_s, u"Последний"_s});
    // Checked before the roll-back, so that the index has taken in the delete and must then take
    // in its undoing.
    EXPECT_FALSE(m_set.FindKey(u"byCode"_s, u"A1"_s));
    m_set.RollBackToSavePoint(point);
    EXPECT_TRUE(m_set.FindKey(u"byCode"_s, u"A1"_s));
    EXPECT_FALSE(m_set.FindKey(u"byCode"_s, u"Z9"_s));
}

} // namespace tarn

namespace tarn {

// Register lists and their shareholders, linked through the detail's index on the list key.
TEST(MasterDetail, TheDetailShowsTheMastersRangeAndFillsItsLink)
{
    TMemoryDataSet lists;
    lists.AddField(u"ol_register_id"_s, TFieldType::Integer);
    TMemoryDataSet holders;
    holders.AddField(u"ol_shareholder_id"_s, TFieldType::Integer);
    holders.AddField(u"ol_register_id"_s, TFieldType::Integer);
    for (const int id : {1, 2, 3})
        lists.AppendRecord({id});
    // The rows of the two lists alternate, so a range is gathered through the index and is not a
    // block of neighbouring rows.
    for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 1}, {20, 2}, {11, 1}, {21, 2}})
        holders.AppendRecord(row);
    lists.SetCachedUpdates(true);
    holders.SetCachedUpdates(true);
    // An index that starts with the same field but goes on with another. The link is still refused
    // when the index it names does not exist.
    holders.AddIndex(u"foren_key"_s, u"ol_register_id;ol_shareholder_id"_s);
    EXPECT_THROW(holders.SetMasterLink(&lists, u"ol_register_id"_s, u"none"_s), EDatabaseError);
    holders.AddIndex(u"link"_s, u"ol_register_id"_s);
    holders.SetMasterLink(&lists, u"ol_register_id"_s, u"link"_s);

    // Reads by row number, so looking at the range does not move the detail's cursor.
    const auto visible = [&holders] {
        QList<int> ids;
        for (int row = 0; row < holders.RecordCount(); ++row)
            ids << holders.RowValue(row, 0).toInt();
        return ids;
    };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QList<int> expected;
    };
    const Step steps[] = {
        {"first list", [&] { lists.First(); }, {10, 11}},
        {"second list", [&] { lists.Next(); }, {20, 21}},
        {"a list without shareholders", [&] { lists.Next(); }, {}},
        {"a shareholder added to it gets the link",
         [&] {
             // Only the holder's own id is set here; the link field is filled from the master's
             // current key, 3.
             holders.Append();
             holders.FieldByName(u"ol_shareholder_id"_s).SetValue(30);
             holders.Post();
         },
         {30}},
        {"back on the first list", [&] { lists.First(); }, {10, 11}},
        {"the list's key edited",
         [&] {
             // A key that is set but not posted already moves the detail: 2 brings up holders 20
             // and 21.
             lists.Edit();
             lists.FieldByName(u"ol_register_id"_s).SetValue(2);
         },
         {20, 21}},
        {"the edit cancelled: back on the list's own", [&] { lists.Cancel(); }, {10, 11}},
        {"a deleted shareholder leaves the range",
         [&] {
             // First means the first row of the range, holder 10, so 11 is left.
             holders.First();
             holders.Delete();
         },
         {11}},
        {"a new list, its key set as it is made",
         [&] {
             // The new row goes in at the end. After the cancel the master therefore stands on
             // list 3, the row before it, and not on list 1 where it was.
             lists.Append();
             lists.FieldByName(u"ol_register_id"_s).SetValue(3);
         },
         {30}},
        {"cancelled: back on the list before", [&] { lists.Cancel(); }, {30}},
        {"unlinked: every row left", [&] { holders.SetMasterLink(nullptr, {}, {}); }, {20, 11, 21, 30}},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(visible(), step.expected) << step.what;
    }
    // With the link gone the whole set can be searched, and holder 30 shows the key that the link,
    // not the step, gave it.
    ASSERT_TRUE(holders.Locate(u"ol_shareholder_id"_s, 30));
    EXPECT_EQ(holders.FieldByName(u"ol_register_id"_s).AsInteger(), 3);

    // An empty master shows nothing.
    holders.SetMasterLink(&lists, u"ol_register_id"_s, u"link"_s);
    // Closing and opening leaves this master without rows. With no current row there is no key,
    // and the detail must then show nothing instead of everything.
    lists.Close();
    lists.Open();
    EXPECT_EQ(visible(), QList<int>{});
}

namespace {

// A source whose columns change between openings, as a query whose text was changed does.
class TReshapedSource : public TDataSet
{
public:
    // Columns for the next opening. Like Rows, they are read in InternalOpen, so a change while
    // the set is open shows after it is closed and opened again.
    QList<TFieldDef> Defs;
    QList<QList<QVariant>> Rows;

    // Opens (again) with these columns and rows.
    void Reopen(QList<TFieldDef> defs, QList<QList<QVariant>> rows)
    {
        // The set is closed first because the new columns and rows are taken in on opening.
        Close();
        Defs = std::move(defs);
        Rows = std::move(rows);
        Open();
    }

protected:
    // Runs as part of Open. BeginFetch is told the number of columns before a row is appended, so
    // no row may hold more values than Defs has columns.
    QList<TFieldDef> InternalOpen() override
    {
        BeginFetch(int(Defs.size()));
        for (const QList<QVariant> &row : Rows) {
            QVariant *values = AppendFetchedRow();
            for (qsizetype i = 0; i < row.size(); ++i)
                values[i] = row.at(i);
        }
        return Defs;
    }
};

// The first column of the rows the dataset shows, as integers.
QList<int> firstColumnInts(const TDataSet &set)
{
    // Reads by row number over the shown rows, so filters and links count and the cursor stays
    // put.
    QList<int> ids;
    for (int row = 0; row < set.RecordCount(); ++row)
        ids << set.RowValue(row, 0).toInt();
    return ids;
}

TFieldDef columnDef(const QString &name, TFieldType type)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    return def;
}

} // namespace

// The link finds the master's key by name again when the master's columns are made anew.
TEST(MasterDetail, TheLinkFollowsTheMastersKeyAfterItsColumnsMoved)
{
    TReshapedSource lists;
    lists.SetCachedUpdates(true);
    lists.Reopen({columnDef(u"list_id"_s, TFieldType::Integer), columnDef(u"title"_s, TFieldType::String)},
                 {{1, u"Первый"_s}, {2, u"Второй"_s}});
    TMemoryDataSet holders;
    holders.AddField(u"holder_id"_s, TFieldType::Integer);
    holders.AddField(u"list_id"_s, TFieldType::Integer);
    for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 1}, {20, 2}, {11, 1}})
        holders.AppendRecord(row);
    holders.AddIndex(u"link"_s, u"list_id"_s);
    // Spaces around the field name and its case do not matter to the link.
    holders.SetMasterLink(&lists, u" LIST_ID "_s, u"link"_s);
    const auto visible = [&holders] {
        QList<int> ids;
        for (int row = 0; row < holders.RecordCount(); ++row)
            ids << holders.RowValue(row, 0).toInt();
        return ids;
    };
    // The detail takes up the master's row as soon as it is linked, without waiting for a move.
    EXPECT_EQ(visible(), (QList<int>{10, 11}));

    // The key column moves behind another one of the same type.
    lists.Reopen({columnDef(u"rank"_s, TFieldType::Integer), columnDef(u"List_ID"_s, TFieldType::Integer)},
                 {{1, 2}, {2, 1}});
    // The key is now column 1. A link that kept the old position would read the rank, 1, and show
    // holders 10 and 11.
    EXPECT_EQ(visible(), QList<int>{20}) << "the first row's key is 2, not its rank 1";
    lists.Next();
    EXPECT_EQ(visible(), (QList<int>{10, 11}));

    // Only a value set on the key moves the detail.
    lists.Edit();
    lists.FieldByName(u"rank"_s).SetValue(2);
    EXPECT_EQ(visible(), (QList<int>{10, 11}));
    // Setting the key works before any post: 2 brings up holder 20 while the master is still in
    // Edit.
    lists.FieldByName(u"list_id"_s).SetValue(2);
    EXPECT_EQ(visible(), QList<int>{20});
    lists.Cancel();
}

// A master's move resets and scrolls its detail only when the detail's rows change: a new
// master row makes the detail follow twice (to the row, then to its key), and from an empty
// range to an empty one nothing moves.
TEST(MasterDetail, TheDetailMovesOnlyWhenItsRangeChanges)
{
    TMemoryDataSet lists;
    lists.AddField(u"list_id"_s, TFieldType::Integer);
    for (const int id : {1, 2, 3})
        lists.AppendRecord({id});
    TMemoryDataSet holders;
    holders.AddField(u"holder_id"_s, TFieldType::Integer);
    holders.AddField(u"list_id"_s, TFieldType::Integer);
    // Both holders belong to list 1, so lists 2 and 3 have empty ranges and moving between them
    // can be tested.
    for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 1}, {11, 1}})
        holders.AppendRecord(row);
    lists.SetCachedUpdates(true);
    holders.SetCachedUpdates(true);
    holders.AddIndex(u"link"_s, u"list_id"_s);
    holders.SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    // A scroll and a reset both count as a move. The steps compare the sum before and after, so
    // they fix whether something moved, not how often.
    int scrolls = 0;
    int resets = 0;
    holders.AfterScroll = [&scrolls](TDataSet &) { ++scrolls; };
    QObject::connect(&holders, &TDataSet::layoutReset, [&resets] { ++resets; });
    const auto visible = [&holders] { return firstColumnInts(holders); };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QList<int> expected;
        bool moved;
    };
    const Step steps[] = {
        {"first list", [&] { lists.First(); }, {10, 11}, true},
        {"a list without holders", [&] { lists.Next(); }, {}, true},
        {"another one", [&] { lists.Next(); }, {}, false},
        {"a new list given its key",
         [&] {
             // The new row first has no key and then key 4, and neither has holders: the detail
             // goes from empty to empty and must stay still, through the post as well.
             lists.Append();
             lists.FieldByName(u"list_id"_s).SetValue(4);
             lists.Post();
         },
         {},
         false},
        {"a holder added to it",
         [&] {
             // The holder gets key 4 from the link, so it falls into the range being shown and
             // makes it one row long.
             holders.Append();
             holders.FieldByName(u"holder_id"_s).SetValue(40);
             holders.Post();
         },
         {40},
         true},
        {"back on the first list", [&] { lists.First(); }, {10, 11}, true},
        {"the last list", [&] { lists.Last(); }, {40}, true},
        {"a new list given the first one's key",
         [&] {
             // Without a key the new row shows nothing; with key 1 it shows the holders of the
             // first list. Cancelling leaves the master on list 4, the last one, with holder 40.
             lists.Append();
             lists.FieldByName(u"list_id"_s).SetValue(1);
         },
         {10, 11},
         true},
        {"cancelled", [&] { lists.Cancel(); }, {40}, true},
    };
    for (const Step &step : steps) {
        const int before = scrolls + resets;
        step.act();
        EXPECT_EQ(visible(), step.expected) << step.what;
        EXPECT_EQ(scrolls + resets > before, step.moved) << step.what;
        // A changed range starts on its first row; an empty one has no current row, which is -1.
        EXPECT_EQ(holders.CurrentRow(), step.expected.isEmpty() ? -1 : 0) << step.what;
        // An empty range is at its beginning and its end at once, so loops that run until Eof do
        // not start.
        if (step.expected.isEmpty()) {
            EXPECT_TRUE(holders.Bof() && holders.Eof()) << step.what;
        }
    }
}

// The master tells its details of a value set on their key directly: a detail destroyed or
// linked elsewhere is no longer told, and none is while the master's controls are disabled.
TEST(MasterDetail, OnlyLinkedDetailsFollowAValueSetOnTheKey)
{
    TMemoryDataSet lists;
    lists.AddField(u"list_id"_s, TFieldType::Integer);
    for (const int id : {1, 2})
        lists.AppendRecord({id});
    lists.SetCachedUpdates(true);
    // Holder 10 belongs to list 1 and holder 20 to list 2, so the current holder's id tells which
    // key a detail follows.
    const auto makeDetail = [](TMemoryDataSet &set) {
        set.AddField(u"holder_id"_s, TFieldType::Integer);
        set.AddField(u"list_id"_s, TFieldType::Integer);
        for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 1}, {20, 2}})
            set.AppendRecord(row);
        set.AddIndex(u"link"_s, u"list_id"_s);
    };
    TMemoryDataSet kept;
    makeDetail(kept);
    kept.SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    // A second master with the single key 1: a detail linked to it stays on holder 10 whatever
    // happens to the first master.
    TMemoryDataSet other;
    other.AddField(u"list_id"_s, TFieldType::Integer);
    other.AppendRecord({1});
    {
        // Destroyed at the closing brace while still linked. Its end must take it off the master,
        // or the value set below would reach a dead object.
        auto gone = std::make_unique<TMemoryDataSet>();
        makeDetail(*gone);
        gone->SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    }
    TMemoryDataSet moved;
    makeDetail(moved);
    moved.SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    // The second link takes the place of the first without an unlink in between, and the old
    // master must forget this detail.
    moved.SetMasterLink(&other, u"list_id"_s, u"link"_s);
    lists.First();
    // Both details start on holder 10, so a detail that wrongly follows the change to 2 would show
    // 20.
    ASSERT_EQ(kept.FieldByName(u"holder_id"_s).AsInteger(), 10);
    ASSERT_EQ(moved.FieldByName(u"holder_id"_s).AsInteger(), 10);

    lists.Edit();
    lists.FieldByName(u"list_id"_s).SetValue(2); // the destroyed detail is not touched
    EXPECT_EQ(kept.FieldByName(u"holder_id"_s).AsInteger(), 20);
    EXPECT_EQ(moved.FieldByName(u"holder_id"_s).AsInteger(), 10) << "it follows its new master";
    lists.DisableControls();
    // The master is still in Edit and its key goes from 2 back to 1, but the detail must wait and
    // stays on holder 20.
    lists.FieldByName(u"list_id"_s).SetValue(1);
    EXPECT_EQ(kept.FieldByName(u"holder_id"_s).AsInteger(), 20) << "controls disabled";
    lists.EnableControls();
    // The cancel brings back the row's own key, 1, and the detail ends on holder 10 again.
    lists.Cancel();
    EXPECT_EQ(kept.FieldByName(u"holder_id"_s).AsInteger(), 10);
}

// A value set on the master reaches exactly the details whose key holds it, however the links
// and the master's columns changed since the last value set.
TEST(MasterDetail, AValueSetFollowsTheLinksAndColumnsOfNow)
{
    TReshapedSource lists;
    lists.SetCachedUpdates(true);
    lists.Reopen({columnDef(u"list_id"_s, TFieldType::Integer), columnDef(u"title"_s, TFieldType::String)},
                 {{1, u"A"_s}, {2, u"B"_s}});
    // The name and type of the link column are parameters, so two details can hang on different
    // fields of one master.
    const auto makeDetail = [](TMemoryDataSet &set, const QString &link, TFieldType type,
                               const QList<QList<QVariant>> &rows) {
        set.AddField(u"holder_id"_s, TFieldType::Integer);
        set.AddField(link, type);
        for (const QList<QVariant> &row : rows)
            set.AppendRecord(row);
        set.AddIndex(u"link"_s, link);
    };
    TMemoryDataSet byId;
    makeDetail(byId, u"list_id"_s, TFieldType::Integer, {{10, 1}, {20, 2}});
    byId.SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    // Not linked yet, so until a step links it both its rows are shown.
    TMemoryDataSet byTitle;
    makeDetail(byTitle, u"title"_s, TFieldType::String, {{30, u"A"_s}, {40, u"B"_s}});
    // Starts an edit only from Browse: steps that follow one another set their values within the
    // same unposted edit.
    const auto set = [&lists](const QString &field, const QVariant &value) {
        if (lists.State() == TDataSetState::Browse)
            lists.Edit();
        lists.FieldByName(field).SetValue(value);
    };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QList<int> byId;
        QList<int> byTitle;
    };
    // The title is set to "B" before the second detail is linked, so linking must read the
    // unposted value and show holder 40. A later value on the title moves that detail alone, and
    // after it is unlinked none.
    const Step steps[] = {
        {"a value on no key", [&] { set(u"title"_s, u"B"_s); }, {10}, {30, 40}},
        {"a second detail linked on it",
         [&] { byTitle.SetMasterLink(&lists, u"title"_s, u"link"_s); },
         {10},
         {40}},
        {"the same field set again", [&] { set(u"title"_s, u"A"_s); }, {10}, {30}},
        {"the key of the first", [&] { set(u"list_id"_s, 2); }, {20}, {30}},
        {"the second unlinked", [&] { byTitle.SetMasterLink(nullptr, {}, {}); }, {20}, {30, 40}},
        {"no longer followed", [&] { set(u"title"_s, u"B"_s); }, {20}, {30, 40}},
        {"the columns swapped",
         [&] {
             // Drops the open edit before the columns are changed. Afterwards the title stands
             // where the key was, so a remembered position would make a new title move the first
             // detail.
             lists.Cancel();
             lists.Reopen({columnDef(u"title"_s, TFieldType::String),
                           columnDef(u"list_id"_s, TFieldType::Integer)},
                          {{u"A"_s, 1}, {u"B"_s, 2}});
         },
         {10},
         {30, 40}},
        {"the key in its new place", [&] { set(u"list_id"_s, 2); }, {20}, {30, 40}},
        {"the field now first is no key", [&] { set(u"title"_s, u"B"_s); }, {20}, {30, 40}},
    };
    for (const Step &step : steps) {
        step.act();
        // Both details are checked after each step, so a value that reaches the wrong one is
        // noticed.
        EXPECT_EQ(firstColumnInts(byId), step.byId) << step.what;
        EXPECT_EQ(firstColumnInts(byTitle), step.byTitle) << step.what;
    }
    lists.Cancel();
}

// FindField answers as a case-blind walk over the fields does (the first of equal names),
// through every change of the fields.
TEST(DataSetFields, FindFieldAnswersAsACaseBlindWalk)
{
    TReshapedSource set;
    // Without regard to case the second and third names are equal, and a lookup must give the
    // second, index 1.
    set.Defs = {columnDef(u"ok"_s, TFieldType::String), columnDef(u"Person_Code"_s, TFieldType::String),
                columnDef(u"PERSON_code"_s, TFieldType::String), columnDef(u"x-y"_s, TFieldType::String)};
    set.Open();
    // A name with the index it must give, or -1 for none. A trailing space makes the name a
    // different one here, while the master link trims the names it is given.
    const std::pair<QString, int> lookups[] = {
        {u"OK"_s, 0},          {u"o\u212A"_s, 0}, // Qt folds the Kelvin sign to k
        {u"person_code"_s, 1}, {u"X-Y"_s, 3},
        {u"person_code "_s, -1}, {u""_s, -1}, {u"missing"_s, -1},
    };
    const auto check = [&set](const std::pair<QString, int> &lookup) {
        // A name that is not found gives a null pointer, which counts as -1.
        const TField *field = set.FindField(lookup.first);
        EXPECT_EQ(field ? field->Index() : -1, lookup.second) << lookup.first.toStdString();
    };
    for (const auto &lookup : lookups)
        check(lookup);

    // Renamed on reopening (same columns otherwise), then made anew with a name beyond ASCII.
    set.Close();
    // Only the case of two names changes, so the same lookups must give the same answers after
    // reopening.
    set.Defs[0].Name = u"OK"_s;
    set.Defs[3].Name = u"X-Y"_s;
    set.Open();
    for (const auto &lookup : lookups)
        check(lookup);
    set.Close();
    // Case is folded for Cyrillic too. The old name "ok" must now be missing, which shows that no
    // answer from the former columns is kept.
    set.Defs = {columnDef(u"Имя"_s, TFieldType::String), columnDef(u"id"_s, TFieldType::Integer)};
    set.Open();
    for (const std::pair<QString, int> &lookup :
         {std::pair{u"ИМЯ"_s, 0}, std::pair{u"ID"_s, 1}, std::pair{u"ok"_s, -1}})
        check(lookup);
}

// A key is its values' texts: an integer finds the text it writes and no other spelling of it,
// whatever type the field or the key has.
TEST(IndexKeys, CompareAsTheValuesTexts)
{
    TMemoryDataSet set;
    set.AddField(u"id"_s, TFieldType::Integer);
    set.AddField(u"code"_s, TFieldType::String, 30);
    set.AddField(u"n"_s, TFieldType::Largeint);
    set.AddField(u"f"_s, TFieldType::Float);
    // The largest 64-bit integer ends in 807. The fifth row's code is one higher, so as a text it
    // differs from the number in the same row.
    const qlonglong top = std::numeric_limits<qlonglong>::max();
    // The codes are close spellings: "5", "05" and " 5" are three texts, and "-0" is not "0".
    // Nulls in the number columns are there to be looked up, and the last code is empty but not
    // null.
    const QList<QList<QVariant>> rows = {
        {1, u"5"_s, 5, 5.0},
        {2, u"05"_s, -5, 0.5},
        {3, u" 5"_s, QVariant(), 50.0},
        {4, u"-0"_s, 0, -2.0},
        {5, u"9223372036854775808"_s, top, QVariant()},
        {6, u"-9223372036854775808"_s, std::numeric_limits<qlonglong>::min(), 1e20},
        {7, u""_s, 7, 7.0},
    };
    for (const QList<QVariant> &row : rows)
        set.AppendRecord(row);
    set.AddIndex(u"code"_s, u"code"_s);
    set.AddIndex(u"trimmed"_s, u"code"_s, {.CaseInsensitive = true, .Trimmed = true});
    set.AddIndex(u"n"_s, u"n"_s);
    set.AddIndex(u"f"_s, u"f"_s);
    // The number comes first and the code second, so keys for this index are lists in that order.
    set.AddIndex(u"pair"_s, u"n;code"_s);

    struct Case
    {
        const char *index;
        QVariant key;
        QList<int> ids;
    };
    // The key is turned into text and compared with the field's text. The float 5.0 writes "5" and
    // finds row 1, while "05" finds row 2 only. The number 0 misses the code "-0". Null and empty
    // text are different keys: in n, null finds row 3 and the empty text nothing. In the pair
    // index, -5 with "5" misses because the code beside -5 is "05".
    const Case cases[] = {
        {"code", 5, {1}},
        {"code", qlonglong(5), {1}},
        {"code", u"5"_s, {1}},
        {"code", 5.0, {1}},
        {"code", u"05"_s, {2}},
        {"code", u"+5"_s, {}},
        {"code", u"-0"_s, {4}},
        {"code", 0, {}},
        {"code", u"9223372036854775808"_s, {5}},
        {"code", top, {}},
        {"code", std::numeric_limits<qlonglong>::min(), {6}},
        {"code", u""_s, {7}},
        {"code", QVariant(), {}},
        {"trimmed", 5, {1, 3}},
        {"trimmed", u" 5 "_s, {1, 3}},
        {"trimmed", u"-0"_s, {4}},
        {"n", u"5"_s, {1}},
        {"n", u"-5"_s, {2}},
        {"n", u"05"_s, {}},
        {"n", u"0"_s, {4}},
        {"n", u"-0"_s, {}},
        {"n", 5.0, {1}},
        {"n", QVariant(), {3}},
        {"n", u""_s, {}},
        {"n", u"9223372036854775807"_s, {5}},
        {"f", 5, {1}},
        {"f", u"0.5"_s, {2}},
        {"f", 50, {3}},
        {"f", u"-2"_s, {4}},
        {"f", QVariant(), {5}},
        {"f", QVariant(1e20).toString(), {6}},
        {"pair", QVariantList{5, u"5"_s}, {1}},
        {"pair", QVariantList{u"5"_s, 5}, {1}},
        {"pair", QVariantList{QVariant(), u" 5"_s}, {3}},
        {"pair", QVariantList{u"-5"_s, u"5"_s}, {}},
    };
    for (const Case &c : cases) {
        QList<int> ids;
        // Collects all rows with the key, not just the first, so the expected ids are in row
        // order: 1 and 3 for a trimmed 5.
        for (const TBookmark bookmark : set.FindKeyRecords(QString::fromLatin1(c.index), c.key))
            ids << set.BookmarkValue(bookmark, 0).toInt();
        // The type is named as well, since keys of different types can print the same text.
        EXPECT_EQ(ids, c.ids) << c.index << " " << c.key.toString().toStdString() << " "
                              << c.key.typeName();
    }
}

namespace {

// Keeps its rows and gives each inserted row the next key of its own, as a database
// sequence does when the row is written.
class TKeyGivingSet : public TMemoryDataSet
{
public:
    // Starts far above the keys 1 and 2 of the starting rows, so a given key is easy to tell.
    int NextKey = 100;

protected:
    // The key is put into the change itself, and the dataset takes it over into the row. A row
    // that brings its own key keeps it, and edits and deletes pass unchanged.
    void WriteChange(TRowChange &change) override
    {
        if (change.Kind == TUpdateStatus::Inserted && change.Values.at(0).isNull())
            change.Values[0] = NextKey++;
    }
};

} // namespace

// Keys the source gives back when changes are written are found by the index and followed by
// a detail, also when rows deleted in the same write move the rows after them.
TEST(IndexKeys, FollowTheKeysAWriteGaveBack)
{
    TKeyGivingSet lists;
    lists.AddField(u"list_id"_s, TFieldType::Integer);
    lists.AddField(u"title"_s, TFieldType::String, 20);
    TMemoryDataSet holders;
    holders.AddField(u"holder_id"_s, TFieldType::Integer);
    holders.AddField(u"list_id"_s, TFieldType::Integer);
    // These holders already name the keys 100 to 102, which no list has yet. They appear in the
    // detail once a write has given a list that key.
    for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 100}, {11, 101}, {12, 102}})
        holders.AppendRecord(row);
    holders.AddIndex(u"link"_s, u"list_id"_s);
    lists.AppendRecord({1, u"a"_s});
    lists.AppendRecord({2, u"b"_s});
    lists.SetCachedUpdates(true);
    // One index is on the column the write fills in, the other on a column it leaves alone, whose
    // rows may still move.
    lists.AddIndex(u"key"_s, u"list_id"_s);
    lists.AddIndex(u"title"_s, u"title"_s);
    holders.SetMasterLink(&lists, u"list_id"_s, u"link"_s);

    // Joins the titles in row order; a key without rows gives an empty text.
    const auto found = [&lists](const QVariant &key) {
        QStringList titles;
        for (const TBookmark bookmark : lists.FindKeyRecords(u"key"_s, key))
            titles << lists.BookmarkValue(bookmark, 1).toString();
        return titles.join(u',');
    };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        QList<std::pair<QVariant, QString>> keys; // key: titles the index finds
        QList<int> holders;                       // the detail's rows on the current list
    };
    const Step steps[] = {
        {"two lists without keys",
         [&] {
             // Two rows without a key share the null key, so it finds both, and the detail has
             // nothing to show. The cursor ends on the last one added.
             lists.AppendRecord({QVariant(), u"c"_s});
             lists.AppendRecord({QVariant(), u"d"_s});
         },
         {{QVariant(), u"c,d"_s}, {100, u""_s}},
         {}},
        {"written: each has its key",
         [&] { lists.ApplyUpdates(); },
         {{QVariant(), u""_s}, {100, u"c"_s}, {101, u"d"_s}, {1, u"a"_s}},
         {11}},
        {"the first deleted and one more added, written together",
         [&] {
             // When this is written, the deleted row goes and the others move up one place, while
             // the new row gets 102. Both the index and the detail must cope with the two changes
             // together.
             lists.First();
             lists.Delete();
             lists.AppendRecord({QVariant(), u"e"_s});
             lists.ApplyUpdates();
         },
         {{1, u""_s}, {2, u"b"_s}, {100, u"c"_s}, {102, u"e"_s}, {QVariant(), u""_s}},
         {12}},
        {"on the list written first", [&] { lists.Locate(u"title"_s, u"c"_s); }, {}, {10}},
    };
    for (const Step &step : steps) {
        step.act();
        // A step may list no keys and then checks the detail only.
        for (const auto &[key, titles] : step.keys)
            EXPECT_EQ(found(key), titles) << step.what << " " << key.toString().toStdString();
        EXPECT_EQ(firstColumnInts(holders), step.holders) << step.what;
    }
    // The title index was not touched by the new keys, but its rows moved when the first was
    // deleted; "d" must still be found exactly once.
    EXPECT_EQ(lists.FindKeyRecords(u"title"_s, u"d"_s).size(), 1);
}

// The link finds its index by name again when indexes are added, replaced or deleted.
TEST(MasterDetail, TheLinkUsesTheIndexOfItsNameNow)
{
    TMemoryDataSet lists;
    lists.AddField(u"list_id"_s, TFieldType::Integer);
    for (const int id : {1, 2})
        lists.AppendRecord({id});
    TMemoryDataSet holders;
    holders.AddField(u"holder_id"_s, TFieldType::Integer);
    holders.AddField(u"list_id"_s, TFieldType::Integer);
    holders.AddField(u"other_id"_s, TFieldType::Integer);
    // The two key columns differ on purpose: list 1 has holders 10 and 11 by list_id, but 20 and
    // 11 by other_id. The rows shown therefore tell which index the link uses.
    for (const QList<QVariant> &row : QList<QList<QVariant>>{{10, 1, 2}, {20, 2, 1}, {11, 1, 1}})
        holders.AppendRecord(row);
    holders.AddIndex(u"link"_s, u"list_id"_s);
    holders.SetMasterLink(&lists, u"list_id"_s, u"link"_s);
    lists.First();
    EXPECT_EQ(firstColumnInts(holders), (QList<int>{10, 11}));
    for (int i = 0; i < 40; ++i) // moves the indexes' places
        holders.AddIndex(u"spare%1"_s.arg(i), u"holder_id"_s);
    // A link that held on to the index's old place would fail here; list 2 must still give holder
    // 20.
    lists.Next();
    EXPECT_EQ(firstColumnInts(holders), QList<int>{20});
    // Index names ignore case, so this one replaces "link" and the detail now goes by the other
    // column.
    holders.AddIndex(u"LINK"_s, u"other_id"_s);
    lists.First();
    EXPECT_EQ(firstColumnInts(holders), (QList<int>{20, 11}));
    // Deleting works although the link still names the index; the error comes when the detail next
    // follows its master.
    holders.DeleteIndex(u"link"_s);
    EXPECT_THROW(holders.FollowMaster(), EDatabaseError);
}

} // namespace tarn
