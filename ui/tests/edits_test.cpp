/*
 * Drives the date, time and decimal edits and the text functions behind them, from pure parsing up
 * to rows stored in a database. Tables of typed texts go through the parsers first. Then edits are
 * placed in a shown window, typed into and left, because leaving is when an edit completes its
 * text, or warns and takes the focus back. The bound tests add a binder and a dataset and read the
 * table to see what a Post wrote. Dates are completed from the current day, so tests that depend
 * on it pin that day first.
 */
#include <ui/edits/bcd_string_edit.h>
#include <ui/edits/date_calendar_popup.h>
#include <ui/edits/date_edit.h>
#include <ui/edits/date_time_text.h>
#include <foundation/text/decimal_text.h>
#include <ui/edits/time_edit.h>

#include <foundation/data/field.h>
#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/widgets/ui_support/control_look.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>

#include <QCalendarWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Pins the day the edits complete dates from, for the life of the object.
class EditsPinnedToday
{
public:
    explicit EditsPinnedToday(QDate today)
    {
        SetEditsToday([today] { return today; });
    }
    // Clears the pin without bringing back an earlier one, so two pins must not overlap: the end
    // of the inner one would also undo the outer.
    ~EditsPinnedToday() { SetEditsToday({}); }
    Q_DISABLE_COPY_MOVE(EditsPinnedToday)
};

// Types text key by key as the user would (QTest::keyClicks takes only ASCII).
static void editsType(QWidget *widget, const QString &text)
{
    // The character travels as event text under an unknown key code, which lets Cyrillic letters
    // through. Keys that act by their code, such as Delete or Escape, need QTest::keyClick
    // instead.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A shown, active window with the edits under test and a plain edit to move the focus to.
class EditsWindow
{
public:
    EditsWindow()
    {
        m_layout = new QFormLayout(&window);
        other = new QLineEdit(&window);
        m_layout->addRow(u"Другое"_s, other);
    }

    template <typename TEdit> TEdit *add(const QString &caption)
    {
        // The window is the parent and deletes the edit; callers only borrow the pointer.
        auto *edit = new TEdit(&window);
        m_layout->addRow(caption, edit);
        return edit;
    }

    // Shows the window with the focus in edit.
    void focus(QWidget *edit)
    {
        // Focus events need an active window, so the edit gets the focus after the wait. A failed
        // wait is recorded but does not stop the test.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus(Qt::OtherFocusReason);
    }

    // The user leaves for the other edit with Tab's focus reason.
    void leave() const { other->setFocus(Qt::TabFocusReason); }

    QWidget window;
    QLineEdit *other = nullptr;

private:
    QFormLayout *m_layout = nullptr;
};

// Moves the calendar's cursor to date and presses Enter on it.
static void editsPickInCalendar(TDateCalendarPopup *popup, const QDate &date)
{
    auto *calendar = popup->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    // Selecting only moves the calendar's cursor; the Enter after it makes the choice. The key
    // goes to the focus proxy when there is one, since that inner widget is the one that takes the
    // keyboard.
    calendar->setSelectedDate(date);
    QTest::keyClick(calendar->focusProxy() ? calendar->focusProxy() : calendar, Qt::Key_Return);
}

// Saves widget as name.png in the test's folder (kept with TARN_KEEP_SHOTS) and checks it is
// not blank.
static void editsShoot(QWidget *widget, const QString &name)
{
    static const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(*widget, name))) << name.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Texts

TEST(DateText, CompletesAndChecksTypedDates)
{
    struct Case
    {
        QDate today;
        const char16_t *typed;
        QDate expected; // invalid: refused
        // Highest two-digit year read as 20xx: with 30, the year 30 gives 2030 and 31 gives 1931;
        // with 60, the year 50 gives 2050.
        int basis = 30;
    };
    const QDate march3(2024, 3, 3), march10(2024, 3, 10), jan10(2024, 1, 10);
    // A missing month or year is filled so that the date does not lie after today: on 10 March
    // 2024, 15.12 becomes 15 December 2023. A one-digit year is treated like a two-digit one, so 5
    // is 2005, while three digits are taken literally and 030 is the year 30. Completion does not
    // search for a year in which the day exists: 29.02 on 10 March 2025 is refused, not moved back
    // to 2024.
    const Case cases[] = {
        {march3, u"5", QDate(2024, 2, 5)}, // a day still to come this month is last month's
        {march10, u"5", QDate(2024, 3, 5)},
        {march10, u"15.12", QDate(2023, 12, 15)},
        {jan10, u"25", QDate(2023, 12, 25)}, // last month is December of last year
        {jan10, u"5.1", QDate(2024, 1, 5)},
        {march10, u"1.2.30", QDate(2030, 2, 1)},
        {march10, u"1.2.31", QDate(1931, 2, 1)},
        {march10, u"1.2.030", QDate(30, 2, 1)},
        {march10, u"1.2.5", QDate(2005, 2, 1)},
        {march10, u"1.2.50", QDate(2050, 2, 1), 60},
        {march10, u"5/3/24", QDate(2024, 3, 5)},
        {march10, u"5-3-2024", QDate(2024, 3, 5)},
        {march10, u"5\\3\\2024", QDate(2024, 3, 5)},
        {march10, u" 5 ,3,, 2024 ", QDate(2024, 3, 5)},
        {march10, u"5_.__.____", QDate(2024, 3, 5)}, // the mask's blanks
        {march10, u"05.03.24__", QDate(2024, 3, 5)},
        {march10, u"", QDate()},
        {march10, u"__.__.____", QDate()},
        {march10, u"31.02.2024", QDate()},
        {march10, u"x.03.2024", QDate()},
        {march10, u"5.13.2024", QDate()},
        {march10, u"5.0.2024", QDate()}, // no month 0 when the year is given
        {march10, u"1.2.0000", QDate()}, // nor a year 0
        {march10, u"29.02", QDate(2024, 2, 29)},
        {QDate(2025, 3, 10), u"29.02", QDate()},
        // Digits alone, as typed without the dots: day, month, then a year of four or two.
        {march10, u"05032024", QDate(2024, 3, 5)},
        {march10, u"050324", QDate(2024, 3, 5)},
        {march10, u"010231", QDate(1931, 2, 1)},
        {march10, u" 31122023 ", QDate(2023, 12, 31)},
        {march10, u"31022024", QDate()},
        {march10, u"0503202", QDate()},  // seven digits: no such date
        {march10, u"0503", QDate()},     // a day 503
        {march10, u"05O32024", QDate()}, // a letter among the digits
        {march10, u"05.032024", QDate()},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString() + " on " + c.today.toString(Qt::ISODate).toStdString());
        // Lives for one turn of the loop, so this pin ends before the next case sets its own.
        const EditsPinnedToday today(c.today);
        // A refusal arrives as an empty optional; value_or turns it into an invalid QDate, which
        // equals the invalid date in the table.
        EXPECT_EQ(ParseDateText(typed, c.basis).value_or(QDate()), c.expected);
    }
}

TEST(TimeText, ReadsHoursMinutesAndSeconds)
{
    struct Case
    {
        const char16_t *typed;
        QTime expected; // invalid: refused
        int defaultSeconds = 0;
    };
    // Spaces, a non-breaking space, colons and commas all separate, and a run of them counts as
    // one. Unreadable minutes become zero, so 7:x is 07:00, but unreadable hours refuse the text.
    // The default seconds fill a missing part: 7:30 with 45 gives 07:30:45.
    const Case cases[] = {
        {u"7 30", QTime(7, 30)},
        {u"7:30", QTime(7, 30)},
        {u"7,30", QTime(7, 30)},
        {u" 07  :30 ", QTime(7, 30)},
        {u"7\u00A030", QTime(7, 30)},
        {u"7", QTime(7, 0)},
        {u"7:x", QTime(7, 0)},
        {u"7:30:15", QTime(7, 30, 15)},
        {u"7:30", QTime(7, 30, 45), 45},
        {u"23:59:59", QTime(23, 59, 59)},
        {u"24:00", QTime()},
        {u"23:60", QTime()},
        {u"23:59:60", QTime()},
        {u"", QTime()},
        {u"   ", QTime()},
        {u"x:30", QTime()},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(ParseTimeText(typed, c.defaultSeconds).value_or(QTime()), c.expected);
    }
}

TEST(DecimalText, ChecksDigitsBeforeAndAfterTheComma)
{
    const QString tooManyAfter =
        u"Введено слишком много знаков после запятой (максимальное количество знаков - %1)"_s;
    const QString tooManyBefore =
        u"Введено слишком много знаков до запятой (максимальное количество знаков - %1)"_s;
    const QString notANumber = u"Неверное или слишком большое число"_s;
    struct Case
    {
        QString text;
        int maxIntDigits;
        int maxDecimals;
        QString error;
    };
    // An empty error means accepted. Leading zeros do not use up the digit limit, so nineteen
    // zeros pass a limit of 18, and a zero value passes even with 18 decimals where 14 are
    // allowed. A lone minus and a trailing comma pass as unfinished numbers. The last text has 65
    // digits, below its limit of 80, and still gets the general refusal.
    const Case cases[] = {
        {u""_s, 18, 14, {}},
        {u"-"_s, 18, 14, {}},
        {u"123456789012345678,5"_s, 18, 14, {}},
        {u"1234567890123456789,5"_s, 18, 14, tooManyBefore.arg(18)},
        {u"0000000000000000000,5"_s, 18, 14, {}}, // zero integer part
        {u"-0000,5"_s, 3, 2, {}},
        {u"0,000000000000000000"_s, 18, 14, {}}, // zero, however written
        {u"1,123456789012345"_s, 18, 14, tooManyAfter.arg(14)},
        {u"-123,45"_s, 3, 2, {}},
        {u"-123,45"_s, 2, 2, tooManyBefore.arg(2)},
        {u"12,345"_s, 5, 2, tooManyAfter.arg(2)},
        {u"5,"_s, 3, 0, {}},
        {u",5"_s, 3, 1, {}},
        {u"12a"_s, 18, 14, notANumber},
        {u"1 000"_s, 18, 14, notANumber},
        {u"1.5"_s, 18, 14, notANumber},
        {QString(65, u'7'), 80, 14, notANumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CheckBCDText(c.text, c.maxIntDigits, c.maxDecimals), c.error);
    }
}

TEST(DecimalText, NormalizesNumberTexts)
{
    // Surplus zeros go at both ends, but a digit stays on each side of a comma: -0012,300 gives
    // -12,3 and 1,000 gives 1,0. A lone minus becomes -0, whereas an empty text stays empty and
    // does not turn into zero.
    const std::pair<QString, QString> cases[] = {
        {u"0"_s, u"0"_s},         {u"00"_s, u"0"_s},      {u"-,5"_s, u"-0,5"_s},
        {u"5,"_s, u"5,0"_s},      {u"007"_s, u"7"_s},     {u"0,50"_s, u"0,5"_s},
        {u"100"_s, u"100"_s},     {u"1,000"_s, u"1,0"_s}, {u","_s, u"0,0"_s},
        {u""_s, u""_s},           {u"-"_s, u"-0"_s},      {u"-0012,300"_s, u"-12,3"_s},
        {u"000,000"_s, u"0,0"_s},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(NormalizeNumberText(text), expected) << text.toStdString();

    const std::pair<QString, int> digits[] = {
        {u""_s, 0}, {u"123"_s, 3}, {u"-123,45"_s, 3}, {u"+1,5"_s, 1}, {u",5"_s, 0}};
    for (const auto &[text, expected] : digits)
        EXPECT_EQ(IntDigitCount(text), expected) << text.toStdString();
}

TEST(DecimalText, GroupsThousandsWithCommaAndDecimalsWithPoint)
{
    struct Case
    {
        const char *value;
        int maxDecimals;
        QString expected;
    };
    // The input has a point before the decimals and so has the output, which adds commas between
    // thousands; the edits accept the comma as decimal sign instead. Rounding comes before
    // grouping: 999.5 with no decimals becomes 1000 and so gets a separator. Places within the
    // limit are kept, so 0.50 does not lose its last zero.
    const Case cases[] = {
        {"1234567.5", 14, u"1,234,567.5"_s},
        {"1234.567", 2, u"1,234.57"_s},
        {"-1000", 14, u"-1,000"_s},
        {"0.50", 14, u"0.50"_s},
        {"123", 0, u"123"_s},
        {"999.5", 0, u"1,000"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupedBcdText(*TBcd::FromText(QString::fromLatin1(c.value)), c.maxDecimals),
                  c.expected)
            << c.value;
}

// ---------------------------------------------------------------------------------------------
// Edits on their own

TEST(DateEdit, TypedSeparatorsBecomeTheDateSeparatorAndTheDateIsCompletedOnLeaving)
{
    const EditsPinnedToday today(QDate(2024, 3, 10));
    test::ScopedScriptedMessages messages;
    EditsWindow window;
    auto *edit = window.add<TqvtDateEdit>(u"Дата"_s);
    window.focus(edit);
    // The slash and the space turn into dots as they are typed; the leading zeros and the century
    // wait until the focus leaves.
    editsType(edit, u"5/3 24"_s);
    EXPECT_EQ(edit->text(), u"5.3.24"_s);
    window.leave();
    EXPECT_EQ(edit->text(), u"05.03.2024"_s);
    EXPECT_EQ(edit->Date(), QDate(2024, 3, 5));

    window.focus(edit);
    edit->clear();
    editsType(edit, u"15,12"_s);
    window.leave();
    EXPECT_EQ(edit->Date(), QDate(2023, 12, 15));
    // Typed without the dots, as on the masked edit.
    window.focus(edit);
    edit->clear();
    editsType(edit, u"01022024"_s);
    window.leave();
    EXPECT_EQ(edit->text(), u"01.02.2024"_s);
    EXPECT_TRUE(messages->Shown().isEmpty());
    window.focus(edit);
    edit->clear();
    editsType(edit, u"15,12"_s);
    window.leave();
    EXPECT_EQ(edit->Date(), QDate(2023, 12, 15));

    // Masked, an untouched text is the empty date; switching the mask off keeps the date.
    edit->SetMaskedInput(true);
    EXPECT_EQ(edit->displayText(), u"15.12.2023"_s);
    edit->SetDate(QDate());
    EXPECT_EQ(edit->displayText(), u"__.__.____"_s);
    // Entering and leaving a blank mask must not count as a wrong date, or an optional date could
    // not be passed over.
    window.focus(edit);
    window.leave();
    EXPECT_TRUE(messages->Shown().isEmpty());
    EXPECT_FALSE(edit->Date().isValid());
    window.focus(edit);
    // With a mask, typed characters land at the cursor, so it has to stand on the first blank. The
    // day and month alone are then completed to 2024.
    edit->setCursorPosition(0);
    editsType(edit, u"5/3"_s);
    window.leave();
    EXPECT_EQ(edit->Date(), QDate(2024, 3, 5));
    edit->SetDate(QDate(2024, 1, 2));
    edit->SetMaskedInput(false);
    EXPECT_EQ(edit->text(), u"02.01.2024"_s);
}

TEST(DateEdit, AnInvalidDateKeepsTheFocusUntilCorrected)
{
    test::ScopedScriptedMessages messages;
    EditsWindow window;
    auto *edit = window.add<TqvtDateEdit>(u"Дата"_s);
    window.focus(edit);
    editsType(edit, u"31.02.2024"_s);
    window.leave();
    EXPECT_EQ(messages->Shown(), QStringList{u"Дата \"31.02.2024\" указана неверно"_s});
    EXPECT_EQ(messages->ShownFlags().value(0), unsigned(MB_ICONWARNING));
    // The focus is back in the edit and the text is untouched, so the user can correct just the
    // wrong part.
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), u"31.02.2024"_s);
    // A dialog's close asks the same question.
    EXPECT_FALSE(RunExitCheck(edit));
    EXPECT_EQ(messages->Shown().size(), 2);

    edit->setText(u"28.02.2024"_s);
    window.leave();
    EXPECT_EQ(QApplication::focusWidget(), window.other);
    EXPECT_EQ(edit->Date(), QDate(2024, 2, 28));
    EXPECT_EQ(messages->Shown().size(), 2);
}

TEST(DateEdit, CalendarOpensOnTheTypedDateOrTodayAndPicksADate)
{
    const EditsPinnedToday today(QDate(2024, 3, 10));
    EditsWindow window;
    auto *edit = window.add<TqvtDateEdit>(u"Дата"_s);
    window.focus(edit);
    // The edit is empty, so the calendar opened by Alt+Down starts on the pinned day.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(edit->Calendar(), nullptr);
    EXPECT_TRUE(edit->Calendar()->isVisible());
    EXPECT_EQ(edit->Calendar()->SelectedDate(), QDate(2024, 3, 10));
    editsShoot(edit->Calendar(), u"date_calendar"_s);
    // Escape closes the calendar without picking. The edit has to stay empty for the next step,
    // where 5.1 would otherwise be added to an existing date.
    QTest::keyClick(edit->Calendar()->findChild<QCalendarWidget *>(), Qt::Key_Escape);
    EXPECT_FALSE(edit->Calendar()->isVisible());

    editsType(edit, u"5.1"_s);
    edit->OpenCalendar();
    EXPECT_EQ(edit->Calendar()->SelectedDate(), QDate(2024, 1, 5));
    editsPickInCalendar(edit->Calendar(), QDate(2024, 1, 9));
    EXPECT_FALSE(edit->Calendar()->isVisible());
    EXPECT_EQ(edit->text(), u"09.01.2024"_s);

    edit->SetReadOnly(true);
    edit->SetDate(QDate());
    edit->OpenCalendar();
    EXPECT_FALSE(edit->Calendar()->isVisible()) << "a read-only date is not picked";
}

TEST(TimeEdit, RefusesForeignKeysAndShowsTheTimeInItsFormat)
{
    test::ScopedScriptedMessages messages;
    EditsWindow window;
    auto *edit = window.add<TqvtTimeEdit>(u"Время"_s);
    window.focus(edit);
    // Key by key: 7 and the first space are kept, the letter is refused before that space, the
    // second space and the colon are refused because a separator already stands there, and 30 is
    // kept.
    editsType(edit, u"7a  :30"_s);
    EXPECT_EQ(edit->text(), u"7 30"_s) << "a letter and a second separator in a row are refused";
    window.leave();
    EXPECT_EQ(edit->text(), u"07:30"_s);
    EXPECT_EQ(edit->Time(), QTime(7, 30));
    // Five characters hold hours and minutes; with seconds shown the limit rises to eight.
    EXPECT_EQ(edit->maxLength(), 5);

    edit->SetShowSeconds(true);
    edit->SetDefaultSeconds(15);
    edit->SetTime(QTime(8, 5, 9));
    EXPECT_EQ(edit->text(), u"08:05:09"_s);
    EXPECT_TRUE(edit->isModified());
    // SetTime sets the modified mark when the time differs and clears it when the time is the
    // same, so the mark describes the latest call.
    edit->SetTime(QTime(8, 5, 9));
    EXPECT_FALSE(edit->isModified()) << "the same time again is no change";
    edit->setText(u"8 5"_s);
    EXPECT_EQ(edit->Time(), QTime(8, 5, 15));
    edit->SetTime(QTime());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_FALSE(edit->Time().isValid());
    EXPECT_EQ(edit->maxLength(), 8);
    EXPECT_TRUE(messages->Shown().isEmpty());
}

TEST(TimeEdit, AnInvalidTimeIsWarnedAndSelected)
{
    test::ScopedScriptedMessages messages;
    EditsWindow window;
    auto *edit = window.add<TqvtTimeEdit>(u"Время"_s);
    window.focus(edit);
    editsType(edit, u"24:00"_s);
    window.leave();
    EXPECT_EQ(messages->Shown(), QStringList{u"Время указано неверно"_s});
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), u"24:00"_s);

    // The text is still 24:00, so leaving again raises a second message in the new wording. With
    // the exit check switched off below, the same text lets the focus go and no third message
    // comes.
    edit->SetWarningMessage(u"Время отправки указано неверно"_s);
    window.leave();
    EXPECT_EQ(messages->Shown().value(1), u"Время отправки указано неверно"_s);

    edit->SetCheckOnExit(false);
    window.leave();
    EXPECT_EQ(QApplication::focusWidget(), window.other);
    EXPECT_EQ(messages->Shown().size(), 2);
}

TEST(RequiredEdits, ReadOnlyAndRequiredExcludeEachOtherAndSetTheColour)
{
    TqvtDateEdit dateEdit;
    TqvtTimeEdit timeEdit;
    for (TRequiredEdit *edit :
         {static_cast<TRequiredEdit *>(&dateEdit), static_cast<TRequiredEdit *>(&timeEdit)}) {
        SCOPED_TRACE(edit->metaObject()->className());
        const QColor window = ControlLookColor(edit, TControlLook::Editable);
        const QColor face = ControlLookColor(edit, TControlLook::ReadOnly);
        EXPECT_EQ(ControlColor(edit), window);

        edit->SetRequired(true);
        EXPECT_EQ(ControlColor(edit), RequiredColor());
        edit->SetReqColor(Qt::yellow);
        EXPECT_EQ(ControlColor(edit), QColor(Qt::yellow));

        // Turning read-only on switches required off and takes the edit out of the tab order,
        // while a click can still focus it.
        edit->SetReadOnly(true);
        EXPECT_EQ(ControlColor(edit), face);
        EXPECT_FALSE(edit->Required());
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->focusPolicy(), Qt::ClickFocus) << "no tab stop";
        // The new colour is remembered though not shown: green appears once SetRequired below
        // lifts the read-only state.
        edit->SetReqColor(Qt::green);
        EXPECT_EQ(ControlColor(edit), face) << "a read-only edit keeps its face";

        edit->SetRequired(true);
        EXPECT_FALSE(edit->ReadOnly());
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(ControlColor(edit), QColor(Qt::green));
        EXPECT_EQ(edit->focusPolicy(), Qt::StrongFocus);

        edit->SetRequired(false);
        EXPECT_EQ(ControlColor(edit), window);
        edit->SetReadOnly(false);
        EXPECT_EQ(ControlColor(edit), window);
    }
}

TEST(BcdEdit, KeysThatWouldSpoilTheNumberAreRefused)
{
    struct Case
    {
        QString text;
        int selectionStart; // the caret when nothing is selected
        int selectionLength;
        QString key;
        QString expected;
    };
    // A key is judged by the text it would leave, with the selection already replaced: three
    // selected digits give way to 9, although a fourth digit would be refused. In the same way 7
    // takes the place of the selected 0 in 0,5. The point is refused because the comma is the
    // decimal sign here.
    const Case cases[] = {
        {u""_s, 0, 0, u"-"_s, u"-"_s},
        {u"5"_s, 1, 0, u"-"_s, u"5"_s}, // a minus only in front
        {u"5"_s, 0, 0, u"-"_s, u"-5"_s},
        {u"-5"_s, 0, 0, u"-"_s, u"-5"_s}, // and only one
        {u"1,5"_s, 3, 0, u","_s, u"1,5"_s},
        {u"12"_s, 2, 0, u"a"_s, u"12"_s},
        {u"12"_s, 2, 0, u"."_s, u"12"_s},
        {u"123"_s, 3, 0, u"4"_s, u"123"_s}, // a fourth digit before the comma
        {u"123"_s, 3, 0, u","_s, u"123,"_s},
        {u"1,23"_s, 4, 0, u"4"_s, u"1,23"_s}, // a third after it
        {u"123"_s, 0, 3, u"9"_s, u"9"_s},     // the selection is replaced
        {u"0,5"_s, 0, 1, u"7"_s, u"7,5"_s},
    };
    EditsWindow window;
    auto *edit = window.add<TBCDStringEdit>(u"Сумма"_s);
    // Precision stops a fourth digit before the comma and Scale a third one after it, so 123 still
    // takes a comma but no further digit.
    edit->SetPrecision(3);
    edit->SetScale(2);
    window.focus(edit);
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.text + u" + "_s + c.key).toStdString());
        edit->setText(c.text);
        if (c.selectionLength > 0)
            edit->setSelection(c.selectionStart, c.selectionLength);
        else
            edit->setCursorPosition(c.selectionStart);
        editsType(edit, c.key);
        EXPECT_EQ(edit->text(), c.expected);
    }
}

TEST(BcdEdit, KeepsTheExactValueAndShowsItGroupedWhenLeft)
{
    test::ScopedScriptedMessages messages;
    EditsWindow window;
    auto *edit = window.add<TBCDStringEdit>(u"Сумма"_s);
    edit->SetShowGroupSeparated(true);
    window.focus(edit);
    // On leaving, the two leading zeros go while the last decimal zero stays. Value compares equal
    // to 1234567.5, and the text of GetValue still shows the two typed places.
    editsType(edit, u"001234567,50"_s);
    window.leave();
    EXPECT_EQ(edit->text(), u"1,234,567.50"_s);
    EXPECT_EQ(edit->Value(), *TBcd::FromText(u"1234567.5"));
    EXPECT_EQ(edit->GetValue().ToText(), u"1234567.50"_s);
    window.focus(edit);
    EXPECT_EQ(edit->text(), u"1234567,50"_s) << "edited in its plain form";

    // A pasted text that is no such number is refused, and the paste taken back.
    edit->selectAll();
    // The selection is replaced in one step and not key by key, so the digit limit is enforced
    // only when the focus leaves. Twenty digits exceed the 18 named in the warning, and the edit
    // falls back to its last good text.
    edit->insert(u"12345678901234567890"_s);
    window.leave();
    EXPECT_EQ(messages->Shown(),
              QStringList{u"Введено слишком много знаков до запятой (максимальное количество "
                          u"знаков - 18)"_s});
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), u"1234567,50"_s);

    edit->clear();
    window.leave();
    EXPECT_TRUE(edit->Value().IsNull());
    EXPECT_TRUE(edit->GetValue().IsNull());
    edit->SetShowGroupSeparated(false);
    edit->SetValue(*TBcd::FromText(u"-0.250"));
    EXPECT_EQ(edit->text(), u"-0,25"_s);
}

// ---------------------------------------------------------------------------------------------
// Edits bound to a row

class BoundEdits : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        if (IsSkipped())
            return;
        // Here amount keeps a number as text with a comma and rate keeps one as a decimal with
        // four places, so both storage forms go through the same kind of edit.
        createScratchTable(u"edits_probe"_s,
                           u"id integer primary key, due datetime, sent datetime, "
                           u"amount varchar(40), rate decimal_text(22, 4)"_s);
        exec(u"insert into edits_probe values (1, '2024-01-31 10:30:00', "
             u"'2024-02-15 09:00:00', '12,5', '7.25')"_s);
        m_set.SetConnectionName(m_db->connectionName());
        m_set.SetSQL(u"select id, due, sent, amount, rate from edits_probe"_s);
        m_set.Open();
    }

    // What the table holds, read past the dataset.
    QDateTime storedDateTime(const QString &column) const
    {
        const QVariant stored = value(u"select "_s + column + u" from edits_probe where id = 1"_s);
        // The value may come back as a date-time or as text, depending on the database. Text in
        // any other form than the one parsed below gives an invalid date-time, which fails the
        // comparison in the test.
        if (stored.typeId() == QMetaType::QDateTime)
            return stored.toDateTime();
        return QDateTime::fromString(stored.toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    }
    QString storedText(const QString &column) const
    {
        return value(u"select "_s + column + u" from edits_probe where id = 1"_s).toString();
    }

    TSqlDataSet m_set;
    // Takes the address of m_set and so is declared after it. The window comes last and is
    // destroyed first, which removes the edits before the binder and the dataset go.
    TFieldBinder m_binder{&m_set};
    EditsWindow m_window;
};

TEST_P(BoundEdits, ANewDateKeepsTheTimeOfDayAndANewTimeTheDay)
{
    auto *date = m_window.add<TqvtDBDateEdit>(u"Срок"_s);
    auto *time = m_window.add<TqvtDBTimeEdit>(u"Отправлено"_s);
    m_binder.BindControl(date, u"due"_s);
    m_binder.BindControl(time, u"sent"_s);
    EXPECT_EQ(date->text(), u"31.01.2024"_s);
    EXPECT_EQ(time->text(), u"09:00"_s);

    m_window.focus(date);
    date->selectAll();
    editsType(date, u"15.12.2023"_s);
    EXPECT_EQ(m_set.State(), TDataSetState::Edit);
    // Moving to the time edit makes the date edit finish its text; the time edit does the same
    // when the focus leaves it. Both fields are therefore complete before the Post.
    time->setFocus(Qt::TabFocusReason);
    editsType(time, u"14 5"_s);
    m_window.leave();
    EXPECT_EQ(time->text(), u"14:05"_s);
    m_set.Post();
    EXPECT_EQ(storedDateTime(u"due"_s), QDateTime(QDate(2023, 12, 15), QTime(10, 30)));
    EXPECT_EQ(storedDateTime(u"sent"_s), QDateTime(QDate(2024, 2, 15), QTime(14, 5)));

    // A picked date keeps the time too.
    date->OpenCalendar();
    // The Post above ended the earlier edit. The pick has to start a new one and reach the field
    // by the next Post, with no explicit leave in between.
    editsPickInCalendar(date->Calendar(), QDate(2024, 5, 6));
    m_set.Post();
    EXPECT_EQ(storedDateTime(u"due"_s), QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
}

TEST_P(BoundEdits, AnInvalidDateIsWarnedAndNothingIsWritten)
{
    test::ScopedScriptedMessages messages;
    auto *date = m_window.add<TqvtDBDateEdit>(u"Срок"_s);
    m_binder.BindControl(date, u"due"_s);
    m_window.focus(date);
    date->selectAll();
    // No month has a day 32, so the refusal does not depend on the current day and none is pinned.
    editsType(date, u"32.01"_s);
    m_window.leave();
    EXPECT_EQ(messages->Shown(), QStringList{u"Дата \"32.01\" указана неверно"_s});
    EXPECT_EQ(QApplication::focusWidget(), date);
    EXPECT_EQ(m_set.FieldByName(u"due"_s).AsDateTime(),
              QDateTime(QDate(2024, 1, 31), QTime(10, 30)));

    // Posting from a command that keeps the focus refuses the text as well.
    EXPECT_ANY_THROW(m_set.Post());
    // The focus has not moved, so the Post itself had to check the pending text, and its exception
    // stops the write. This message ends with a full stop, unlike the one shown on leaving.
    EXPECT_EQ(messages->Shown().value(1), u"Дата \"32.01\" указана неверно."_s);
    m_set.Cancel();
    EXPECT_EQ(storedDateTime(u"due"_s), QDateTime(QDate(2024, 1, 31), QTime(10, 30)));
}

TEST_P(BoundEdits, AClearedDateKeepsOnlyTheTimeOfDay)
{
    auto *date = m_window.add<TqvtDBDateEdit>(u"Срок"_s);
    m_binder.BindControl(date, u"due"_s);
    m_window.focus(date);
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    m_window.leave();
    m_set.Post();
    // Clearing the date does not make the field null: the day falls to 30 December 1899, day zero
    // of the serial date count, and the time 10:30 remains.
    EXPECT_EQ(storedDateTime(u"due"_s), QDateTime(QDate(1899, 12, 30), QTime(10, 30)));
}

TEST_P(BoundEdits, DecimalsAreWrittenInTheirPlainForm)
{
    test::ScopedScriptedMessages messages;
    auto *amount = m_window.add<TDBBCDStringEdit>(u"Сумма"_s);
    auto *rate = m_window.add<TDBBCDStringEdit>(u"Ставка"_s);
    m_binder.BindControl(amount, u"amount"_s);
    m_binder.BindControl(rate, u"rate"_s);
    EXPECT_EQ(amount->text(), u"12,5"_s);
    EXPECT_EQ(rate->text(), u"7,25"_s);
    EXPECT_EQ(amount->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    m_window.focus(amount);
    amount->selectAll();
    editsType(amount, u"+007,50"_s); // a number kept as text takes no plus
    rate->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(amount->text(), u"7,5"_s);
    rate->selectAll();
    // Eighteen digits and four decimals fill the 22 places of the column exactly. A double could
    // not carry them all, so the comparison below would reveal a detour through floating point.
    editsType(rate, u"123456789012345678,1250"_s);
    m_window.leave();
    m_set.Post();
    EXPECT_EQ(storedText(u"amount"_s), u"7,5"_s);
    EXPECT_EQ(m_set.FieldByName(u"rate"_s).AsBcd(), *TBcd::FromText(u"123456789012345678.125"));
    EXPECT_TRUE(messages->Shown().isEmpty());
    EXPECT_EQ(amount->GetValue(), *TBcd::FromText(u"7.5"));
}

INSTANTIATE_TEST_SUITE_P(Edits, BoundEdits,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// ---------------------------------------------------------------------------------------------
// Pictures

// Each edit kind required (editable for the decimals) and read-only, as a clerk sees them.
TEST(EditsPanel, RendersRequiredAndReadOnlyEdits)
{
    QWidget panel;
    auto *grid = new QGridLayout(&panel);
    grid->addWidget(new QLabel(u"Обязательное"_s, &panel), 0, 1);
    grid->addWidget(new QLabel(u"Только чтение"_s, &panel), 0, 2);
    int row = 1;
    const auto addRow = [&](const QString &caption, auto *required, auto *readOnly) {
        grid->addWidget(new QLabel(caption, &panel), row, 0);
        grid->addWidget(required, row, 1);
        grid->addWidget(readOnly, row, 2);
        ++row;
    };
    // The panel becomes the owner of the edit. Required and read-only exclude each other, so just
    // one of the two is applied, after the date is in place.
    const auto dates = [&panel](bool readOnly, auto *edit) {
        edit->setParent(&panel);
        edit->SetDate(QDate(2024, 3, 5));
        readOnly ? edit->SetReadOnly(true) : edit->SetRequired(true);
        return edit;
    };
    const auto times = [&panel](bool readOnly, auto *edit) {
        edit->setParent(&panel);
        edit->setText(u"09:30"_s);
        readOnly ? edit->SetReadOnly(true) : edit->SetRequired(true);
        return edit;
    };
    // The decimal edits use the read-only switch of QLineEdit itself and are given no required
    // state.
    const auto decimals = [&panel](bool readOnly, auto *edit) {
        edit->setParent(&panel);
        edit->setText(u"1234567,50"_s);
        edit->setReadOnly(readOnly);
        return edit;
    };
    addRow(u"Дата сделки"_s, dates(false, new TqvtDateEdit), dates(true, new TqvtDateEdit));
    addRow(u"Дата расчётов"_s, dates(false, new TqvtDBDateEdit), dates(true, new TqvtDBDateEdit));
    addRow(u"Время"_s, times(false, new TqvtTimeEdit), times(true, new TqvtTimeEdit));
    addRow(u"Время отправки"_s, times(false, new TqvtDBTimeEdit), times(true, new TqvtDBTimeEdit));
    auto *grouped = decimals(false, new TBCDStringEdit);
    grouped->SetValue(*TBcd::FromText(u"1234567.5"));
    // The edit has no focus when grouping is turned on, so the picture shows the grouped form,
    // while its read-only neighbour in the same row keeps the plain text.
    grouped->SetShowGroupSeparated(true);
    addRow(u"Сумма"_s, grouped, decimals(true, new TBCDStringEdit));
    addRow(u"Количество"_s, decimals(false, new TDBBCDStringEdit),
           decimals(true, new TDBBCDStringEdit));
    panel.show();
    editsShoot(&panel, u"edits_panel"_s);
}

} // namespace tarn
