/*
 * Checks that an in-memory dataset takes its fields before its rows, drops a refused row whole,
 * and keeps its columns but loses its rows when it is closed and reopened.
 */
#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(MemoryDataSet, KeepsAppendedRowsAndDropsARefusedOne)
{
    TMemoryDataSet set;
    set.AddField(u"Name"_s, TFieldType::String, 60, true);
    set.AddField(u"DataSize"_s, TFieldType::Integer);
    set.AppendRecord({u"id"_s, 4});
    set.AppendRecord({u"Название"_s});
    // The null stands in the required field; afterwards the state must be Browse again and the
    // count still 2.
    EXPECT_THROW(set.AppendRecord({QVariant(), 1}), EDatabaseError) << "Name is required";
    EXPECT_EQ(set.State(), TDataSetState::Browse);
    ASSERT_EQ(set.RecordCount(), 2);
    EXPECT_EQ(set.RowValue(1, 0).toString(), u"Название"_s);
    EXPECT_FALSE(set.RowValue(1, 1).isValid()) << "a missing value is null";
    EXPECT_THROW(set.AddField(u"Late"_s, TFieldType::Integer), EDatabaseError);

    set.Close();
    set.Open();
    EXPECT_EQ(set.RecordCount(), 0) << "rows live until the dataset closes";
    EXPECT_EQ(set.FieldCount(), 2);
}

} // namespace tarn
