/*
 * Covers TWindowPositionStore, which keeps a window's rectangle and column widths as keys in one
 * section of a layout file beside the program. Tests write raw lines to that file, open a store on
 * a section, and check either the fields after Load or the exact bytes left in the file. Changes
 * reach the file through Save or when the store is freed, so the lifetime of one store decides
 * what the next one reads.
 */
#include <foundation/settings/window_position_store.h>

#include <platform/core/exceptions.h>
#include <foundation/core/program_dir.h>
#include <platform/codec/text_codec.h>
#include <tests/support/temp_program_dir.h>

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Gives each test its own temporary program folder, so no layout file carries over from one test
// to the next.
class WindowPositionStoreTest : public ::testing::Test
{
protected:
    // GetGridFileName gives a full path, while m_dir takes names relative to its folder.
    QString GridName() const { return QFileInfo(GetGridFileName()).fileName(); }
    void WriteGrid(const QStringList &lines)
    {
        m_dir.writeFile(GridName(), test::Win1251Lines(lines));
    }
    QByteArray ReadGrid() const { return m_dir.readFile(GridName()); }
    // The caller owns the store and thereby decides when it is freed and its section written.
    static std::unique_ptr<TWindowPositionStore> Open(const QString &section)
    {
        return TINIParamStore::Create<TWindowPositionStore>(section);
    }

    // A fixture member outlives the local stores of a test body, so their write on destruction
    // still finds the folder.
    test::TempProgramDir m_dir;
};

TEST_F(WindowPositionStoreTest, LayoutFileIsBesideTheProgram)
{
    EXPECT_EQ(GetGridFileName(), ProgramDir() + u"/foundation_tests.grd"_s);
    EXPECT_EQ(Open(u"TfrmMain"_s)->FileName(), GetGridFileName());
}

TEST_F(WindowPositionStoreTest, LoadParsesWhatItCanAndNeverThrows)
{
    struct LayoutLoadCase
    {
        const char *what;
        QStringList keys;
        bool hasPosition;
        TWindowRect rect;
        QList<int> widths; // empty: HasColumns false
    };
    // Position and columns load independently: a section with widths alone still has columns.
    // Empty pieces between commas are skipped, but a piece holding a blank is a bad value, so 5,,6
    // gives two widths and 1, ,2 gives none. Surplus widths are cut to the count, while too few
    // drop the columns altogether. In 10,20,3O,40 the third piece ends in the letter O, not in a
    // zero.
    const LayoutLoadCase cases[] = {
        {"complete",
         {u"WindowPosition=10,20,810,620"_s, u"ColumnCount=3"_s, u"ColumnWidths=64,-1,200"_s},
         true,
         {10, 20, 810, 620},
         {64, -1, 200}},
        {"runs of commas",
         {u"WindowPosition=,10,,20,,,30,40,"_s, u"ColumnCount=2"_s, u"ColumnWidths=,5,,6"_s},
         true,
         {10, 20, 30, 40},
         {5, 6}},
        {"more widths than counted",
         {u"ColumnCount=2"_s, u"ColumnWidths=1,2,3"_s},
         false,
         {},
         {1, 2}},
        {"three numbers", {u"WindowPosition=10,20,30"_s}, false, {}, {}},
        {"not a number", {u"WindowPosition=10,20,3O,40"_s}, false, {}, {}},
        {"fewer widths than counted", {u"ColumnCount=3"_s, u"ColumnWidths=1,2"_s}, false, {}, {}},
        {"blank width", {u"ColumnCount=2"_s, u"ColumnWidths=1, ,2"_s}, false, {}, {}},
        {"zero columns", {u"ColumnCount=0"_s, u"ColumnWidths="_s}, false, {}, {}},
        {"damaged count", {u"ColumnCount=x"_s, u"ColumnWidths=1"_s}, false, {}, {}},
        {"huge count", {u"ColumnCount=2000000000"_s, u"ColumnWidths=1,2"_s}, false, {}, {}},
    };
    for (const LayoutLoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        WriteGrid(QStringList{u"[TfrmOrders]"_s} + c.keys);
        // The section is written as TfrmOrders and opened in lower case, so the cases that load
        // something also show that case does not matter in section names.
        auto store = Open(u"tfrmorders"_s);
        EXPECT_NO_THROW(store->Load());
        EXPECT_EQ(store->HasPosition(), c.hasPosition);
        EXPECT_EQ(store->GetPosition(), c.rect);
        EXPECT_EQ(store->HasColumns(), !c.widths.isEmpty());
        EXPECT_EQ(store->GetColumnCount(), c.widths.size());
        QList<int> widths;
        for (int i = 0; i <= c.widths.size(); ++i) // one past the end reads 0
            widths.append(store->GetColumnWidth(i));
        EXPECT_EQ(widths, c.widths + QList<int>{0});
    }
}

TEST_F(WindowPositionStoreTest, KeptLayoutIsRestoredByTheNextStore)
{
    // ToolbarTop is not a layout key; it must survive when the section is written back.
    WriteGrid({u"[TfrmMain]"_s, u"ToolbarTop=4"_s});
    {
        auto keep = Open(u"TfrmMain"_s);
        keep->SetPosition({-4, 0, 1284, 1024});
        // Two commas in a row separate only once, so this makes two columns, and index 1 holds 25.
        keep->SetColumnWidths(u"100,,25"_s);
    } // freeing writes the section back
    auto restore = Open(u"TfrmMain"_s);
    restore->Load();
    ASSERT_TRUE(restore->HasPosition());
    EXPECT_EQ(restore->GetPosition(), (TWindowRect{-4, 0, 1284, 1024}));
    EXPECT_EQ(restore->GetColumnCount(), 2);
    EXPECT_EQ(restore->GetColumnWidth(1), 25);
    EXPECT_EQ(restore->GetInt(u"ToolbarTop"_s), 4);
}

TEST_F(WindowPositionStoreTest, SaveWritesTheTypedFieldsAtOnce)
{
    WriteGrid({u"[TfrmMain]"_s, u"WindowPosition=1,2,3,4"_s, u"ColumnCount=1"_s,
               u"ColumnWidths=9"_s, u"Colour=red"_s, u"[TfrmOther]"_s, u"ColumnCount=1"_s});
    auto store = Open(u"TfrmMain"_s);
    // Blanks around a number are dropped, and the count follows the list: two widths, stored as
    // 10,20.
    store->SetColumnWidths(u" 10 ,20"_s);
    store->Save(); // position not loaded: its key goes
    EXPECT_EQ(ReadGrid(),
              test::Win1251Lines({u"[TfrmMain]"_s, u"ColumnCount=2"_s, u"ColumnWidths=10,20"_s,
                               u"Colour=red"_s, u"[TfrmOther]"_s, u"ColumnCount=1"_s}));

    // This store has not loaded the columns, so Save removes both of their keys; the position had
    // no key left and is added after Colour. Both stores live until the end of the test, so
    // whatever they write on being freed comes after the last comparison.
    auto positionOnly = Open(u"TfrmMain"_s);
    positionOnly->SetPosition({5, 6, 7, 8});
    positionOnly->Save();
    EXPECT_EQ(ReadGrid(),
              test::Win1251Lines({u"[TfrmMain]"_s, u"Colour=red"_s, u"WindowPosition=5,6,7,8"_s,
                               u"[TfrmOther]"_s, u"ColumnCount=1"_s}));
}

TEST_F(WindowPositionStoreTest, SaveWithNothingToKeepErasesTheWholeSection)
{
    WriteGrid({u"[TfrmMain]"_s, u"WindowPosition=1,2,3,4"_s, u"Colour=red"_s, u"[TfrmOther]"_s,
               u"Colour=blue"_s});
    // With no Load and no setter called, the store has neither position nor columns. Save then
    // removes even the foreign key Colour together with the section, but leaves the other section
    // alone.
    auto store = Open(u"TfrmMain"_s);
    store->Save();
    EXPECT_EQ(ReadGrid(), test::Win1251Lines({u"[TfrmOther]"_s, u"Colour=blue"_s}));
}

TEST_F(WindowPositionStoreTest, BadWidthsChangeNothing)
{
    auto store = Open(u"TfrmMain"_s);
    store->SetColumnWidths(u"1,2"_s);
    // The good 1 ahead of the bad x must not be taken over: the old widths stay in the typed
    // fields and in the ColumnWidths key alike.
    EXPECT_THROW(store->SetColumnWidths(u"1,x,3"_s), EConvertError);
    EXPECT_THROW(store->SetColumnCount(-1), EArgumentError);
    EXPECT_EQ(store->GetColumnCount(), 2);
    EXPECT_EQ(store->GetStr(u"ColumnWidths"_s), u"1,2"_s);
    EXPECT_EQ(store->GetColumnWidth(1), 2);
}

} // namespace tarn
