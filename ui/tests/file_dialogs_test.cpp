/*
 * Drives the program's open and save dialogs, and Qt's own file dialog, through the widgets a user
 * would touch. FindPanelParts looks up the extra panel with its code page combo and check box, and
 * the tests compare those widgets with the dialog's getters. Execute blocks until the dialog
 * closes, so each modal test registers its steps with WhenModalShown beforehand, closes the dialog
 * inside them and reads the results afterwards.
 */
#include <ui/dialogs/file_dialogs.h>

#include <ui/tests/modal_dialog.h>
#include <tests/support/widget_shot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Borrowed pointers into a dialog, which owns the widgets; they must not be used once it is
// destroyed. A part that was not found stays null.
struct PanelParts
{
    QWidget *panel = nullptr;
    QLabel *label = nullptr;
    QComboBox *combo = nullptr;
    QCheckBox *check = nullptr;
};

PanelParts FindPanelParts(const QFileDialog &dialog)
{
    PanelParts parts;
    parts.panel = dialog.findChild<QWidget *>(u"aPanel"_s);
    parts.label = dialog.findChild<QLabel *>(u"__CodePageLabel__"_s);
    parts.combo = dialog.findChild<QComboBox *>(u"__CodePageComboBox__"_s);
    parts.check = dialog.findChild<QCheckBox *>(u"__AddCheck__"_s);
    return parts;
}

// The panel joins the dialog's layout only while the code page or the check box is wanted;
// switched off again it leaves, and the dialog is the plain one.
TEST(FileDialogs, PanelIsPartOfTheDialogOnlyWhileSomethingOnItIsShown)
{
    struct Case
    {
        bool codePage;
        bool check;
    };
    // The four combinations of the two switches; the panel is wanted in all but the first.
    const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", check " << c.check);
        TabSaveDialog dialog;
        // Both parts are switched on first, so a false in the case has to take something away
        // again. For {false, true} the code page goes, the check box stays, and the panel remains
        // in the layout.
        dialog.SetShowCodePage(true);
        dialog.SetShowAdditionalCheck(true);
        dialog.SetShowCodePage(c.codePage);
        dialog.SetShowAdditionalCheck(c.check);
        dialog.show();
        const PanelParts parts = FindPanelParts(dialog);
        // The widgets exist in every case, even when the panel has left the layout; leaving means
        // being hidden and taken out, not deleted.
        ASSERT_TRUE(parts.panel && parts.label && parts.combo && parts.check);
        const bool wanted = c.codePage || c.check;
        EXPECT_EQ(parts.panel->isVisible(), wanted);
        // indexOf returns -1 for a widget that the layout does not hold.
        EXPECT_EQ(dialog.layout()->indexOf(parts.panel) >= 0, wanted);
        // isVisibleTo asks about the part relative to its panel, so the answer does not depend on
        // whether the panel itself is on screen.
        EXPECT_EQ(parts.label->isVisibleTo(parts.panel), c.codePage);
        EXPECT_EQ(parts.combo->isVisibleTo(parts.panel), c.codePage);
        EXPECT_EQ(parts.check->isVisibleTo(parts.panel), c.check);
        EXPECT_EQ(parts.check->text(), u"Additional CheckBox"_s);
    }
}

// The user picks a file, the code page and the check box; the caller reads all three. While
// the dialog is open the arrow replaces the caller's busy cursor, which comes back afterwards.
TEST(FileDialogs, OpenDialogHandsBackFileCodePageAndCheck)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(u"Счета.txt"_s);
    // Opening for writing creates an empty file, giving the dialog an existing one to choose.
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    const test::TShotFolder shots;

    TabOpenDialog dialog;
    dialog.setDirectory(dir.path());
    dialog.SetShowCodePage(true);
    dialog.SetShowAdditionalCheck(true);
    dialog.SetAdditionalCheckCaption(u"Удалить файл после загрузки"_s);
    EXPECT_EQ(dialog.CodePage(), TCodePage::cpDOS);
    EXPECT_FALSE(dialog.AdditionalCheckValue());

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Starts as the busy cursor so that the later comparison with the arrow fails if the steps
    // below never run.
    Qt::CursorShape cursorWhileOpen = Qt::WaitCursor;
    test::WhenModalShown([&](QDialog *shown) {
        cursorWhileOpen = QGuiApplication::overrideCursor()->shape();
        const PanelParts parts = FindPanelParts(dialog);
        EXPECT_EQ(parts.combo->currentText(), u"DOS — cp866"_s);
        EXPECT_EQ(parts.check->text(), u"Удалить файл после загрузки"_s);
        // One step down moves the combo from the DOS entry, the default, to the Windows one.
        QTest::keyClick(parts.combo, Qt::Key_Down);
        parts.check->click();
        dialog.selectFile(file);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*shown, u"open_dialog"_s)));
        shown->accept();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(cursorWhileOpen, Qt::ArrowCursor);
    // Override cursors form a stack. Execute must remove just its own arrow, leaving the caller's
    // entry on top; with an empty stack overrideCursor would return null.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The override is application-wide and would otherwise stay on for later tests.
    QGuiApplication::restoreOverrideCursor();

    EXPECT_EQ(dialog.FileName(), file);
    EXPECT_EQ(dialog.CodePage(), TCodePage::cpWindows);
    EXPECT_TRUE(dialog.AdditionalCheckValue());
}

TEST(FileDialogs, CancelChoosesNothingAndCodePageShowsInTheCombo)
{
    TabSaveDialog dialog;
    dialog.SetShowCodePage(true);
    // Set before the dialog is shown; the combo must pick it up, and rejecting the dialog must not
    // reset it.
    dialog.SetCodePage(TCodePage::cpWindows);
    QString shownCodePage;
    test::WhenModalShown([&](QDialog *shown) {
        shownCodePage = FindPanelParts(dialog).combo->currentText();
        shown->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(shownCodePage, u"Windows — cp1251"_s);
    EXPECT_EQ(dialog.CodePage(), TCodePage::cpWindows);
}

// Qt's own file dialog, as the program's saving and opening show it: its texts in Russian and
// a file's date written the Russian way, whatever the machine's locale (the tests run in C).
TEST(FileDialogs, QtsFileDialogSpeaksRussianAndWritesRussianDates)
{
    const QTemporaryDir dir;
    const QString file = dir.filePath(u"Отчет.pdf"_s);
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    // The time is set while the file is open, as setFileTime requires, and fixed so that the date
    // column has a known text.
    ASSERT_TRUE(touch.setFileTime(QDateTime(QDate(2026, 12, 16), QTime(10, 5)),
                                  QFileDevice::FileModificationTime));
    touch.close();
    QFileDialog dialog(nullptr, u"Сохранить отчет"_s, dir.path());
    // A native dialog would have no Qt child widgets, and the tree view could not be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(1280, 800);
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel *model = view->model();
    // Qt reads the folder in the background, so the model starts empty. The wait keeps events
    // running until the single file appears; the row index is valid only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 1; }));
    const QModelIndex row = model->index(0, 0, view->rootIndex());
    QStringList headers;
    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"Имя"_s, u"Размер"_s, u"Тип"_s, u"Дата изменения"_s}));
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), u"16.12.2026 10:05"_s);
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), u"Документ PDF"_s);
    // The size, type and date show whole once the folder is read.
    for (int column = 1; column <= 3; ++column) {
        const QString text = row.siblingAtColumn(column).data().toString();
        // Column widths may settle after the row has arrived, so each is polled until it is wider
        // than its text.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return view->header()->sectionSize(column) >
                   view->fontMetrics().horizontalAdvance(text);
        })) << text.toStdString();
    }
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(dialog, u"qt_file_dialog"_s)));
}

} // namespace
} // namespace tarn
