/*
 * Exercises widget helpers: key filters, the search for labels tied to a control, a clipboard copy
 * and, for the larger part, WaitFormClosed, which blocks until a form goes away and returns its
 * result. Since that call holds up the test, a timer is armed beforehand, and the form is closed,
 * deleted or deactivated from the event loop running inside the wait.
 */
#include <foundation/widgets/system/widget_utils.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(WidgetUtils, KeyFiltersPassOnlyNumberKeys)
{
    struct Case
    {
        char16_t key;
        bool numeric;
        bool digit;
    };
    // The comma passes only the numeric filter and the point passes neither. The Arabic digit is a
    // digit to Unicode, yet both filters refuse it. A refused key comes back as a null QChar.
    const Case cases[] = {
        {u'0', true, true},   {u'9', true, true},   {u' ', true, true},   {u'\b', true, true},
        {u'\r', true, true},  {0x16, true, true},   {u',', true, false},  {u'.', false, false},
        {u'-', false, false}, {u'a', false, false}, {u'٣', false, false}, {u'Ж', false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(NumericKeyFilter(QChar(c.key)), c.numeric ? QChar(c.key) : QChar());
        EXPECT_EQ(DigitKeyFilter(QChar(c.key)), c.digit ? QChar(c.key) : QChar());
    }
}

TEST(WidgetUtils, FocusLabelsAreTheControlsBuddiesBesideIt)
{
    QWidget parent;
    auto *edit = new QLineEdit(&parent);
    auto *other = new QLineEdit(&parent);
    auto *caption = new QLabel(u"Код"_s, &parent);
    auto *hint = new QLabel(u"Подсказка"_s, &parent);
    auto *unrelated = new QLabel(u"Другое"_s, &parent);
    // Its buddy is edit too, but it sits inside another widget, so it is no sibling of the control
    // and must not be found.
    auto *nested = new QLabel(u"Вложенная"_s, new QWidget(&parent));
    caption->setBuddy(edit);
    hint->setBuddy(edit);
    unrelated->setBuddy(other);
    nested->setBuddy(edit);

    EXPECT_EQ(GetFocusLabels(edit), (QList<QLabel *>{caption, hint}));
    EXPECT_TRUE(GetFocusLabels(new QLineEdit(&parent)).isEmpty());
    // Without a parent there are no siblings to look through, and the result is an empty list.
    const QLineEdit orphan;
    EXPECT_TRUE(GetFocusLabels(&orphan).isEmpty());
}

TEST(WidgetUtils, WaitFormClosedReturnsTheDialogResult)
{
    QDialog hidden;
    // The zero timer fires only once an event loop runs, which here is inside the wait; the dialog
    // has not been shown before that.
    QTimer::singleShot(0, &hidden, [&hidden] { hidden.done(42); });
    EXPECT_EQ(WaitFormClosed(&hidden), 42);

    QDialog shown;
    shown.show();
    QTimer::singleShot(20, &shown, [&shown] { shown.done(7); });
    EXPECT_EQ(WaitFormClosed(&shown), 7);
    EXPECT_FALSE(shown.isVisible());
}

TEST(WidgetUtils, WaitFormClosedSurvivesAFormThatDeletesItself)
{
    // A QPointer turns null when its object dies, so the test can still ask about the dialog after
    // it has deleted itself.
    QPointer<QDialog> dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTimer::singleShot(20, dialog, [dialog] { dialog->done(5); });
    EXPECT_EQ(WaitFormClosed(dialog), 5);
    // WA_DeleteOnClose deletes through the event queue, so the dialog may outlive the wait.
    // Flushing the deferred deletes makes the check below certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    QPointer<QWidget> form = new QWidget;
    form->show();
    // The form dies at once, in the middle of the wait and without a result, so 0 is expected.
    QTimer::singleShot(20, form, [form] { delete form.data(); });
    EXPECT_EQ(WaitFormClosed(form), 0);
    EXPECT_TRUE(form.isNull());
}

TEST(WidgetUtils, WaitFormClosedShowsAHiddenWidgetModally)
{
    QWidget form;
    bool modalWhileShown = false;
    // The state is noted while the wait is running, because by the time it returns the form is
    // hidden and its modality is back to NonModal.
    QTimer::singleShot(20, &form, [&] {
        modalWhileShown = form.isVisible() && form.isModal();
        form.hide();
    });
    EXPECT_EQ(WaitFormClosed(&form), 0);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
}

TEST(WidgetUtils, WaitFormClosedTakesTheActivationBackFromOtherWindows)
{
    QWidget form;
    QWidget other;
    form.show();
    other.show();
    bool formActiveAgain = false;
    // The other window takes the activation at 20 ms; the check at 300 ms leaves the form time to
    // win it back.
    QTimer::singleShot(20, &other, [&other] { other.activateWindow(); });
    QTimer::singleShot(300, &form, [&] {
        formActiveAgain = form.isActiveWindow();
        form.hide();
    });
    WaitFormClosed(&form);
    EXPECT_TRUE(formActiveAgain);
}

TEST(WidgetUtils, WaitFormClosedLeavesAModalBoxActive)
{
    QWidget form;
    form.show();
    bool boxActive = false;
    // The box opens while the outer wait is still running, and this time the form must not take
    // the activation back. The box has to end first: only after exec returns can hiding the form
    // finish the outer wait.
    QTimer::singleShot(20, &form, [&] {
        QDialog box(&form);
        QTimer::singleShot(300, &box, [&box, &boxActive] {
            boxActive = box.isActiveWindow();
            box.done(0);
        });
        box.exec();
        form.hide();
    });
    WaitFormClosed(&form);
    EXPECT_TRUE(boxActive);
}

TEST(WidgetUtils, CopyTextToClipboardReplacesItsText)
{
    QGuiApplication::clipboard()->setText(u"old"_s);
    CopyTextToClipboard(u"Ошибка в поле «Код»\nвторая строка"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Ошибка в поле «Код»\nвторая строка"_s);
}

} // namespace tarn
