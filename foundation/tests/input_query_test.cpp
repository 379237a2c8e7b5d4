/*
 * Checks the modal question that asks for one line of text: what it returns, when it changes the
 * caller's value, and how its options shape it. InputQueryEx does not return until the dialog is
 * closed, so each test first queues a callback through iqWhenShown and then makes the call. The
 * callback looks at the dialog, types and finishes it, and the test then checks the result and the
 * value.
 */
#include <foundation/widgets/dialogs/input_query.h>

#include <foundation/widgets/ui_support/control_look.h>

#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Runs answer on the dialog once it is shown modally by the call that follows.
void iqWhenShown(const std::function<void(QDialog &)> &answer)
{
    // The timer fires only once events are processed, which happens inside the dialog's own modal
    // loop. It must therefore be set before the blocking call.
    QTimer::singleShot(0, qApp, [answer] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // On failure this leaves only the callback, not the test that queued it.
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
        if (dialog->isVisible())
            dialog->reject(); // a failed step must not leave the test waiting
    });
}

QLineEdit *iqEdit(QDialog &dialog)
{
    // Gives null when no edit has that name; callers that use the result unchecked rely on it
    // being there.
    return dialog.findChild<QLineEdit *>(u"edValue"_s);
}

TEST(InputQuery, OkGivesTheTextAndCancelKeepsTheValue)
{
    struct Case
    {
        const char *name;
        std::function<void(QDialog &)> finish;
        bool expected;
    };
    const auto click = [](const char *button) {
        return [button](QDialog &dialog) {
            dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
        };
    };
    const auto key = [](Qt::Key key) {
        return [key](QDialog &dialog) { QTest::keyClick(iqEdit(dialog), key); };
    };
    const Case cases[] = {
        {"OK button", click("btOk"), true},
        {"Enter", key(Qt::Key_Return), true},
        {"Cancel button", click("btCancel"), false},
        {"Escape", key(Qt::Key_Escape), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, because an accepted dialog overwrites it.
        QString value = u"40702810"_s;
        // Holding c by reference is fine here: the callback runs within InputQueryEx, in the same
        // turn of the loop.
        iqWhenShown([&c](QDialog &dialog) {
            QLineEdit *edit = iqEdit(dialog);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->selectedText(), u"40702810"_s) << "the value is all selected";
            // Typing replaces the selection, so the edit holds 123 and not 40702810123.
            QTest::keyClicks(edit, u"123"_s);
            c.finish(dialog);
        });
        EXPECT_EQ(InputQueryEx(u"Счёт"_s, u"Номер счёта:"_s, value), c.expected);
        // After Cancel or Escape the caller keeps 40702810 although the edit already showed 123.
        EXPECT_EQ(value, c.expected ? u"123"_s : u"40702810"_s);
    }
}

TEST(InputQuery, PasswordHighlightAndWidthShapeTheDialog)
{
    const test::TShotFolder shots;
    QString value = u"секрет"_s;
    iqWhenShown([&shots](QDialog &dialog) {
        QLineEdit *edit = iqEdit(dialog);
        EXPECT_EQ(dialog.windowTitle(), u"Пароль"_s);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(ControlColor(edit), RequiredColor());
        EXPECT_EQ(edit->maxLength(), 255);
        EXPECT_GE(dialog.width(), 420);
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(dialog, u"input_query_password"_s)));
        dialog.accept();
    });
    // The last arguments ask for masked input, the required-field colour and a width of at least
    // 420, each checked in the callback. Accepting without typing must give the value back
    // unchanged.
    EXPECT_TRUE(InputQueryEx(u"Пароль"_s, u"Пароль ключа:"_s, value, u'*', true, 420));
    EXPECT_EQ(value, u"секрет"_s);
}

// A long prompt wraps onto several lines and the dialog grows to show it whole.
TEST(InputQuery, LongPromptIsShownWhole)
{
    const test::TShotFolder shots;
    const QString prompt = u"Введите номер договора с депозитарием, под которым счёт депо "
                           "открыт в реестре владельцев ценных бумаг; номер печатается "
                           "в поручениях и отчётах."_s;
    QString value = u"Д-2024/17"_s;
    iqWhenShown([&](QDialog &dialog) {
        auto *label = dialog.findChild<QLabel *>(u"lbPrompt"_s);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), prompt);
        // Three lines of text is the least this prompt should take; a label cut to one line would
        // fail.
        EXPECT_GE(label->height(), 3 * label->fontMetrics().height());
        EXPECT_FALSE(label->geometry().intersects(iqEdit(dialog)->geometry()));
        // No highlight was asked for, so the edit must have the ordinary colour of an editable
        // control.
        EXPECT_EQ(ControlColor(iqEdit(dialog)),
                  ControlLookColor(iqEdit(dialog), TControlLook::Editable));
        EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(dialog, u"input_query_prompt"_s)));
        dialog.reject();
    });
    EXPECT_FALSE(InputQueryEx(u"Договор"_s, prompt, value));
}

} // namespace
} // namespace tarn
