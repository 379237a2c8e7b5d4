/*
 * Tests how TfrmBaseDialog checks, saves, discards or stays open, using a small dialog that
 * records the data steps the base asks for in their order. Plain messages get their answers from a
 * queue and the extended box from a timer. Both must be prepared before the dialog is closed,
 * because the closing call itself runs into the questions. The tests then compare the recorded
 * steps, the messages shown and the dialog's result.
 */
#include <ui/forms/base_dialog.h>

#include "ui_sample_dialog.h"
#include <tests/support/widget_shot.h>

#include <foundation/widgets/dialogs/ext_dialog.h>
#include <tests/support/scripted_messages.h>
#include <tests/support/temp_program_dir.h>
#include <ui/checks/custom_error_list.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/edits/date_edit.h>
#include <ui/forms/exit_check.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// An edit whose exit check always refuses, as a date edit holding an invalid date does.
class TRefusingEdit final : public QLineEdit, public IExitCheck
{
public:
    using QLineEdit::QLineEdit;
    // Counts the questions, so that a test can tell one refusal from a repeated one.
    int checks = 0;
    bool CheckExit() override
    {
        ++checks;
        return false;
    }
};

// A dialog on the base with a body of its own that records the data operations it was asked.
class TfrmSampleDialog final : public TfrmBaseDialog
{
public:
    TfrmSampleDialog()
        : ui(std::make_unique<Ui::TfrmSampleDialog>())
    {
        ui->setupUi(pnBody());
        setWindowTitle(u"Параметры документа"_s);
        // Called from the constructor of the final class, so virtual calls made by FormCreate
        // reach the overrides below, and the members they use already exist.
        FormCreate();
    }

    // Sets the flag directly, so a test needs no typing to get a modified dialog.
    void MarkModified() { Modified = true; }
    // Adds a refusing edit to the body and leaves the focus in it.
    TRefusingEdit *FocusRefusingEdit()
    {
        auto *edit = new TRefusingEdit(pnBody());
        edit->setObjectName(u"edDate"_s);
        // The cast is unchecked: the body's layout in the sample form has to be a QFormLayout.
        static_cast<QFormLayout *>(pnBody()->layout())->addRow(u"Дата:"_s, edit);
        edit->show();
        // The focus matters, since the tests expect the check to be made on the edit the user is
        // still in when OK is pressed.
        edit->setFocus();
        return edit;
    }

    // Adds the program's date edit to the body with the focus in it.
    TqvtDateEdit *FocusDateEdit()
    {
        auto *edit = new TqvtDateEdit(pnBody());
        edit->setObjectName(u"edDocDate"_s);
        static_cast<QFormLayout *>(pnBody()->layout())->addRow(u"Дата документа:"_s, edit);
        edit->show();
        edit->setFocus();
        return edit;
    }

    // Names of the data steps in the order the base called them; the tests compare the whole list,
    // so an extra or missing step fails too.
    QStringList calls;
    QString beforeSaveText;
    int warnings = 0;
    int afterShows = 0;

protected:
    void InitData() override
    {
        TfrmBaseDialog::InitData();
        calls.append(u"InitData"_s);
    }
    void UpdateData() override { calls.append(u"UpdateData"_s); }
    void CheckBeforeSave(QString &errorText) override
    {
        TfrmBaseDialog::CheckBeforeSave(errorText);
        calls.append(u"CheckBeforeSave"_s);
        // Replaces whatever the base put there. The text is empty by default, which lets the save
        // go on; a non-empty one stops it.
        errorText = beforeSaveText;
    }
    bool CheckData() override
    {
        calls.append(u"CheckData"_s);
        // The warnings must be in the checker before the base method runs, because its result is
        // what decides about them.
        for (int i = 0; i < warnings; ++i)
            SyntaxChecker().AddError(lvWarning, u"Не указан комментарий"_s, ui->edComment, -1);
        return TfrmBaseDialog::CheckData();
    }
    void SaveData() override { calls.append(u"SaveData"_s); }
    void CancelData() override { calls.append(u"CancelData"_s); }
    void FormAfterShow() override { ++afterShows; }

private:
    std::unique_ptr<Ui::TfrmSampleDialog> ui;
};

// What the extended message box showed, and which of its buttons the test pressed.
struct TExtBoxSeen
{
    bool shown = false;
    QString text;
    QStringList buttons;
    QStringList lines;
};

// Presses the OK button ("Исправить") or the cancel one ("Продолжить") of the next extended
// message box once it is up.
std::shared_ptr<TExtBoxSeen> answerExtBox(bool pressOk)
{
    auto seen = std::make_shared<TExtBoxSeen>();
    // A zero timer fires only when an event loop runs. The click on OK does not return while the
    // box is up, so the answer has to come from within the box's own loop.
    QTimer::singleShot(0, qApp, [seen, pressOk] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<TfrmExtDialog *>(window);
            // If no box is visible, shown stays false and the test fails on it.
            if (!box || !box->isVisible())
                continue;
            seen->shown = true;
            seen->text = box->findChild<QLabel *>(u"lbText"_s)->text();
            auto *ok = box->findChild<QPushButton *>(u"OKBtn"_s);
            auto *cancel = box->findChild<QPushButton *>(u"CancelBtn"_s);
            // The texts are read before the click, which may close the box.
            seen->buttons = {ok->text(), cancel->text()};
            // The error window embedded in the box.
            const auto *list = box->findChild<QListWidget *>(u"lbErrorList"_s);
            // A box without the error list leaves lines empty.
            for (int i = 0; list && i < list->count(); ++i)
                seen->lines.append(list->item(i)->text());
            (pressOk ? ok : cancel)->click();
            return;
        }
    });
    return seen;
}

enum class TCloseBy { Ok, Cancel, Escape, Caption };

// Closes the dialog in one of the ways open to a user; the steps it sets off have run when this
// returns.
void closeDialog(TfrmBaseDialog &dialog, TCloseBy by)
{
    switch (by) {
    case TCloseBy::Ok:
        // click() does not move the focus, so an edit being typed in keeps it and the dialog
        // itself has to ask for the exit check.
        dialog.findChild<QPushButton *>(u"btOk"_s)->click();
        break;
    case TCloseBy::Cancel:
        dialog.findChild<QPushButton *>(u"btCancel"_s)->click();
        break;
    case TCloseBy::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case TCloseBy::Caption:
        // The title bar button reaches a widget as the same close event.
        dialog.close();
        break;
    }
}

const QString kSaveQuestion = u"Данные были изменены. Сохранить?"_s;
// The complete order of a successful save. A refusal cuts it short right after the step that
// refused: warnings answered by Исправить end it at CheckData, a reason from CheckBeforeSave one
// step earlier.
const QStringList kSaved = {u"InitData"_s, u"UpdateData"_s, u"CheckBeforeSave"_s, u"CheckData"_s,
                            u"SaveData"_s};

TEST(BaseDialog, SaveCycleFollowsHowTheDialogIsClosed)
{
    const test::TempProgramDir programDir; // the error window keeps its place there
    enum class TAsk { None, Fix, Continue }; // the "Исправить"/"Продолжить" box and its answer
    struct Case
    {
        // The defaults describe an unmodified modal dialog that asks nothing and closes as
        // rejected, so each case names only what differs.
        const char *name;
        TCloseBy by;
        bool modified = false;
        QList<int> answers = {};
        QString beforeSaveText = {};
        int warnings = 0;
        TAsk ask = TAsk::None;
        bool refuseExit = false;
        bool modal = true;
        // expected
        bool stays = false;
        // Compared only when the dialog closes.
        int result = QDialog::Rejected;
        QStringList calls = {};
        QStringList shown = {};
    };
    // A modified dialog closed by other means than OK asks first: Yes takes the full path of OK,
    // No ends in CancelData, and Cancel leaves just the initial InitData. In the last case OK
    // still gives Accepted, although CancelData has run and nothing was saved.
    const Case cases[] = {
        {.name = "clean OK saves",
         .by = TCloseBy::Ok,
         .result = QDialog::Accepted,
         .calls = kSaved},
        {.name = "modified Cancel answered Yes saves as OK",
         .by = TCloseBy::Cancel,
         .modified = true,
         .answers = {IDYES},
         .result = QDialog::Accepted,
         .calls = kSaved,
         .shown = {kSaveQuestion}},
        {.name = "modified Esc answered No discards",
         .by = TCloseBy::Escape,
         .modified = true,
         .answers = {IDNO},
         .calls = {u"InitData"_s, u"CancelData"_s},
         .shown = {kSaveQuestion}},
        {.name = "modified, caption button answered Cancel stays open",
         .by = TCloseBy::Caption,
         .modified = true,
         .answers = {IDCANCEL},
         .stays = true,
         .calls = {u"InitData"_s},
         .shown = {kSaveQuestion}},
        {.name = "unmodified Cancel asks nothing",
         .by = TCloseBy::Cancel,
         .calls = {u"InitData"_s, u"CancelData"_s}},
        {.name = "warnings alone ask; Исправить keeps it open",
         .by = TCloseBy::Ok,
         .warnings = 1,
         .ask = TAsk::Fix,
         .stays = true,
         .calls = {u"InitData"_s, u"UpdateData"_s, u"CheckBeforeSave"_s, u"CheckData"_s}},
        {.name = "warnings alone ask; Продолжить saves",
         .by = TCloseBy::Ok,
         .warnings = 2,
         .ask = TAsk::Continue,
         .result = QDialog::Accepted,
         .calls = kSaved},
        {.name = "a reason from CheckBeforeSave keeps it open",
         .by = TCloseBy::Ok,
         .beforeSaveText = u"Не указан номер документа"_s,
         .stays = true,
         .calls = {u"InitData"_s, u"UpdateData"_s, u"CheckBeforeSave"_s},
         .shown = {u"Невозможно сохранить изменения - \rНе указан номер документа"_s}},
        {.name = "a refused exit check before OK keeps it open silently",
         .by = TCloseBy::Ok,
         .modified = true,
         .refuseExit = true,
         .stays = true,
         .calls = {u"InitData"_s}},
        {.name = "without a modal loop closing neither asks nor saves",
         .by = TCloseBy::Ok,
         .modified = true,
         .modal = false,
         .result = QDialog::Accepted,
         .calls = {u"InitData"_s, u"CancelData"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so the scripted messages outlive it and also cover its
        // destruction.
        test::ScopedScriptedMessages messages;
        for (int answer : c.answers)
            messages->QueueAnswer(answer);
        TfrmSampleDialog dialog;
        dialog.beforeSaveText = c.beforeSaveText;
        dialog.warnings = c.warnings;
        // open() makes the dialog modal and returns at once, which lets the test go on and press
        // its buttons; exec() would block here.
        if (c.modal)
            dialog.open();
        else
            dialog.show();
        if (c.modified)
            dialog.MarkModified();
        // Added once the dialog is shown, so that the edit can really take the focus.
        TRefusingEdit *refusing = c.refuseExit ? dialog.FocusRefusingEdit() : nullptr;
        std::shared_ptr<TExtBoxSeen> box;
        // Has to be scheduled before closeDialog, which otherwise would wait on the box with
        // nobody to press its buttons.
        if (c.ask != TAsk::None)
            box = answerExtBox(c.ask == TAsk::Fix);

        closeDialog(dialog, c.by);

        EXPECT_EQ(dialog.isVisible(), c.stays);
        if (!c.stays) {
            EXPECT_EQ(dialog.result(), c.result);
        }
        EXPECT_EQ(dialog.calls, c.calls);
        // Cases that list no message expect none, so an unexpected question fails them as well.
        EXPECT_EQ(messages->Shown(), c.shown);
        if (refusing) {
            // The refusal must stop the closing at the first question, without a second attempt.
            EXPECT_EQ(refusing->checks, 1);
        }
        if (box) {
            EXPECT_TRUE(box->shown);
            EXPECT_TRUE(box->text.startsWith(u"При проверке обнаружены ошибки"_s))
                << box->text.toStdString();
            EXPECT_EQ(box->buttons, (QStringList{u"Исправить"_s, u"Продолжить"_s}));
            // Each warning has a line of its own, even when the texts are equal: two warnings give
            // two lines.
            EXPECT_EQ(box->lines.size(), c.warnings);
            // value(0) gives an empty string for an empty list, so a missing line fails the
            // comparison instead of reading out of range.
            EXPECT_EQ(box->lines.value(0), u"[Предупреждение] Не указан комментарий"_s);
        }
    }
}

TEST(BaseDialog, VerifyDataChecksWithoutSavingOrClosing)
{
    const test::TempProgramDir programDir; // the error window keeps its place there
    for (const int warnings : {0, 1}) {
        SCOPED_TRACE(warnings);
        test::ScopedScriptedMessages messages;
        TfrmSampleDialog dialog;
        dialog.warnings = warnings;
        dialog.open();
        // Runs the steps of a save up to CheckData and stops before SaveData.
        dialog.VerifyData();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.calls, (QStringList{u"InitData"_s, u"UpdateData"_s, u"CheckBeforeSave"_s,
                                             u"CheckData"_s}));
        const TfrmCustomErrorList *window = SyntaxChecker().ErrorWindow();
        // With a warning the error window takes the place of a message; with none there is a
        // message and no window.
        if (warnings) {
            EXPECT_EQ(messages->Shown(), QStringList());
            // Fatal, because the next lines use the pointer.
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible()) << "the errors are shown beside the dialog";
            EXPECT_EQ(window->GetErrorsText(), u"[Предупреждение] Не указан комментарий"_s);
        } else {
            EXPECT_EQ(window, nullptr);
            EXPECT_EQ(messages->Shown(), (QStringList{u"Ошибок не обнаружено"_s}));
        }
    }
}

TEST(BaseDialog, HelpButtonShowsExactlyWhenAHelpKeyIsSet)
{
    TfrmSampleDialog dialog;
    auto *help = dialog.findChild<QPushButton *>(u"btHelp"_s);
    // The dialog is not shown in this test, so isVisible would be false for every child; isHidden
    // tells whether the button itself was hidden.
    EXPECT_TRUE(help->isHidden());
    dialog.SetHelpFile(u"orders"_s);
    EXPECT_FALSE(help->isHidden());
    EXPECT_EQ(dialog.HelpKey(), u"orders"_s);
    // Clearing the key must hide the button again, not only leave it hidden at the start.
    dialog.SetHelpFile({});
    EXPECT_TRUE(help->isHidden());
}

// The dialog as a clerk sees it: body above the buttons, Tab in reading order, the after-show
// step once visible; its picture is kept with TARN_KEEP_SHOTS.
TEST(BaseDialog, RendersItsBodyAboveTheButtons)
{
    test::ScopedScriptedMessages messages;
    const test::TShotFolder shots;
    TfrmSampleDialog dialog;
    // Makes the help button visible, so that it takes its place in the tab order checked below.
    dialog.SetHelpFile(u"orders"_s);
    dialog.show();
    // Lets pending events run, so that the after-show step has happened, and happened once, before
    // it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.afterShows, 1);

    const QImage shot = shots.Save(dialog, u"base_dialog"_s);
    EXPECT_TRUE(test::TShotFolder::HasContent(shot));
    auto *ok = dialog.findChild<QPushButton *>(u"btOk"_s);
    EXPECT_TRUE(ok->isDefault());
    const QWidget *comment = dialog.findChild<QWidget *>(u"edComment"_s);
    // The two widgets may have different parents, so both points are converted to the dialog's
    // coordinates: the top of OK must lie below the bottom edge of the comment.
    EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).y(),
              comment->mapTo(&dialog, QPoint(0, comment->height())).y());

    QStringList order;
    QWidget *widget = dialog.findChild<QWidget *>(u"edNumber"_s);
    for (int i = 0; i < 6; ++i, widget = widget->nextInFocusChain()) {
        // The focus chain also holds widgets that Tab does not stop at, such as containers and
        // labels; these are skipped. The chain is circular, so the search ends as long as one
        // widget accepts Tab.
        while (!(widget->focusPolicy() & Qt::TabFocus))
            widget = widget->nextInFocusChain();
        order.append(widget->objectName());
    }
    // Six stops: the three edits from top to bottom, then the buttons from help to cancel.
    EXPECT_EQ(order, (QStringList{u"edNumber"_s, u"edDepositor"_s, u"edComment"_s, u"btHelp"_s,
                                  u"btOk"_s, u"btCancel"_s}));
}

// A date typed wrong and OK pressed at once: the date edit warns, keeps the focus, and the
// dialog stays open without saving anything.
TEST(BaseDialog, InvalidDateTypedBeforeOkKeepsTheDialogOpenAndSavesNothing)
{
    test::ScopedScriptedMessages messages;
    TfrmSampleDialog dialog;
    dialog.open();
    TqvtDateEdit *date = dialog.FocusDateEdit();
    // February has no 31st day, so the text has the form of a date without being one.
    QTest::keyClicks(date, QStringLiteral("31.02.2024"));
    dialog.MarkModified();

    closeDialog(dialog, TCloseBy::Ok);

    EXPECT_TRUE(dialog.isVisible());
    // The exit check comes before UpdateData, so only the step from the opening is recorded.
    EXPECT_EQ(dialog.calls, QStringList{u"InitData"_s});
    // The edit's warning is the only message: the question about saving changes must not follow
    // it, although the dialog is marked modified.
    EXPECT_EQ(messages->Shown(), QStringList{u"Дата \"31.02.2024\" указана неверно"_s});
    dialog.reject();
}

} // namespace
} // namespace tarn
