#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Rows changed by bookmark: outside the filter, beside the cursor, into the change log; the
// cursor stays on its own row and recordChanged tells of each change.
TEST(DataSetRecords, ChangesByBookmarkLeaveTheCursorOnItsRow)
{
    TMemoryDataSet set;
    set.AddField(u"id"_s, TFieldType::Integer);
    set.AddField(u"code"_s, TFieldType::String, 10);
    for (int id = 1; id <= 4; ++id)
        set.AppendRecord({id, u"C%1"_s.arg(id)});
    set.SetCachedUpdates(true);
    set.SetFilter(u"id <> 2"_s);
    set.SetFiltered(true);
    QList<TBookmark> all;
    set.ForEveryRecord([&](TBookmark bookmark, const QList<QVariant> &values) {
        all << bookmark;
        EXPECT_EQ(values.at(0).toInt(), all.size());
    });
    ASSERT_EQ(all.size(), 4) << "filtered-out rows too";
    QList<TBookmark> told;
    QObject::connect(&set, &TDataSet::recordChanged, [&](TBookmark b) { told << b; });
    ASSERT_TRUE(set.Locate(u"id"_s, 3));

    // A filtered-out row: changed and logged, nothing moves.
    set.SetRecordValues(all[1], {2, u"TWO"_s});
    EXPECT_EQ(set.RecordValues(all[1]).at(1).toString(), u"TWO"_s);
    EXPECT_EQ(set.ChangeCount(), 1);
    EXPECT_EQ(set.FieldByName(u"id"_s).AsInteger(), 3);

    // The row before the cursor goes: the cursor keeps its row, one place up.
    set.DeleteRecord(all[0]);
    EXPECT_EQ(set.FieldByName(u"id"_s).AsInteger(), 3);
    EXPECT_EQ(set.CurrentRow(), 0);
    EXPECT_FALSE(set.HasRecord(all[0]));
    EXPECT_THROW(set.RecordValues(all[0]), EDatabaseError);

    // A new row the filter takes is shown at the end; the cursor's own row deleted moves it on.
    const TBookmark added = set.AppendRecordValues({5, u"C5"_s});
    EXPECT_EQ(set.RecordCount(), 3);
    EXPECT_EQ(set.RowBookmark(2), added);
    set.DeleteRecord(all[2]);
    EXPECT_EQ(set.FieldByName(u"id"_s).AsInteger(), 4);
    EXPECT_EQ(told, (QList<TBookmark>{all[1], all[0], added, all[2]}));

    set.CancelUpdates();
    EXPECT_EQ(set.RecordValues(all[1]).at(1).toString(), u"C2"_s) << "all in the change log";
    EXPECT_TRUE(set.HasRecord(all[0]));
    EXPECT_FALSE(set.HasRecord(added));
}

} // namespace tarn
