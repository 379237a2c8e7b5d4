/*
 * Tests a filterable grid, its quick-filter panel and the dialogs opened from it, over a small
 * SQLite table. The fixture connects dataset, grid and panel; whatever sets a filter, the result
 * shows in which records the dataset still yields, and shownIds reads those. Some dialogs are
 * built directly and driven without a modal loop. Others are opened by a grid method that blocks,
 * so the test hands its steps to WhenModalShown first and the steps must close the dialog.
 */
#include <ui/grid/dialogs/dataset_struct_form.h>
#include <ui/grid/dialogs/filter_ex_form.h>
#include <ui/grid/dialogs/filter_form.h>
#include <ui/grid/dialogs/find_field_form.h>
#include <ui/grid/filtered_grid.h>
#include <ui/grid/quick_filter/flt_panel.h>

#include <ui/tests/modal_dialog.h>

#include <foundation/data/memory_dataset.h>
#include <foundation/data/sql_dataset.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A list window: the data grid over a table, its quick-filter panel under it.
class GridDialogs : public ::testing::Test
{
protected:
    // Builds the chain from the data outwards: table, open dataset, grid, panel. A failed ASSERT
    // in here makes the test body be skipped.
    void SetUp() override
    {
        ASSERT_EQ(test::CreateScratchTable(m_db.db(), u"people"_s,
                                           u"id integer primary key, name varchar(40), "
                                           "qty integer, photo blob"_s),
                  QString());
        // Quantities 5, 12 and 20 let ">10" keep ids 2 and 3, and all three names contain "ов", so
        // that text filters nothing out.
        const char *rows[] = {
            "insert into people values (1, 'Иванов', 5, null)",
            "insert into people values (2, 'Петров', 12, null)",
            "insert into people values (3, 'Сидоров', 20, null)",
        };
        for (const char *row : rows)
            ASSERT_EQ(test::ExecSql(m_db.db(), QString::fromUtf8(row)), QString());
        m_set.SetConnectionName(m_db.connectionName());
        m_set.SetSQL(u"select * from people order by id"_s);
        m_set.Open();
        // Labels are set once the dataset is open and its fields can be looked up. The fields id
        // and photo get none and appear under their names.
        m_set.FieldByName(u"name"_s).DisplayLabel = u"Фамилия"_s;
        m_set.FieldByName(u"qty"_s).DisplayLabel = u"Количество"_s;

        auto *layout = new QVBoxLayout(&m_form);
        layout->addWidget(m_grid);
        layout->addWidget(m_panel);
        m_grid->SetDataSet(&m_set);
        m_form.resize(500, 300);
        m_form.show();
        m_panel->SetGrid(m_grid);
    }

    // Ids of the records that pass the current filter, in the query's order by id. It reads the
    // dataset, not the grid, and column 0 has to be the id, which holds for each statement used
    // here.
    QList<int> shownIds()
    {
        QList<int> ids;
        for (int row = 0; row < m_set.RecordCount(); ++row)
            ids.append(m_set.RowValue(row, 0).toInt());
        return ids;
    }

    // The order of these members matters. Destruction runs backwards, so the form takes its grid
    // and panel down first, then the dataset goes, and the database it reads from last.
    test::TempSqliteDatabase m_db;
    TSqlDataSet m_set;
    QWidget m_form;
    // The form owns the grid and the panel through Qt's parent link, so they are not deleted by
    // hand, and the form must be declared above them.
    TFiltereddxDBGrid *m_grid = new TFiltereddxDBGrid(&m_form);
    TFltPanel *m_panel = new TFltPanel(&m_form);
    test::TShotFolder m_shots;
};

TEST_F(GridDialogs, ClearFilterSwitchesExpressionAndQuickFiltersOff)
{
    // An expression waits for ApplyFilter, while a panel value takes effect at once. Here the
    // expression leaves ids 2 and 3, and "петр", matched regardless of case, narrows them to 2.
    m_grid->SetFieldExpression(u"qty"_s, u">10"_s);
    m_grid->ApplyFilter();
    m_panel->SetFilterValue(u"name"_s, u"петр"_s);
    EXPECT_EQ(shownIds(), (QList<int>{2}));

    m_grid->ClearFilter();
    EXPECT_FALSE(m_set.Filtered());
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));

    // The next change in a quick filter switches filtering on again, for the quick filters.
    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    // All three names contain "ов", so the ids alone would not show that filtering is on again.
    // They do show that the cleared quantity expression stays out, since with it id 1 would be
    // missing.
    EXPECT_TRUE(m_set.Filtered());
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3}));
    m_panel->SetFilterValue(u"name"_s, u"сид"_s);
    EXPECT_EQ(shownIds(), (QList<int>{3}));
}

TEST_F(GridDialogs, AllFiltersAppliesKeepsAfterCancelAndParsesWithoutApplying)
{
    TFilterExForm dialog(m_grid, &m_form);
    auto *pages = dialog.findChild<QTabWidget *>(u"PageControl1"_s);
    // Every filterable field has a column: one page of fields and the typed filter.
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_EQ(pages->tabText(0), u"&Поля"_s);
    QStringList labels;
    for (const QLabel *label :
         dialog.findChild<QWidget *>(u"pnLabels1"_s)->findChildren<QLabel *>())
        labels.append(label->text());
    // The blob field photo gets no line: it cannot be filtered by.
    EXPECT_EQ(labels, (QStringList{u"id:"_s, u"Фамилия:"_s, u"Количество:"_s}));

    const QList<QLineEdit *> edits =
        dialog.findChild<QWidget *>(u"pnEdits1"_s)->findChildren<QLineEdit *>();
    // Fatal, because the edits are indexed below; they follow the order of the labels, so edits[2]
    // belongs to the quantity.
    ASSERT_EQ(edits.size(), 3);
    edits[2]->setText(u">10"_s);
    // Parsing just writes the combined expression into the typed filter's edit; the dataset stays
    // as it was until Apply.
    dialog.findChild<QPushButton *>(u"btParse"_s)->click();
    EXPECT_EQ(dialog.findChild<QLineEdit *>(u"DirectFilterEdit"_s)->text(), u"(qty >10)"_s);
    EXPECT_EQ(shownIds(), (QList<int>{1, 2, 3})) << "parsing applies nothing";

    dialog.findChild<QCheckBox *>(u"cbCaseSensitive"_s)->setChecked(true);
    dialog.findChild<QPushButton *>(u"btApply"_s)->click();
    EXPECT_EQ(shownIds(), (QList<int>{2, 3}));
    EXPECT_TRUE(m_grid->CaseSensitive());
    dialog.show();
    const QImage shot = m_shots.Save(dialog, u"all_filters"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
    // Rejecting after Apply does not undo it: both the records and the expression held by the grid
    // remain.
    dialog.reject();
    EXPECT_EQ(shownIds(), (QList<int>{2, 3})) << "Cancel keeps what was applied";
    EXPECT_EQ(m_grid->FieldExpression(u"qty"_s), u">10"_s);
}

// Fields the grid shows no column for are on the second page under their labels (a field the
// form gave none under its name). That page is
// laid out only when it is first shown, after the dialog has its size: its edits fill the pane
// then, as those of the first page do.
TEST_F(GridDialogs, SecondPageEditsFillTheirPaneWhenThePageIsShown)
{
    for (const char16_t *hidden : {u"id", u"qty"})
        m_set.FieldByName(QString::fromUtf16(hidden)).Visible = false;
    // Changing Visible on a field does not reach the columns by itself here; the grid's model is
    // told to rebuild them.
    m_grid->DataModel()->RefreshColumns();
    // Set inside the modal steps, so the test fails if the dialog never appeared and its checks
    // were not run.
    bool looked = false;
    test::WhenModalShown([this, &looked](QDialog *dialog) {
        auto *pages = dialog->findChild<QTabWidget *>(u"PageControl1"_s);
        EXPECT_TRUE(pages->isTabVisible(1));
        EXPECT_EQ(pages->tabText(1), u"Поля &2"_s);
        pages->setCurrentIndex(1);
        // Delivers the layout requests posted when the page was switched, so the widths measured
        // below are final.
        QApplication::sendPostedEvents();
        const QWidget *labels = dialog->findChild<QWidget *>(u"pnLabels2"_s);
        const QWidget *pane = dialog->findChild<QWidget *>(u"pnEdits2"_s);
        const QWidget *shown = dialog->findChild<QScrollArea *>(u"ScrollBox2"_s)->viewport();
        QStringList captions;
        for (const QLabel *label : labels->findChildren<QLabel *>())
            captions.append(label->text());
        EXPECT_EQ(captions, (QStringList{u"id:"_s, u"Количество:"_s}));
        const QList<QLineEdit *> edits = pane->findChildren<QLineEdit *>();
        EXPECT_EQ(edits.size(), 2);
        EXPECT_EQ(labels->width(), 157);
        // The room for an edit is the smaller of the pane's width and what the viewport has left
        // to the right of the pane's left edge, less 20. With a viewport of 600, a pane at 157 and
        // 500 wide, that is min(500, 443) - 20 = 423.
        const int fill = std::min(pane->width(), shown->width() - pane->x()) - 20;
        // Keeps a collapsed pane from passing, where narrow edits would equal a tiny fill.
        EXPECT_GT(fill, 200);
        for (const QLineEdit *edit : edits)
            EXPECT_EQ(edit->width(), fill);
        EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(*dialog, u"all_filters_page_2"_s)));
        looked = true;
        dialog->reject();
    });
    m_grid->ShowAllFilters();
    EXPECT_TRUE(looked);
}

TEST_F(GridDialogs, AllFiltersOkAppliesTheTypedTextFromItsPage)
{
    test::WhenModalShown([](QDialog *dialog) {
        auto *pages = dialog->findChild<QTabWidget *>(u"PageControl1"_s);
        // The typed filter is page 2 even though page 1 is hidden, because hidden tabs keep their
        // index.
        pages->setCurrentIndex(2);
        dialog->findChild<QLineEdit *>(u"DirectFilterEdit"_s)->setText(u"qty < 10"_s);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
    });
    m_grid->ShowAllFilters();
    // Of the quantities 5, 12 and 20 only the first is below 10.
    EXPECT_EQ(shownIds(), (QList<int>{1}));
    EXPECT_EQ(m_grid->DirectFilterText(), u"qty < 10"_s);
}

// A form reopens its query on a statement with other fields while its controls are disabled
// (the document list choosing another category): the grid hears of it only as a reset of an
// open dataset, and its filters follow the new fields all the same.
TEST_F(GridDialogs, FiltersFollowAStatementReopenedWithItsControlsDisabled)
{
    ASSERT_EQ(test::CreateScratchTable(m_db.db(), u"scratch_accounts"_s,
                                       u"person_id integer, acc varchar(20)"_s),
              QString());
    ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into scratch_accounts values (1, 'МС-1'), (2, 'МС-2'), "
                                       "(3, 'МС-3')"_s),
              QString());
    // Set on a field that the next statement does not select, so it has to be gone after the
    // reopening.
    m_grid->SetFieldExpression(u"qty"_s, u">10"_s);
    // Must come before Close: with the controls disabled the grid does not hear of the closing,
    // only of a reset after EnableControls.
    m_set.DisableControls();
    m_set.Close();
    m_set.SetSQL(u"select p.id, p.name, a.acc from people p join scratch_accounts a "
                 "on a.person_id = p.id order by p.id"_s);
    m_set.Open();
    m_set.EnableControls();
    QStringList fields;
    // One entry per field of the new statement, in its order, with no expression carried over.
    for (const TFieldExpression &line : m_grid->FieldExpressions()) {
        fields.append(line.FieldName);
        EXPECT_TRUE(line.Expression.isEmpty()) << line.FieldName.toStdString();
    }
    EXPECT_EQ(fields, (QStringList{u"id"_s, u"name"_s, u"acc"_s}));

    // "Фильтр по текущему" on the new field's cell of the second row.
    m_set.First();
    // Makes the second record current, the same row the click below falls on.
    m_set.Next();
    const int column = m_grid->ModelColumnOf(m_grid->ColumnOfField(u"acc"_s));
    const QPoint cell = m_grid->visualRect(m_grid->model()->index(1, column)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell, m_grid->mapToGlobal(cell));
    // The position of the event decides which field counts as clicked, and the later filter calls
    // work on that field. Sending it directly handles it before the next line runs.
    QCoreApplication::sendEvent(m_grid->viewport(), &click);
    auto *menu = m_grid->findChild<QMenu *>(u"FilterMenu"_s);
    // The menu is not needed beyond this point; its commands are called on the grid directly.
    menu->hide();
    ASSERT_EQ(m_grid->ClickedField(), u"acc"_s);
    EXPECT_TRUE(m_grid->findChild<QAction *>(u"miFilterByCurrent"_s)->isEnabled());
    m_grid->FilterByCurrent();
    // The value comes from the clicked row and is put in quotes as text.
    EXPECT_EQ(m_grid->CurrentFilterText(), u"(acc ='МС-2')"_s);
    EXPECT_EQ(shownIds(), (QList<int>{2}));
    m_grid->ClearFilter();

    // "Фильтр..." on it.
    test::WhenModalShown([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(u"FilterEdit"_s)->setText(u"МС-1 or МС-3"_s);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
    });
    // Still applies to acc, the field clicked above. The typed "or" joins two values, which keeps
    // ids 1 and 3.
    m_grid->ShowColumnFilter();
    EXPECT_EQ(shownIds(), (QList<int>{1, 3}));
    m_grid->ClearFilter();

    // "Все фильтры..." lists it under its column.
    test::WhenModalShown([](QDialog *dialog) {
        QStringList labels;
        for (const QLabel *label :
             dialog->findChild<QWidget *>(u"pnLabels1"_s)->findChildren<QLabel *>())
            labels.append(label->text());
        // The label given to name in SetUp survives the change of statement; acc has none and is
        // listed under its name.
        EXPECT_EQ(labels, (QStringList{u"id:"_s, u"Фамилия:"_s, u"acc:"_s}));
        const QList<QLineEdit *> edits =
            dialog->findChild<QWidget *>(u"pnEdits1"_s)->findChildren<QLineEdit *>();
        // EXPECT_EQ does not stop the steps, so the size is checked before indexing. The OK click
        // stays outside the condition, since the dialog has to close in either case.
        if (edits.size() == 3)
            edits[2]->setText(u"..3"_s);
        dialog->findChild<QPushButton *>(u"btOk"_s)->click();
    });
    m_grid->ShowAllFilters();
    EXPECT_EQ(shownIds(), (QList<int>{3}));
}

// The same statement reopened with the controls disabled (a list reloaded) keeps what the user
// filters by; reopened so that the grid hears of the closing, it starts afresh.
TEST_F(GridDialogs, ReloadOfTheSameStatementKeepsTheExpressions)
{
    m_grid->SetFieldExpression(u"qty"_s, u">10"_s);
    m_grid->ApplyFilter();
    m_set.DisableControls();
    m_set.Close();
    m_set.Open();
    m_set.EnableControls();
    // The fields are the same after the reset, so the expression and the filtered records both
    // stay.
    EXPECT_EQ(m_grid->FieldExpression(u"qty"_s), u">10"_s);
    EXPECT_EQ(shownIds(), (QList<int>{2, 3}));

    // With the controls enabled the grid hears of the closing and drops its expressions, while the
    // filter already set on the dataset goes on working.
    m_set.Close();
    m_set.Open();
    EXPECT_EQ(m_grid->FieldExpression(u"qty"_s), QString());
    EXPECT_EQ(shownIds(), (QList<int>{2, 3})) << "the dataset keeps its filter until the next apply";
}

TEST_F(GridDialogs, ColumnFilterDialogHandsOverToAllFilters)
{
    TFilterForm dialog(&m_form);
    dialog.SetColumnCaption(u"Фамилия"_s);
    dialog.SetFilterText(u"ов"_s);
    EXPECT_EQ(dialog.windowTitle(), u"Фильтр по: Фамилия"_s);
    dialog.show();
    const QImage shot = m_shots.Save(dialog, u"column_filter"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));

    // It was shown without a modal loop for the picture; hiding it lets exec show it again as a
    // modal dialog.
    dialog.hide();
    test::WhenModalShown(
        [](QDialog *shown) { shown->findChild<QPushButton *>(u"btAllFilters"_s)->click(); });
    // The button ends the dialog with a result code of its own, so the caller can tell it from OK
    // and Cancel; the typed text is kept for the handover.
    EXPECT_EQ(dialog.exec(), TFilterForm::mrAllFilters);
    EXPECT_EQ(dialog.FilterText(), u"ов"_s);
}

TEST_F(GridDialogs, ColumnFinderListsMatchingCaptionsAndMovesToTheChosenOne)
{
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    TfrmFindField finder(m_grid, &m_form);
    auto *tree = finder.findChild<QTreeWidget *>(u"tvColumns"_s);
    auto *search = finder.findChild<QLineEdit *>(u"edFinder"_s);
    // All four fields have a column, photo included, although it cannot be filtered by.
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    // The search ignores letter case and looks at captions: "ФАМ" finds "Фамилия", a label, not
    // the field name.
    search->setText(u"ФАМ"_s);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"Фамилия"_s);
    // A match in the list is not a choice: without a current item Return must leave the dialog
    // open.
    QTest::keyClick(search, Qt::Key_Return); // nothing chosen yet
    EXPECT_TRUE(finder.result() == 0);

    search->setText(u"ко"_s);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    finder.show();
    const QImage shot = m_shots.Save(finder, u"column_finder"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(finder.result(), QDialog::Accepted);
    // The grid's current column is checked by its caption, which shows that accepting moved there.
    EXPECT_EQ(m_grid->model()->headerData(m_grid->currentIndex().column(), Qt::Horizontal),
              u"Количество"_s);
    search->setText(u"нет такой"_s);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(GridDialogs, StructureViewOpensAClosedDatasetAndListsItsFields)
{
    // Closed on purpose, so that ShowStruct has to open it to learn the fields.
    m_set.Close();
    TfrmDataSetStruct view(&m_form);
    view.ShowStruct(m_set);
    EXPECT_TRUE(m_set.Active());
    // The rows belong to the view, so this reference is good only while the view lives.
    TMemoryDataSet &rows = view.StructDataSet();
    ASSERT_EQ(rows.RecordCount(), 4);
    QStringList lines;
    for (int row = 0; row < rows.RecordCount(); ++row)
        lines.append(rows.RowText(row, 0, true) + u'|' + rows.RowText(row, 1, true) + u'|' +
                     rows.RowText(row, 2, true) + u'|' + rows.RowText(row, 3, true));
    // Each line is name, type, size and a flag. The size of name is the 40 of its varchar(40), and
    // the blob reports 0.
    EXPECT_EQ(lines, (QStringList{u"id|Не знаю|8|False"_s, u"name|Строка|40|False"_s,
                                  u"qty|Число|4|False"_s, u"photo|Бинарный|0|False"_s}));
    // Record numbers start at 1; after filling, the view must be back on the first one.
    EXPECT_EQ(rows.RecNo(), 1);
    view.show();
    const QImage shot = m_shots.Save(view, u"structure"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
}

TEST_F(GridDialogs, ShotOfTheGridWithFilteredHeaderAndQuickFilters)
{
    // Both filters let all three rows through, 5, 12 and 20 being above 1, so the picture has a
    // filtered header, an active quick filter and a full list.
    m_grid->SetFieldExpression(u"qty"_s, u">1"_s);
    m_grid->ApplyFilter();
    m_panel->SetFilterValue(u"name"_s, u"ов"_s);
    const QImage shot = m_shots.Save(m_form, u"grid_with_quick_filters"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
}

} // namespace
} // namespace tarn
