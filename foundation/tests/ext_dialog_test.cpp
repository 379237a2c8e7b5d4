/*
 * Checks the message dialog with foldable details: which buttons the flags give, what each way of
 * closing answers, and how the box sizes itself around its text. Most tests show the dialog
 * without blocking, act on its widgets by object name and read result() afterwards. The one that
 * calls a blocking show function queues its click beforehand. The size tests measure real fonts
 * against the real screen, so they compare with limits and with the layout's own sizes. The
 * details can be a memo, a list or a widget lent by the caller, and the last test follows the
 * ownership of that widget.
 */
#include <foundation/widgets/dialogs/ext_dialog.h>

#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <tests/support/widget_shot.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

class ExtDialog : public ::testing::Test
{
protected:
    void SetUp() override { SetApplicationTitle(u"ПО \"Тивер\""_s); }
    void TearDown() override { SetApplicationTitle(m_oldTitle); }

    // A missing widget is reported here but returned as null all the same, so callers ASSERT
    // before they use it.
    template <class T> static T *child(const QWidget &dialog, const QString &name)
    {
        T *widget = dialog.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Read while the fixture is constructed, before SetUp replaces the title, so that TearDown can
    // restore it.
    const QString m_oldTitle = ApplicationTitle();
};

TEST_F(ExtDialog, ButtonsAndAnswersFollowTheTypeOfTheFlags)
{
    struct Case
    {
        unsigned flags;
        QString ok;
        int okResult;
        QString cancel; // empty: none, neither enabled nor shown
        int cancelResult;
    };
    // Only the low four bits choose the buttons. The icon and default button flags in the last two
    // rows lie above them and must not change the captions or the answers. Cancel does not always
    // mean IDCANCEL: with MB_YESNO and type 6 it answers IDNO.
    const Case cases[] = {
        {MB_OK, u"OK"_s, IDOK, {}, IDCANCEL},
        {MB_OKCANCEL, u"ОК"_s, IDOK, u"Отмена"_s, IDCANCEL},
        {MB_YESNO, u"Да"_s, IDYES, u"Нет"_s, IDNO},
        {5, u"Повтор"_s, TfrmExtDialog::mrRetry, u"Отмена"_s, IDCANCEL},
        {6 | MB_ICONWARNING, u"Исправить"_s, IDYES, u"Продолжить"_s, IDNO},
        {7 | MB_DEFBUTTON2, u"Продолжить"_s, IDYES, u"Отменить"_s, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // A click closes the dialog and fixes its result, so each button gets a fresh one.
        for (const bool pressOk : {true, false}) {
            TfrmExtDialog dialog;
            dialog.SetFlags(c.flags);
            auto *ok = child<QPushButton>(dialog, u"OKBtn"_s);
            auto *cancel = child<QPushButton>(dialog, u"CancelBtn"_s);
            ASSERT_TRUE(ok && cancel);
            EXPECT_EQ(ok->text(), c.ok);
            EXPECT_EQ(cancel->isEnabled(), !c.cancel.isEmpty());
            // isHidden() tells that the button itself was hidden, and so works before the dialog
            // is shown. isVisible() would be false for both buttons at this point.
            EXPECT_EQ(cancel->isHidden(), c.cancel.isEmpty()) << "a button that does nothing";
            if (!c.cancel.isEmpty()) {
                EXPECT_EQ(cancel->text(), c.cancel);
            }
            // There is no cancel button to press in this case. click() does nothing on a disabled
            // button, and the dialog would stay open.
            if (!pressOk && c.cancel.isEmpty())
                continue;
            dialog.show();
            (pressOk ? ok : cancel)->click();
            EXPECT_TRUE(dialog.isHidden());
            EXPECT_EQ(dialog.result(), pressOk ? c.okResult : c.cancelResult);
        }
    }
}

TEST_F(ExtDialog, RefusesTypesItHasNoButtonsFor)
{
    for (const unsigned flags : {2u, 3u | MB_ICONQUESTION, 8u, 15u}) {
        SCOPED_TRACE(flags);
        TfrmExtDialog dialog;
        try {
            dialog.SetFlags(flags);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            // The message names the whole flags first and then the type alone. For 3 |
            // MB_ICONQUESTION, which is 35, it says 35 and 35 & 15 = 3.
            EXPECT_EQ(e.Message(),
                      u"Функция TfrmExtDialog.SetFlags(%1), AFlags and MB_TYPEMASK = %2\r"
                      u"Неизвестное значение!"_s.arg(flags)
                          .arg(flags & 15));
        }
    }
    // The show functions raise before anything is shown.
    EXPECT_THROW(ShowExtDialogList(u"Вопрос"_s, {u"a"_s}, 2, true), Exception);
    EXPECT_THROW(ShowExtDialog(u"Вопрос"_s, u"детали"_s, 3, true, false), Exception);
}

TEST_F(ExtDialog, EscapeAnswersAsCancelWhileItIsEnabledElseAsOk)
{
    struct Case
    {
        unsigned flags;
        bool cancelEnabled;
        int result;
    };
    // SetCancelEnabled overrides what the flags chose, in both directions. MB_YESNO with
    // cancelling disabled answers Escape with IDYES, and MB_OK with it enabled answers IDCANCEL
    // although that type has no cancel button.
    const Case cases[] = {
        {MB_YESNO, true, IDNO},
        {MB_YESNO, false, IDYES},
        {MB_OK, false, IDOK},
        {MB_OK, true, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.cancelEnabled);
        TfrmExtDialog dialog;
        dialog.SetFlags(c.flags);
        // Has to follow SetFlags, which sets the same state from the button type.
        dialog.SetCancelEnabled(c.cancelEnabled);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isHidden());
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST_F(ExtDialog, DetailsFoldAndUnfoldBelowTheMessage)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(u"Ошибка при загрузке.\rСм. подробности."_s);
    // Details made of blanks and line breaks alone count as empty, which the memo check below
    // relies on.
    dialog.UseMemoDetails(u"  \r\n "_s);
    EXPECT_EQ(dialog.windowTitle(), u"ПО \"Тивер\""_s);
    auto *text = child<QLabel>(dialog, u"lbText"_s);
    auto *details = child<QPushButton>(dialog, u"DetailsBtn"_s);
    auto *panel = child<QWidget>(dialog, u"DetailsPanel"_s);
    auto *memo = child<QPlainTextEdit>(dialog, u"mmText"_s);
    ASSERT_TRUE(text && details && panel && memo);
    // Messages separate their lines with a carriage return, and the label gets a line feed in its
    // place.
    EXPECT_EQ(text->text(), u"Ошибка при загрузке.\nСм. подробности."_s);
    dialog.show();

    EXPECT_FALSE(dialog.IsDetailsVisible());
    EXPECT_EQ(details->text(), u"Подробнее >>"_s);
    EXPECT_FALSE(panel->isEnabled());
    // Kept to show that unfolding and folding again brings the box back to exactly this height.
    const int foldedHeight = dialog.height();

    details->click();
    EXPECT_TRUE(dialog.IsDetailsVisible());
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), QString()); // blank details leave the memo empty
    EXPECT_EQ(details->text(), u"<< Подробнее"_s);
    // The layout's unfolded height, which holds here because the message is short. A long message
    // makes the box taller.
    EXPECT_EQ(dialog.height(), 295);
    EXPECT_GT(dialog.height(), foldedHeight);

    details->click();
    EXPECT_FALSE(dialog.IsDetailsVisible());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(details->text(), u"Подробнее >>"_s);
    EXPECT_EQ(dialog.height(), foldedHeight);
    dialog.reject();
}

// The protocol in the details indents a line with a tab by the width of a few characters, as
// the line of the folder a refused file went to under its error.
TEST_F(ExtDialog, ATabInTheDetailsIsAShortIndent)
{
    TfrmExtDialog dialog;
    dialog.SetMessage(u"Обработка входящих документов завершена"_s);
    dialog.UseMemoDetails(u"[Ошибка] Не удалось расшифровать пакет.\r\n"
                          "\tФайл помещен в папку «/srv/tarn/Import/Ошибочные файлы/»"_s);
    dialog.SetDetailsVisible(true);
    dialog.show();
    auto *memo = child<QPlainTextEdit>(dialog, u"mmText"_s);
    ASSERT_NE(memo, nullptr);
    // Block 1 is the second line, and the cursor stands before its tab. Moving one character on
    // puts it behind the tab, so the difference of the two x positions is the tab's width, which
    // must lie above zero and within four blanks.
    QTextCursor atFolder(memo->document()->findBlockByNumber(1));
    const int lineStart = memo->cursorRect(atFolder).x();
    atFolder.movePosition(QTextCursor::NextCharacter);
    EXPECT_GT(memo->cursorRect(atFolder).x(), lineStart);
    EXPECT_LE(memo->cursorRect(atFolder).x() - lineStart,
              4 * memo->fontMetrics().horizontalAdvance(u' '));
}

// The message part grows with its text, so that no line of it is cut: a long text makes the box
// taller, a folder's path that cannot wrap makes it wider, and a text taller or wider than the
// screen scrolls inside a box that stays on the screen. A short one keeps the layout's size.
TEST_F(ExtDialog, TheMessageGrowsWithItsTextAndScrollsPastTheScreen)
{
    // Folders without a blank: a path that cannot wrap.
    const QString folder = u"/srv/depositary/workstation/Import/Ошибочные_файлы/"_s;
    // The same start with more folders added and still no blank, so it cannot wrap either. It is
    // meant to exceed the width of the screen, where the shorter path only widens the box.
    const QString deepFolder =
        folder + u"Пакеты_не_прошедшие_проверку_подписи_ЖВТ/Повторная_загрузка/"_s;
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << u"Загружено отказов: %1, причины указаны в протоколе"_s.arg(i);
    QStringList screenful;
    for (int i = 1; i <= 200; ++i)
        screenful << u"Строка протокола %1"_s.arg(i);
    const QString inFolder = u"Не загружено пакетов: 1, они помещены в папку «%1»"_s;
    // The four flags state both what must happen and what must not: a message that fits may
    // neither enlarge the box nor bring up a scroll bar.
    struct Case
    {
        const char *name;
        QString text;
        bool taller; // than the layout's message part
        bool wider;  // than the layout's box
        bool scrollsDown;
        bool scrollsSideways;
    };
    const Case cases[] = {
        {"one line", u"Обработка входящих документов завершена"_s, false, false, false, false},
        {"ten lines", lines.join(u'\r'), true, false, false, false},
        {"a folder", inFolder.arg(folder), false, true, false, false},
        {"more than a screen", screenful.join(u'\r'), true, false, true, false},
        {"a folder wider than the screen", inFolder.arg(deepFolder), false, true, false, true},
    };
    const QSize screen = QApplication::primaryScreen()->availableSize();
    const test::TShotFolder shots;
    int shot = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool unfolded : {false, true}) {
            TfrmExtDialog dialog;
            dialog.SetMessage(c.text);
            dialog.SetFlags(MB_OK | MB_ICONWARNING);
            dialog.UseMemoDetails(u"Протокол приема"_s);
            dialog.SetDetailsVisible(unfolded);
            dialog.show();
            // Lets the pending layout and resize events run, since sizes and scroll bars are
            // settled only then.
            QCoreApplication::processEvents();
            auto *text = child<QLabel>(dialog, u"lbText"_s);
            auto *message = child<QScrollArea>(dialog, u"scMessage"_s);
            ASSERT_TRUE(text && message);
            EXPECT_LE(dialog.height(), screen.height());
            EXPECT_LE(dialog.width(), screen.width());
            // The layout gives a box 485 wide and 113 high, or 295 high when unfolded. Comparing
            // with the flag checks both sides: a long text must exceed these sizes and a short one
            // must not.
            EXPECT_EQ(dialog.width() > 485, c.wider) << dialog.width();
            EXPECT_EQ(dialog.height() > (unfolded ? 295 : 113), c.taller) << dialog.height();
            EXPECT_EQ(message->verticalScrollBar()->isVisible(), c.scrollsDown);
            EXPECT_EQ(message->horizontalScrollBar()->isVisible(), c.scrollsSideways);
            // The number runs over both loops, so each case takes two: the first gives
            // ext_dialog_1_folded and ext_dialog_2_unfolded.
            shots.SaveWithTitleBar(dialog, u"ext_dialog_%1_%2"_s.arg(++shot).arg(
                                               unfolded ? u"unfolded"_s : u"folded"_s));
            // Every line whole: the label has the height its text needs at its width, and the
            // width of its longest word.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            // True for both folder cases, as the deep path begins with the short one. The word
            // runs from the opening quote to the end of the text, closing quote included, because
            // the label cannot break it anywhere. For the deep path the label is wider than the
            // box and the area scrolls over it.
            if (c.text.contains(folder)) {
                const QString word = c.text.mid(c.text.indexOf(u'«'));
                EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(word))
                    << dialog.width();
            }
        }
    }
}

// A path that grows one letter at a time past what the screen gives: the message scrolls
// sideways only once the word itself is wider than the box can show, and then by exactly what
// it lacks; up to that point the box is wide enough for it.
TEST_F(ExtDialog, AMessageScrollsSidewaysOnlyByWhatItsWordLacks)
{
    QString folder = u"/srv/depositary/Import/Ошибочные_файлы/"_s;
    bool scrolled = false;
    // The letters are added after the last slash, from none up to 119, so the unbreakable word
    // widens by one letter each round and passes the limit of the screen in small steps.
    for (int letters = 0; letters < 120; ++letters, folder += u'Ф') {
        SCOPED_TRACE(letters);
        TfrmExtDialog dialog;
        dialog.SetMessage(u"Не загружено пакетов: 1, они помещены в папку «%1»"_s.arg(folder));
        dialog.SetFlags(MB_OK | MB_ICONWARNING);
        dialog.show();
        QCoreApplication::processEvents();
        auto *text = child<QLabel>(dialog, u"lbText"_s);
        auto *message = child<QScrollArea>(dialog, u"scMessage"_s);
        ASSERT_TRUE(text && message);
        const QString path = u"«"_s + folder + u"»"_s;
        const int word = text->fontMetrics().horizontalAdvance(path);
        const QScrollBar &sideways = *message->horizontalScrollBar();
        // Without a scroll bar nothing can bring a cut part into view, so the label must hold the
        // whole word.
        if (!sideways.isVisible()) {
            EXPECT_GE(text->width(), word) << "the path is cut";
            continue;
        }
        scrolled = true;
        EXPECT_GT(word, message->viewport()->width()) << "a scroll bar for a word that fits";
        // The range of the bar is the part of the content that lies outside the viewport. A word
        // of 1300 pixels in a viewport of 1200 needs a maximum of at least 100, or its end could
        // not be reached.
        EXPECT_GE(sideways.maximum(), word - message->viewport()->width());
    }
    // On a screen wide enough for all 119 letters the scrolling checks would never run. This makes
    // the test fail then instead of passing without having tested them.
    EXPECT_TRUE(scrolled) << "the path never outgrew the screen";
}

TEST_F(ExtDialog, ListDetailsHoldOneItemPerLine)
{
    TfrmExtDialog dialog;
    // A second list call adds to the items already there, which gives three in the end. The kind
    // of details used last decides what is shown: the list is visible and the memo, though filled
    // in between, is not.
    dialog.UseListDetails({u"первая"_s, u"вторая"_s});
    dialog.UseMemoDetails(u"текст"_s);
    dialog.UseListDetails({u"третья"_s});
    auto *list = child<QListWidget>(dialog, u"lbMessageText"_s);
    auto *memo = child<QPlainTextEdit>(dialog, u"mmText"_s);
    ASSERT_TRUE(list && memo);
    dialog.show();
    dialog.SetDetailsVisible(true);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(memo->isVisible());
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), u"третья"_s);
    dialog.reject();
}

TEST_F(ExtDialog, ShowFunctionAnswersWithTheButtonPressed)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Presses a button of the box once it is up; a box left open is closed later, so a
        // failure cannot hang the run.
        QTimer::singleShot(0, qApp, [yes] {
            // The box is created inside the show function, so the test has no pointer to it and
            // looks for it among the top-level windows. For the same reason the timers are tied to
            // the application and not to a dialog.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<TfrmExtDialog *>(window);
                    dialog && dialog->isVisible())
                    dialog->findChild<QPushButton *>(yes ? u"OKBtn"_s : u"CancelBtn"_s)->click();
            }
        });
        QTimer::singleShot(5000, qApp, [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                // Zero is neither IDYES nor IDNO, so a box closed this way cannot pass for an
                // answered one.
                if (auto *dialog = qobject_cast<TfrmExtDialog *>(window))
                    dialog->done(0);
            }
        });
        EXPECT_EQ(ShowExtDialogList(u"Удалить?"_s, {u"a.xml"_s, u"b.xml"_s},
                                    MB_YESNO | MB_ICONQUESTION, true),
                  yes ? IDYES : IDNO);
    }
}

// An error list that counts the close events it gets.
class TCountingErrorList final : public QWidget
{
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Counts and then passes the event on, so the widget closes as any other would.
        ++closes;
        QWidget::closeEvent(event);
    }
};

TEST_F(ExtDialog, ErrorListIsEmbeddedWhileShownAndHandedBackClosed)
{
    QWidget owner;
    auto *errors = new TCountingErrorList;
    // The owner lives on the stack and deletes the list at the end of the test. The dialog only
    // borrows it and must give it back to this parent.
    errors->setParent(&owner);
    // Becomes null if the widget is deleted, which lets the last check look at it without touching
    // freed memory.
    const QPointer<QWidget> guard(errors);
    {
        TfrmExtDialog dialog;
        dialog.SetFlags(MB_OK);
        dialog.UseErrorListDetails(errors);
        auto *details = child<QPushButton>(dialog, u"DetailsBtn"_s);
        auto *panel = child<QWidget>(dialog, u"DetailsPanel"_s);
        ASSERT_TRUE(details && panel);
        // An error list unfolds the details at once and takes away the button that would fold
        // them.
        EXPECT_TRUE(dialog.IsDetailsVisible());
        EXPECT_TRUE(details->isHidden());
        EXPECT_EQ(errors->parentWidget(), &owner); // embedded only while shown

        dialog.show();
        // Showing the dialog moves the list into the details panel and makes it visible. No close
        // event may reach it before the dialog itself is closed.
        EXPECT_EQ(errors->parentWidget(), panel);
        EXPECT_TRUE(errors->isVisible());
        EXPECT_EQ(errors->closes, 0);

        dialog.findChild<QPushButton *>(u"OKBtn"_s)->click();
        EXPECT_EQ(dialog.result(), IDOK);
        // Closing reverses the embedding while the dialog still exists: the list is back with its
        // owner and has received exactly one close event, so a form that does its clean-up on
        // closing does it once.
        EXPECT_EQ(errors->parentWidget(), &owner);
        EXPECT_EQ(errors->closes, 1);
    }
    EXPECT_FALSE(guard.isNull()); // the dialog's end does not take the caller's form with it
}

} // namespace
} // namespace tarn
