/*
 * Drives TGroupedGrid from outside: first its static text comparison, then whole grids filled from
 * in-memory datasets. Each dataset gets its fields, is opened and then filled; its grid gets
 * columns and group fields before Load. Results are read back from the item model, the tree view,
 * the footer table and the band table. The last test also passes a layout through a stored section
 * into a second grid.
 */
#include <ui/grid/grouped_grid.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/settings/window_position_store.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/widget_shot.h>

#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tarn {
namespace {

using namespace Qt::Literals::StringLiterals;

// Numbers in texts compare as numbers, the rest without regard to case.
TEST(GroupedGrid, NaturalOrder)
{
    // Each pair is tried both ways round, so the order has to be strict. In "A1B2" and "a1b10" the
    // letters match without case and then 2 < 10; "10" is a prefix of "10a" and comes first, and
    // the empty text precedes "0".
    const struct
    {
        QString Less;
        QString More;
    } cases[] = {
        {u"9"_s, u"10"_s},          {u"Раздел 9"_s, u"Раздел 10"_s}, {u"007"_s, u"8"_s},
        {u"a"_s, u"B"_s},           {u"10"_s, u"10a"_s},             {u"A1B2"_s, u"a1b10"_s},
        {u""_s, u"0"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.Less + u" < "_s + c.More).toStdString());
        EXPECT_TRUE(TGroupedGrid::NaturalLess(c.Less, c.More));
        EXPECT_FALSE(TGroupedGrid::NaturalLess(c.More, c.Less));
    }
    EXPECT_FALSE(TGroupedGrid::NaturalLess(u"abc"_s, u"ABC"_s));
}

// Rows under their sections in natural order, each group row with its count and exact sums,
// the footer with the sums over every row, the group panel naming the grouped field; the
// picture is kept with TARN_KEEP_SHOTS.
TEST(GroupedGrid, GroupsRowsWithExactSums)
{
    // Section 10 is added before 9, and as plain text "10" would also precede "9", so the expected
    // order can only come from comparing the numbers.
    TMemoryDataSet data;
    data.AddField(u"SECTION"_s, TFieldType::String, 20);
    data.AddField(u"SEC_NAME"_s, TFieldType::String, 40);
    data.AddField(u"SEQ_AMO"_s, TFieldType::BCD, 20);
    data.Open();
    data.AppendRecord({u"10"_s, u"Облигации серии 1"_s, u"0.1"_s});
    data.AppendRecord({u"9"_s, u"Акции обыкновенные"_s, u"1234.5"_s});
    data.AppendRecord({u"10"_s, u"Облигации серии 2"_s, u"0.2"_s});
    data.AppendRecord({u"9"_s, u"Акции привилегированные"_s, u"-34.5"_s});
    // The empty amount still counts as a row, hence the (3) below, but adds nothing to the sum.
    data.AppendRecord({u"10"_s, u"Облигации серии 3"_s, {}});

    TGroupedGrid grid;
    grid.SetColumns({{u"SEC_NAME"_s, u"Ценная бумага"_s, 240, false},
                     {u"SECTION"_s, u"Раздел"_s, 80, false},
                     {u"SEQ_AMO"_s, u"Количество"_s, 120, true}});
    // The name is in lower case while the dataset and the column use upper case; the panel and the
    // group rows must still find the title.
    grid.SetGroupFields({u"section"_s});
    grid.Load(data);
    grid.resize(520, 300);
    grid.show();

    EXPECT_EQ(grid.GroupPanelText(), u"Группировка: Раздел"_s);
    const QStandardItemModel &model = *grid.Model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.item(0, 0)->text(), u"Раздел: 9 (2)"_s);
    // 1234.5 - 34.5 = 1200.0, shown with a decimal comma and one decimal place.
    EXPECT_EQ(model.item(0, 2)->text(), u"1200,0"_s);
    EXPECT_EQ(model.item(1, 0)->text(), u"Раздел: 10 (3)"_s);
    // 0.1 + 0.2 exactly, as a double sum would not be.
    EXPECT_EQ(model.item(1, 2)->text(), u"0,3"_s);
    EXPECT_EQ(model.item(1, 0)->child(0, 0)->text(), u"Облигации серии 1"_s);
    EXPECT_EQ(model.item(0, 0)->child(0, 2)->text(), u"1234,5"_s);
    EXPECT_TRUE(grid.View()->isExpanded(model.index(0, 0)));
    EXPECT_TRUE(grid.View()->isExpanded(model.index(1, 0)));
    EXPECT_EQ(grid.Total(u"SEQ_AMO"_s).ToText(), u"1200.3"_s);
    EXPECT_EQ(grid.Footer()->item(0, 0)->text(), u"Итого"_s);
    EXPECT_EQ(grid.Footer()->item(0, 2)->text(), u"1200,3"_s);
    EXPECT_EQ(grid.Footer()->columnWidth(2), 120);
    // The footer is a table of its own, so a column resized in the tree after loading has to be
    // resized there too.
    grid.View()->setColumnWidth(0, 260);
    EXPECT_EQ(grid.Footer()->columnWidth(0), 260);

    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(grid, u"grouped_grid"_s)));
}

// Rows sorted within their group by a decimal and a text column, coloured per row, the bands
// spanning their columns; grouping, sorting and widths come back from the layout section.
TEST(GroupedGrid, SortsColoursBandsAndKeepsItsLayout)
{
    const test::TempProgramDir home;
    TMemoryDataSet data;
    data.AddField(u"SECTION"_s, TFieldType::String, 20);
    data.AddField(u"CODE"_s, TFieldType::String, 20);
    data.AddField(u"QTY"_s, TFieldType::String, 20);
    data.Open();
    data.AppendRecord({u"A"_s, u"x10"_s, u"-5"_s});
    data.AppendRecord({u"A"_s, u"x9"_s, u"3,5"_s});
    data.AppendRecord({u"A"_s, u"x9"_s, u"-7"_s});

    TGroupedGrid grid;
    grid.SetColumns({{u"SECTION"_s, u"Раздел"_s, 100, false, false, u"Счет"_s},
                     {u"CODE"_s, u"Код"_s, 100, false, false, u"Бумага"_s},
                     {u"QTY"_s, u"Количество"_s, 100, false, true, u"Бумага"_s}});
    grid.SetGroupFields({u"SECTION"_s});
    // CODE decides first and QTY breaks ties: x9 comes twice, so -7 goes before 3,5, and x10 stays
    // last although -5 is below 3,5.
    grid.SetSortFields({u"CODE"_s, u"QTY"_s});
    grid.SetRowColor([](const TDataSet &row) {
        return row.FieldByName(u"QTY"_s).AsString().startsWith(u'-') ? QColor(Qt::red)
                                                                      : QColor();
    });
    grid.Load(data);
    const QStandardItem *group = grid.Model()->item(0, 0);
    ASSERT_EQ(group->rowCount(), 3);
    QStringList order;
    for (int r = 0; r < 3; ++r)
        order << group->child(r, 1)->text() + u'/' + group->child(r, 2)->text();
    EXPECT_EQ(order, (QStringList{u"x9/-7"_s, u"x9/3,5"_s, u"x10/-5"_s}));
    EXPECT_EQ(group->child(0, 0)->background().color(), QColor(Qt::red));
    EXPECT_EQ(group->child(1, 0)->background().style(), Qt::NoBrush);
    const auto *bands = grid.findChild<QTableWidget *>(u"Bands"_s);
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->item(0, 1)->text(), u"Бумага"_s);
    EXPECT_EQ(bands->columnSpan(0, 1), 2);
    // The grid is not shown in this test, so isVisible() would be false either way; isVisibleTo
    // tells whether the footer would appear with the grid.
    EXPECT_FALSE(grid.Footer()->isVisibleTo(&grid)) << "no summed column, no footer";

    grid.View()->setColumnWidth(1, 150);
    grid.SetGroupFields({u"CODE"_s});
    {
        // The block ends the first store, so the second one below has to read back what Save
        // wrote.
        auto store = TINIParamStore::Create<TWindowPositionStore>(u"Grid"_s);
        store->Load();
        grid.SaveLayout(*store);
        store->Save();
    }
    TGroupedGrid again;
    again.SetColumns(grid.Columns());
    auto store = TINIParamStore::Create<TWindowPositionStore>(u"Grid"_s);
    store->Load();
    // This grid has columns but no data and no fields set by hand, so its grouping and sorting can
    // only come from the stored layout.
    again.RestoreLayout(*store);
    EXPECT_EQ(again.GroupFields(), QStringList{u"CODE"_s});
    EXPECT_EQ(again.SortFields(), (QStringList{u"CODE"_s, u"QTY"_s}));
    EXPECT_EQ(again.View()->columnWidth(1), 150);
}

} // namespace
} // namespace tarn
