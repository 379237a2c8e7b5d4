#include <foundation/data/row_places.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Places are taken past the first block's growth and past whole blocks, for rows of one value
// up to rows wider than a block, one width after another on the same places (Clear between):
// a fresh place is null, every place keeps its own values, a block stays within its size, and
// Clear and the end of the places let every value go.
TEST(RowPlaces, EveryPlaceKeepsItsValuesAcrossBlocksAndLetsThemGo)
{
    const QString shared = u"значение %1"_s.arg(1); // its own data: isDetached tells who holds it
    std::optional<TRowPlaces> places(std::in_place);
    for (const int columns : {3, 49, 1, 0, 3000, 49}) {
        SCOPED_TRACE(columns);
        const qsizetype width = std::max(columns, 1);
        const qsizetype blockRows = TRowPlaces::BlockRows(columns);
        const auto blockBytes = [&](qsizetype rows) {
            return size_t(rows * width) * sizeof(QVariant);
        };
        EXPECT_EQ(blockRows & (blockRows - 1), 0) << "a power of two: " << blockRows;
        EXPECT_TRUE(blockRows == 1 || blockBytes(blockRows) <= size_t(TRowPlaces::kBlockBytes));
        EXPECT_GT(blockBytes(2 * blockRows), size_t(TRowPlaces::kBlockBytes)) << "as big as fits";

        places->Clear();
        EXPECT_TRUE(shared.isDetached()) << "Clear let the last width's values go";
        const qsizetype count = 2 * blockRows + 3;
        for (qsizetype place = 0; place < count; ++place) {
            ASSERT_EQ(places->Take(columns), place);
            QVariant *row = places->Row(place);
            for (qsizetype column = 0; column < width; ++column) {
                ASSERT_FALSE(row[column].isValid()) << place << '/' << column;
                row[column] = column == 0 ? QVariant(place) : QVariant(shared);
            }
        }
        ASSERT_EQ(places->Count(), count);
        for (qsizetype place = 0; place < count; ++place) {
            const QVariant *row = places->Row(place);
            ASSERT_EQ(row[0].toLongLong(), place);
            for (qsizetype column = 1; column < width; ++column)
                ASSERT_EQ(row[column].toString(), shared) << place << '/' << column;
        }
        EXPECT_EQ(shared.isDetached(), width == 1);
    }
    places.reset();
    EXPECT_TRUE(shared.isDetached()) << "the places' end let every value go";
}

} // namespace tarn
