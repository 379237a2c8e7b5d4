/*
 * Drives the quick-filter panel against a real SQLite table and checks which rows the dataset
 * still shows. Text goes in through the panel, an edit's menu or simulated keys, and the result is
 * read back from the dataset as a list of ids, so the path from edit to filtered rows is covered
 * without looking at pixels. Most tests share a fixture holding one dataset, model, grid and
 * panel; its setup opens the dataset and gives the grid its model before the panel is bound to it.
 * The remaining test checks that nested suspensions of filtering are undone when an exception
 * leaves their scope.
 */
#include <ui/grid/quick_filter/flt_edit.h>
#include <ui/grid/quick_filter/flt_manager.h>
#include <ui/grid/quick_filter/flt_panel.h>

#include <foundation/widgets/data/dataset_model.h>
#include <foundation/data/sql_dataset.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A list window as the forms build it: a grid over a dataset, the quick-filter panel under it.
class QuickFilter : public ::testing::Test
{
protected:
    // The five rows are chosen so that each rule has a row that tells it apart: Cyrillic in three
    // letter cases, a Latin look-alike of Иванов, and nulls in the text, number and date columns.
    // Changing a value shifts the expected ids in many tests.
    void SetUp() override
    {
        ASSERT_EQ(test::CreateScratchTable(m_db.db(), u"people"_s,
                                           u"id integer primary key, name varchar(40), "
                                           "qty integer, born date, photo blob"_s),
                  QString());
        const char *rows[] = {
            "insert into people values (1, 'Иванов', 5, '1980-05-17', null)",
            "insert into people values (2, 'петров', null, null, null)",
            "insert into people values (3, 'СИДОРОВ Петр', 12, '2001-12-31', null)",
            "insert into people values (4, null, 0, null, null)",
            "insert into people values (5, 'Ivanov', 15, '1999-01-02', null)",
        };
        for (const char *row : rows)
            ASSERT_EQ(test::ExecSql(m_db.db(), QString::fromUtf8(row)), QString());
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select * from people order by id"_s);
        m_set.Open();

        auto *layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_grid);
        layout->addWidget(m_panel);
        m_grid->setModel(&m_model);
        m_model.BindView(m_grid);
        m_window.resize(640, 300);
        m_window.show();
        // The panel is bound last, when the header already has the columns of the open dataset for
        // it to place its edits under.
        m_panel->SetGrid(m_grid);
    }

    // Ids of the rows the dataset shows, in order.
    QList<int> shownIds()
    {
        QList<int> ids;
        // Column 0 is the id, since the query selects every column and id is declared first in the
        // table.
        for (int row = 0; row < m_set.RecordCount(); ++row)
            ids.append(m_set.RowValue(row, 0).toInt());
        return ids;
    }

    // The field name must match exactly here, in letter case too. A null result means the field
    // has no edit at present, as with a hidden column, so callers look the edit up again after
    // changing the header.
    TFltEdit *edit(const QString &fieldName) const
    {
        for (TFltEdit *each : m_panel->Edits()) {
            if (each->FltFieldName() == fieldName)
                return each;
        }
        return nullptr;
    }

    // Declaration order matters: members are destroyed in reverse, so the window takes its grid
    // and panel with it while the model, dataset and database still exist.
    test::TempSqliteDatabase m_db;
    TSqlDataSet m_set;
    TDataSetModel m_model{&m_set};
    QWidget m_window;
    QTableView *m_grid = new QTableView(&m_window);
    TFltPanel *m_panel = new TFltPanel(&m_window);
};

struct QuickCase
{
    // A case with one edit leaves the second pair as null pointers, which the loop below skips.
    const char *filters[2][2]; // field name and text, up to two edits
    QList<int> ids;
};

TEST_F(QuickFilter, ShowsOnlyRowsEveryEditLetThrough)
{
    const QuickCase cases[] = {
        {{{"name", "иван"}}, {1}}, // any letter case, Cyrillic included
        {{{"name", "ПЕТР"}}, {2, 3}},
        {{{"name", "иван|сидор"}}, {1, 3}},       // either word
        {{{"name", "ов п"}}, {3}},                // a blank belongs to the word
        {{{"name", "|"}}, {}},                    // no word at all lets nothing through
        {{{"name", "<пусто>"}}, {4}},             // a null text reads as empty
        {{{"name", "<НЕ ПУСТО>"}}, {1, 2, 3, 5}}, // marks typed by hand, any case
        {{{"qty", "<Пусто>"}}, {}},               // a null number fails every edit
        {{{"qty", "1"}}, {3, 5}},                 // numbers compare as their text
        {{{"born", "<Пусто>"}}, {2, 4}},          // a null date reads as empty
        {{{"born", "12.2001"}}, {3}},             // dates as the user sees them
        {{{"name", "ов"}, {"qty", "1"}}, {3}},    // two columns combine as AND
    };
    for (const QuickCase &c : cases) {
        SCOPED_TRACE(std::string(c.filters[0][0]) + " " + c.filters[0][1]);
        // Texts stay in the edits between cases, so without this a case would be narrowed by the
        // one before it as well.
        m_panel->ClearFilters();
        for (const auto &filter : c.filters) {
            if (filter[0])
                m_panel->SetFilterValue(QString::fromUtf8(filter[0]), QString::fromUtf8(filter[1]));
        }
        EXPECT_EQ(shownIds(), c.ids);
    }
    m_panel->ClearFilters();
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 4, 5}));
}

// Rows 1, 3 and 5 have qty above 4, and the names of rows 1, 2 and 3 contain "ов"; both conditions
// together leave 1 and 3.
TEST_F(QuickFilter, RowsPassOnlyWhenTheFilterTextAcceptsThemToo)
{
    m_set.SetFilter(u"qty > 4"_s);
    m_set.SetFiltered(true);
    EXPECT_EQ(shownIds(), (QList<int>{1, 3, 5}));
    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    EXPECT_EQ(shownIds(), (QList<int>{1, 3}));

    // Switching the dataset's filtering off lets every row through, quick filters included,
    // until the next change in a quick filter switches it on again.
    m_set.SetFilter(QString());
    m_set.SetFiltered(false);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 4, 5}));
    // Only row 3 comes back because the name edit still holds "ов". Had that text been lost with
    // the switch-off, row 5 with qty 15 would show too.
    m_panel->SetFilterValue(u"qty"_s, u"1"_s);
    EXPECT_EQ(shownIds(), (QList<int>{3}));

    // A panel rebuilt over a dataset with a filter text refilters by both.
    m_panel->ClearFilters();
    m_set.SetFilter(u"qty < 13"_s);
    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    m_set.SetFiltered(false);
    // With qty below 13 alone the rows would be 1, 3 and 4. Row 4 has no name, so its absence
    // shows that the typed text survived the rebuild.
    m_panel->RebuildEdits();
    EXPECT_TRUE(m_set.Filtered());
    EXPECT_EQ(shownIds(), (QList<int>{1, 3}));
}

TEST_F(QuickFilter, EditsStayUnderTheColumnsAndKeepTheirTexts)
{
    QHeaderView *header = m_grid->horizontalHeader();
    // Recomputes the expected geometry from the header on each call, so it can be repeated after
    // every change. A failed ASSERT inside leaves just this lambda and the test goes on.
    auto expectAligned = [&] {
        int visibleColumns = 0;
        for (int logical = 0; logical < header->count(); ++logical)
            visibleColumns += header->isSectionHidden(logical) ? 0 : 1;
        ASSERT_EQ(int(m_panel->Edits().size()), visibleColumns);
        const int start = m_grid->frameWidth() + m_grid->verticalHeader()->width() + 1;
        for (TFltEdit *each : m_panel->Edits()) {
            const int logical = m_model.Column(m_set.FindField(each->FltFieldName()));
            SCOPED_TRACE(each->FltFieldName().toStdString());
            EXPECT_EQ(each->x(), start + header->sectionPosition(logical));
            // The last edit's width is left unchecked. Any other is two pixels narrower than its
            // section: a section of 120 gives an edit of 118.
            if (each != m_panel->Edits().back()) {
                EXPECT_EQ(each->width(), header->sectionSize(logical) - 2);
            }
        }
    };
    expectAligned();
    // The panel finds the field whatever the letter case, unlike the fixture's own lookup.
    m_panel->SetFilterValue(u"NAME"_s, u"ов"_s);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));

    header->resizeSection(0, 120);
    // Positions are visual here. The order id, name, qty, born, photo becomes id, qty, born, name,
    // photo, and the panel lists its edits in that order, which puts name at 3.
    header->moveSection(1, 3); // name goes after born
    expectAligned();
    EXPECT_EQ(m_panel->Edits()[3]->FltFieldName(), u"name"_s);
    EXPECT_EQ(edit(u"name"_s)->text(), u"ов"_s);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));

    // A hidden column has no edit, and its text is gone when it comes back.
    const int nameColumn = m_model.Column(m_set.FindField(u"name"_s));
    header->hideSection(nameColumn);
    expectAligned();
    EXPECT_EQ(edit(u"name"_s), nullptr);
    header->showSection(nameColumn);
    ASSERT_NE(edit(u"name"_s), nullptr);
    EXPECT_EQ(edit(u"name"_s)->text(), QString());
}

TEST_F(QuickFilter, BlobColumnsGetAnIgnoredEdit)
{
    TFltEdit *photo = edit(u"photo"_s);
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->IsIgnored());
    EXPECT_TRUE(photo->isReadOnly());
    EXPECT_EQ(photo->focusPolicy(), Qt::NoFocus);
    // The window's focusWidget() reports the child last given focus even if the window is not
    // active, so the check does not depend on the desktop.
    m_panel->FocusFirstEdit();
    EXPECT_EQ(m_window.focusWidget(), m_panel->Edits().front());
}

TEST_F(QuickFilter, SetFilterValueForAFieldWithoutEditNamesPanelAndField)
{
    m_panel->setObjectName(u"pnFilters"_s);
    try {
        m_panel->SetFilterValue(u"nosuch"_s, u"x"_s);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"В \"Панели фильтров\" pnFilters нет фильтра по полю nosuch"_s);
    }
}

TEST_F(QuickFilter, MenuMarksFilterAndTypingLeavesTheMark)
{
    TFltEdit *name = edit(u"name"_s);
    const QList<QAction *> items = name->findChild<QMenu *>()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), u"Cтроки с незаполненным полем"_s);
    EXPECT_EQ(items[0]->text().front(), QChar(u'C')); // Latin, not Cyrillic
    EXPECT_EQ(items[1]->text(), u"Cтроки с заполненным полем"_s);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), u"Очистить фильтр по полю"_s);

    // Triggering an item writes its mark into the edit as text, and the filter follows from that
    // text. The colour is sampled while a mark is shown, to compare with typed text later.
    items[0]->trigger();
    EXPECT_EQ(name->text(), u"<Пусто>"_s);
    EXPECT_EQ(shownIds(), (QList<int>{4}));
    items[1]->trigger();
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 5}));
    const QColor grey = name->palette().color(QPalette::Text);

    // Typing replaces the mark instead of extending it. Latin IVAN matches Ivanov in row 5 but not
    // the Cyrillic Иванов in row 1.
    QTest::keyClicks(name, u"IVAN"_s);
    EXPECT_EQ(name->text(), u"IVAN"_s);
    EXPECT_NE(name->palette().color(QPalette::Text), grey);
    EXPECT_EQ(shownIds(), (QList<int>{5}));
    items[3]->trigger();
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(QuickFilter, ClearingSwitchesFilteringOffOnlyWhenSomethingWasTyped)
{
    // No edit holds text yet, so clearing must leave the dataset's filtering off, as it was.
    m_panel->ClearFilters();
    EXPECT_FALSE(m_set.Filtered());

    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    m_panel->SetFilterValue(u"qty"_s, u"1"_s);
    EXPECT_EQ(shownIds(), (QList<int>{3}));
    m_panel->ClearFilters();
    EXPECT_EQ(edit(u"name"_s)->text(), QString());
    EXPECT_EQ(edit(u"qty"_s)->text(), QString());
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(QuickFilter, UpAndDownInAnEditMoveTheGridsRow)
{
    m_grid->setCurrentIndex(m_model.index(0, 0));
    TFltEdit *name = edit(u"name"_s);
    QList<int> keys;
    // The panel reports a key it has used for moving the row as 0 and passes other keys on
    // unchanged, hence 0, 0 and Key_A below.
    QObject::connect(m_panel, &TFltPanel::keyDown, m_panel,
                     [&keys](int key, Qt::KeyboardModifiers) { keys.append(key); });
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(m_grid->currentIndex().row(), 2);
    // RecNo counts from 1 and model rows from 0, so two steps down from row 0 give row 2 and
    // record 3.
    EXPECT_EQ(m_set.RecNo(), 3);
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(name->text(), u"a"_s);
    EXPECT_EQ(keys, (QList<int>{0, 0, Qt::Key_A}));
}

TEST_F(QuickFilter, EditsOfOneDatasetLeaveAnotherAlone)
{
    TSqlDataSet other;
    other.SetConnectionName(m_db.connectionName());
    other.SetSQL(u"select id, name from people order by id"_s);
    other.Open();
    TDataSetModel otherModel(&other);
    auto *otherGrid = new QTableView(&m_window);
    otherGrid->setModel(&otherModel);
    auto *otherPanel = new TFltPanel(&m_window);
    otherPanel->SetGrid(otherGrid);

    // Each panel filters its own dataset: "иван" leaves one row in the first, "петр" leaves rows 2
    // and 3 in the second.
    m_panel->SetFilterValue(u"name"_s, u"иван"_s);
    otherPanel->SetFilterValue(u"name"_s, u"петр"_s);
    EXPECT_EQ(shownIds(), (QList<int>{1}));
    EXPECT_EQ(other.RecordCount(), 2);

    // A second panel bound to the same grid takes it over; the first lets go.
    otherPanel->SetGrid(m_grid);
    EXPECT_EQ(m_panel->Grid(), nullptr);
    EXPECT_EQ(otherPanel->Grid(), m_grid);
    EXPECT_EQ(other.RecordCount(), 5); // its old dataset shows every row again
}

TEST(FltSuspension, StaysBalancedWhenTheScopeFails)
{
    test::TempSqliteDatabase db;
    TSqlDataSet set;
    set.SetConnectionName(db.connectionName());
    set.SetSQL(u"select 1 as id"_s);
    set.Open();
    try {
        // Two suspensions are nested so that unwinding has to undo both. If one were left over,
        // filtering would still be inactive after the catch.
        const TFltSuspension outer(&set, true);
        const TFltSuspension inner(&set, true);
        EXPECT_FALSE(FltManager().IsActive(&set));
        throw Exception(u"сбой"_s);
    } catch (const Exception &) {
    }
    EXPECT_TRUE(FltManager().IsActive(&set));
}

TEST_F(QuickFilter, ShotOfTheGridWithItsPanel)
{
    // Text and a current cell are set first, so the picture shows a filtered grid with a filled
    // edit.
    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    m_grid->setCurrentIndex(m_model.index(0, 1));
    test::TShotFolder shots;
    const QImage shot = shots.Save(m_window, u"quick_filter_panel"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
}

} // namespace
} // namespace tarn
