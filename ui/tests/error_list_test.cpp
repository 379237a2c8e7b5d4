/*
 * Runs two error windows through their real widgets: a plain list, and a grid that keeps a mark on
 * each line in the error_list table. Both are loaded by fill, found into by child and listened to
 * through the SelectError signal; grid tests also click cells with clickCell and read the dataset
 * back with rows. Marks are stored per list code, so the grid tests destroy the window before they
 * query the table, then open another under the same code to see the marks return. The grid tests
 * run once for each database kind.
 */
#include <ui/checks/error_list.h>
#include <ui/checks/error_list_grid.h>

#include <foundation/data/dataset.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/grid/filtered_grid.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

const QString kLongText = u"Поле "_s + QString(295, u'ж'); // 300 characters
// With its nine-character prefix the second line has 309 characters, more than the 255 that
// error_text holds, so the grid has to cut it; the other two fit whole.
const QStringList kLines = {u"[Ошибка] Не указан счёт депо"_s, u"[Ошибка] "_s + kLongText,
                            u"[Предупреждение] Не указано основание операции"_s};

// Finds a descendant widget or action by object name. EXPECT_NE records a failure without stopping
// the test, so a missing child still comes back as null and the caller must not count on a valid
// pointer.
template <class T> T *child(const QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The lines go between BeginErrors and EndErrors; the list code given at the start decides whose
// stored marks the grid window picks up.
void fill(TfrmCustomErrorList &window, const QString &listCode, const QStringList &lines)
{
    window.BeginErrors(listCode);
    for (const QString &line : lines)
        window.AddError(line);
    window.EndErrors();
}

// Clicks the middle of a cell. The row counts displayed rows, so it shifts once marked rows are
// hidden, and the field name is turned into a model column first. The grid must be shown, because
// visualRect gives viewport coordinates.
void clickCell(TFiltereddxDBGrid &grid, int row, const QString &fieldName)
{
    const QModelIndex index =
        grid.model()->index(row, grid.ModelColumnOf(grid.ColumnOfField(fieldName)));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
}

// Each row's mark and text, in the grid's order.
QStringList rows(TFiltereddxDBGrid &grid)
{
    QStringList result;
    // Hidden rows are left out here: RecordCount covers the rows that pass the current hiding.
    const TDataSet &table = *grid.DataSet();
    for (int row = 0; row < table.RecordCount(); ++row)
        result.append(table.RowValue(row, 1).toString() + u' ' + table.RowValue(row, 2).toString());
    return result;
}

TEST(ErrorList, PlainListPicksCopiesAndKeepsItsPlace)
{
    // Declared before the windows so that it is destroyed after them.
    const test::TempProgramDir programDir;
    const test::TShotFolder shots;
    TfrmErrorList window;
    fill(window, {}, kLines);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Список ошибок"_s);
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(window, u"error_list"_s)));

    auto *list = child<QListWidget>(window, u"lbErrorList"_s);
    QSignalSpy picked(&window, &TfrmCustomErrorList::SelectError);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    // Moving the current row by code must not emit SelectError: the click and the Return key
    // account for both signals expected below, carrying the zero-based rows 2 and 1.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(picked.at(1).at(0).toInt(), 1);

    // Emptied before each way of copying, so text left by an earlier copy cannot satisfy the
    // comparison.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(child<QLabel>(window, u"lbCopy"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kLines.join(u'\n'));
    QGuiApplication::clipboard()->clear();
    child<QAction>(window, u"miCopy"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kLines.join(u'\n'));

    window.ClearErrors();
    EXPECT_EQ(list->count(), 0);

    // The rectangle is kept under the class name and used by the next window.
    window.setGeometry(40, 50, 600, 300);
    window.close();
    auto store = TINIParamStore::Create<TWindowPositionStore>(u"TfrmErrorList"_s);
    store->Load();
    ASSERT_TRUE(store->HasPosition());
    TfrmErrorList next;
    next.show();
    EXPECT_EQ(next.geometry(), QRect(40, 50, 600, 300));
}

class ErrorListGrid : public test::OnBothDatabasesWithDataModule
{
protected:
    // The window of listCode over lines, shown.
    static std::unique_ptr<TfrmErrorListGrid> open(const QString &listCode,
                                                   const QStringList &lines = kLines)
    {
        auto window = std::make_unique<TfrmErrorListGrid>();
        fill(*window, listCode, lines);
        window->resize(640, 260);
        window->show();
        return window;
    }
    // Counts the rows stored under one code. Just the marked lines are stored, so after a window
    // is gone this is its number of marks.
    QVariant storedCount(const QString &listCode) const
    {
        return value(u"select count(*) from error_list where error_list_code = :code"_s,
                     {{u"code"_s, listCode}});
    }

    const test::TempProgramDir m_programDir;
};

TEST_P(ErrorListGrid, MarksSurviveClosingAndReopeningPerListCode)
{
    exec(u"insert into error_list (error_list_code, error_index, error_mark, error_text) "
         u"values ('OTHER', 1, 'Y', 'Не указан счёт депо')"_s);
    auto window = open(u"ORDER"_s);
    auto &grid = *child<TFiltereddxDBGrid>(*window, u"grErrorList"_s);
    EXPECT_EQ(rows(grid), (QStringList{u"N [Ошибка] Не указан счёт депо"_s,
                                       u"N [Ошибка] "_s + kLongText.left(246),
                                       u"N [Предупреждение] Не указано основание операции"_s}))
        << "texts cut to 255; another list's marks do not count";

    // One click marks row 1; two clicks on row 2 mark and unmark it. That leaves a single mark to
    // be stored for ORDER.
    clickCell(grid, 1, u"error_mark"_s);
    clickCell(grid, 2, u"error_mark"_s);
    clickCell(grid, 2, u"error_mark"_s);
    // Destroying the window also destroys its grid, so the grid reference above must not be used
    // from here on.
    window.reset();
    EXPECT_EQ(storedCount(u"ORDER"_s), QVariant(1));
    EXPECT_EQ(storedCount(u"OTHER"_s), QVariant(1)) << "another list keeps its marks";

    // The same results again, one in other letter case.
    QStringList again = kLines;
    again[1] = again[1].toUpper();
    window = open(u"ORDER"_s, again);
    auto &reopened = *child<TFiltereddxDBGrid>(*window, u"grErrorList"_s);
    // The stored mark is found again although the letter case differs and the text was cut: both
    // sides are compared as their first 255 characters. Using value(1) gives an empty string
    // instead of a crash if the row is absent.
    EXPECT_EQ(rows(reopened).value(1), u"Y "_s + again[1].left(255));
    EXPECT_TRUE(rows(reopened).value(0).startsWith(u"N "_s));

    // Mark all, unmark all; hide the marked ones and show all again.
    child<QAction>(*window, u"miMarkAll"_s)->trigger();
    EXPECT_EQ(window->MarkedTexts().size(), 3);
    // N2 is the action that unmarks every row.
    child<QAction>(*window, u"N2"_s)->trigger();
    EXPECT_EQ(window->MarkedTexts(), QStringList());
    clickCell(reopened, 0, u"error_mark"_s);
    auto *hideShow = child<QLabel>(*window, u"lbHideShowMark"_s);
    EXPECT_EQ(hideShow->text(), u"Спрятать отмеченные"_s);
    QTest::mouseClick(hideShow, Qt::LeftButton);
    // The caption names what the next click will do, so it changes as soon as the marked rows are
    // hidden, and the menu action follows the label.
    EXPECT_EQ(hideShow->text(), u"Показать все"_s);
    EXPECT_EQ(child<QAction>(*window, u"miHideShowMark"_s)->text(), u"Показать все"_s);
    EXPECT_EQ(reopened.DataSet()->RecordCount(), 2);
    EXPECT_EQ(window->MarkedTexts(), QStringList{kLines[0]}) << "hidden rows still count";
    child<QAction>(*window, u"miMarkAll"_s)->trigger();
    EXPECT_EQ(window->MarkedTexts().size(), 3) << "marking hides each row as it goes";
    EXPECT_EQ(reopened.DataSet()->RecordCount(), 0);
    child<QAction>(*window, u"N2"_s)->trigger();
    EXPECT_EQ(window->MarkedTexts(), QStringList()) << "the hidden rows are unmarked too";
    EXPECT_EQ(reopened.DataSet()->RecordCount(), 3);
    // Hiding is still on, so the row marked here disappears; the toggle after it then shows all
    // three again. Had unmarking switched hiding off, the toggle would have left two.
    clickCell(reopened, 0, u"error_mark"_s);
    child<QAction>(*window, u"miHideShowMark"_s)->trigger();
    EXPECT_EQ(reopened.DataSet()->RecordCount(), 3);

    // Picking a text cell names the row's position.
    QSignalSpy picked(window.get(), &TfrmCustomErrorList::SelectError);
    // A click on the text column picks the line, whereas clicks on error_mark change the mark.
    clickCell(reopened, 2, u"error_text"_s);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    window.reset();
    EXPECT_EQ(value(u"select error_text from error_list where error_list_code = 'ORDER'"_s),
              QVariant(kLines[0]));
}

TEST_P(ErrorListGrid, FailingWriteKeepsTheOldMarks)
{
    // A table that refuses one text: the rewrite fails after the old rows were deleted.
    exec(u"drop table error_list"_s);
    // The check constraint rejects the second line's text, which makes the insert fail on demand.
    createScratchTable(u"error_list"_s,
                       u"error_list_id integer primary key autoincrement, "
                       u"error_list_code varchar(20), error_index integer, error_mark varchar(1), "
                       u"error_text varchar(255) check (error_text <> 'Отказ')"_s);
    exec(u"insert into error_list (error_list_code, error_index, error_mark, error_text) "
         u"values ('ORDER', 1, 'Y', 'Не указан счёт депо')"_s);
    auto window = open(u"ORDER"_s, {u"Не указан счёт депо"_s, u"Отказ"_s});
    child<QAction>(*window, u"miMarkAll"_s)->trigger();
    // Both lines are marked, so the rewrite reaches the rejected text and throws. The old row must
    // outlive this attempt and the closing of the window.
    EXPECT_THROW(TErrorAccumulator::StoreHandled(u"ORDER"_s, window->MarkedTexts()), Exception);
    window.reset();
    EXPECT_EQ(storedCount(u"ORDER"_s), QVariant(1));
    EXPECT_EQ(value(u"select error_text from error_list"_s), QVariant(u"Не указан счёт депо"_s));
}

TEST_P(ErrorListGrid, RendersMarksAndCopiesTheVisibleRows)
{
    const test::TShotFolder shots;
    auto window = open(u"ORDER"_s);
    auto &grid = *child<TFiltereddxDBGrid>(*window, u"grErrorList"_s);
    clickCell(grid, 0, u"error_mark"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*window, u"error_list_grid"_s)));
    QGuiApplication::clipboard()->clear();
    child<QAction>(*window, u"miCopy"_s)->trigger();
    // The row marked above is not hidden, so the copied text covers all three lines.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->GetErrorsText());
    EXPECT_TRUE(window->GetErrorsText().contains(kLines[2]));
}

INSTANTIATE_TEST_SUITE_P(Databases, ErrorListGrid,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
